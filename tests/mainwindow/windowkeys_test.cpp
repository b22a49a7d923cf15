#include "common/appwindows.h"
#include "archive/archivesession.h"
#include "archive/winadddb.h"
#include "common/temparchive.h"
#include "common/listwait.h"
#include "common/testsql.h"
#include "common/testwait.h"
#include "doclist/bvlistbox.h"
#include "editor/wintags.h"
#include "common/testwindow.h"
#include <QMainWindow>
#include "mainwindow/mainmenu.h"
#include "mainwindow/winabout.h"
#include "common/messagelog.h"
#include "navigation/winaddfolder.h"
#include "output/winexport.h"
#include "preferences/winprefs.h"
#include "search/bvsearchfield.h"
#include "editor/editorcontroller.h"
#include "kit/windowcontrols.h"
#include "navigation/navigationcontroller.h"
#include "preferences/preferencescontroller.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A shown, active main window on an archive of two records, listed.
struct KeysMain
{
    TempArchive a;
    TestWindow m;
    KeysMain()
    {
        ArchiveRecord r;
        r.name = QStringLiteral("Garage");
        a.add(r);
        r.name = QStringLiteral("Boulangerie");
        a.add(r);
        TestSql::setFile(m.session().connection(), a.path);
        TestSql::connect(m.session().connection());
        m.editor().SubDBReadTags();
        m.navigation().SubDBReadBook();
        EXPECT_TRUE(waitForList(m));
        m.widget().resize(1200, 800);
        m.widget().show();
        activate(&m.widget());
    }
    ~KeysMain()
    {
        if (WinTags *tags = shownWindow<WinTags>())
            tags->close();
        if (WinPrefs *prefs = shownWindow<WinPrefs>())
            delete prefs;
    }
    // In front as a click on it puts it (a window over an active parent
    // counts as active already, so activateWindow() alone does nothing).
    static void activate(QWidget *window)
    {
        QApplication::setActiveWindow(window);
        EXPECT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 2000));
    }
    // A key as the user types it: to the control holding the focus.
    static void type(QKeyCombination keys)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        ASSERT_TRUE(target);
        QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
    }
    QString search() { return m.controls().BVSearchField1->Text(); }
};

// The modal dialog of type T that `open` shows: `seen` gets it while it is
// in front, then it is closed (as Escape does) and `open` returns.
template <typename T>
void whileShown(const std::function<void()> &open, const std::function<void(T *)> &seen)
{
    TestWait::LoopDeadline deadline;
    bool shown = false;
    TestWait::when(
        qApp,
        [] {
            return qobject_cast<T *>(QApplication::activeModalWidget())
                && QApplication::activeWindow() == QApplication::activeModalWidget();
        },
        [&shown, seen] {
            auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
            shown = true;
            seen(dialog);
            if (dialog->isVisible())
                dialog->close();
        });
    open();
    EXPECT_TRUE(shown);
}

} // namespace

// Each window that asks for a text opens with the focus in its field; the
// new-folder window's proposed name is selected, so typing replaces it.
TEST(WindowKeys, TextAskingWindowsOpenWithTheFocusInTheirField)
{
    KeysMain k;
    QString typed;
    whileShown<WinAddFolder>([&k] { WinAddFolder::AddFolder(k.m.navigation()); },
                             [&typed](WinAddFolder *w) {
                                 EXPECT_EQ(QApplication::focusWidget(), w->FieldName);
                                 QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Banque"));
                                 typed = w->FieldName->text();
                             });
    EXPECT_EQ(typed, "Banque");
    for (const qint64 mode : {0, 1}) {
        whileShown<WinAddDB>([&k, mode] { WinAddDB::Open(k.m.archive(), mode); },
                             [mode](WinAddDB *w) { EXPECT_EQ(QApplication::focusWidget(), w->FieldName) << mode; });
    }

    // Return creates the folder under the typed name.
    TestWait::LoopDeadline deadline;
    TestWait::when(
        qApp,
        [] {
            const auto *w = qobject_cast<WinAddFolder *>(QApplication::activeModalWidget());
            return w && QApplication::focusWidget() == w->FieldName;
        },
        [] {
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Banque"));
            KeysMain::type(Qt::Key_Return);
        });
    WinAddFolder::AddFolder(k.m.navigation());
    EXPECT_TRUE(k.m.navigation().Var_Book().values().contains(QStringLiteral("Banque")));
}

