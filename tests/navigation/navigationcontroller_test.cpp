/*
 * End-to-end tests of the navigation pane of a TestWindow opened on the fixture archive. They
 * cover the NavList rows (code, caption, count, kind, marker), branches whose rows are read off
 * the window's thread, renames, context menus, trash runs, folder and tag writes, double-clicks
 * and where keys go. NavMain pins the clock to the fixture day, opens the archive in the window
 * and counts beeps, which is how refused input shows. Each test drives the window through
 * NavControls or the controllers' Sub methods, waits with waitForList or waitForWrites before
 * looking, and reads results back with SQL on the session's connection. The write tests connect to
 * the session's recordsChanged, tagsChanged and foldersChanged signals to check that each
 * committed run is told exactly once and that the window follows from that news.
 */
#include "archive/archivesession.h"
#include "archive/laststamp.h"
#include "common/testclock.h"
#include "common/listcontrols.h"
#include "common/navcontrols.h"
#include "common/windowstate.h"
#include "common/listwait.h"
#include "archive/writerun.h"
#include "common/testsql.h"
#include "common/testwait.h"
#include "doclist/bvlistbox.h"
#include "doclist/docrow.h"
#include "kit/windowinput.h"
#include "search/bvsearchfield.h"
#include "kit/canvas.h"
#include "common/testwindow.h"
#include "common/writewords.h"
#include "kit/windowshell.h"
#include <QMainWindow>
#include "navigation/fichieritems.h"
#include "navigation/navigationstate.h"
#include "navigation/navlinks.h"
#include "navigation/navlist.h"
#include "navigation/navrows.h"
#include "platform/beep.h"

#include "navfixture.h"
#include "common/messagelog.h"
#include "archive/archivecontroller.h"
#include "doclist/doclistcontroller.h"
#include "editor/editorcontroller.h"
#include "editor/tagruns.h"
#include "kit/windowcontrols.h"
#include "navigation/navigationcontroller.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>

#include <gtest/gtest.h>

using namespace NavRows;
using NavFixture::count;

namespace {

// A main window on the fixture archive, its folders read on the fixture's day.
struct NavMain
{
    // Declared first so the clock is fixed before the archive and the window are built; the
    // periods and warranty rows are judged on this day.
    TestClock day{NavFixture::today()};
    NavFixture::Archive a;
    TestWindow m;
    // Raised by the Beep hook; tests compare it before and after an action to see whether input
    // was refused.
    int beeps = 0;

    NavMain()
    {
        // The archive is opened before the hook is set, so nothing during the opening counts as a
        // beep.
        openArchive(m, a.path);
        Beep::setHook([this] { ++beeps; });
    }
    // The hook captures this, so it is cleared before the NavMain goes away.
    ~NavMain() { Beep::setHook({}); }

    NavList *nav() { return &NavControls::navList(m); }
    // Opens the branch `row`; its rows read from the records come from a
    // worker: waits until they are in.
    void open(int row)
    {
        // Expanding starts a worker read; the wait returns once its rows are in the list.
        nav()->setExpanded(row, true);
        EXPECT_TRUE(waitForList(m));
    }
    // -1 when no row carries the code; tests use that to check a row is gone.
    int row(const QString &code) { return nav()->findRow(CellCode, code); }
    int rowCaptioned(const QString &caption) { return nav()->findRow(CellCaption, caption); }
    QString cell(int row, int c) { return nav()->cell(row, c); }
    QStringList column(int c)
    {
        QStringList list;
        for (int r = 0; r < nav()->rowCount(); ++r)
            list << nav()->cell(r, c);
        return list;
    }
    // The marker column holds "1" on the row of the record filter and "2" on the row of the date
    // filter.
    int marked(const QString &marker) { return nav()->findRow(CellMarker, marker); }
    // The DBLastChange stamp, which changes only when a write run is committed.
    QString lastChange() { return textOf("SELECT Value FROM Config WHERE Name='DBLastChange'"); }
    QString textOf(const QString &sql)
    {
        auto set = TestSql::select(m.session().connection(), sql);
        // Empty text when the query fails or has no row.
        return set && !set->atEnd() ? set->text(0) : QString();
    }
};

// The tags of the entries of the next pop-up menu (submenus included),
// closing it without a choice.
QStringList *captureNextMenu()
{
    // Allocated on the heap because the watcher fills it after this function returns; the caller
    // polls it until it is non-empty and then deletes it.
    auto *tags = new QStringList;
    // The callback runs once a popup becomes active, which may be during the click itself or only
    // after a count arrives.
    TestWait::when(qApp, [] { return QApplication::activePopupWidget() != nullptr; }, [tags] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // A std::function so the lambda can call itself for submenus; it captures by reference and
        // is only used inside this callback.
        std::function<void(QMenu *)> walk = [&](QMenu *m) {
            for (QAction *a : m->actions()) {
                if (a->menu())
                    walk(a->menu());
                else if (!a->isSeparator())
                    *tags << a->data().toString() + (a->isEnabled() ? "" : "(off)") + (a->isChecked() ? "(x)" : "");
            }
        };
        walk(menu);
        // Closed without triggering any action, so capturing a menu writes nothing.
        menu->close();
    });
    return tags;
}

using PopupMenus::chooseNext;

TEST(NavigationList, RebuildShowsTheFoldersByNameWithMarkersAndCounts)
{
    NavMain t;
    // Title rows (GT) separate the groups; the five built-in folders sit between DB and CAT in the
    // order of their names, and the date rows come after the trash.
    EXPECT_EQ(t.column(CellCode), QStringList({"GT", "DB", "WA", "DO", "IN", "US", "RE", "CAT", "TAG", "IsW", "IsC",
                                               "TR", "GT", "GT", "OT", "OP", "OP", "OP", "OP"}));
    // At the opening the record marker and the selection are on row 1, all data.
    EXPECT_EQ(t.marked("1"), 1);
    EXPECT_EQ(t.nav()->selectedRow(), 1);
    EXPECT_EQ(t.cell(t.marked("2"), CellCode), "OT");
    // All data counts 7 live records: 1, 2, 3, 4, 8, 10 and 11. Record 6 with the unknown code XX
    // and record 7 with a NULL code are left out; record 8 with an empty code is kept.
    EXPECT_EQ(t.cell(t.row("DB"), CellCount), "7");
    EXPECT_EQ(t.cell(t.row("IN"), CellCount), "2");
    EXPECT_EQ(t.cell(t.row("WA"), CellCount), "0");
    EXPECT_EQ(t.cell(t.row("TR"), CellCount), "2");
    // Title rows and the all-dates row show no count.
    EXPECT_EQ(t.cell(t.row("OT"), CellCount), "");
    EXPECT_EQ(t.cell(0, CellCount), "");
    EXPECT_EQ(t.cell(t.row("OP"), CellCount), "3");
    EXPECT_EQ(t.m.navigation().Var_Icon().size(), 5);
    EXPECT_EQ(t.m.controls().BVListItems->dicIcon().size(), 5);
    // US is drawn in grey code 147, i.e. value 0.2.
    EXPECT_EQ(t.m.navigation().Var_Color().value("US").rgb(), QColor::fromHsvF(0, 0, 0.2).rgb());
    EXPECT_TRUE(t.nav()->expandable(t.row("IN")));
    // IN can be opened into sub-rows; WA cannot.
    EXPECT_FALSE(t.nav()->expandable(t.row("WA")));
    // The filters the document list reads.
    EXPECT_EQ(NavFixture::ids(t.m.session().connection(), t.m.navigation().activeRecordCondition().And(t.m.navigation().activeDateCondition())),
              QVector<qint64>({1, 2, 3, 4, 8, 10, 11}));
}

// A rebuild and a reading of the field captions give the categories row the
// same caption: the plural heading, or the user's own caption of the field.
TEST(NavigationList, CategoriesRowKeepsOneCaption)
{
    NavMain t;
    const auto caption = [&t] { return t.cell(t.row("CAT"), CellCaption); };
    // The plural heading is what shows when no label of its own has been saved.
    EXPECT_EQ(caption(), "Catégories");
    t.m.docList().SubInit();
    EXPECT_EQ(caption(), "Catégories");
    t.m.navigation().SubDBReadBook();
    EXPECT_EQ(caption(), "Catégories");

    // Saving the label is a write run, so the caption changes only after the writes settle.
    t.m.docList().SubDBSaveLabel(Labels::Category, "Rubrique");
    ASSERT_TRUE(waitForWrites(t.m));
    EXPECT_EQ(caption(), "Rubrique");
    t.m.navigation().SubDBReadBook();
    EXPECT_EQ(caption(), "Rubrique");
}

TEST(NavigationList, MarkersComeBackAfterARebuild)
{
    NavMain t;
    // A folder row keeps its marker.
    NavControls::clickShown(t.m, t.row("US"));
    NavControls::clickShown(t.m, t.rowCaptioned("Dernier mois"));
    // A rebuild from the Book table must put back the markers the user had set.
    t.m.navigation().SubDBReadBook();
    EXPECT_EQ(t.cell(t.marked("1"), CellCode), "US");
    EXPECT_EQ(t.nav()->selectedRow(), t.row("US"));
    // The date marker always returns to all dates.
    EXPECT_EQ(t.cell(t.marked("2"), CellCode), "OT");

    // A company under IN gives the marker to IN.
    t.open(t.row("IN"));
    // Clicking a company sub-row puts the record marker on it; after the rebuild the sub-row is
    // gone and its folder row takes the marker.
    NavControls::clickShown(t.m, t.rowCaptioned("Acme"));
    t.m.navigation().SubDBReadBook();
    EXPECT_EQ(t.cell(t.marked("1"), CellCode), "IN");
    EXPECT_EQ(t.cell(t.marked("1"), CellKind), "FL");

    // A category has no row after the rebuild: all data.
    t.open(t.row("CAT"));
    NavControls::clickShown(t.m, t.rowCaptioned("Home"));
    // The category sub-row has code SCAT before the rebuild; with no such row afterwards the
    // marker falls back to DB, not to CAT.
    EXPECT_EQ(t.cell(t.marked("1"), CellCode), "SCAT");
    t.m.navigation().SubDBReadBook();
    EXPECT_EQ(t.cell(t.marked("1"), CellCode), "DB");
}

