#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

#include "app/appcontroller.h"
#include "archive/archivecontroller.h"
#include "common/testwindow.h"
#include "doclist/bvlistbox.h"
#include "doclist/doclistcontroller.h"
#include "doclist/doclistport.h"
#include "editor/editorcontroller.h"
#include "intake/intakecontroller.h"
#include "intake/intakelist.h"
#include "intake/intakeport.h"
#include "kit/dialogowner.h"
#include "kit/windowshell.h"
#include "navigation/navigationcontroller.h"
#include "navigation/navigationport.h"
#include "navigation/navlist.h"
#include "output/outputcontroller.h"
#include "preferences/preferencescontroller.h"
#include "search/searchcontroller.h"
#include "sync/synccontroller.h"
#include "viewer/viewercontroller.h"

namespace {

// A getter that hands out its value, or a reference that cannot change it.
template <typename R>
constexpr bool readOnly = !std::is_reference_v<R> || std::is_const_v<std::remove_reference_t<R>>;

#define READ_ONLY(Class, getter)                                                                                \
    static_assert(readOnly<decltype(std::declval<Class &>().getter())>, #Class "::" #getter " hands out its state")

// Another controller, or the window, changes a controller's state only by a
// call on it: what the controllers and their ports hand out is to read. The
// build of these tests fails where one hands out something to change.
static_assert(std::is_const_v<std::remove_pointer_t<decltype(std::declval<IntakePort &>().scanList())>>);
static_assert(std::is_const_v<std::remove_pointer_t<decltype(std::declval<NavigationPort &>().navigationList())>>);
static_assert(std::is_const_v<std::remove_pointer_t<decltype(std::declval<DocListPort &>().documentList())>>);
READ_ONLY(AppController, FirstRun);
READ_ONLY(AppController, TimerOpen);
READ_ONLY(DocListController, DefaultCurrency);
READ_ONLY(DocListController, CurrencyTotal);
READ_ONLY(DocListController, CurrencySel);
READ_ONLY(DocListController, UserItemsSort);
READ_ONLY(DocListController, Var_Company);
READ_ONLY(DocListController, Var_Reference);
READ_ONLY(DocListController, Var_Category);
READ_ONLY(DocListController, Var_Date);
READ_ONLY(DocListController, Var_Date2);
READ_ONLY(EditorController, dateSep);
READ_ONLY(EditorController, DocType);
READ_ONLY(EditorController, RecordEdit);
READ_ONLY(EditorController, RecordID);
READ_ONLY(EditorController, RecordGroup);
READ_ONLY(EditorController, RecordGroupPlan);
READ_ONLY(EditorController, ChangeRecordScan);
READ_ONLY(EditorController, DataNotSaved);
READ_ONLY(EditorController, TypeChanged);
READ_ONLY(EditorController, InvoiceDate);
READ_ONLY(EditorController, Var_Tags);
READ_ONLY(EditorController, editorState);
READ_ONLY(EditorController, LastSelectedScan);
READ_ONLY(IntakeController, DicScanPath);
READ_ONLY(IntakeController, ThreadIndexMax);
READ_ONLY(IntakeController, ThreadIndexValue);
READ_ONLY(IntakeController, NoMsg);
READ_ONLY(IntakeController, SelfDraged);
READ_ONLY(IntakeController, intakeState);
READ_ONLY(NavigationController, Var_Book);
READ_ONLY(NavigationController, Var_Option);
READ_ONLY(NavigationController, Var_Total);

// Each controller is handed the controls of its own folder and no others: a
// controller that names another folder's control does not build, and these
// fail where a controller is handed more (the whole window's, or another
// folder's part). Another folder's controls are reached through its port.
template <typename C>
concept HasControls = requires(C &c) { c.ui; };
template <typename C, typename Controls>
constexpr bool ownsOnly = std::is_same_v<decltype(std::declval<C &>().ui), Controls &>
                          && !std::is_base_of_v<WindowControls, Controls>
                          && std::is_base_of_v<Controls, WindowControls>;
static_assert(ownsOnly<ArchiveController, ArchiveControls>);
static_assert(ownsOnly<DocListController, DocListControls>);
static_assert(ownsOnly<EditorController, EditorControls>);
static_assert(ownsOnly<IntakeController, IntakeControls>);
static_assert(ownsOnly<NavigationController, NavigationControls>);
static_assert(ownsOnly<OutputController, OutputControls>);
static_assert(ownsOnly<SearchController, SearchControls>);
static_assert(ownsOnly<ViewerController, ViewerControls>);
static_assert(!HasControls<AppController>);
static_assert(!HasControls<PreferencesController>);
static_assert(!HasControls<SyncController>);

// What the shell hands a controller is never the window: no member of
// WindowShell returns a widget, a window, or any other QObject (the window
// is one), by pointer, by reference, by value or in a QPointer, and the
// owner it hands out for dialogs converts to none. A controller names what
// it does to the window by a call. The list below names every member but
// those the header test further down allows for now; that test fails when
// the header declares a member the list leaves out.
template <typename T>
struct InQPointer : std::false_type
{
};
template <typename T>
struct InQPointer<QPointer<T>> : std::true_type
{
};
template <typename R>
using Pointee = std::remove_cvref_t<std::remove_pointer_t<std::remove_cvref_t<R>>>;
template <typename R>
constexpr bool reachesAnObject = std::is_base_of_v<QObject, Pointee<R>> || InQPointer<Pointee<R>>::value;

template <typename M>
struct ReturnOf;
template <typename R, typename C, typename... A>
struct ReturnOf<R (C::*)(A...)>
{
    using type = R;
};
template <typename R, typename C, typename... A>
struct ReturnOf<R (C::*)(A...) const>
{
    using type = R;
};

static_assert(reachesAnObject<QWidget *> && reachesAnObject<const QMainWindow &> && reachesAnObject<QPointer<QWidget>>
              && reachesAnObject<QObject *const &>);
static_assert(!reachesAnObject<QRect> && !reachesAnObject<const QString &> && !reachesAnObject<DialogOwner>);
static_assert(!std::is_convertible_v<DialogOwner, const QObject *> && !std::is_constructible_v<const QObject *, DialogOwner>);

#define SHELL_MEMBERS(X)                                                                                             \
    X(settings) X(dialogOwner) X(setTitle) X(askToClose) X(windowShown) X(windowGeometry) X(windowFrame)             \
    X(windowZoomed) X(windowFullScreen) X(zoomWindow) X(takeDrops) X(showBusy) X(holdInput) X(focusWindow)           \
    X(repaintWindow) X(watchKeys) X(watchCancelKey) X(watchDrags) X(watchDrops) X(windowHasKeys) X(changePage)       \
    X(currentPage) X(pageRect) X(globalPoint) X(windowPoint) X(showStatus) X(windowRect) X(MoveByBackground)          \
    X(SpaceKeyUsed) X(SubResize) X(waitForFirstPicture) X(SubIconAndText) X(SubResizeToMemo) X(SubWinReadFrame)      \
    X(SliderSizeM1_ValueChanged) X(SliderSizeM2_ValueChanged) X(showSizeSlider) X(placeSidebarDivider)               \
    X(applyHeldSettings) X(takeHeldSettings)
#define NO_WINDOW(member)                                                                                            \
    static_assert(!reachesAnObject<ReturnOf<decltype(&WindowShell::member)>::type>,                                  \
                  "WindowShell::" #member " hands out the window");
SHELL_MEMBERS(NO_WINDOW)
#define NAME_OF(member) QStringLiteral(#member),
const QStringList checkedShellMembers = {SHELL_MEMBERS(NAME_OF)};
// Left for the tag window, which still takes its parent from it.
const QStringList shellMembersLeft = {QStringLiteral("dialogParent")};

// The member functions that class `name` of the header `path` (under src/)
// declares, with their access; comments and bodies left out.
struct Declared
{
    QString name;
    QString access;
};
QList<Declared> declaredMembers(const QString &path, const QString &name)
{
    QFile file(QStringLiteral(KARTOVEX_SOURCE_DIR "/") + path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    text.remove(QRegularExpression(QStringLiteral("//[^\n]*")));
    const QRegularExpressionMatch head =
        QRegularExpression(QStringLiteral("\\bclass\\s+%1\\b[^;{]*\\{").arg(name)).match(text);
    if (!head.hasMatch())
        return {};
    QList<Declared> found;
    QString access = QStringLiteral("private");
    QString statement;
    int depth = 1;
    const auto end = [&] {
        QString s = statement.trimmed();
        statement.clear();
        static const QRegularExpression label(QStringLiteral("^(public|protected|private)\\s*:"));
        for (QRegularExpressionMatch m = label.match(s); m.hasMatch(); m = label.match(s)) {
            access = m.captured(1);
            s = s.mid(m.capturedLength()).trimmed();
        }
        static const QRegularExpression friendship(QStringLiteral("\\bfriend\\b"));
        if (s.contains(friendship))
            return;
        static const QRegularExpression function(QStringLiteral("(~?\\w+)\\s*\\("));
        if (const QRegularExpressionMatch m = function.match(s); m.hasMatch())
            found.append({m.captured(1), access});
    };
    for (qsizetype i = head.capturedEnd(); i < text.size() && depth > 0; ++i) {
        const QChar c = text.at(i);
        if (c == u'{') {
            if (depth++ == 1)
                end();
        } else if (c == u'}') {
            --depth;
        } else if (depth == 1) {
            if (c == u';')
                end();
            else
                statement += c;
        }
    }
    return found;
}

// Every member WindowShell declares is in the list the build checks above,
// or among those left for now, which it still declares (once one goes, it
// leaves that list too). And DialogOwner offers nothing but its making.
TEST(Ownership, EveryMemberOfTheShellIsCheckedAndTheDialogOwnerOpensNothing)
{
    const QList<Declared> shell = declaredMembers(QStringLiteral("kit/windowshell.h"), QStringLiteral("WindowShell"));
    ASSERT_GT(shell.size(), checkedShellMembers.size() / 2) << "the header's members were not found";
    QSet<QString> declared;
    for (const Declared &member : shell) {
        if (member.name == QLatin1String("~WindowShell"))
            continue;
        declared.insert(member.name);
        EXPECT_TRUE(checkedShellMembers.contains(member.name) || shellMembersLeft.contains(member.name))
            << "WindowShell::" << member.name.toStdString() << " is not checked: name it in SHELL_MEMBERS";
    }
    for (const QString &left : shellMembersLeft)
        EXPECT_TRUE(declared.contains(left)) << "WindowShell::" << left.toStdString() << " is gone: drop it from the list";

    const QList<Declared> owner = declaredMembers(QStringLiteral("kit/dialogowner.h"), QStringLiteral("DialogOwner"));
    ASSERT_FALSE(owner.isEmpty());
    for (const Declared &member : owner)
        EXPECT_TRUE(member.access != QLatin1String("public") || member.name == QLatin1String("DialogOwner"))
            << "DialogOwner::" << member.name.toStdString() << " hands out what it holds";
}

// The company detection's text joins its file's row wherever the row is,
// and never replaces a text the row holds.
TEST(Ownership, AReadTextJoinsOnlyItsRowWithoutAText)
{
    TestWindow m;
    IntakePort &intake = m.intake();
    IntakeRow bare;
    bare.name = QStringLiteral("a.pdf");
    bare.path = QStringLiteral("/scan/a.pdf");
    IntakeRow read = bare;
    read.name = QStringLiteral("b.pdf");
    read.path = QStringLiteral("/scan/b.pdf");
    read.text = QStringLiteral("kept");
    intake.SubAddScanRow(read);
    intake.SubAddScanRow(bare);
    ASSERT_EQ(intake.scanList()->ListCount(), 2);
    intake.SubKeepScanText(bare.path, QStringLiteral("Garage du Lac"));
    intake.SubKeepScanText(read.path, QStringLiteral("replaced"));
    EXPECT_EQ(intake.scanList()->Cell(1, 6), QStringLiteral("Garage du Lac"));
    EXPECT_EQ(intake.scanList()->Cell(0, 6), QStringLiteral("kept"));
}

} // namespace