// The menu's shortcuts go first whatever text field holds the focus, and no
// letter of them is typed anywhere.
TEST(WindowKeys, MenuShortcutsWorkWithTheFocusInTheSearchField)
{
    KeysMain k;
    MessageLog messages(QStringLiteral("no"));
    k.m.controls().BVSearchField1->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return k.m.controls().BVSearchField1->FieldSearch->hasFocus(); }, 2000));
    QTest::keyClicks(k.m.controls().BVSearchField1->FieldSearch, QStringLiteral("ga"));
    ASSERT_TRUE(waitForList(k.m));
    ASSERT_GE(k.m.controls().BVListItems->ListCount(), 1);
    k.m.controls().BVListItems->setSelected(0, true);

    // Ctrl+E: the export window (the field would move to the line's end).
    bool exported = false;
    whileShown<WinExport>([] { KeysMain::type(Qt::ControlModifier | Qt::Key_E); },
                          [&exported](WinExport *) { exported = true; });
    EXPECT_TRUE(exported);
    // Ctrl+Shift+R: the restore question.
    KeysMain::activate(&k.m.widget());
    k.m.controls().BVSearchField1->SetFocus();
    KeysMain::type(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_R);
    EXPECT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(k.search(), "ga");

    // From the list, a shortcut whose item is off types nothing into the search.
    k.m.controls().BVSearchField1->Text(QString());
    k.m.controls().BVListItems->setSelected(0, false);
    k.m.controls().BVListItems->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return k.m.controls().BVListItems->isAncestorOf(QApplication::focusWidget()); }, 2000));
    KeysMain::type(Qt::ControlModifier | Qt::Key_E);
    EXPECT_EQ(k.search(), "");
    EXPECT_FALSE(k.m.controls().BVSearchField1->FieldSearch->hasFocus());
}

// With the tag or the preferences window in front, the application's
// shortcuts still work; Escape and Ctrl+W close them.
TEST(WindowKeys, SecondaryWindowsPassTheShortcutsOnAndCloseWithEscapeAndCtrlW)
{
    KeysMain k;
    MessageLog messages(QStringLiteral("no"));
    k.m.controls().BVListItems->setSelected(0, true);
    k.m.editor().SubOpenWinTags();
    ASSERT_TRUE(shownWindow<WinTags>());
    KeysMain::activate(shownWindow<WinTags>());
    KeysMain::type(Qt::ControlModifier | Qt::Key_Comma);
    ASSERT_TRUE(shownWindow<WinPrefs>()) << "Ctrl+, from the tag window";
    KeysMain::activate(shownWindow<WinPrefs>());
    KeysMain::type(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_R);
    EXPECT_EQ(messages.shown.size(), 1) << "Ctrl+Shift+R from the preferences";

    for (const QKeyCombination keys : {QKeyCombination(Qt::Key_Escape), Qt::ControlModifier | Qt::Key_W}) {
        if (!shownWindow<WinPrefs>())
            k.m.preferences().SubOpenWinPrefs();
        ASSERT_TRUE(shownWindow<WinPrefs>());
        KeysMain::activate(shownWindow<WinPrefs>());
        // A pop-up menu takes typed letters as a search, not these keys.
        shownWindow<WinPrefs>()->PopupListSort->setFocus();
        KeysMain::type(keys);
        EXPECT_EQ(shownWindow<WinPrefs>(), nullptr);
    }
    KeysMain::activate(shownWindow<WinTags>());
    KeysMain::type(Qt::ControlModifier | Qt::Key_W);
    EXPECT_EQ(shownWindow<WinTags>(), nullptr);
}