TEST(NavigationList, ClicksMoveOneMarkerOfTheirClass)
{
    NavMain t;
    const int in = t.row("IN");
    NavControls::clickShown(t.m, in);
    EXPECT_EQ(t.marked("1"), in);
    // Exactly one row has marker "1" after a click.
    EXPECT_EQ(t.column(CellMarker).count("1"), 1);

    // A period moves only the date marker; both filters apply.
    const int month = t.rowCaptioned("Mois en cours");
    NavControls::clickShown(t.m, month);
    EXPECT_EQ(t.marked("1"), in);
    EXPECT_EQ(t.marked("2"), month);
    // Current month on 2024-03-10 and folder IN leave only record 1 (dated 2024-03-05); record 2
    // is from February.
    EXPECT_EQ(NavFixture::ids(t.m.session().connection(), t.m.navigation().activeRecordCondition().And(t.m.navigation().activeDateCondition())),
              QVector<qint64>({1}));

    // A title is selected and moves nothing.
    NavControls::clickShown(t.m, 0);
    EXPECT_EQ(t.nav()->selectedRow(), 0);
    EXPECT_EQ(t.marked("1"), in);
    EXPECT_EQ(t.marked("2"), month);

    // The trash ignores the date filter.
    NavControls::clickShown(t.m, t.row("TR"));
    EXPECT_TRUE(t.m.navigation().activeDateCondition().isEmpty());
    // Only the two records in the trash are selected, whatever period was marked before.
    EXPECT_EQ(NavFixture::ids(t.m.session().connection(), t.m.navigation().activeRecordCondition()), QVector<qint64>({5, 9}));

    // Rows outside the list change nothing.
    const int selected = t.nav()->selectedRow();
    // The selection must not change when the click lands below the last row.
    NavControls::clickBelowTheRows(t.m);
    EXPECT_EQ(t.nav()->selectedRow(), selected);

    // A contextual click on a date row shows no menu and is handled.
    NavControls::clickShown(t.m, t.rowCaptioned("12 derniers mois"), true);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(t.cell(t.marked("2"), CellCaption), "12 derniers mois");
}

TEST(NavigationList, ExpandingAddsCountedSubRowsAndKeepsTheSelection)
{
    NavMain t;
    // The trash row is selected first, to check that expanding IN does not take the selection.
    NavControls::clickShown(t.m, t.row("TR"));
    const int in = t.row("IN");
    t.open(in);
    ASSERT_TRUE(waitForList(t.m));
    EXPECT_TRUE(t.nav()->expanded(in));
    EXPECT_EQ(t.cell(in + 1, CellCaption), "Acme");
    EXPECT_EQ(t.cell(in + 2, CellCaption), "O'Brien");
    EXPECT_EQ(t.cell(in + 2, CellCode), "IN");
    // Each company sub-row counts its own records: O'Brien has one.
    EXPECT_EQ(t.cell(in + 2, CellCount), "1");
    EXPECT_EQ(t.nav()->parentRow(in + 2), in);
    EXPECT_EQ(t.nav()->selectedRow(), t.row("TR"));

    // Read anew at every opening.
    t.nav()->setExpanded(in, false);
    // With IN closed, the row after it is the next folder, so the sub-rows were removed, not
    // hidden.
    EXPECT_EQ(t.cell(in + 1, CellCode), "US");
    TestSql::exec(t.m.session().connection(), "UPDATE Item SET Name='Zeta' WHERE ID=1");
    TestSql::commit(t.m.session().connection());
    t.open(in);
    // Record 1 renamed to Zeta now sorts after O'Brien, which shows the branch was read again and
    // not kept from the first opening.
    EXPECT_EQ(t.cell(in + 2, CellCaption), "Zeta");
}

TEST(NavigationBranches, RowsFromTheRecordsAreReadOffTheWindowsThread)
{
    // A whole branch is read by GROUP BY over Item.
    TestSql::StatementCount groupBy(QStringLiteral("GROUP BY"));
    NavMain t;
    struct Case
    {
        const char *branch;
        QStringList rows;
    };
    // A folder grouped by company, the categories, the earlier years.
    const QVector<Case> cases = {{"IN", {"Acme", "O'Brien"}},
                                 {"CAT", {"Cat's", "Home"}},
                                 {"OP", {"Toute l'année 2023"}}};
    for (const Case &c : cases) {
        const int branch = t.row(c.branch);
        t.open(branch);
        QStringList shown;
        // Collects the direct children of the branch, which lie just below it and name it as their
        // parent.
        for (int r = branch + 1; r < t.nav()->rowCount() && t.nav()->parentRow(r) == branch; ++r)
            shown << t.cell(r, CellCaption);
        for (const QString &row : c.rows)
            EXPECT_TRUE(shown.contains(row)) << c.branch << " " << row.toStdString();
    }
    // Rebuilt after a change of the categories: read off the thread too, the
    // new category listed and the branch's count written.
    TestSql::exec(t.m.session().connection(), "UPDATE Item SET Category='Atelier' WHERE ID=1");
    TestSql::commit(t.m.session().connection());
    t.m.navigation().SubCategoriesChanged();
    ASSERT_TRUE(waitForList(t.m));
    const int atelier = t.rowCaptioned("Atelier");
    // The new category row must sit inside the Categories branch, below its heading.
    ASSERT_GT(atelier, t.row("CAT"));
    EXPECT_EQ(t.cell(atelier, CellCount), "1");
    EXPECT_EQ(groupBy.onWindow(), 0);
}

// The Categories branch lists the categories of the records out of the
// trash: the last record of one moved into the trash takes it out of the
// open branch, and brings it back when it comes out.
TEST(NavigationBranches, TheCategoriesFollowTheirLastRecordIntoTheTrashAndOut)
{
    NavMain t;
    const int branch = t.row("CAT");
    t.open(branch);
    const auto categories = [&t, branch] {
        QStringList shown;
        for (int r = branch + 1; r < t.nav()->rowCount() && t.nav()->parentRow(r) == branch; ++r)
            shown << t.cell(r, CellCaption);
        return shown;
    };
    ASSERT_TRUE(categories().contains("Cat's"));
    // Answers yes to the question about moving to the trash.
    MessageLog yes;
    // Record 2 is the only one of "Cat's".
    selectListRecords(t.m, {2});
    // The record the editor names is the one sent to the trash when a single row is selected.
    t.m.editor().removalAsked("2");
    t.m.navigation().SubConfirmDel();
    ASSERT_TRUE(waitForList(t.m));
    ASSERT_EQ(count(t.m.session().connection(), "SELECT ToDel FROM Item WHERE ID=2"), 1);
    EXPECT_FALSE(categories().contains("Cat's")) << categories().join(' ').toStdString();
    EXPECT_TRUE(categories().contains("Home"));

    // The third argument marks the selected rows as rows of records in the trash, as needed for
    // restoring.
    selectListRecords(t.m, {2}, true);
    t.m.navigation().SubRecoverTrash();
    ASSERT_TRUE(waitForList(t.m));
    ASSERT_EQ(count(t.m.session().connection(), "SELECT ToDel FROM Item WHERE ID=2"), 0);
    EXPECT_TRUE(categories().contains("Cat's")) << categories().join(' ').toStdString();
}

TEST(NavigationBranches, RowsReadForAnOpeningThatEndedAreDropped)
{
    NavMain t;
    const int in = t.row("IN");
    // Expanded without waiting, so the worker's rows are still on their way when the archive
    // closes.
    t.nav()->setExpanded(in, true);
    // The archive closes before the rows arrive.
    t.m.session().close();
    // Lets the late result arrive and be handled before the check.
    EXPECT_TRUE(waitForSettled());
    QCoreApplication::processEvents();
    EXPECT_TRUE(t.nav()->expanded(in));
    // The row stays marked as open, but nothing below it names it as parent.
    EXPECT_EQ(t.nav()->parentRow(in + 1), -1) << "no row of the closed archive is added";
}

TEST(NavigationList, CollapsingHandsTheSubRowFilterToItsRow)
{
    NavMain t;
    struct Case
    {
        const char *branch;
        const char *subRow;
        const char *marker;
    };
    // Folders and the current year hand it over; categories, tags, warranties
    // and contracts too, so a filter always stays marked.
    const QVector<Case> cases = {{"IN", "O'Brien", "1"},  {"OP", "Toute l'année 2023", "2"},
                                 {"CAT", "Cat's", "1"},   {"TAG", "car", "1"},
                                 {"IsW", "Fin de la garantie", "1"}, {"IsC", "Expiré", "1"}};
    // Each branch is collapsed after one of its sub-rows was clicked; the branch must take that
    // sub-row's marker, exactly one row may hold it, and the sub-row must be gone.
    for (const Case &c : cases) {
        const int branch = t.row(c.branch);
        t.open(branch);
        const int sub = t.rowCaptioned(c.subRow);
        ASSERT_GT(sub, branch) << c.branch;
        NavControls::clickShown(t.m, sub);
        t.nav()->setExpanded(branch, false);
        EXPECT_EQ(t.marked(c.marker), branch) << c.branch;
        EXPECT_EQ(t.column(CellMarker).count(c.marker), 1) << c.branch;
        EXPECT_EQ(t.rowCaptioned(c.subRow), -1) << c.branch;
    }
    // The last case is IsC, so the selection ends on its row.
    EXPECT_EQ(t.nav()->selectedRow(), t.row("IsC"));
}

