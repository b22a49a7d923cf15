/*
 * Tests MainMenu, the menu bar that windows share with their own handlers and enabling passes. It
 * also tests MenuEnabling's pure tables of item states and submenu entries, and the menus as a
 * Main window drives them over a test archive. BarWindow gives a plain QMainWindow carrying the
 * bar. MenuMain opens the navigation fixture's archive on the window's connection and fills list
 * rows by hand from NavFixture::records(), so each test fixes the records and the selection the
 * menus see. Commands run through bar.choose or key clicks. Where the work goes off the window's
 * thread, tests wait with waitForWrites or qWaitFor before reading the database.
 */
#include "app/app.h"
#include "archive/archivesession.h"
#include "common/listwait.h"
#include "common/testsql.h"
#include "doclist/bvlistbox.h"
#include "doclist/docrow.h"
#include "doclist/labelsstore.h"
#include "kit/bvmsg.h"
#include "kit/menubutton.h"
#include "kit/canvas.h"
#include "mainwindow/main.h"
#include "common/testwindow.h"
#include "mainwindow/mainmenu.h"
#include "mainwindow/menuenabling.h"
#include "mainwindow/winabout.h"
#include "mainwindow/pagechange.h"
#include "viewer/viewstore.h"

#include "navigation/navfixture.h"
#include "common/messagelog.h"
#include "app/appcontroller.h"
#include "editor/editorcontroller.h"
#include "kit/windowcontrols.h"
#include "doclist/doclistcontroller.h"
#include "navigation/navigationcontroller.h"
#include "preferences/preferencescontroller.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using NavFixture::count;