namespace {

// What a control of a secondary window opens over it: the pop-up that the
// window's close keys meet first.
using OpenInside = std::function<void(QWidget *window)>;

const OpenInside kComboList = [](QWidget *window) {
    QComboBox *combo = window->findChild<QComboBox *>();
    ASSERT_TRUE(combo);
    combo->showPopup();
};
const OpenInside kMenu = [](QWidget *window) {
    auto *menu = new QMenu(window);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Un"));
    menu->popup(window->mapToGlobal(QPoint(20, 20)));
};
const OpenInside kCompleter = [](QWidget *window) {
    auto *field = new QLineEdit(window);
    field->setCompleter(new QCompleter(QStringList{QStringLiteral("Garage"), QStringLiteral("Gare")}, field));
    field->show();
    field->setText(QStringLiteral("Ga"));
    field->completer()->complete();
};

// The key as the window system hands it over: to the window that holds the
// keyboard (a pop-up does not take it on X11), its shortcuts tried first.
void press(QWidget *window, QKeyCombination keys)
{
    QTest::keyClick(window->windowHandle(), keys.key(), keys.keyboardModifiers());
}

// Opens something inside the window, presses the keys: the pop-up closes,
// the window stays; pressed again, they close the window.
void closesInnermostFirst(QWidget *window, const OpenInside &open, QKeyCombination keys, const std::function<bool()> &windowOpen)
{
    open(window);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 2000));
    press(window, keys);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(windowOpen()) << "closed with a pop-up open";
    // The offscreen platform made the pop-up the active window; the
    // desktop's does not: the window is in front again.
    QApplication::setActiveWindow(window);
    press(window, keys);
    EXPECT_FALSE(windowOpen()) << "still open with nothing open inside";
}

} // namespace

// Escape and Ctrl+W close only the innermost open thing, in every secondary
// window they close: an open list, completer or menu first, the window
// when nothing inside it is open.
TEST(WindowKeys, TheCloseKeysCloseAnOpenListCompleterOrMenuBeforeTheWindow)
{
    KeysMain k;
    k.m.controls().BVListItems->setSelected(0, true);
    const QKeyCombination escape(Qt::Key_Escape), ctrlW(Qt::ControlModifier | Qt::Key_W);
    struct Case
    {
        const char *name;
        OpenInside open;
        QKeyCombination keys;
    };
    const Case cases[] = {
        {"list", kComboList, escape}, {"list", kComboList, ctrlW}, {"menu", kMenu, escape},
        {"menu", kMenu, ctrlW},       {"completer", kCompleter, escape}, {"completer", kCompleter, ctrlW},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + QKeySequence(c.keys).toString().toStdString());
        // The preferences and the tag window (which has no list), windows of their own.
        const auto ownWindow = [&](const std::function<void()> &openWindow, const std::function<QWidget *()> &current) {
            KeysMain::activate(&k.m.widget());
            openWindow();
            QPointer<QWidget> w = current();
            ASSERT_TRUE(w);
            KeysMain::activate(w);
            closesInnermostFirst(w, c.open, c.keys, [w] { return w && w->isVisible(); });
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        ownWindow([&k] { k.m.preferences().SubOpenWinPrefs(); }, [] { return shownWindow<WinPrefs>(); });
        if (std::string(c.name) != "list")
            ownWindow([&k] { k.m.editor().SubOpenWinTags(); }, [] { return shownWindow<WinTags>(); });
        // A modal dialog: the new-folder window.
        KeysMain::activate(&k.m.widget());
        bool seen = false;
        whileShown<WinAddFolder>([&k] { WinAddFolder::AddFolder(k.m.navigation()); },
                                 [&c, &seen](WinAddFolder *w) {
                                     seen = true;
                                     closesInnermostFirst(w, c.open, c.keys, [w] { return w->isVisible(); });
                                 });
        EXPECT_TRUE(seen);
    }
}

// Ctrl+W closes a modal dialog as Escape does; the main window stays.
TEST(WindowKeys, CtrlWClosesTheDialogInFront)
{
    KeysMain k;
    bool stillOpen = true;
    whileShown<WinAbout>([&k] { k.m.menu().choose(&k.m.widget(), QStringLiteral("HelpAbout")); },
                         [&stillOpen](WinAbout *w) {
                             KeysMain::type(Qt::ControlModifier | Qt::Key_W);
                             stillOpen = w->isVisible();
                         });
    EXPECT_FALSE(stillOpen);
    KeysMain::activate(&k.m.widget());
    KeysMain::type(Qt::ControlModifier | Qt::Key_W);
    EXPECT_TRUE(k.m.widget().isVisible());
}