TEST(NavigationList, TagBranchListsTheTagDictionary)
{
    NavMain t;
    const int tags = t.row("TAG");
    t.open(tags);
    QStringList captions;
    // The children of the Tags branch run until the first row whose parent is not the branch.
    for (int r = tags + 1; t.nav()->parentRow(r) == tags; ++r) {
        captions << t.cell(r, CellCaption);
        EXPECT_EQ(t.cell(r, CellKind), "FTAG");
        EXPECT_EQ(t.cell(r, CellTag), t.cell(r, CellCaption));
    }
    // Var_Tags is a map, so its keys come sorted; the branch must list them in that same order.
    EXPECT_EQ(captions, t.m.editor().Var_Tags().keys());
    EXPECT_TRUE(captions.contains("5_%")) << "a tag of a record in the trash stays listed";
    // Refreshing the tag dictionary rebuilds the branch but leaves it open.
    t.m.editor().SubRefreshTAG();
    EXPECT_TRUE(t.nav()->expanded(t.row("TAG")));
}

TEST(NavigationList, RenamingAFolderInPlace)
{
    NavMain t;
    // Compared at the end: only an accepted rename changes the stamp.
    const QString stampBefore = t.lastChange();
    struct Case
    {
        const char *typed;
        bool refused;
        const char *shown;
    };
    const QVector<Case> cases = {
        {"factures", true, "Factures"},        // only the letter case
        {"QUITTANCES", true, "Factures"},      // another folder's name
        {"  Rechnungen ", false, "Rechnungen"}, // blanks dropped
        {"Rechnungen", true, "Rechnungen"},    // unchanged
    };
    for (const Case &c : cases) {
        // Looked up again on each pass, because an accepted rename can move the row to its new
        // place by name.
        const int in = t.row("IN");
        const int beeps = t.beeps;
        // Renames through the list's caption editor; a refused name beeps once and puts the stored
        // caption back.
        NavControls::rename(t.m, in, c.typed);
        ASSERT_TRUE(waitForWrites(t.m));
        EXPECT_EQ(t.beeps - beeps, c.refused ? 1 : 0) << c.typed;
        EXPECT_EQ(t.cell(t.row("IN"), CellCaption), c.shown) << c.typed;
    }
    // The stored and held names are trimmed: the blanks typed around "Rechnungen" were dropped.
    EXPECT_EQ(t.textOf("SELECT Name FROM Book WHERE Typ='IN'"), "Rechnungen");
    EXPECT_EQ(t.m.navigation().Var_Book().value("IN"), "Rechnungen");
    EXPECT_NE(t.lastChange(), stampBefore);

    // A blank name gives the folder its default name, stored as such.
    const int re = t.row("RE");
    NavControls::rename(t.m, re, "   ");
    EXPECT_EQ(t.cell(t.row("RE"), CellCaption), "Quittances");
    // A blank name is not refused but replaced by the folder's default name, which is then stored.
    EXPECT_EQ(t.textOf("SELECT Name FROM Book WHERE Typ='RE'"), "Quittances");
}

// A renamed folder takes its place by name at once, in the navigation list
// and in the form's folder pop-up, as a new start would show it; its row
// keeps its sub-rows open and the filter it held.
TEST(NavigationList, ARenamedFolderTakesItsPlaceByNameAtOnce)
{
    NavMain t;
    // Fills the form's folder pop-up so its order can be compared with the stored one.
    t.m.editor().SubPopupType();
    const auto storedOrder = [&t] {
        QStringList codes;
        auto set = TestSql::select(t.m.session().connection(), "SELECT Typ FROM Book ORDER BY Name");
        for (; set && !set->atEnd(); set->MoveNext())
            codes << set->text(0);
        return codes;
    };
    const auto shownOrder = [&t] {
        // Only top-level folder rows (kind FL) are collected, so sub-rows and other branches do
        // not count.
        QStringList codes;
        for (int r = 0; r < t.nav()->rowCount(); ++r)
            if (t.nav()->parentRow(r) < 0 && t.cell(r, CellKind) == "FL")
                codes << t.cell(r, CellCode);
        return codes;
    };
    const auto popupOrder = [&t] {
        QStringList codes;
        const QStringList known = t.m.navigation().BookOrder();
        for (int i = 0; i < t.m.controls().PopupType->count(); ++i) {
            // Each pop-up item carries data such as "SelFolder|IN"; the part after "|" is the
            // folder code. Items whose code is not a known folder are skipped.
            const QString code = t.m.controls().PopupType->itemData(i).toString().section('|', 1, 1);
            if (known.contains(code))
                codes << code;
        }
        return codes;
    };
    ASSERT_EQ(shownOrder(), storedOrder());
    const int in = t.row("IN");
    // IN is opened and clicked so the test can check that its sub-rows, marker and selection move
    // with it.
    t.open(in);
    NavControls::clickShown(t.m, in);
    ASSERT_TRUE(waitForList(t.m));
    const int subRows = t.nav()->rowCount();

    // "Zoo" sends IN to the end of the folders and "Aaa" then to the front, so the row moves both
    // ways.
    for (const char *name : {"Zoo", "Aaa"}) {
        SCOPED_TRACE(name);
        const QStringList before = shownOrder();
        const int row = t.row("IN");
        NavControls::rename(t.m, row, name);
        ASSERT_TRUE(waitForList(t.m));
        ASSERT_EQ(t.textOf("SELECT Name FROM Book WHERE Typ='IN'"), name);
        EXPECT_NE(shownOrder(), before) << "the row moved";
        EXPECT_EQ(shownOrder(), storedOrder());
        EXPECT_EQ(popupOrder(), storedOrder());
        EXPECT_EQ(t.m.navigation().BookOrder(), storedOrder());
        const int moved = t.row("IN");
        EXPECT_EQ(t.cell(moved, CellCaption), name);
        EXPECT_TRUE(t.nav()->expanded(moved));
        EXPECT_EQ(t.nav()->rowCount(), subRows) << "the sub-rows went with it";
        EXPECT_EQ(t.marked("1"), moved);
        EXPECT_EQ(t.nav()->selectedRow(), moved);
        for (int r = 0; r < t.nav()->rowCount(); ++r) {
            // Every sub-row with code IN must still hang under the moved IN row.
            if (t.nav()->parentRow(r) >= 0 && t.cell(r, CellCode) == "IN") {
                EXPECT_EQ(t.nav()->parentRow(r), moved);
            }
        }
    }
}

TEST(NavigationList, RefusedTagNamesPutTheStoredNameBack)
{
    NavMain t;
    t.open(t.row("TAG"));
    const int car = t.rowCaptioned("car");
    // Blank, "HOME" (letter case aside, the existing tag "home") and "car" unchanged are all
    // refused.
    for (const QString &typed : {QString("  "), QString("HOME"), QString("car")}) {
        const int beeps = t.beeps;
        NavControls::rename(t.m, car, typed);
        EXPECT_EQ(t.beeps - beeps, 1) << typed;
        EXPECT_EQ(t.cell(car, CellCaption), "car") << typed;
    }
    // Records 1, 2 ("carpet"), 3, 4 ("my car") and 5 still match, so no record's tags were
    // rewritten.
    EXPECT_EQ(count(t.m.session().connection(), "SELECT count(*) FROM Item WHERE Tags LIKE '%car%'"), 5);
}

TEST(NavigationMenus, EachRowKindGetsItsMenu)
{
    NavMain t;
    struct Case
    {
        const char *code;
        QStringList tags;
        bool counted = false; // shown once the row is counted, after the handler
    };
    QStringList folder = {"Rename"};
    // Hue codes 0 to 96 in steps of 4; code 16 is RE's colour in the fixture and is shown checked.
    for (int n = 0; n <= 96; n += 4)
        folder << QString("HSV|%1").arg(n) + (n == 16 ? "(x)" : "");
    // Grey codes 127 to 207 in steps of 20, none of them checked for RE.
    for (int n = 127; n <= 207; n += 20)
        folder << QString("HSV|%1").arg(n);
    // RE's option 2 and its totals flag are shown checked; no deletion entry appears for a
    // built-in folder.
    folder << "VAL|1" << "VAL|2(x)" << "VAL|3" << "VAL|0" << "NoTotal" << "WithTotal(x)" << "AddFolder";
    const QVector<Case> cases = {
        {"RE", folder},                // a built-in folder is never offered for deletion
        {"TR", {"EmptyTrash"}, true},
        {"DB", {"AddFolder"}},
        {"CAT", {"AddFolder"}},
    };
    for (const Case &c : cases) {
        QStringList *shown = captureNextMenu();
        NavControls::clickShown(t.m, t.row(c.code), true);
        // A menu that waits for a count comes after the click.
        EXPECT_EQ(shown->isEmpty(), c.counted) << c.code;
        ASSERT_TRUE(QTest::qWaitFor([shown] { return !shown->isEmpty(); }, 10000)) << c.code;
        EXPECT_EQ(*shown, c.tags) << c.code;
        delete shown;
    }
    // Nothing in the trash: emptying it is disabled.
    TestSql::exec(t.m.session().connection(), "UPDATE Item SET ToDel=0");
    TestSql::commit(t.m.session().connection());
    // Recounts the rows so the window holds the new state before the trash menu is opened.
    t.m.navigation().SubListTotalItems();
    ASSERT_TRUE(waitForList(t.m));
    QStringList *shown = captureNextMenu();
    NavControls::clickShown(t.m, t.row("TR"), true);
    ASSERT_TRUE(QTest::qWaitFor([shown] { return !shown->isEmpty(); }, 10000));
    EXPECT_EQ(*shown, QStringList({"EmptyTrash(off)"}));
    delete shown;
}

