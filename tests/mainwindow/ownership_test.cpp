#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "app/appcontroller.h"
#include "app/appport.h"
#include "archive/archivecontroller.h"
#include "archive/archiveport.h"
#include "archive/sqlcondition.h"
#include "archive/tagdictionary.h"
#include "common/testwindow.h"
#include "doclist/doclistcontroller.h"
#include "doclist/doclistport.h"
#include "doclist/listreload.h"
#include "editor/editorcontroller.h"
#include "editor/editorport.h"
#include "intake/intakecontroller.h"
#include "intake/intakeport.h"
#include "kit/dialogowner.h"
#include "kit/windowshell.h"
#include "navigation/navigationcontroller.h"
#include "navigation/navigationport.h"
#include "output/outputcontroller.h"
#include "output/outputport.h"
#include "preferences/preferencescontroller.h"
#include "preferences/preferencesport.h"
#include "search/searchcontroller.h"
#include "search/searchport.h"
#include "sync/synccontroller.h"
#include "sync/syncport.h"
#include "viewer/viewercontroller.h"
#include "viewer/viewerport.h"

namespace {

// A getter that hands out its value, or a reference that cannot change it.
template <typename R>
constexpr bool readOnly = !std::is_reference_v<R> || std::is_const_v<std::remove_reference_t<R>>;

#define READ_ONLY(Class, getter)                                                                                \
    static_assert(readOnly<decltype(std::declval<Class &>().getter())>, #Class "::" #getter " hands out its state")

// What a port's member answers with: a value, or a reference that cannot
// change it; never a pointer or a smart pointer (a const pointer to a
// control still lets a caller connect() to it), and never a control or
// another QObject, not even by const reference.
template <typename T>
constexpr bool isHandle = std::is_pointer_v<T> || std::is_member_pointer_v<T>;
template <typename T>
constexpr bool isHandle<std::shared_ptr<T>> = true;
template <typename T>
constexpr bool isHandle<std::weak_ptr<T>> = true;
template <typename T, typename D>
constexpr bool isHandle<std::unique_ptr<T, D>> = true;
template <typename T>
constexpr bool isHandle<QPointer<T>> = true;
template <typename T>
constexpr bool isHandle<std::reference_wrapper<T>> = true;

template <typename R>
constexpr bool answersWithValue = readOnly<R> && !isHandle<std::remove_cvref_t<R>>
                                  && !std::is_base_of_v<QObject, std::remove_cvref_t<R>>;

template <typename>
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

// Fails, naming the member in its instantiation, where one hands out more.
template <auto Member>
struct PortMember
{
    static_assert(answersWithValue<typename ReturnOf<decltype(Member)>::type>,
                  "a port's member hands out a pointer, a control or a writable reference");
    static constexpr bool checked = true;
};

// Each port with every one of its members; the test below fails on a
// member of a port header that a list lacks, and on a port without a list.
struct PortList
{
    const char *port;
    const char *members;   // "&Port::a, &Port::b, ..."
};
template <auto... Members>
constexpr bool allChecked = (PortMember<Members>::checked && ...);
#define PORT_MEMBERS(Port, ...) PortList{allChecked<__VA_ARGS__> ? #Port : "", #__VA_ARGS__}

constexpr PortList portLists[] = {
    PORT_MEMBERS(AppPort, &AppPort::SubConfigWrite, &AppPort::SubOpenArchiveChanged, &AppPort::SubDelKartovexFiles,
                 &AppPort::SubDelRebuildCaches, &AppPort::TimerOpenMode, &AppPort::FirstRun, &AppPort::setFirstRun),
    PORT_MEMBERS(ArchivePort, &ArchivePort::archiveFolder, &ArchivePort::settings, &ArchivePort::settingsRead,
                 &ArchivePort::settleArchiveFolder, &ArchivePort::archiveFolderFound, &ArchivePort::defaultFolderChosen,
                 &ArchivePort::archiveFolderChosen, &ArchivePort::maintenancePassRan, &ArchivePort::SubDBOpen,
                 &ArchivePort::openListedArchive,
                 &ArchivePort::SubCheckLastOpenDB, &ArchivePort::SubDBCheckVersion,
                 &ArchivePort::SubUpdateDBIndex, &ArchivePort::indexRebuildRunning, &ArchivePort::archiveChecking,
                 &ArchivePort::archiveBusy, &ArchivePort::fileStepRunning, &ArchivePort::refuseWrite,
                 &ArchivePort::SubArchiveReadFailed, &ArchivePort::SubArchiveDamaged, &ArchivePort::ArchiveReadError,
                 &ArchivePort::closeAfterFileWork, &ArchivePort::SubEnableArchiveButton),
    PORT_MEMBERS(DocListPort, &DocListPort::setDefaultCurrency, &DocListPort::SubReadItem, &DocListPort::SubReadItemAfterRun,
                 &DocListPort::giveBackAfterRun, &DocListPort::afterListShown, &DocListPort::afterListComplete,
                 &DocListPort::afterRowsDrawn,
                 &DocListPort::SubClearUserSort, &DocListPort::Var_Company, &DocListPort::Var_Reference,
                 &DocListPort::Var_Category, &DocListPort::Var_Date, &DocListPort::Var_Date2, &DocListPort::SubCurrencyTotal,
                 &DocListPort::PopupCurrency_Change, &DocListPort::SubInit, &DocListPort::SubDBSaveLabel,
                 &DocListPort::SubSelectView, &DocListPort::displayMode, &DocListPort::selectedCount,
                 &DocListPort::currentRow, &DocListPort::selectedRows, &DocListPort::selectedIds,
                 &DocListPort::selectedIdsWith, &DocListPort::clearSelection, &DocListPort::selectRecord,
                 &DocListPort::SubFocusList, &DocListPort::setViewMode, &DocListPort::SubRedrawViewButtons,
                 &DocListPort::SubResetList, &DocListPort::forgetPicture, &DocListPort::setFolderIcon, &DocListPort::currency,
                 &DocListPort::setCurrency, &DocListPort::resetCurrency, &DocListPort::currencyRows,
                 &DocListPort::setCurrencyRows, &DocListPort::settings, &DocListPort::settingsRead, &DocListPort::applyHeldSettings, &DocListPort::takeHeldSettings,
                 &DocListPort::setDragWriting, &DocListPort::startListDrag, &DocListPort::SubDragEnded,
                 &DocListPort::SubHideRename, &DocListPort::rowsComing),
    PORT_MEMBERS(EditorPort, &EditorPort::SubCheckDetailURL, &EditorPort::SubReadDateSep, &EditorPort::RecordID,
                 &EditorPort::RecordGroup, &EditorPort::removalAsked, &EditorPort::formEdited, &EditorPort::documentPageShown,
                 &EditorPort::scanFileTaken, &EditorPort::scanRowsChanged, &EditorPort::newRecordStarted,
                 &EditorPort::newRecordListed, &EditorPort::SubEditMerge, &EditorPort::SubDropMerge, &EditorPort::DocColor,
                 &EditorPort::Var_Tags, &EditorPort::Var_TagsReady, &EditorPort::SubCloseAfterSave,
                 &EditorPort::closingAfterSave, &EditorPort::SubSaveCheckEnable,
                 &EditorPort::SubRecordEdit, &EditorPort::SubPopupType, &EditorPort::SubUpdateTypeAll,
                 &EditorPort::SubUpdateCategory, &EditorPort::SubAddCancel, &EditorPort::SubDBReadTags,
                 &EditorPort::SubSearchForSupplier, &EditorPort::SubDBTagRename, &EditorPort::SubDeleteTAG,
                 &EditorPort::SubRefreshTAG, &EditorPort::SubOpenWinTags, &EditorPort::SubRefreshWinTags, &EditorPort::SubCloseWinTags, &EditorPort::enableAdd, &EditorPort::enableEdit,
                 &EditorPort::SubShowCaptions, &EditorPort::SubRedrawAddBar, &EditorPort::addBarRect,
                 &EditorPort::settings, &EditorPort::settingsRead, &EditorPort::applyHeldSettings, &EditorPort::takeHeldSettings, &EditorPort::SubFirstDayOfWeek,
                 &EditorPort::SubFocusCompanyIfEmpty, &EditorPort::SubHideSuggestions, &EditorPort::SubFillFromNavigation,
                 &EditorPort::SubAddTagToForm, &EditorPort::selectFolderNamed, &EditorPort::SubRestoreFolderChoice),
    PORT_MEMBERS(IntakePort, &IntakePort::SubForgetScanPath, &IntakePort::SubForgetScanPaths, &IntakePort::ThreadIndexMax,
                 &IntakePort::ThreadIndexValue, &IntakePort::setIndexProgress, &IntakePort::setNoMsg,
                 &IntakePort::scanRowCount, &IntakePort::scanRows, &IntakePort::selectedScanRow,
                 &IntakePort::checkedScanCount, &IntakePort::SubAddScanRow, &IntakePort::SubKeepScanText,
                 &IntakePort::ownFilePage, &IntakePort::setSelfDraged, &IntakePort::SubReadScanList,
                 &IntakePort::SubUpdateScanList,
                 &IntakePort::ThreadDocIndex_Start, &IntakePort::ThreadDocIndex_Running, &IntakePort::ThreadDocIndex_Cancel,
                 &IntakePort::stopRebuild, &IntakePort::SubClearScanSelection, &IntakePort::SubRemoveScanRow,
                 &IntakePort::SubClearScanRows, &IntakePort::SubSelectFirstScanRow, &IntakePort::SubFocusScanList,
                 &IntakePort::SubRedrawPicImport, &IntakePort::HTMLScan_FilesDropped),
    PORT_MEMBERS(NavigationPort, &NavigationPort::ButtonDelete_Action, &NavigationPort::Var_Book, &NavigationPort::Var_Total,
                 &NavigationPort::SubCategoriesCaption, &NavigationPort::SubClearRows,
                 &NavigationPort::activeRecordCondition, &NavigationPort::activeDateCondition,
                 &NavigationPort::activeRecordCode, &NavigationPort::Var_Color, &NavigationPort::Var_Icon,
                 &NavigationPort::BookOrder, &NavigationPort::SubListTotalItems,
                 &NavigationPort::SubRefresh, &NavigationPort::SubConfirmDel, &NavigationPort::SubRecoverTrash,
                 &NavigationPort::SubConfirmDelFromTrash, &NavigationPort::SubConfirmEmptyTrash,
                 &NavigationPort::SubRemoveSelection, &NavigationPort::SubFolderText, &NavigationPort::SubRefreshBranch,
                 &NavigationPort::SubDBReadBook, &NavigationPort::SubFocusList, &NavigationPort::SubOpenWinAddFolderLater),
    PORT_MEMBERS(OutputPort, &OutputPort::SubExport, &OutputPort::CopyTo_Action, &OutputPort::ButtonPrint_Action,
                 &OutputPort::SubDelPrint, &OutputPort::SubStopRuns, &OutputPort::enablePrintShare,
                 &OutputPort::BVListItems_DragDocument, &OutputPort::settings, &OutputPort::settingsRead),
    PORT_MEMBERS(PreferencesPort, &PreferencesPort::SubWinPrefsConfig, &PreferencesPort::SubWinPrefsCurrency,
                 &PreferencesPort::SubWinPrefsDBInfo, &PreferencesPort::SubCloseWinPrefs, &PreferencesPort::settings,
                 &PreferencesPort::settingsRead),
    PORT_MEMBERS(SearchPort, &SearchPort::searchText, &SearchPort::SubFocusSearch, &SearchPort::SubAddSearchText,
                 &SearchPort::SubUseFullTextIcon, &SearchPort::settings, &SearchPort::settingsRead),
    PORT_MEMBERS(SyncPort, &SyncPort::settings, &SyncPort::settingsRead),
    PORT_MEMBERS(ViewerPort, &ViewerPort::SubNoPageCounted, &ViewerPort::SubReadView, &ViewerPort::SubClearScanView,
                 &ViewerPort::SubReadScanView, &ViewerPort::SubReadPreview, &ViewerPort::SubOpenInPreview,
                 &ViewerPort::SubPageButtonsOff, &ViewerPort::SubNoPageText, &ViewerPort::enableViewDoc,
                 &ViewerPort::markViewDoc, &ViewerPort::SubResetPreview, &ViewerPort::SubRedrawPreview,
                 &ViewerPort::showPreviewPicture, &ViewerPort::previewPicture, &ViewerPort::setPreviewMode,
                 &ViewerPort::SubHidePreview, &ViewerPort::shownFile, &ViewerPort::settings, &ViewerPort::settingsRead, &ViewerPort::applyHeldSettings,
                 &ViewerPort::takeHeldSettings, &ViewerPort::canCopyView, &ViewerPort::copyView),
};

// The members that a port header declares: the name before the first
// parenthesis of each virtual declaration, comments left out.
QSet<QString> declaredMembers(QString header)
{
    header.remove(QRegularExpression(QStringLiteral("//[^\\n]*")));
    QSet<QString> names;
    const QRegularExpression virtualMember(QStringLiteral("\\bvirtual\\s+[^;(]*?\\b(\\w+)\\s*\\("));
    for (auto it = virtualMember.globalMatch(header); it.hasNext();)
        names.insert(it.next().captured(1));
    return names;
}

QSet<QString> listedMembers(const PortList &list)
{
    QSet<QString> names;
    const QRegularExpression member(QStringLiteral("::(\\w+)"));
    for (auto it = member.globalMatch(QLatin1String(list.members)); it.hasNext();)
        names.insert(it.next().captured(1));
    return names;
}

// Another controller, or the window, changes a controller's state only by a
// call on it: what the controllers and their ports hand out is to read. The
// build of these tests fails where one hands out something to change.
READ_ONLY(AppController, FirstRun);
READ_ONLY(ListReload, CurrencyTotal);
READ_ONLY(ListReload, CurrencySel);
READ_ONLY(ListReload, UserItemsSort);
READ_ONLY(ListReload, listState);
READ_ONLY(DocListController, Var_Company);
READ_ONLY(DocListController, Var_Reference);
READ_ONLY(DocListController, Var_Category);
READ_ONLY(DocListController, Var_Date);
READ_ONLY(DocListController, Var_Date2);
// The form's state (dateSep, DocType, RecordEdit, RecordGroupPlan, DataNotSaved,
// the dates, ...) is read through editorState() alone.
READ_ONLY(EditorController, RecordID);
READ_ONLY(EditorController, RecordGroup);
READ_ONLY(EditorController, Var_Tags);
READ_ONLY(EditorController, editorState);
READ_ONLY(IntakeController, ThreadIndexMax);
READ_ONLY(IntakeController, ThreadIndexValue);
READ_ONLY(NavigationController, Var_Book);
READ_ONLY(NavigationController, Var_Total);

// Each setting belongs to one folder, which holds its part of the settings
// and alone changes it: the window and the ports hand out a copy of their
// owner's part, and no controller is handed the whole settings to change.
template <typename Port, typename Part>
constexpr bool handsItsPart = std::is_same_v<decltype(std::declval<const Port &>().settings()), Part>;
static_assert(handsItsPart<WindowShell, ShellSettings>);
static_assert(handsItsPart<ArchivePort, ArchiveSettings>);
static_assert(handsItsPart<DocListPort, DocListSettings>);
static_assert(handsItsPart<EditorPort, EditorSettings>);
static_assert(handsItsPart<ViewerPort, ViewerSettings>);
static_assert(handsItsPart<SearchPort, SearchSettings>);
static_assert(handsItsPart<OutputPort, OutputSettings>);
static_assert(handsItsPart<SyncPort, SyncSettings>);
static_assert(handsItsPart<PreferencesPort, PreferencesSettings>);
template <typename C>
concept SharesTheSettings = requires(C &c) { c.settings.LastOpenDB; };
static_assert(!SharesTheSettings<WindowController>);
static_assert(!SharesTheSettings<AppController>);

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

// The checks above see every member of every port: each port header of
// src/ (<folder>/<folder>port.h) has its list, which names every member its
// class declares.
TEST(Ownership, EveryPortMemberIsCheckedForWhatItHandsOut)
{
    const QDir src(QStringLiteral(KARTOVEX_SOURCE_ROOT));
    QStringList ports;
    for (const QString &folder : src.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile header(src.filePath(folder + u'/' + folder + QStringLiteral("port.h")));
        if (!header.exists())
            continue;
        ASSERT_TRUE(header.open(QIODevice::ReadOnly)) << header.fileName().toStdString();
        const QString text = QString::fromUtf8(header.readAll());
        const QRegularExpressionMatch portClass = QRegularExpression(QStringLiteral("\\bclass\\s+(\\w+Port)\\b")).match(text);
        ASSERT_TRUE(portClass.hasMatch()) << header.fileName().toStdString();
        const QString port = portClass.captured(1);
        ports << port;
        const auto list = std::find_if(std::begin(portLists), std::end(portLists),
                                       [&port](const PortList &l) { return port == QLatin1String(l.port); });
        ASSERT_NE(list, std::end(portLists)) << port.toStdString() << " has no list of its members";
        const QSet<QString> declared = declaredMembers(text);
        EXPECT_FALSE(declared.isEmpty()) << port.toStdString();
        QStringList missing = (declared - listedMembers(*list)).values();
        missing.sort();
        EXPECT_TRUE(missing.isEmpty()) << port.toStdString() << " lacks " << missing.join(u' ').toStdString();
    }
    EXPECT_EQ(ports.size(), int(std::size(portLists))) << ports.join(u' ').toStdString();
}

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

static_assert(reachesAnObject<QWidget *> && reachesAnObject<const QMainWindow &> && reachesAnObject<QPointer<QWidget>>
              && reachesAnObject<QObject *const &>);
static_assert(!reachesAnObject<QRect> && !reachesAnObject<const QString &> && !reachesAnObject<DialogOwner>);
static_assert(!std::is_convertible_v<DialogOwner, const QObject *> && !std::is_constructible_v<const QObject *, DialogOwner>);

#define SHELL_MEMBERS(X)                                                                                             \
    X(settings) X(settingsRead) X(dialogOwner) X(setTitle) X(askToClose) X(closeForSession) X(sessionClosing)         \
    X(windowShown) X(windowGeometry) X(windowFrame) X(windowZoomed) X(windowFullScreen) X(zoomWindow) X(takeDrops)   \
    X(showBusy) X(showWaitPointer) X(endWaitPointer) X(holdInput) X(focusWindow) X(holdsFocus) X(focusWithin)        \
    X(repaintWindow)                                                                                                   \
    X(watchKeys) X(watchCancelKey) X(watchDrags) X(watchDrops) X(windowHasKeys)                                      \
    X(changePage) X(currentPage) X(pageRect) X(globalPoint) X(windowPoint) X(showStatus) X(windowRect)               \
    X(MoveByBackground) X(showActive) X(activeLook) X(SpaceKeyUsed) X(SubResize) X(waitForFirstPicture)              \
    X(SubIconAndText) X(SubResizeToMemo) X(SubWinReadFrame) X(SliderSizeM1_ValueChanged)                             \
    X(SliderSizeM2_ValueChanged) X(showSizeSlider) X(placeSidebarDivider) X(applyHeldSettings) X(takeHeldSettings)
#define NO_WINDOW(member)                                                                                            \
    static_assert(!reachesAnObject<ReturnOf<decltype(&WindowShell::member)>::type>,                                  \
                  "WindowShell::" #member " hands out the window");
SHELL_MEMBERS(NO_WINDOW)
#define NAME_OF(member) QStringLiteral(#member),
const QStringList checkedShellMembers = {SHELL_MEMBERS(NAME_OF)};

// The member functions that class `name` of the header `path` (under src/)
// declares, with their access; comments and bodies left out.
struct Declared
{
    QString name;
    QString access;
};
// Qt's signals are the class's events, not calls on it: their access is
// "signals".
QList<Declared> declaredMembersIn(QString text, const QString &name)
{
    text.remove(QRegularExpression(QStringLiteral("//[^\n]*")));
    text.remove(QRegularExpression(QStringLiteral("\\bQ_OBJECT\\b")));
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
        static const QRegularExpression label(
            QStringLiteral("^(public|protected|private|signals|Q_SIGNALS)(?:\\s+(?:slots|Q_SLOTS))?\\s*:"));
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

QList<Declared> declaredMembers(const QString &path, const QString &name)
{
    QFile file(QStringLiteral(KARTOVEX_SOURCE_DIR "/") + path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return declaredMembersIn(QString::fromUtf8(file.readAll()), name);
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
        EXPECT_TRUE(checkedShellMembers.contains(member.name))
            << "WindowShell::" << member.name.toStdString() << " is not checked: name it in SHELL_MEMBERS";
    }
    for (const QString &checked : checkedShellMembers)
        EXPECT_TRUE(declared.contains(checked)) << "WindowShell::" << checked.toStdString() << " is gone: drop it from the list";

    const QList<Declared> owner = declaredMembers(QStringLiteral("kit/dialogowner.h"), QStringLiteral("DialogOwner"));
    ASSERT_FALSE(owner.isEmpty());
    for (const Declared &member : owner)
        EXPECT_TRUE(member.access != QLatin1String("public") || member.name == QLatin1String("DialogOwner"))
            << "DialogOwner::" << member.name.toStdString() << " hands out what it holds";
}

// A controller's public section holds the calls that others make on it
// (its port's among them), under the bound of its row in
// tools/publicmethods.txt; the handlers of its own controls, which those
// controls raise, and its steps are private. The count is the one CI makes:
// tools/publicmethods.sh, run on the project or on a planted copy of it.
struct CounterRun
{
    int exitCode = -1;
    QString output;
};

CounterRun runPublicMethods(const QString &root)
{
    QProcess bash;
    bash.setProcessChannelMode(QProcess::MergedChannels);
    bash.start(QStringLiteral("bash"), {QStringLiteral(KARTOVEX_SOURCE_DIR "/../tools/publicmethods.sh"), root});
    if (!bash.waitForFinished(60000) || bash.exitStatus() != QProcess::NormalExit)
        return {};
    return {bash.exitCode(), QString::fromUtf8(bash.readAll())};
}

TEST(Ownership, EveryControllerStaysUnderItsBoundByTheSharedCounter)
{
    const QString root = QDir::cleanPath(QStringLiteral(KARTOVEX_SOURCE_DIR "/.."));
    const CounterRun run = runPublicMethods(root);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();

    // Every controller of src/ has its row: one without would go uncounted.
    QFile table(root + QStringLiteral("/tools/publicmethods.txt"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QString rows = QString::fromUtf8(table.readAll());
    QDirIterator headers(QStringLiteral(KARTOVEX_SOURCE_DIR), {QStringLiteral("*controller.h")}, QDir::Files,
                         QDirIterator::Subdirectories);
    int controllers = 0;
    static const QRegularExpression controllerClass(
        QStringLiteral("\\bclass\\s+(\\w+Controller)\\s*:\\s*public\\s+(?:FolderController<\\w+>|WindowController\\b)"));
    while (headers.hasNext()) {
        QFile header(headers.next());
        // The kit's are the bases every controller is made of.
        if (header.fileName().contains(QStringLiteral("/src/kit/")))
            continue;
        ASSERT_TRUE(header.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(header.readAll());
        for (auto it = controllerClass.globalMatch(text); it.hasNext();) {
            const QString name = it.next().captured(1);
            ++controllers;
            const QString path = QDir(root).relativeFilePath(header.fileName());
            EXPECT_TRUE(rows.contains(QRegularExpression(
                QStringLiteral("^%1\\s+%2\\s+\\d+").arg(QRegularExpression::escape(path), name),
                QRegularExpression::MultilineOption)))
                << name.toStdString() << " (" << path.toStdString() << ") has no row in tools/publicmethods.txt";
        }
    }
    EXPECT_GE(controllers, 10) << "the controllers' headers were not found";
}

TEST(Ownership, TheSharedCounterFailsAControllerAtItsBound)
{
    // Planted: three public calls, one of them callable by name only and
    // one a base's made public again, beside a signal and private steps.
    QTemporaryDir project;
    ASSERT_TRUE(project.isValid());
    ASSERT_TRUE(QDir(project.path()).mkpath(QStringLiteral("src/ctl")));
    ASSERT_TRUE(QDir(project.path()).mkpath(QStringLiteral("tools")));
    const auto write = [&](const QString &path, const QByteArray &text) {
        QFile file(project.filePath(path));
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    ASSERT_TRUE(write(QStringLiteral("src/ctl/planted.h"),
                      "class PlantedController : public FolderController<X>, public PlantedPort\n{\n    Q_OBJECT\n\n"
                      "public:\n    PlantedController();\n    Q_INVOKABLE void byName();\n    using Base::shown;\n"
                      "signals:\n    void told();\nprivate:\n    void ListDB_CellClick(int row);\n};\n"));
    for (const auto &[bound, passes] : {std::pair{4, true}, std::pair{3, false}}) {
        SCOPED_TRACE(bound);
        ASSERT_TRUE(write(QStringLiteral("tools/publicmethods.txt"),
                          QByteArray("src/ctl/planted.h PlantedController ") + QByteArray::number(bound) + '\n'));
        const CounterRun run = runPublicMethods(project.path());
        EXPECT_EQ(run.exitCode, passes ? 0 : 1) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QStringLiteral("3 public member functions"))) << run.output.toStdString();
    }
}

// The setters that no code of `sources` calls (a definition is no call;
// `&Class::setX` is): each with the namespaces and classes its header
// defines, one of which scopes it.
struct Setter
{
    QString name;
    QStringList scopes;
};
QList<Setter> settersNobodyCalls(const QMap<QString, QString> &sources)
{
    static const QRegularExpression declared(QStringLiteral("\\b(?:static\\s+)?(?:void|bool)\\s+(set[A-Z]\\w*)\\s*\\("));
    static const QRegularExpression scope(QStringLiteral("^\\s*(?:namespace|class|struct)\\s+(\\w+)[^;\\n]*$"),
                                          QRegularExpression::MultilineOption);
    // Each header's own, scoped by what it defines (no mere declaration): a
    // name two headers declare is named once for each.
    QList<Setter> setters;
    for (auto it = sources.begin(); it != sources.end(); ++it) {
        if (!it.key().endsWith(QLatin1String(".h")))
            continue;
        QStringList scopes;
        for (auto m = scope.globalMatch(it.value()); m.hasNext();)
            scopes << m.next().captured(1);
        for (auto m = declared.globalMatch(it.value()); m.hasNext();)
            setters.append({m.next().captured(1), scopes});
    }
    QList<Setter> found;
    for (const Setter &setter : std::as_const(setters)) {
        const QRegularExpression use(
            QStringLiteral("(\\b(?:void|bool)\\s+(?:\\w+::)*)?\\b%1\\s*\\(|&\\w+::%1\\b").arg(setter.name));
        bool called = false;
        for (const QString &text : sources) {
            for (auto m = use.globalMatch(text); m.hasNext() && !called;)
                called = m.next().captured(1).isEmpty();
            if (called)
                break;
        }
        if (!called)
            found.append(setter);
    }
    return found;
}

// The section of docs/checks.md that names the stand-ins.
QString standInsSection()
{
    QFile file(QStringLiteral(KARTOVEX_SOURCE_DIR "/../docs/checks.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype from = text.indexOf(QLatin1String("### Stand-ins for the outside world"));
    if (from < 0)
        return {};
    return text.mid(from, text.indexOf(QLatin1String("\n## "), from) - from);
}

bool named(const QString &section, const Setter &setter)
{
    return std::any_of(setter.scopes.begin(), setter.scopes.end(), [&](const QString &scope) {
        return section.contains(QStringLiteral("`%1::%2`").arg(scope, setter.name));
    });
}

TEST(Ownership, EveryTestOnlySetterIsAStandInListedInTheDocs)
{
    // Planted: a setter the program calls, one only its definition names,
    // and one taken by its address.
    const QMap<QString, QString> planted = {
        {QStringLiteral("a/hooks.h"), QStringLiteral("namespace Hooks {\nvoid setUsed(int);\nvoid setUnused(std::function<void()> f);\n"
                                                     "}\nclass Panel {\n    static void setByAddress(int);\n};\n")},
        {QStringLiteral("a/hooks.cpp"), QStringLiteral("void Hooks::setUsed(int) {}\nvoid Hooks::setUnused(std::function<void()>) {}\n"
                                                       "void run() { Hooks::setUsed(1); connect(x, &Panel::setByAddress); }\n")},
    };
    const QList<Setter> plantedFound = settersNobodyCalls(planted);
    ASSERT_EQ(plantedFound.size(), 1);
    EXPECT_EQ(plantedFound[0].name, QStringLiteral("setUnused"));
    EXPECT_TRUE(named(QStringLiteral("| `Hooks::setUnused` |"), plantedFound[0]));
    EXPECT_FALSE(named(QStringLiteral("| `Other::setUnused` |"), plantedFound[0]));

    QMap<QString, QString> sources;
    QDirIterator files(QStringLiteral(KARTOVEX_SOURCE_DIR), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        sources.insert(file.fileName(), QString::fromUtf8(file.readAll()));
    }
    ASSERT_GT(sources.size(), 100) << "the sources were not found";
    const QString section = standInsSection();
    ASSERT_FALSE(section.isEmpty()) << "docs/checks.md has no section of the stand-ins";
    const QList<Setter> found = settersNobodyCalls(sources);
    EXPECT_GE(found.size(), 1);
    for (const Setter &setter : found)
        EXPECT_TRUE(named(section, setter))
            << setter.name.toStdString()
            << ": no code of src/ calls it; make it a stand-in for the outside world named in docs/checks.md, or "
               "let the test reach the behaviour another way";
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
    ASSERT_EQ(intake.scanRowCount(), 2);
    intake.SubKeepScanText(bare.path, QStringLiteral("Garage du Lac"));
    intake.SubKeepScanText(read.path, QStringLiteral("replaced"));
    const QVector<IntakeRow> rows = intake.scanRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].text, QStringLiteral("Garage du Lac"));
    EXPECT_EQ(rows[0].text, QStringLiteral("kept"));
}

} // namespace