namespace {

// The names of a menu's items in order.
QStringList names(MainMenu &bar, const QString &menu)
{
    // Object names in menu order, with separators included, since they carry names too.
    QStringList list;
    for (const QAction *a : bar.menu(menu)->actions())
        list << a->objectName();
    return list;
}

// A plain window with the shared menu bar, shown and active.
struct BarWindow
{
    QMainWindow w;
    explicit BarWindow(MainMenu &bar)
    {
        // The bar hands out a menu bar for each window that shows it.
        w.setMenuBar(bar.menuBarFor(&w));
        // A line edit takes the focus, so that key clicks have a target inside the window.
        w.setCentralWidget(new QLineEdit);
        w.resize(300, 200);
        w.show();
        activate();
    }
    void activate()
    {
        w.activateWindow();
        // An EXPECT rather than an ASSERT, because a fatal assertion cannot stop a test from
        // inside a helper.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
};

// A main window on the navigation fixture's archive; list rows are set by hand.
struct MenuMain
{
    // Declared before m, so the archive exists before the window is built.
    NavFixture::Archive a;
    Main m;
    MenuMain()
    {
        // Points the window's connection at the fixture's file and opens it. SubDBReadBook then
        // reads the folder names, and the list is emptied so that only rows added through addRow
        // remain.
        TestSql::setFile(m.session().connection(), a.path);
        TestSql::connect(m.session().connection());
        m.navigation().SubDBReadBook();
        m.controls().BVListItems->DeleteAllRows();
    }
    // Adds a row for record `id` as the archive holds it.
    qint64 addRow(qint64 id)
    {
        // Records are numbered from 1 while records() counts from 0, so record 1 is records()[0].
        const NavFixture::Record &r = NavFixture::records()[int(id - 1)];
        m.controls().BVListItems->AddRow(r.typ.toString());
        // The index of the row AddRow just made, used to fill its cells.
        const qint64 row = m.controls().BVListItems->LastIndex();
        m.controls().BVListItems->setCell(row, DocRow::CellCategory, r.category);
        m.controls().BVListItems->setCell(row, DocRow::CellID, QString::number(id));
        // "X" marks a row whose record is in the trash, and empty text marks one that is not.
        m.controls().BVListItems->setCell(row, DocRow::CellInTrash, r.toDel ? QStringLiteral("X") : QString());
        return row;
    }
    void select(const QVector<qint64> &rows)
    {
        // Each row's state is set either way, so rows not listed are deselected.
        for (qint64 row = 0; row < m.controls().BVListItems->ListCount(); ++row)
            m.controls().BVListItems->setSelected(row, rows.contains(row));
    }
    // The submenu's entries as "text|tag", with "(x)" on checked ones.
    QStringList entries(const QString &submenu)
    {
        // Separators show as "-", other entries as text|tag, followed by "(x)" when checked.
        QStringList list;
        for (const QAction *e : m.menu().menu(submenu)->actions())
            list << (e->isSeparator() ? QStringLiteral("-") : e->text() + u'|' + e->data().toString())
                        + (e->isChecked() ? QStringLiteral("(x)") : QString());
        return list;
    }
    bool exists(qint64 id) { return count(m.session().connection(), QStringLiteral("SELECT count(*) FROM Item WHERE ID=?"), {id}) == 1; }
    // True only when the record's ToDel value is 1.
    bool inTrash(qint64 id) { return count(m.session().connection(), QStringLiteral("SELECT ToDel FROM Item WHERE ID=?"), {id}) == 1; }
};

} // namespace

TEST(MainMenu, ItemsHaveTheirNamesTextsShortcutsAndDefaultStates)
{
    // Each row gives a menu, an item name, its text ("-" for a separator), its shortcut in
    // portable text and its default enabled state.
    struct Row { const char *menu, *name, *text, *keys; bool enabled; };
    const Row rows[] = {
        {"FileMenu", "FichierAdd", "Ajouter", "Ctrl+N", true},
        {"FileMenu", "UntitledSeparator", "-", "", true},
        {"FileMenu", "FichierDisplay", "Afficher", "", false},
        {"FileMenu", "FichierEdit", "Modifier", "", false},
        {"FileMenu", "FichierRemove", "Supprimer", "", false},
        {"FileMenu", "FichierTypeDoc", "Type de documents", "", true},
        {"FileMenu", "FichierCategory", "Catégorie", "", true},
        {"FileMenu", "FichierTags", "Tags...", "", true},
        {"FileMenu", "FichierGroup", "Regrouper les documents sélectionnés dans 1 enregistrement", "", true},
        {"FileMenu", "UntitledSeparator0", "-", "", true},
        {"FileMenu", "FichierBackup", "Sauvegarder la base de données...", "Ctrl+Shift+S", true},
        {"FileMenu", "FichierRestore", "Restaurer la base de données...", "Ctrl+Shift+R", true},
        {"FileMenu", "FichierSync", "Synchroniser...", "Ctrl+S", true},
        {"FileMenu", "FichierExport", "Exporter…", "Ctrl+E", false},
        {"FileMenu", "FichierEmptyTrash", "Vider la corbeille", "", true},
        {"FileMenu", "UntitledSeparator1", "-", "", true},
        {"FileMenu", "FichierPrint", "Imprimer", "Ctrl+P", false},
        {"FileMenu", "FileQuit", "Quitter", "Ctrl+Q", true},
        {"EditMenu", "EditCut", "Couper", "Ctrl+X", true},
        {"EditMenu", "EditCopy", "Copier", "Ctrl+C", true},
        {"EditMenu", "EditPaste", "Coller", "Ctrl+V", true},
        {"EditMenu", "EditClear", "Supprimer", "", true},
        {"EditMenu", "UntitledMenu0", "-", "", true},
        {"EditMenu", "EditSelectAll", "Tout sélectionner", "Ctrl+A", true},
        {"EditMenu", "EditPrefs", "Préférences...", "Ctrl+,", true},
        {"WindowMenu", "WindowDock", "Placer dans la barre des tâches", "Ctrl+M", true},
        {"WindowMenu", "WindowZoom", "Réduire/agrandir", "", true},
        {"WindowMenu", "UntitledSeparator2", "-", "", true},
        {"WindowMenu", "WindowFullScreen", "Activer le mode plein écran", "Meta+Ctrl+F", true},
        {"WindowMenu", "UntitledSeparator3", "-", "", true},
        {"WindowMenu", "WindowMain", "Brovik Kartovex", "Ctrl+0", true},
        {"HelpMenu", "HelpAbout", "A propos de Brovik Kartovex", "", true},
        {"HelpMenu", "HelpResetMSG", "Afficher tous les messages", "", true},
        {"HelpMenu", "HelpSep", "-", "", true},
        {"HelpMenu", "HelpOnWeb", "Brovik Software sur le Web", "", true},
        {"HelpMenu", "HelpUserGuide", "Guide de l’utilisateur", "", true},
    };
    // A main window's menu bar shows the four menus in order.
    Main m;
    MainMenu &bar = m.menu();
    QStringList titles;
    // The bar's top-level entries as name=title, checked in order.
    for (const QAction *a : m.menuBar()->actions())
        titles << a->objectName() + u'=' + a->text();
    EXPECT_EQ(titles, QStringList({"FileMenu=Fichier", "EditMenu=Édition", "WindowMenu=Fenêtre", "HelpMenu=Aide"}));

    QStringList expectedOrder;
    QStringList order;
    QString menu;
    for (const Row &r : rows) {
        // Rows are grouped by menu, so each menu's actual items are appended once, when its first
        // row comes up. Equal lists then rule out extra, missing or misplaced items.
        if (menu != QLatin1String(r.menu)) {
            menu = QLatin1String(r.menu);
            order << names(bar, menu);
        }
        expectedOrder << QLatin1String(r.name);
        QAction *item = bar.item(QLatin1String(r.menu), QLatin1String(r.name));
        ASSERT_NE(item, nullptr) << r.name;
        EXPECT_EQ(item->isSeparator(), QLatin1String(r.text) == QLatin1String("-")) << r.name;
        // The category item's text is the category field's caption, not a fixed text (see
        // TheCategorySubmenuCarriesTheFieldsCaption).
        if (!item->isSeparator() && QLatin1String(r.name) != QLatin1String("FichierCategory")) {
            EXPECT_EQ(item->text(), QString::fromUtf8(r.text)) << r.name;
        }
        // Portable text reads the same on every platform, for example "Ctrl+N".
        EXPECT_EQ(item->shortcut().toString(QKeySequence::PortableText), QLatin1String(r.keys)) << r.name;
        EXPECT_EQ(bar.enabledByDefault(QLatin1String(r.name)), r.enabled) << r.name;
    }
    EXPECT_EQ(order, expectedOrder) << "no other item, none out of place";
    // With no window to ask, every item shows its default state.
    QApplication::setActiveWindow(nullptr);
    bar.enableItems(nullptr);
    for (const char *name : {"FichierDisplay", "FichierEdit", "FichierRemove", "FichierExport", "FichierPrint"})
        EXPECT_FALSE(bar.item(QLatin1String(name))->isEnabled()) << name;
    for (const char *name : {"FichierAdd", "FichierSync", "FileQuit", "EditPrefs", "WindowMain", "HelpAbout"})
        EXPECT_TRUE(bar.item(QLatin1String(name))->isEnabled()) << name;
    // These roles let the platform move Quit and Preferences to its usual places.
    EXPECT_EQ(bar.item(QStringLiteral("FileQuit"))->menuRole(), QAction::QuitRole);
    EXPECT_EQ(bar.item(QStringLiteral("EditPrefs"))->menuRole(), QAction::PreferencesRole);
    // The web site's item shows only when the build names a site.
    EXPECT_EQ(bar.item(QStringLiteral("HelpOnWeb"))->isVisible(), !WinAbout::webHost().isEmpty());
}

TEST(MainMenu, ShortcutTextsBecomeKeySequences)
{
    // "Cmd" becomes Ctrl and "Control" becomes Meta, so "Cmd+Control+F" gives "Meta+Ctrl+F". A
    // bare key such as "1" gets Ctrl, and empty text gives no shortcut.
    const std::pair<const char *, const char *> cases[] = {
        {"Cmd+N", "Ctrl+N"}, {"Cmd+Shift+S", "Ctrl+Shift+S"}, {"Cmd+,", "Ctrl+,"}, {"Cmd+Control+F", "Meta+Ctrl+F"},
        {"1", "Ctrl+1"},     {"Cmd+0", "Ctrl+0"},             {"", ""},
    };
    for (const auto &[text, keys] : cases)
        EXPECT_EQ(MainMenu::keySequence(QLatin1String(text)).toString(QKeySequence::PortableText), QLatin1String(keys))
            << text;
}

TEST(MainMenu, PreferencesItemIsAddedRemovedAndAddedAgainAtTheEnd)
{
    MainMenu bar;
    const QStringList six = {"WindowDock", "WindowZoom", "UntitledSeparator2", "WindowFullScreen", "UntitledSeparator3",
                             "WindowMain"};
    // The Window menu's six designed items, before any window adds its own.
    ASSERT_EQ(names(bar, QStringLiteral("WindowMenu")), six);
    EXPECT_EQ(bar.item(QStringLiteral("WindowMenu"), QStringLiteral("WindowPrefs")), nullptr);

    auto prefs = std::make_unique<QWidget>();
    // The arguments are menu, item name, text, shortcut text and owning widget. The shortcut "1"
    // becomes Ctrl+1, as ShortcutTextsBecomeKeySequences shows.
    QAction *item = bar.appendItem(QStringLiteral("WindowMenu"), QStringLiteral("WindowPrefs"),
                                     QStringLiteral("Préférences"), QStringLiteral("1"), prefs.get());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(names(bar, QStringLiteral("WindowMenu")), QStringList(six) << "WindowPrefs");
    EXPECT_EQ(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+1")));
    EXPECT_EQ(bar.item(QStringLiteral("WindowMenu"), QStringLiteral("WindowPrefs")), item);
    // owner() returns the widget the item was added for.
    EXPECT_EQ(bar.owner(QStringLiteral("WindowPrefs")), prefs.get());

    EXPECT_TRUE(bar.removeItem(QStringLiteral("WindowPrefs")));
    EXPECT_EQ(names(bar, QStringLiteral("WindowMenu")), six);
    EXPECT_EQ(bar.item(QStringLiteral("WindowPrefs")), nullptr);
    // A second removal finds nothing and returns false.
    EXPECT_FALSE(bar.removeItem(QStringLiteral("WindowPrefs")));
    EXPECT_FALSE(bar.removeItem(QStringLiteral("WindowMain"))) << "the tables stay whole";

    // The item can be added again after a removal, and it goes back to the end.
    bar.appendItem(QStringLiteral("WindowMenu"), QStringLiteral("WindowPrefs"), QStringLiteral("Préférences"),
                     QStringLiteral("1"), prefs.get());
    EXPECT_EQ(names(bar, QStringLiteral("WindowMenu")), QStringList(six) << "WindowPrefs");
    // A window that goes without removing its item takes it along.
    prefs.reset();
    EXPECT_EQ(names(bar, QStringLiteral("WindowMenu")), six);
}

TEST(MainMenu, ShortcutsReachTheActiveWindowsHandlerAfterItsEnablingPass)
{
    int backups[2] = {0, 0};
    int exports = 0;
    bool exportAllowed = false;
    MainMenu bar;
    BarWindow first{bar};
    BarWindow second{bar};
    for (int i : {0, 1}) {
        QWidget *w = i == 0 ? &first.w : &second.w;
        // Each window binds its own handler to the same item. The handler counts the call and
        // returns true.
        bar.bind(w, QStringLiteral("FichierBackup"), [&backups, i] { return ++backups[i] > 0; });
    }
    bar.bind(&second.w, QStringLiteral("FichierExport"), [&exports] { return ++exports > 0; });
    // The enabling pass of the second window turns Export on or off from exportAllowed each time
    // it runs.
    bar.setEnablingPass(&second.w, [&bar, &exportAllowed] {
        bar.setEnabled(QStringLiteral("FichierExport"), exportAllowed);
    });

    // A shortcut runs only the handler of the active window: once for the first window, twice for
    // the second.
    first.activate();
    QTest::keyClick(first.w.centralWidget(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    second.activate();
    QTest::keyClick(second.w.centralWidget(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(second.w.centralWidget(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(backups[0], 1);
    EXPECT_EQ(backups[1], 2);

    // Disabled by default: the shortcut works only once the pass enables it.
    QTest::keyClick(second.w.centralWidget(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(exports, 0);
    exportAllowed = true;
    // The pass runs before the shortcut is handled, so the changed flag takes effect on this very
    // press.
    QTest::keyClick(second.w.centralWidget(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(exports, 1);
    // The first window bound no export: nothing runs there.
    first.activate();
    QTest::keyClick(first.w.centralWidget(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(exports, 1);
}

namespace {

// A text field that claims Ctrl+E for itself, as line edits do under the
// X11 key scheme (the end of the line).
class ClaimingField : public QLineEdit
{
protected:
    // Accepting ShortcutOverride for Ctrl+E asks Qt to deliver the key to the field rather than to
    // a shortcut.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride
            && static_cast<QKeyEvent *>(event)->keyCombination() == (Qt::ControlModifier | Qt::Key_E)) {
            event->accept();
            return true;
        }
        // Every other event keeps the line edit's own handling.
        return QLineEdit::event(event);
    }
};

} // namespace

// An enabled item answers its shortcut before the focused text field's own
// use of the keys; a disabled one leaves them to the field, and the editing
// items stay the field's.
TEST(MainMenu, AnEnabledItemGoesBeforeATextFieldsOwnUseOfItsKeys)
{
    MainMenu bar;
    QMainWindow w;
    w.setMenuBar(bar.menuBarFor(&w));
    auto *field = new ClaimingField;
    w.setCentralWidget(field);
    w.show();
    // The window must be active, or no shortcut reaches its menu bar.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    int exports = 0;
    bool allowed = true;
    bar.bind(&w, QStringLiteral("FichierExport"), [&exports] { return ++exports > 0; });
    bar.setEnablingPass(&w, [&bar, &allowed] { bar.setEnabled(QStringLiteral("FichierExport"), allowed); });
    field->setText(QStringLiteral("abc"));
    field->setFocus();

    // Enabled by the pass, Export takes Ctrl+E in spite of the field's claim.
    QTest::keyClick(field, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(exports, 1);
    allowed = false;
    // Disabled, it leaves the key to the field, and the count stays at 1.
    QTest::keyClick(field, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(exports, 1);
    // Ctrl+A selects the field's text and leaves it unchanged, so the bar's Select All shortcut
    // does not take the key from the field.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), QStringLiteral("abc"));
    EXPECT_EQ(field->text(), QStringLiteral("abc"));
}

TEST(MenuEnabling, TableOverSelectionPageAndToolbar)
{
    // Items: Tags Export Category TypeDoc Print Group, "1" enabled.
    struct Case { qint64 sel; int page; const char *expected; };
    // Nothing is selected: all six items are off. One row on page 0: all but Group. From 2 to 23
    // rows: all six. At 24 rows Group is off again. On pages 1 and 2, only Tags follows a
    // selection.
    const Case cases[] = {
        {0, 0, "000000"},  {1, 0, "111110"},  {2, 0, "111111"}, {23, 0, "111111"}, {24, 0, "111110"},
        {0, 1, "000000"},  {1, 1, "100000"},  {2, 1, "100000"}, {23, 2, "100000"}, {24, 2, "100000"},
    };
    const QStringList items = {"FichierTags", "FichierExport", "FichierCategory", "FichierTypeDoc", "FichierPrint",
                               "FichierGroup"};
    for (const Case &c : cases) {
        MenuEnabling::Input in;
        in.selCount = c.sel;
        // The current row is 0 when rows are selected, and -1 when none are.
        in.listIndex = c.sel > 0 ? 0 : -1;
        in.page = c.page;
        QHash<QString, bool> states;
        for (const auto &[name, on] : MenuEnabling::states(in))
            states.insert(name, on);
        QString got;
        for (const QString &name : items)
            got += states.value(name) ? u'1' : u'0';
        EXPECT_EQ(got, QLatin1String(c.expected)) << "selection " << c.sel << " page " << c.page;
        // Preferences stay enabled in every case.
        EXPECT_TRUE(states.value(QStringLiteral("EditPrefs")));
    }
    // The toolbar's buttons and the messages setting, one by one.
    for (int bit = 0; bit < 16; ++bit) {
        MenuEnabling::Input in;
        in.buttonAdd = bit & 1;
        in.buttonEdit = bit & 2;
        in.buttonDelete = bit & 4;
        in.dontDisplayMSG = bit & 8;
        QHash<QString, bool> states;
        for (const auto &[name, on] : MenuEnabling::states(in))
            states.insert(name, on);
        EXPECT_EQ(states.value(QStringLiteral("FichierAdd")), in.buttonAdd);
        EXPECT_EQ(states.value(QStringLiteral("FichierEdit")), in.buttonEdit);
        EXPECT_EQ(states.value(QStringLiteral("FichierRemove")), in.buttonDelete);
        EXPECT_EQ(states.value(QStringLiteral("HelpResetMSG")), in.dontDisplayMSG);
    }
    // The archive commands only while an archive is open.
    for (const bool open : {true, false}) {
        MenuEnabling::Input in;
        in.archiveOpen = open;
        QHash<QString, bool> states;
        for (const auto &[name, on] : MenuEnabling::states(in))
            states.insert(name, on);
        for (const char *name : {"FichierBackup", "FichierRestore", "FichierSync", "FichierEmptyTrash"})
            EXPECT_EQ(states.value(QString::fromLatin1(name), !open), open) << name;
    }
}

// A secondary window closed with Escape leaves the main window inactive
// until the desktop gives it back (without a window manager only a click
// does): the File menu's items of the list still follow its selection.
TEST(MainMenuWindow, TheListsItemsFollowTheSelectionAfterASecondaryWindowCloses)
{
    MenuMain t;
    MainMenu &bar = t.m.menu();
    t.addRow(1);
    t.select({0});
    t.m.show();
    QApplication::setActiveWindow(&t.m);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t.m));
    // The focus goes to the list, so that its selection drives the list's items.
    t.m.controls().BVListItems->SetFocus();
    for (const char *command : {"FichierPrint", "FichierExport"}) {
        SCOPED_TRACE(command);
        bool shown = false;
        // Closes with Escape whatever modal window the command opens, and records that one
        // appeared.
        QTimer::singleShot(0, [&shown] {
            if (QWidget *window = QApplication::activeModalWidget()) {
                shown = true;
                QTest::keyClick(window, Qt::Key_Escape);
            }
        });
        // The pass runs first, so that Print and Export are enabled for the selected row before
        // choose().
        bar.enableItems(&t.m);
        ASSERT_TRUE(bar.choose(&t.m, QString::fromLatin1(command)));
        EXPECT_TRUE(shown);
        // Leaves no window active, as after a secondary window closes without a window manager.
        QApplication::setActiveWindow(nullptr);

        // Even with no active window, the pass for t.m still reads the list: one selected row
        // keeps Display and Print enabled.
        bar.enableItems(&t.m);
        for (const char *item : {"FichierDisplay", "FichierPrint"})
            EXPECT_TRUE(bar.item(QString::fromLatin1(item))->isEnabled()) << item;
        QApplication::setActiveWindow(&t.m);
    }
}

// A menu closed with Escape leaves the keyboard focus on the menu bar:
// Afficher still follows the list's selection, and the next opening (or a
// shortcut) finds it as the selection says.
TEST(MainMenuWindow, DisplayFollowsTheSelectionAfterTheMenuBarTookTheFocus)
{
    MenuMain t;
    MainMenu &bar = t.m.menu();
    t.addRow(1);
    t.addRow(2);
    t.select({0});
    t.m.show();
    QApplication::setActiveWindow(&t.m);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t.m));
    t.m.controls().BVListItems->SetFocus();
    bar.enableItems(&t.m);
    ASSERT_TRUE(bar.item(QStringLiteral("FichierDisplay"))->isEnabled());

    // The main window's menu bar, found by its object name.
    auto *menuBar = t.m.findChild<QMenuBar *>(QStringLiteral("MainMenu"));
    ASSERT_NE(menuBar, nullptr);
    // Gives the menu bar the keyboard focus, as Escape from an open menu does.
    menuBar->setFocus(Qt::MenuBarFocusReason);
    ASSERT_EQ(t.m.focusWidget(), menuBar);
    struct Case { QVector<qint64> rows; bool display; };
    // One row turns Display on, two rows or none turn it off, and another single row turns it on
    // again.
    for (const Case &c : {Case{{0}, true}, Case{{0, 1}, false}, Case{{}, false}, Case{{1}, true}}) {
        t.select(c.rows);
        bar.enableItems(&t.m);
        EXPECT_EQ(bar.item(QStringLiteral("FichierDisplay"))->isEnabled(), c.display) << c.rows.size();
    }
    // Away from the list's page the list's items stay off.
    t.select({0});
    // On page 2 the list's items stay off, however many rows are selected.
    t.m.controls().MainPage->setValue(2);
    bar.enableItems(&t.m);
    EXPECT_FALSE(bar.item(QStringLiteral("FichierDisplay"))->isEnabled());
}

TEST(MenuEnabling, SubmenuEntriesFollowTheFoldersAndCategories)
{
    using E = MenuEnabling::Entry;
    const auto show = [](const QVector<E> &entries) {
        QStringList list;
        for (const E &e : entries)
            list << e.text + u'|' + e.tag + (e.checked ? QStringLiteral("(x)") : QString());
        return list;
    };
    const QMap<QString, QString> names = {{"IN", "Factures"}, {"RE", "Reçus"}, {"01", "Banque"}};
    // The arguments are the order of folder codes, code-to-name pairs and the current code. The
    // current code is matched regardless of letter case, so "re" checks RE.
    EXPECT_EQ(show(MenuEnabling::folderEntries({"01", "RE", "IN"}, names, QStringLiteral("re"))),
              QStringList({"Banque|01", "Reçus|RE(x)", "Factures|IN"}));
    // Codes missing from the order come after it, in code order. Without a current code nothing is
    // checked.
    EXPECT_EQ(show(MenuEnabling::folderEntries({"RE"}, names, std::nullopt)),
              QStringList({"Reçus|RE", "Banque|01", "Factures|IN"}))
        << "codes the order lacks follow";
    // An empty order lists every folder by code (01, IN, RE), and an empty current code checks
    // nothing.
    EXPECT_EQ(show(MenuEnabling::folderEntries({}, names, QString())), QStringList({"Banque|01", "Factures|IN", "Reçus|RE"}));

    // Letter case: two categories apart, both marked by either.
    EXPECT_EQ(show(MenuEnabling::categoryEntries({"Auto", "auto", "Home"}, "Supprimer", QStringLiteral("AUTO"))),
              QStringList({"Auto|CAT(x)", "auto|CAT(x)", "Home|CAT", "-|", "Supprimer|DELCAT"}));
    // Without categories there is no submenu content, not even the removal entry.
    EXPECT_TRUE(MenuEnabling::categoryEntries({}, "Supprimer", QStringLiteral("Home")).isEmpty());
    // A single empty category counts as none.
    EXPECT_TRUE(MenuEnabling::categoryEntries({""}, "Supprimer", std::nullopt).isEmpty());
    EXPECT_EQ(show(MenuEnabling::categoryEntries({"Home"}, "Supprimer", QString())),
              QStringList({"Home|CAT", "-|", "Supprimer|DELCAT"}));
}

TEST(MainMenuWindow, EnablingPassRebuildsTheSubmenusWithCheckMarks)
{
    MenuMain t;
    MainMenu &bar = t.m.menu();
    t.addRow(1);
    const qint64 receipt = t.addRow(3);   // folder "RE", category "100%_off"
    t.select({receipt});
    t.m.controls().ButtonEdit->setEnabled(true);
    t.m.controls().ButtonDelete->setEnabled(false);
    // Runs the window's own enabling pass, the one that rebuilds both submenus.
    t.m.Event_EnableMenuItems();

    QStringList folders = t.entries(QStringLiteral("FichierTypeDoc"));
    // One folder entry for each folder the archive's book holds.
    EXPECT_EQ(folders.size(), t.m.navigation().Var_Book().size());
    // Only the selected row's folder RE is checked, and it shows the book's name for RE.
    EXPECT_EQ(folders.filter(QStringLiteral("(x)")), QStringList({t.m.navigation().Var_Book().value("RE") + "|RE(x)"}));
    // Every category of the archive, the trash's included, then the removal
    // (read off the window's thread: it may follow the pass).
    const QStringList categories = {"100%_off|CAT(x)", "Cat's|CAT", "Home|CAT", "-", "Supprimer la catégorie|DELCAT"};
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.entries(QStringLiteral("FichierCategory")) == categories; }))
        << t.entries(QStringLiteral("FichierCategory")).join(' ').toStdString();
    // Category entries carry an icon.
    EXPECT_FALSE(bar.menu(QStringLiteral("FichierCategory"))->actions().first()->icon().isNull());
    // Edit and Remove follow the toolbar buttons set above, and Group stays off with one selected
    // row.
    EXPECT_TRUE(bar.item(QStringLiteral("FichierEdit"))->isEnabled());
    EXPECT_FALSE(bar.item(QStringLiteral("FichierRemove"))->isEnabled());
    EXPECT_FALSE(bar.item(QStringLiteral("FichierGroup"))->isEnabled());

    // Two rows: no check marks; grouping offered.
    t.select({0, receipt});
    t.m.Event_EnableMenuItems();
    EXPECT_TRUE(t.entries(QStringLiteral("FichierTypeDoc")).filter(QStringLiteral("(x)")).isEmpty());
    EXPECT_TRUE(t.entries(QStringLiteral("FichierCategory")).filter(QStringLiteral("(x)")).isEmpty());
    EXPECT_TRUE(bar.item(QStringLiteral("FichierGroup"))->isEnabled());

    // No category left in the archive: an empty submenu, no separator.
    TestSql::exec(t.m.session().connection(), QStringLiteral("UPDATE Item SET Category=''"));
    TestSql::commit(t.m.session().connection());
    t.m.Event_EnableMenuItems();
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.entries(QStringLiteral("FichierCategory")).isEmpty(); }));
    // The folder submenu does not depend on categories.
    EXPECT_EQ(t.entries(QStringLiteral("FichierTypeDoc")).size(), t.m.navigation().Var_Book().size());
}

// The File menu's category submenu carries the category field's caption, as
// the list reads it from the archive and after the user renamed the field.
TEST(MainMenuWindow, TheCategorySubmenuCarriesTheFieldsCaption)
{
    MenuMain t;
    MainMenu &bar = t.m.menu();
    const QAction *category = bar.item(QStringLiteral("FichierCategory"));
    ASSERT_NE(category, nullptr);
    // SubInit reads the field captions from the archive, including the category caption the item
    // takes.
    t.m.docList().SubInit();
    EXPECT_FALSE(t.m.docList().Var_Category().isEmpty());
    EXPECT_EQ(category->text(), t.m.docList().Var_Category());

    // Saves a new caption for the category field. The save is written off the window's thread, so
    // the check waits for the writes.
    t.m.docList().SubDBSaveLabel(Labels::Category, QStringLiteral("Rubrique"));
    ASSERT_TRUE(waitForWrites(t.m));
    EXPECT_EQ(category->text(), QStringLiteral("Rubrique"));
}

TEST(MainMenuWindow, ChosenFolderEntryMovesTheSelectedRecord)
{
    MenuMain t;
    MainMenu &bar = t.m.menu();
    const qint64 row = t.addRow(1);
    t.select({row});
    t.m.Event_EnableMenuItems();
    // Triggers the entry tagged DO. If no entry has that tag, nothing moves and the wait below
    // times out after 10000 ms.
    for (QAction *e : bar.menu(QStringLiteral("FichierTypeDoc"))->actions())
        if (e->data().toString() == QLatin1String("DO"))
            e->trigger();
    // The move runs off the window's thread.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return count(t.m.session().connection(), QStringLiteral("SELECT count(*) FROM Item WHERE ID=1 AND Typ='DO'")) == 1; },
        10000));
}

TEST(MainMenuWindow, RemoveDeletesForGoodOnlyRowsAlreadyInTheTrash)
{
    MenuMain t;
    MainMenu &bar = t.m.menu();
    // Records every message the commands show.
    MessageLog messages;
    const qint64 trashed = t.addRow(5);   // in the trash, and the current row
    const qint64 kept = t.addRow(1);
    t.select({trashed, kept});
    // The record in the trash must be the current row, since RecordID is checked against it below.
    ASSERT_EQ(t.m.controls().BVListItems->ListIndex(), trashed);
    ASSERT_TRUE(bar.choose(&t.m, QStringLiteral("FichierRemove")));
    // The run writes off the window's thread.
    ASSERT_TRUE(waitForWrites(t.m));

    // The editor is left on the current row's record, 5.
    EXPECT_EQ(t.m.editor().RecordID(), QStringLiteral("5"));
    EXPECT_FALSE(t.exists(5)) << "the trash's record is deleted";
    ASSERT_TRUE(t.exists(1)) << "a record outside the trash is never deleted for good";
    EXPECT_TRUE(t.inTrash(1));
    // Each kind of selected row asks its own question: one for a record outside the trash, one for
    // a record in the trash.
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Voulez-vous réellement supprimer cet enregistrement?"));
    EXPECT_EQ(messages.shown[1].title, QStringLiteral("Voulez-vous réellement supprimer ce fichier de la corbeille?"));
}

TEST(MainMenuWindow, RemoveOfOneKindAsksTheTrashsOwnQuestion)
{
    // Record 1 lies outside the trash and only moves there. Record 9 lies in it and is deleted.
    struct Case { qint64 id; const char *question; bool existsAfter; };
    const Case cases[] = {
        {1, "Voulez-vous réellement supprimer cet enregistrement?", true},
        {9, "Voulez-vous réellement supprimer ce fichier de la corbeille?", false},
    };
    for (const Case &c : cases) {
        // A fresh archive and window for each case, so the first deletion cannot change the second
        // case.
        MenuMain t;
        MainMenu &bar = t.m.menu();
        MessageLog messages;
        t.select({t.addRow(c.id)});
        bar.choose(&t.m, QStringLiteral("FichierRemove"));
        ASSERT_TRUE(waitForWrites(t.m));
        ASSERT_EQ(messages.shown.size(), 1) << c.id;
        EXPECT_EQ(messages.shown[0].title, QString::fromUtf8(c.question));
        EXPECT_EQ(t.exists(c.id), c.existsAfter);
        EXPECT_EQ(t.m.editor().RecordID(), QString::number(c.id));
    }
}

TEST(MainMenuWindow, ZoomAndFullScreenFollowTheWindowsRealState)
{
    Main m;
    MainMenu &bar = m.menu();
    m.show();
    const auto choose = [&](const char *name) { bar.choose(&m, QLatin1String(name)); };
    // Zoom toggles the maximized state.
    choose("WindowZoom");
    EXPECT_TRUE(m.isMaximized());
    choose("WindowZoom");
    EXPECT_FALSE(m.isMaximized()) << "twice: back to the first size";

    // Full screen is decided from the window's actual state, not from a flag kept by the menu.
    choose("WindowFullScreen");
    EXPECT_TRUE(m.isFullScreen());
    // Left by the window manager, not by the menu: the item enters again.
    m.setWindowState(m.windowState() & ~Qt::WindowFullScreen);
    choose("WindowFullScreen");
    EXPECT_TRUE(m.isFullScreen());
    choose("WindowFullScreen");
    EXPECT_FALSE(m.isFullScreen());
    // After leaving full screen the item shows its entering text again.
    EXPECT_EQ(bar.item(QStringLiteral("WindowFullScreen"))->text(), QStringLiteral("Activer le mode plein écran"));

    // Maximized by hand, the window leaves that state when the main-window item is chosen.
    m.setWindowState(Qt::WindowMaximized);
    choose("WindowMain");
    EXPECT_FALSE(m.isMaximized()) << "the main-window item leaves the zoomed state";
}

TEST(MainMenuWindow, UserGuideIsWrittenToTheCachesAndOpened)
{
    QTemporaryDir dir;
    // Saved to restore the global path at the end.
    const QString saved = App::CachesPath;
    QStringList opened;
    // The opener is replaced, so the path is recorded instead of opened, and the replacement
    // reports success.
    ViewStore::setOpener([&opened](const QString &path) {
        opened << path;
        return true;
    });
    Main m;
    MainMenu &bar = m.menu();
    // Set right before the command, after the window is built.
    App::CachesPath = dir.path();
    bar.choose(&m, QStringLiteral("HelpUserGuide"));
    // The guide is written into the caches directory as UserGuide.pdf, and that file is what gets
    // opened.
    ASSERT_EQ(opened, QStringList({QDir(dir.path()).filePath(QStringLiteral("UserGuide.pdf"))}));
    QFile guide(opened.first());
    ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
    // The first five bytes are the PDF file header.
    EXPECT_TRUE(guide.read(5) == "%PDF-");

    // Nowhere to write it: nothing opens and nothing is said.
    opened.clear();
    // A directory that does not exist, so the guide cannot be written.
    App::CachesPath = dir.filePath(QStringLiteral("missing"));
    MessageLog messages;
    bar.choose(&m, QStringLiteral("HelpUserGuide"));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(messages.shown.isEmpty());
    // Restores the global path and the default opener for later tests.
    App::CachesPath = saved;
    ViewStore::setOpener({});
}

TEST(MainMenuWindow, ShowAllMessagesClearsTheSettingAndItsItemFollows)
{
    Main m;
    MainMenu &bar = m.menu();
    // With DontDisplayMSG set, the "show all messages" item has something to undo, so the pass
    // enables it.
    changeShellSettings(m, [&](SettingsValues &s) { s.DontDisplayMSG = true; });
    bar.enableItems(&m);
    m.Event_EnableMenuItems();
    EXPECT_TRUE(bar.item(QStringLiteral("HelpResetMSG"))->isEnabled());
    bar.choose(&m, QStringLiteral("HelpResetMSG"));
    // Choosing the item clears the setting, and the next pass disables the item.
    EXPECT_FALSE(m.settings().DontDisplayMSG);
    m.Event_EnableMenuItems();
    EXPECT_FALSE(bar.item(QStringLiteral("HelpResetMSG"))->isEnabled());
}

TEST(MainMenuWindow, GroupAsksAboutTheSelectionAndMainWindowClosesThePreferences)
{
    Main m;
    MainMenu &bar = m.menu();
    {
        // The inner block answers "no" to every question and stops recording when it closes.
        MessageLog asked(QStringLiteral("no"));
        for (int i = 0; i < 2; ++i) {
            // Two rows, IDs 1 and 2, both selected, so Group applies to them.
            m.controls().BVListItems->AddRow(QStringLiteral("IN"));
            m.controls().BVListItems->setCell(i, DocRow::CellID, QString::number(i + 1));
            m.controls().BVListItems->setSelected(i, true);
        }
        EXPECT_TRUE(bar.choose(&m, QStringLiteral("FichierGroup")));
        ASSERT_EQ(asked.shown.size(), 1);
        EXPECT_EQ(asked.shown[0].operation, QStringLiteral("Ask2"));
    }
    EXPECT_FALSE(m.editor().RecordGroup());

    // The open preferences window is listed in the Window menu, brought
    // forward by its item and closed with the main window; its item goes
    // with it.
    m.preferences().SubOpenWinPrefs();
    // A QPointer turns null once the preferences window is deleted, which the checks below rely
    // on.
    const QPointer<QWidget> prefs = bar.owner(QStringLiteral("WindowPrefs"));
    ASSERT_TRUE(prefs);
    // Hidden by hand, so that choosing its item visibly shows it again.
    prefs->hide();
    bar.choose(&m, QStringLiteral("WindowPrefs"));
    EXPECT_TRUE(prefs->isVisible());
    QTemporaryDir dir;
    const QString saved = App::AppPath;
    // Points AppPath at a temporary directory while the window closes, then restores it.
    App::AppPath = dir.path();
    m.app().Event_Close();
    App::AppPath = saved;
    EXPECT_TRUE(!prefs || !prefs->isVisible());
    // Processes deferred deletions, so that a window scheduled with deleteLater is destroyed
    // before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(prefs);
    // The preferences item went with its window, as in
    // PreferencesItemIsAddedRemovedAndAddedAgainAtTheEnd.
    EXPECT_EQ(bar.item(QStringLiteral("WindowPrefs")), nullptr);
}