// The trash's and a tag's menus follow the records as they are when the
// row is clicked, not a count shown from before a change whose counts are
// still read.
TEST(NavigationMenus, TheTrashAndTagMenusFollowACountMadeAtTheClick)
{
    NavMain t;
    t.open(t.row("TAG"));
    // Tag "5x" is carried only by record 10, so moving that record into or out of the trash
    // decides whether the tag can be renamed.
    const int tag = t.rowCaptioned("5x"); // record 10's alone
    ASSERT_GT(tag, t.row("TAG"));
    struct Case
    {
        const char *what;
        const char *write;   // by another connection, then told
        const char *row;     // "TR", or the tag's caption
        const char *shown;   // the menu's first entry
    };
    const Case cases[] = {
        {"trash emptied", "DELETE FROM Item WHERE ToDel", "TR", "EmptyTrash(off)"},
        {"a record into the trash", "UPDATE Item SET ToDel=1 WHERE ID=1", "TR", "EmptyTrash"},
        {"the tag's record into the trash", "UPDATE Item SET ToDel=1 WHERE ID=10", "5x", "Rename(off)"},
        {"and out of it", "UPDATE Item SET ToDel=0 WHERE ID=10", "5x", "Rename"},
    };
    // The cases run in order on one window, each starting from the state the one before left
    // behind.
    for (const Case &c : cases) {
        ASSERT_TRUE(waitForList(t.m));
        // Found again on each pass, since earlier changes can move rows.
        const int row = QLatin1String(c.row) == QLatin1String("TR") ? t.row("TR") : t.rowCaptioned(c.row);
        ASSERT_GE(row, 0) << c.what;
        // Written through the fixture's own connection and then announced to the session, as if
        // another part of the program had changed the records.
        ASSERT_TRUE(TestSql::exec(t.a.db, c.write)) << c.what;
        ASSERT_TRUE(TestSql::commit(t.a.db));
        t.m.session().announce(ArchiveSession::Records, {});
        // At once: the counts of the news are not in yet.
        QStringList *shown = captureNextMenu();
        NavControls::clickShown(t.m, row, true);
        ASSERT_TRUE(QTest::qWaitFor([shown] { return !shown->isEmpty(); }, 10000)) << c.what;
        EXPECT_EQ(shown->first(), QString::fromLatin1(c.shown)) << c.what;
        delete shown;
    }
}

TEST(NavigationMenus, AUserFolderIsOfferedForDeletionByAFreshCount)
{
    // Counts the statements that count a folder's live records, so the end of the test can check
    // none ran on the window's thread.
    TestSql::StatementCount counted(QStringLiteral("count(*) FROM Item WHERE Not ToDel AND Typ"));
    NavMain t;
    // A user folder "01" with ID 6, the same code-plus-five pairing the Book tests use.
    TestSql::insert(t.m.session().connection(), "Book", {{"ID", qint64(6)}, {"Name", "Banque"}, {"Typ", "01"}, {"Option", qint64(0)},
                                      {"Total", true}, {"Color", qint64(0)}});
    TestSql::commit(t.m.session().connection());
    {
        // Two records of folder 01: one live and one in the trash.
        ArchiveRecord bank;
        bank.typ = "01";
        bank.name = "Bank";
        bank.search = "bank";
        ArchiveRecord old = bank;
        old.name = "Old";
        old.toDel = true;
        old.search = "old";
        ArchiveWriter writer(t.a.path);
        writer.add(bank);
        writer.add(old);
        ASSERT_TRUE(writer.commit());
    }
    // Reads the Book table again so the new folder gets its row.
    t.m.navigation().SubDBReadBook();
    const int folder = t.row("01");
    // The shown count narrowed by a search reads 0; the folder still holds a record.
    t.nav()->setCell(folder, CellCount, "0");
    // The menu comes once the folder's records are counted, off the window's thread.
    QStringList *shown = captureNextMenu();
    NavControls::clickShown(t.m, folder, true);
    ASSERT_TRUE(QTest::qWaitFor([shown] { return !shown->isEmpty(); }, 10000));
    // The live record blocks deletion, although the shown count was set to 0.
    EXPECT_EQ(shown->last(), "NoDelFolder");
    delete shown;

    // Its records all in the trash: it may go.
    TestSql::exec(t.m.session().connection(), "UPDATE Item SET ToDel=1 WHERE Typ='01'");
    TestSql::commit(t.m.session().connection());
    shown = captureNextMenu();
    NavControls::clickShown(t.m, folder, true);
    ASSERT_TRUE(QTest::qWaitFor([shown] { return !shown->isEmpty(); }, 10000));
    // With every record of the folder in the trash, deletion is offered.
    EXPECT_EQ(shown->last(), "DelFolder");
    delete shown;
    EXPECT_EQ(counted.onWindow(), 0) << "the folder's records were counted on the window's thread";

    // Deleting it empties the code of its records, in the trash or not.
    MessageLog yes;
    // Picks "DelFolder" from the next menu that opens.
    chooseNext("DelFolder");
    NavControls::clickShown(t.m, t.row("01"), true);
    ASSERT_TRUE(waitForList(t.m));
    ASSERT_TRUE(waitForWrites(t.m));
    EXPECT_EQ(t.row("01"), -1);
    EXPECT_EQ(count(t.m.session().connection(), "SELECT count(*) FROM Book WHERE Typ='01'"), 0);
    // The folder's records, in the trash or not, lost its code.
    EXPECT_EQ(count(t.m.session().connection(), "SELECT count(*) FROM Item WHERE Typ='01'"), 0);
    ASSERT_EQ(yes.shown.size(), 1);
    // Exactly one message, the deletion question.
    EXPECT_EQ(yes.shown[0].operation, "Delete");
}

TEST(NavigationMenus, TotalsColourAndSubFolderEntries)
{
    NavMain t;
    chooseNext("NoTotal");
    NavControls::clickShown(t.m, t.row("IN"), true);
    ASSERT_TRUE(waitForWrites(t.m));
    EXPECT_FALSE(t.m.navigation().Var_Total().value("IN"));
    // Unticking the totals updates both the held map and the Book row.
    EXPECT_EQ(count(t.m.session().connection(), "SELECT Total FROM Book WHERE Typ='IN'"), 0);

    chooseNext("HSV|147");
    NavControls::clickShown(t.m, t.row("IN"), true);
    ASSERT_TRUE(waitForWrites(t.m));
    EXPECT_EQ(count(t.m.session().connection(), "SELECT Color FROM Book WHERE Typ='IN'"), 147);
    // Code 147 is grey value 0.2 in the palette.
    EXPECT_EQ(t.m.navigation().Var_Color().value("IN").rgb(), QColor::fromHsvF(0, 0, 0.2).rgb());
    // The rebuild keeps the folder as the filter.
    EXPECT_EQ(t.cell(t.marked("1"), CellCode), "IN");

    // An open folder is open again under its new grouping.
    t.open(t.row("IN"));
    chooseNext("VAL|3");
    NavControls::clickShown(t.m, t.row("IN"), true);
    ASSERT_TRUE(waitForList(t.m));
    const int in = t.row("IN");
    EXPECT_EQ(count(t.m.session().connection(), "SELECT Option FROM Book WHERE Typ='IN'"), 3);
    EXPECT_TRUE(t.nav()->expanded(in));
    // With option 3 the first sub-row is the category "Cat's" of record 2, where grouping by
    // company put Acme first.
    EXPECT_EQ(t.cell(in + 1, CellCaption), "Cat's");
    EXPECT_EQ(t.marked("1"), in);

    // Option 0: a plain row.
    chooseNext("VAL|0");
    NavControls::clickShown(t.m, t.row("IN"), true);
    ASSERT_TRUE(waitForWrites(t.m));
    // With option 0 the folder can no longer be opened.
    EXPECT_FALSE(t.nav()->expandable(t.row("IN")));
}

TEST(NavigationTrash, MovingToTheTrashAsksAndWritesInOneRun)
{
    NavMain t;
    selectListRecords(t.m, {1, 2});
    const QString before = t.lastChange();
    {
        // Answers no to the question and records what was asked.
        MessageLog no(QStringLiteral("no"));
        t.m.navigation().SubConfirmDel();
        ASSERT_EQ(no.shown.size(), 1);
        EXPECT_EQ(no.shown[0].title, "Voulez-vous réellement supprimer les 2 enregistrements sélectionnés ?");
        EXPECT_EQ(no.shown[0].text, "Les fichiers seront déplacés dans la corbeille.");
    }
    // Only the two records of the fixture are in the trash: the refused run wrote nothing, and the
    // stamp below is unchanged.
    EXPECT_EQ(count(t.m.session().connection(), "SELECT count(*) FROM Item WHERE ToDel"), 2);
    EXPECT_EQ(t.lastChange(), before);

    // The run must bring the window back to page 0.
    t.m.controls().MainPage->setValue(1);
    MessageLog yes;
    t.m.navigation().SubConfirmDel();
    ASSERT_TRUE(waitForList(t.m));
    EXPECT_EQ(count(t.m.session().connection(), "SELECT count(*) FROM Item WHERE ToDel AND ID IN (1,2)"), 2);
    EXPECT_NE(t.lastChange(), before);
    EXPECT_EQ(t.m.controls().MainPage->Value(), 0);
    // Records 1 and 2 join 5 and 9 in the trash.
    EXPECT_EQ(t.cell(t.row("TR"), CellCount), "4");

    // One selected row: the record named by RecordID.
    selectListRecords(t.m, {3});
    // With a single row selected, the record named here is the one moved, not the selected record
    // 3.
    t.m.editor().removalAsked("4");
    t.m.navigation().SubConfirmDel();
    ASSERT_TRUE(waitForWrites(t.m));
    EXPECT_EQ(yes.shown.last().title, "Voulez-vous réellement supprimer cet enregistrement?");
    EXPECT_EQ(count(t.m.session().connection(), "SELECT ToDel FROM Item WHERE ID=4"), 1);
    EXPECT_EQ(count(t.m.session().connection(), "SELECT ToDel FROM Item WHERE ID=3"), 0);
}

TEST(NavigationTrash, RestoreAndDeleteForGood)
{
    NavMain t;
    MessageLog yes;
    selectListRecords(t.m, {5}, true);
    t.m.navigation().SubRecoverTrash();
    ASSERT_TRUE(waitForWrites(t.m));
    // Restoring asks nothing.
    EXPECT_TRUE(yes.shown.isEmpty());
    EXPECT_EQ(count(t.m.session().connection(), "SELECT ToDel FROM Item WHERE ID=5"), 0);

    // The toolbar chooses by the first selected row.
    selectListRecords(t.m, {9}, true);
    // The first selected row is in the trash, so the toolbar deletes for good rather than moving
    // to the trash.
    t.m.navigation().ButtonDelete_Action();
    ASSERT_TRUE(waitForWrites(t.m));
    EXPECT_EQ(yes.shown.last().title, "Voulez-vous réellement supprimer ce fichier de la corbeille?");
    EXPECT_EQ(yes.shown.last().text, "ATTENTION: Cette action est irréversible !");
    EXPECT_EQ(count(t.m.session().connection(), "SELECT count(*) FROM Item WHERE ID=9"), 0);
    // The record's scans go with it.
    EXPECT_EQ(count(t.m.session().connection(), "SELECT count(*) FROM Scan WHERE ItemID=9"), 0);
    // The tag only record 9 carried is gone from the dictionary.
    ASSERT_TRUE(waitForList(t.m));
    EXPECT_FALSE(t.m.editor().Var_Tags().contains("5_%"));
    // The editor still names record 9 after it is gone.
    EXPECT_EQ(t.m.editor().RecordID(), "9");
}

TEST(NavigationTrash, EmptyingTheTrash)
{
    NavMain t;
    {
        MessageLog no(QStringLiteral("no"));
        // Declined: the two records stay in the trash.
        t.m.navigation().SubConfirmEmptyTrash();
    }
    EXPECT_EQ(count(t.m.session().connection(), "SELECT count(*) FROM Item WHERE ToDel"), 2);

    MessageLog yes;
    t.m.controls().MainPage->setValue(1);
    t.m.navigation().SubConfirmEmptyTrash();
    ASSERT_TRUE(waitForList(t.m));
    EXPECT_EQ(yes.shown.last().title, "Voulez-vous réellement vider la corbeille?");
    EXPECT_EQ(count(t.m.session().connection(), "SELECT count(*) FROM Item WHERE ToDel"), 0);
    // Record 5's index rows are removed with it.
    EXPECT_EQ(count(t.m.session().connection(), "SELECT count(*) FROM DocIndex WHERE ItemID=5"), 0);
    EXPECT_EQ(t.m.controls().MainPage->Value(), 0);
    EXPECT_EQ(t.cell(t.row("TR"), CellCount), "0");
}

TEST(NavigationTrash, AFailedRunShowsTheErrorAndCommitsNothing)
{
    NavMain t;
    // Record 2 may not go to the trash; record 1 goes first.
    ASSERT_TRUE(TestSql::refuseRows(TestSql::file(t.m.session().connection()), "Item", "ID = 2 AND ToDel", "kept"));
    const QString before = t.lastChange();
    selectListRecords(t.m, {1, 2});
    MessageLog yes;
    t.m.navigation().SubConfirmDel();
    ASSERT_TRUE(waitForWrites(t.m));
    EXPECT_EQ(t.lastChange(), before);
    // The question comes first, then the error.
    ASSERT_EQ(yes.shown.size(), 2);
    EXPECT_EQ(yes.shown[1].operation, "Error");
    EXPECT_EQ(yes.shown[1].title, "L'erreur suivante s'est produite lors de la dernière opération:");
    EXPECT_TRUE(yes.shown[1].text.contains("kept"));
    // Record 1 was flagged before the failure and is back; a later commit keeps it so.
    ListControls::headerMenu(t.m, 2, QStringLiteral("Hide7"));
    ASSERT_TRUE(waitForWrites(t.m));
    EXPECT_EQ(count(t.m.session().connection(), "SELECT ToDel FROM Item WHERE ID=1"), 0);
    EXPECT_EQ(count(t.m.session().connection(), "SELECT ToDel FROM Item WHERE ID=2"), 0);
    // The stamp is still the one the archive was made with.
    EXPECT_EQ(before, LastChange::stampText(NavFixture::created())) << "no stamp for a run that failed";
}

// The IDs the document list shows, top to bottom.
QStringList listedIds(TestWindow &m)
{
    // Reads the ID column of each row of the document list.
    QStringList ids;
    for (qint64 row = 0; row < m.controls().BVListItems->ListCount(); ++row)
        ids << m.controls().BVListItems->Cell(row, DocRow::CellID);
    return ids;
}

TEST(NavigationTrash, ACommittedRunToldByTheSessionReloadsTheList)
{
    struct Case
    {
        const char *name;
        QVector<qint64> selected;
        QVector<qint64> inTrash;
        std::function<void(TestWindow &)> action;
        QList<qint64> told;
    };
    // Each case sets up its selection and trash marks, runs one action and expects one
    // recordsChanged with the IDs of the records written.
    const Case cases[] = {
        {"to the trash", {1, 2}, {}, [](TestWindow &m) { m.navigation().SubConfirmDel(); }, {1, 2}},
        {"restored", {5}, {5}, [](TestWindow &m) { m.navigation().SubRecoverTrash(); }, {5}},
        {"deleted for good", {9}, {9}, [](TestWindow &m) { m.navigation().SubConfirmDelFromTrash(); }, {9}},
        {"both kinds from the menu", {1, 9}, {9}, [](TestWindow &m) { m.navigation().SubRemoveSelection(); }, {1, 9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window and archive for each case, so no case sees another's writes.
        NavMain t;
        // The rows are set by hand, so whatever the list shows after the run must come from a new
        // reading.
        t.m.controls().BVListItems->DeleteAllRows();
        for (const qint64 id : c.selected) {
            t.m.controls().BVListItems->AddRow(QStringLiteral("IN"));
            const qint64 r = t.m.controls().BVListItems->LastIndex();
            t.m.controls().BVListItems->setCell(r, DocRow::CellID, QString::number(id));
            // "X" in the trash cell marks a row whose record is in the trash.
            t.m.controls().BVListItems->setCell(r, DocRow::CellInTrash, c.inTrash.contains(id) ? QStringLiteral("X") : QString());
        }
        // The first row is the current one; then every row is selected.
        t.m.controls().BVListItems->setListIndex(0);
        for (qint64 r = 0; r < t.m.controls().BVListItems->ListCount(); ++r)
            t.m.controls().BVListItems->setSelected(r, true);
        // The record of the first row, the current one.
        t.m.editor().removalAsked(QString::number(c.selected[0]));
        QList<QList<qint64>> told;
        QObject::connect(&t.m.session(), &ArchiveSession::recordsChanged,
                         [&told](const QList<qint64> &ids) { told << ids; });
        MessageLog yes;
        c.action(t.m);
        ASSERT_TRUE(waitForWrites(t.m));
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told[0], c.told);
        ASSERT_TRUE(waitForList(t.m));
        const QStringList shown = listedIds(t.m);
        // A reading forced now must give the same list as the one shown after the run, which shows
        // the run already caused one.
        t.m.docList().SubReadItem();
        ASSERT_TRUE(waitForList(t.m));
        EXPECT_EQ(shown, listedIds(t.m)) << "the list was read again after the commit";
    }
}

// The writes of the trash and of the folders each tell the session once;
// the navigation list, its counts and the form's folder pop-up follow from
// that news alone. A change of names or totals flags keeps the open rows
// and the date filter.
TEST(NavigationWrites, EachWriteIsToldOnceAndTheWindowFollows)
{
    struct Told
    {
        int records = 0;
        int tags = 0;
        int folders = 0;
        // Lets the test compare all three counters in one check.
        bool operator==(const Told &o) const { return records == o.records && tags == o.tags && folders == o.folders; }
    };
    struct Case
    {
        const char *name;
        std::function<void(NavMain &)> action;
        Told told;
        std::function<void(NavMain &)> check;
    };
    const auto popupHas = [](NavMain &t, const QString &caption) {
        // Searches the pop-up by caption.
        return t.m.controls().PopupType->findText(caption) >= 0;
    };
    const auto keptOpenAndDated = [](NavMain &t) {
        EXPECT_TRUE(t.nav()->expanded(t.row("IN")));
        // The date filter set before the action must still be marked.
        EXPECT_EQ(t.cell(t.marked("2"), CellCaption), "Dernier mois");
    };
    const Case cases[] = {
        {"emptying the trash", [](NavMain &t) { t.m.navigation().SubConfirmEmptyTrash(); }, {1, 1, 0},
         [](NavMain &t) {
             EXPECT_EQ(t.cell(t.row("TR"), CellCount), "0");
             EXPECT_FALSE(t.m.editor().Var_Tags().contains("5_%"));
         }},
        {"deleting for good",
         [](NavMain &t) {
             selectListRecords(t.m, {9}, true);
             t.m.navigation().SubConfirmDelFromTrash();
         },
         {1, 1, 0},
         [](NavMain &t) {
             // Deleting record 9 for good leaves record 5 alone in the trash.
             EXPECT_EQ(t.cell(t.row("TR"), CellCount), "1");
             EXPECT_FALSE(t.m.editor().Var_Tags().contains("5_%"));
         }},
        {"deleting a folder",
         [](NavMain &t) {
             // Offered once its records are all in the trash.
             TestSql::exec(t.m.session().connection(), "UPDATE Item SET ToDel=1 WHERE Typ='01'");
             TestSql::commit(t.m.session().connection());
             NavControls::menuChoice(t.m, t.row("01"), "DelFolder");
         },
         {0, 0, 1},
         [&](NavMain &t) {
             // Deleting a folder is told as a folders change only, though its records lose their
             // code.
             EXPECT_EQ(t.row("01"), -1);
             EXPECT_FALSE(popupHas(t, "Banque"));
         }},
        {"renaming a folder",
         [](NavMain &t) {
             NavControls::rename(t.m, t.row("IN"), "Rechnungen");
         },
         {0, 0, 1},
         [&](NavMain &t) {
             EXPECT_EQ(t.cell(t.row("IN"), CellCaption), "Rechnungen");
             EXPECT_TRUE(popupHas(t, "Rechnungen"));
             EXPECT_FALSE(popupHas(t, "Factures"));
             keptOpenAndDated(t);
         }},
        {"a folder's colour", [](NavMain &t) { NavControls::menuChoice(t.m, t.row("IN"), "HSV|147"); }, {0, 0, 1},
         [](NavMain &t) {
             EXPECT_EQ(t.m.navigation().Var_Color().value("IN").rgb(), QColor::fromHsvF(0, 0, 0.2).rgb());
         }},
        {"a folder's totals flag", [](NavMain &t) { NavControls::menuChoice(t.m, t.row("IN"), "NoTotal"); },
         {0, 0, 1},
         [&](NavMain &t) {
             EXPECT_FALSE(t.m.navigation().Var_Total().value("IN"));
             keptOpenAndDated(t);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NavMain t;
        // A user folder holding record 10, until then in DO.
        TestSql::insert(t.m.session().connection(), "Book", {{"ID", qint64(6)}, {"Name", "Banque"}, {"Typ", "01"},
                                                             {"Option", qint64(0)}, {"Total", true}, {"Color", qint64(0)}});
        TestSql::exec(t.m.session().connection(), "UPDATE Item SET Typ='01' WHERE ID=10");
        TestSql::commit(t.m.session().connection());
        // Reads the Book table again and refills the pop-up so the new folder has a row and an
        // entry.
        t.m.navigation().SubDBReadBook();
        t.m.editor().SubPopupType();
        ASSERT_TRUE(popupHas(t, "Banque"));
        t.open(t.row("IN"));
        // Opens IN and marks the last month, so keptOpenAndDated has something to check.
        NavControls::clickShown(t.m, t.rowCaptioned("Dernier mois"));
        ASSERT_TRUE(waitForList(t.m));

        Told told;
        // Connected after the setup, so only the action under test is counted.
        QObject::connect(&t.m.session(), &ArchiveSession::recordsChanged, [&told] { ++told.records; });
        QObject::connect(&t.m.session(), &ArchiveSession::tagsChanged, [&told] { ++told.tags; });
        QObject::connect(&t.m.session(), &ArchiveSession::foldersChanged, [&told] { ++told.folders; });
        MessageLog yes;
        c.action(t);
        ASSERT_TRUE(waitForWrites(t.m));
        EXPECT_TRUE(told == c.told) << told.records << told.tags << told.folders;
        ASSERT_TRUE(waitForList(t.m));
        c.check(t);
    }
}

// The tag changes across records and the menu's removal are one write run
// each, told once after their commit: the tag dictionary, the Tags branch,
// the counts and the document list follow from that news alone, the list
// through the filter the branch holds afterwards. A change that finds
// nothing to write is neither stamped nor told.
TEST(NavigationWrites, TagRunsAndTheMenusRemovalAreToldOnceAndTheWindowFollows)
{
    struct Told
    {
        int records = 0;
        int tags = 0;
        int folders = 0;
        bool operator==(const Told &o) const { return records == o.records && tags == o.tags && folders == o.folders; }
    };
    struct Case
    {
        const char *name;
        std::function<void(NavMain &)> action;
        Told told;
        std::function<void(NavMain &)> check;
    };
    const auto sorted = [](QStringList ids) {
        // Compares IDs as numbers, so "10" sorts after "4".
        std::sort(ids.begin(), ids.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
        return ids;
    };
    const auto tagRows = [](NavMain &t) {
        QStringList captions;
        const int tags = t.row("TAG");
        for (int r = tags + 1; t.nav()->parentRow(r) == tags; ++r)
            captions << t.cell(r, CellCaption);
        return captions;
    };
    // Rows of these records, the first one current, then all selected.
    const auto selectFirstCurrent = [](NavMain &t, const QVector<qint64> &ids, const QVector<qint64> &inTrash) {
        // Fills the list by hand with these records in order, marks the trash rows with "X", makes
        // the first row current and selects every row.
        BVListBox *list = t.m.controls().BVListItems;
        list->DeleteAllRows();
        for (const qint64 id : ids) {
            list->AddRow(QStringLiteral("IN"));
            list->setCell(list->LastIndex(), DocRow::CellID, QString::number(id));
            list->setCell(list->LastIndex(), DocRow::CellInTrash, inTrash.contains(id) ? QStringLiteral("X") : QString());
        }
        list->setListIndex(0);
        for (qint64 r = 0; r < list->ListCount(); ++r)
            list->setSelected(r, true);
    };
    const auto clickTag = [](NavMain &t, const QString &name) {
        NavControls::clickShown(t.m, t.rowCaptioned(name));
        ASSERT_TRUE(waitForList(t.m));
    };
    const Case cases[] = {
        {"renaming the tag of the filter",
         [&](NavMain &t) {
             clickTag(t, "car");
             const int row = t.rowCaptioned("car");
             // While "car" is the marked filter.
             NavControls::rename(t.m, row, "auto");
         },
         {1, 1, 0},
         [&](NavMain &t) {
             EXPECT_EQ(t.cell(t.marked("1"), CellCaption), "auto");
             // Records 1 and 3 carry "car" outside the trash; record 5 carries it too but is in
             // the trash.
             EXPECT_EQ(sorted(listedIds(t.m)), QStringList({"1", "3"})) << "listed by the renamed tag";
             EXPECT_EQ(t.cell(t.marked("1"), CellCount), "2");
         }},
        {"deleting the tag of the filter",
         [&](NavMain &t) {
             clickTag(t, "car");
             NavControls::menuChoice(t.m, t.rowCaptioned("car"), "DelTag");
         },
         {1, 1, 0},
         [&](NavMain &t) {
             EXPECT_EQ(t.cell(t.marked("1"), CellCode), "TAG");
             // With "car" deleted, the Tags row lists the live records that still carry a tag:
             // record 1 had only "car" and drops out.
             EXPECT_EQ(sorted(listedIds(t.m)), QStringList({"2", "3", "4", "10", "11"})) << "listed by the Tags row";
         }},
        {"the tags of the selection",
         [](NavMain &t) {
             selectListRecords(t.m, {1, 2});
             // The first list is added to the selected records and the second is taken away, so
             // both records are left with only "neu".
             t.m.editor().SubUpdateTag({{"neu"}, {"car", "home", "carpet"}});
         },
         {1, 1, 0},
         [&](NavMain &t) {
             EXPECT_EQ(t.textOf("SELECT group_concat(Tags, '|') FROM Item WHERE ID IN (1, 2)"), "neu|neu");
             EXPECT_FALSE(t.m.editor().Var_Tags().contains("carpet"));
             EXPECT_EQ(t.cell(t.rowCaptioned("neu"), CellCount), "2");
         }},
        {"renaming a tag no record carries", [](NavMain &t) { t.m.editor().SubDBTagRename("auto", "none"); },
         {0, 0, 0}, [](NavMain &) {}},
        {"the tags of a record gone meanwhile",
         [](NavMain &t) {
             // Record 99 does not exist, so the tag change finds no row.
             selectListRecords(t.m, {99});
             t.m.editor().SubUpdateTag({{"neu"}, {}});
         },
         {0, 0, 0}, [](NavMain &) {}},
        {"removing both kinds from the menu",
         [&](NavMain &t) {
             // Record 9 is in the trash and is deleted for good; record 1 goes into the trash.
             selectFirstCurrent(t, {9, 1}, {9});
             t.m.navigation().SubRemoveSelection();
         },
         {1, 1, 0},
         [](NavMain &t) {
             // Record 1 joins record 5 in the trash, and record 9 is gone.
             EXPECT_EQ(t.textOf("SELECT group_concat(ID) FROM Item WHERE ToDel"), "1,5");
             EXPECT_EQ(t.cell(t.row("TR"), CellCount), "2");
             EXPECT_FALSE(t.m.editor().Var_Tags().contains("5_%"));
             EXPECT_FALSE(listedIds(t.m).contains("1"));
         }},
        {"removing records out of the trash from the menu",
         [&](NavMain &t) {
             selectFirstCurrent(t, {1, 2}, {});
             t.m.navigation().SubRemoveSelection();
         },
         {1, 0, 0},
         [](NavMain &t) {
             // Records 1 and 2 join the two of the fixture: four in the trash, and no tag lost.
             EXPECT_EQ(t.cell(t.row("TR"), CellCount), "4");
             EXPECT_FALSE(listedIds(t.m).contains("2"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NavMain t;
        // The Tags branch is open so the test can compare its rows with the dictionary after the
        // action.
        t.open(t.row("TAG"));
        ASSERT_TRUE(waitForList(t.m));
        const QString stampBefore = t.lastChange();
        // A name the archive does not hold shows whether the tags were read again.
        holdStaleTag(t.m, "stale");

        Told told;
        QObject::connect(&t.m.session(), &ArchiveSession::recordsChanged, [&told] { ++told.records; });
        QObject::connect(&t.m.session(), &ArchiveSession::tagsChanged, [&told] { ++told.tags; });
        QObject::connect(&t.m.session(), &ArchiveSession::foldersChanged, [&told] { ++told.folders; });
        MessageLog yes;
        c.action(t);
        ASSERT_TRUE(waitForWrites(t.m));
        EXPECT_TRUE(told == c.told) << told.records << told.tags << told.folders;
        ASSERT_TRUE(waitForList(t.m));
        // The stamp changes exactly when recordsChanged was emitted.
        EXPECT_EQ(t.lastChange() != stampBefore, c.told.records > 0) << "stamped exactly when told";
        if (c.told.tags > 0) {
            EXPECT_FALSE(t.m.editor().Var_Tags().contains("stale")) << "the tags were read again";
            EXPECT_EQ(tagRows(t), t.m.editor().Var_Tags().keys()) << "the Tags branch shows them";
        }
        if (c.told.records > 0) {
            const QStringList shown = listedIds(t.m);
            t.m.docList().SubReadItem();
            ASSERT_TRUE(waitForList(t.m));
            EXPECT_EQ(shown, listedIds(t.m)) << "the list was read again after the commit";
        }
        c.check(t);
    }
}

// Another copy of the program holds the archive's write lock: the trash
// run waits for it in its job, never on the window's thread. The call
// returns while the lock is held; let go in time, the run goes through;
// held past the wait, the run says in words that another copy writes, and
// nothing is written.
TEST(NavigationTrash, ARunWaitingForAnotherCopysLockHoldsNoWindow)
{
    NavMain t;
    selectListRecords(t.m, {1, 2});
    MessageLog yes;
    {
        // A second connection to the same file.
        TestSql::Connection holder(t.a.path);
        ASSERT_TRUE(TestSql::connect(holder));
        // A write that changes no value but holds the write lock until this connection commits.
        ASSERT_TRUE(TestSql::exec(holder, QStringLiteral("UPDATE Config SET Value=Value")));
        t.m.navigation().SubConfirmDel();
        // The run is waiting in its job, not on the window's thread.
        EXPECT_TRUE(t.m.session().writingAside()) << "the call returned while the run waits";
        EXPECT_EQ(yes.shown.size(), 1) << "the question only: no answer yet";
        // Releasing the lock in time lets the waiting run go through.
        ASSERT_TRUE(TestSql::commit(holder));
    }
    ASSERT_TRUE(waitForList(t.m));
    EXPECT_EQ(yes.shown.size(), 1);
    EXPECT_EQ(count(t.m.session().connection(), "SELECT count(*) FROM Item WHERE ToDel AND ID IN (1,2)"), 2);

    selectListRecords(t.m, {3});
    t.m.editor().removalAsked("3");
    // This time the lock stays held until the run's wait has run out.
    TestSql::Connection holder(t.a.path);
    ASSERT_TRUE(TestSql::connect(holder));
    ASSERT_TRUE(TestSql::exec(holder, QStringLiteral("UPDATE Config SET Value=Value")));
    t.m.navigation().SubConfirmDel();
    EXPECT_TRUE(t.m.session().writingAside());
    EXPECT_EQ(yes.shown.size(), 2) << "the question only: no answer yet";
    ASSERT_TRUE(waitForList(t.m));
    ASSERT_EQ(yes.shown.size(), 3);
    EXPECT_EQ(yes.shown.last().operation, "Error");
    // The message names the archive as in use, then a blank line, then the database's own error
    // text.
    EXPECT_EQ(yes.shown.last().text,
              Languages::text(WriteFailure::Cons_ArchiveInUse) + QStringLiteral("\r\r") + detailLine("database is locked"));
    // Released only after the run gave up; record 3 was never moved.
    ASSERT_TRUE(TestSql::commit(holder));
    EXPECT_EQ(count(t.m.session().connection(), "SELECT ToDel FROM Item WHERE ID=3"), 0);
}

TEST(NavigationTrash, AFailedRunIsNotToldAndTheListStillReloads)
{
    NavMain t;
    // Record 2 cannot go into the trash, so the run fails.
    ASSERT_TRUE(TestSql::refuseRows(TestSql::file(t.m.session().connection()), "Item", "ID = 2 AND ToDel", "kept"));
    ASSERT_TRUE(waitForList(t.m));
    const QStringList before = listedIds(t.m);
    selectListRecords(t.m, {1, 2});
    int told = 0;
    QObject::connect(&t.m.session(), &ArchiveSession::recordsChanged, [&told] { ++told; });
    MessageLog yes;
    t.m.navigation().SubConfirmDel();
    ASSERT_TRUE(waitForWrites(t.m));
    // A run that fails emits no recordsChanged.
    EXPECT_EQ(told, 0);
    ASSERT_TRUE(waitForList(t.m));
    // The list is read again all the same and, with nothing written, shows the same records as
    // before.
    EXPECT_EQ(listedIds(t.m), before);
}

TEST(NavigationDoubleClick, FillsTheFormOnTheAddPage)
{
    NavMain t;
    t.m.editor().SubPopupType();
    // Makes sure the contract pop-up has index 3 to select.
    if (t.m.controls().PopupContract->count() == 0)
        t.m.controls().PopupContract->addItems({"0", "1", "2", "3", "4"});
    // Page 2 is the add page, where a double-click fills the form.
    t.m.controls().MainPage->setValue(2);
    // Set so the test can see the company row clear it.
    t.m.controls().FieldCategory->setEditText("before");

    // A company under its folder: folder, company, empty category.
    t.open(t.row("IN"));
    NavControls::doubleClick(t.m, t.rowCaptioned("O'Brien"));
    EXPECT_EQ(t.m.controls().PopupType->currentData().toString(), "SelFolder|IN");
    EXPECT_EQ(t.m.controls().FieldCompany->text(), "O'Brien");
    EXPECT_EQ(t.m.controls().FieldCategory->currentText(), "");

    t.open(t.row("IsC"));
    NavControls::doubleClick(t.m, t.rowCaptioned("À résilier avant le"));
    // Index 3 is the contract state of the double-clicked row.
    EXPECT_EQ(t.m.controls().PopupContract->currentIndex(), 3);

    t.open(t.row("IsW"));
    // Cleared first so the double-click is what checks the box.
    t.m.controls().CheckWarranty->setChecked(false);
    NavControls::doubleClick(t.m, t.rowCaptioned("Encore sous garantie"));
    EXPECT_TRUE(t.m.controls().CheckWarranty->isChecked());

    t.open(t.row("CAT"));
    NavControls::doubleClick(t.m, t.rowCaptioned("Cat's"));
    EXPECT_EQ(t.m.controls().FieldCategory->currentText(), "Cat's");
    // A category row sets the category and leaves the folder chosen by the company row.
    EXPECT_EQ(t.m.controls().PopupType->currentData().toString(), "SelFolder|IN") << "a category leaves the folder";

    // On the list page a double-click opens and closes a row.
    t.m.controls().MainPage->setValue(0);
    const int re = t.row("RE");
    NavControls::doubleClick(t.m, re);
    EXPECT_TRUE(t.nav()->expanded(re));
    NavControls::doubleClick(t.m, re);
    EXPECT_FALSE(t.nav()->expanded(re));
}

TEST(NavigationList, KeysGoToTheDocumentList)
{
    NavMain t;
    t.m.widget().show();
    QApplication::setActiveWindow(&t.m.widget());
    t.m.controls().ListDB->setFocus();
    // A printable key typed while the navigation list has the focus.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(t.m.controls().ListDB, &key);
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // The focus is on the document list or on one of its child widgets.
    EXPECT_TRUE(focus == t.m.controls().BVListItems || t.m.controls().BVListItems->isAncestorOf(focus));
}

} // namespace

namespace {

TEST(NavigationList, RenameThroughTheInPlaceEditor)
{
    NavMain t;
    t.m.widget().show();
    QApplication::processEvents();
    const int in = t.row("IN");
    // Opens the caption editor on the IN row, a QLineEdit inside the list's viewport.
    t.nav()->editCaption(in);
    QApplication::processEvents();
    auto *editor = t.m.controls().ListDB->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    // The editor starts with the caption it edits.
    EXPECT_EQ(editor->text(), "Factures");
    editor->setText("Rechnungen");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    // The editor commits after the key, then the caption's end runs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.textOf("SELECT Name FROM Book WHERE Typ='IN'") == "Rechnungen"; }, 2000));
    EXPECT_EQ(t.cell(t.row("IN"), CellCaption), "Rechnungen");
}

TEST(FolderMenuItems, MoveAndCategorise)
{
    NavMain t;
    selectListRecords(t.m, {1, 3});
    // Moves the selected records 1 and 3 into RE.
    FichierTypeItem("Quittances", "RE", t.m.editor()).Event_Action();
    // The move runs off the window's thread.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return count(t.m.session().connection(), "SELECT count(*) FROM Item WHERE Typ='RE' AND ID IN (1,3)") == 2; }, 10000));

    selectListRecords(t.m, {1, 3});
    FichierCategoryItem("Maison d'été", "CAT", t.m.editor()).Event_Action();
    // So does the change of category.
    ASSERT_TRUE(waitForWrites(t.m));
    // In SQL the quote in the name is doubled.
    EXPECT_EQ(count(t.m.session().connection(), "SELECT count(*) FROM Item WHERE Category='Maison d''été'"), 2);

    selectListRecords(t.m, {1, 3});
    // A "-" caption with an empty code changes no category.
    FichierCategoryItem("-", "", t.m.editor()).Event_Action();
    ASSERT_TRUE(waitForWrites(t.m));
    EXPECT_EQ(count(t.m.session().connection(), "SELECT count(*) FROM Item WHERE Category='Maison d''été'"), 2);

    selectListRecords(t.m, {1});
    // Only record 1 is selected, so only its category is cleared.
    FichierCategoryItem(QStringLiteral("Supprimer la catégorie"), "DELCAT", t.m.editor()).Event_Action();
    ASSERT_TRUE(waitForWrites(t.m));
    EXPECT_EQ(t.textOf("SELECT Category FROM Item WHERE ID=1"), "");
    EXPECT_EQ(t.textOf("SELECT Category FROM Item WHERE ID=3"), "Maison d'été");
}

TEST(FolderMenuItems, ABatchChangeIsToldOnceAndTheListFollows)
{
    NavMain t;
    QList<QList<qint64>> told;
    QObject::connect(&t.m.session(), &ArchiveSession::recordsChanged,
                     [&told](const QList<qint64> &ids) { told << ids; });

    selectListRecords(t.m, {1, 3});
    FichierCategoryItem("Maison d'été", "CAT", t.m.editor()).Event_Action();
    ASSERT_TRUE(waitForWrites(t.m));
    // One signal carrying both IDs for the batch.
    ASSERT_EQ(told, QList<QList<qint64>>({{1, 3}}));
    ASSERT_TRUE(waitForList(t.m));
    // The list no longer holds just the two selected rows, so it was read again.
    EXPECT_NE(listedIds(t.m), QStringList({"1", "3"})) << "the list was read again";

    selectListRecords(t.m, {1, 3});
    FichierTypeItem("Quittances", "RE", t.m.editor()).Event_Action();
    // The move runs off the window's thread; its news comes when it ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.size() == 2; }, 10000));
    EXPECT_EQ(told[1], QList<qint64>({1, 3}));
    ASSERT_TRUE(waitForList(t.m));
    EXPECT_NE(listedIds(t.m), QStringList({"1", "3"}));
    EXPECT_EQ(told.size(), 2);

    // A run that fails is not told; the list is read again all the same.
    ASSERT_TRUE(
        TestSql::refuseRows(TestSql::file(t.m.session().connection()), "Item", "ID = 3 AND Category = 'Garage'", "kept"));
    selectListRecords(t.m, {1, 3});
    MessageLog yes;
    FichierCategoryItem("Garage", "CAT", t.m.editor()).Event_Action();
    ASSERT_TRUE(waitForWrites(t.m));
    // Still two signals: the failed run was not told.
    EXPECT_EQ(told.size(), 2);
    ASSERT_EQ(yes.shown.size(), 1);
    EXPECT_EQ(yes.shown[0].operation, "Error");
    // The list is read again after the failure as well.
    ASSERT_TRUE(waitForList(t.m));
    EXPECT_NE(listedIds(t.m), QStringList({"1", "3"}));
}

} // namespace

namespace {

// Makes the window the active one and waits until it is.
bool activate(QWidget &window)
{
    window.show();
    // Showing, asking for activation and setting the active window are all done, and the wait
    // holds for up to 2 seconds until it takes.
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, 2000);
}

TEST(NavigationList, TheRenameBoxTakesTheFocusWhenItOpens)
{
    NavMain t;
    ASSERT_TRUE(activate(t.m.widget()));
    // Typing went to the search field before the box opened.
    t.m.controls().BVSearchField1->FieldSearch->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.m.controls().BVSearchField1->FieldSearch->hasFocus(); }, 2000));
    t.nav()->editCaption(t.row("IN"));
    QWidget *editor = t.nav()->captionEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == editor; }, 2000));
    QTest::keyClicks(QApplication::focusWidget(), "Zz");
    EXPECT_EQ(qobject_cast<QLineEdit *>(editor)->text(), "Zz");
    // The typed letters must not have gone into the search field.
    EXPECT_TRUE(t.m.controls().BVSearchField1->FieldSearch->text().isEmpty());

    // Another window active at the opening: the box's window comes first.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape closes the box without renaming.
    QApplication::sendEvent(editor, &escape);
    QWidget other;
    // Another window is made active before the next box opens.
    ASSERT_TRUE(activate(other));
    t.nav()->editCaption(t.row("DO"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return t.nav()->captionEditor() && QApplication::focusWidget() == t.nav()->captionEditor(); }, 2000));
    // Opening the box brings the main window to the front.
    EXPECT_EQ(QApplication::activeWindow(), &t.m.widget());
}

// Keys typed into a text control never reach the document list: no row is
// selected or deselected, nothing asks to delete.
TEST(KeyRouting, TheDocumentListGetsNoKeyWhileATextControlHasTheFocus)
{
    NavMain t;
    ASSERT_TRUE(activate(t.m.widget()));
    // Declines any question and records it, so a delete that was asked can be seen.
    MessageLog asked(QStringLiteral("no"));
    // Three rows, with only the middle one selected and current.
    const auto setUpList = [&] {
        selectListRecords(t.m, {1, 2, 3});
        t.m.controls().BVListItems->setSelected(0, false);
        t.m.controls().BVListItems->setSelected(2, false);
        t.m.controls().BVListItems->setListIndex(1);
    };
    const auto listUntouched = [&] {
        // True while the list still has its three rows and only the middle one is selected.
        return t.m.controls().BVListItems->ListCount() == 3 && t.m.controls().BVListItems->SelCount() == 1 && t.m.controls().BVListItems->Selected(1);
    };
    const std::pair<const char *, std::function<QWidget *()>> controls[] = {
        {"search field", [&]() -> QWidget * { return t.m.controls().BVSearchField1->FieldSearch; }},
        {"rename box",
         [&] {
             t.nav()->editCaption(t.row("IN"));
             return t.nav()->captionEditor();
         }},
    };
    // Select all, Backspace, Delete, the arrows and Return: keys the document list would act on.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Backspace, Qt::NoModifier}, {Qt::Key_Delete, Qt::NoModifier},
        {Qt::Key_Up, Qt::NoModifier},     {Qt::Key_Down, Qt::NoModifier},      {Qt::Key_Return, Qt::NoModifier},
    };
    for (const auto &[name, open] : controls) {
        for (const auto &[key, mods] : keys) {
            setUpList();
            QWidget *control = open();
            ASSERT_NE(control, nullptr) << name;
            control->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([&] { return control->hasFocus(); }, 2000)) << name;
            // While a text control has the focus, the window must not hand keys to the list.
            EXPECT_FALSE(KeyWatch::windowHasKeys(&t.m.widget())) << name;
            // Through the window, as the platform delivers it: shortcuts first.
            QTest::keyClick(t.m.widget().windowHandle(), key, mods);
            QApplication::processEvents();
            EXPECT_TRUE(listUntouched()) << name << " key " << key;
            EXPECT_TRUE(asked.shown.isEmpty()) << name << " key " << key;
            if (QWidget *editor = t.nav()->captionEditor()) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                // Closes a rename box left open before the next pass.
                QApplication::sendEvent(editor, &escape);
            }
        }
    }
    // The same keys reach the list when it has the focus.
    setUpList();
    // Now the list has the focus, and the same keys must reach it.
    t.m.controls().BVListItems->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.m.controls().BVListItems->isAncestorOf(QApplication::focusWidget()); }, 2000));
    EXPECT_TRUE(KeyWatch::windowHasKeys(&t.m.widget()));
    QTest::keyClick(t.m.widget().windowHandle(), Qt::Key_Backspace);
    // Backspace on the list asks to delete once; the question is declined.
    EXPECT_EQ(asked.shown.size(), 1);
    QTest::keyClick(t.m.widget().windowHandle(), Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A on the list selects all three rows.
    EXPECT_EQ(t.m.controls().BVListItems->SelCount(), 3);
}

} // namespace
