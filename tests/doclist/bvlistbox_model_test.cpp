/*
 * Tests the document list's model without a widget: the row store reached through Items, the
 * selection runs of RowSelection, and the model's mouse, key and header handlers. The handlers
 * report to a RecordingSink whose log holds events such as "Change", "CellClick n" and
 * "DoubleClick n" in the order raised. Most tests open the model at 400 by 422 with a row count
 * through openModel, set a selection with the local select helper, clear the log, then compare the
 * selection and the log after one action. Table-driven tests build a fresh model and sink for each
 * case, so no state passes from one case to the next.
 */
#include "bvlistbox_test_support.h"

#include "doclist/docrow.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "../intake/heapcount.h"


#include <set>

namespace {

// Copies the selected rows into a std::set, so tests compare sorted row numbers however
// RowSelection stores them.
std::set<qint64> selection(const BVListModel &m)
{
    const RowSelection &rows = m.Items.selectedRows();
    return {rows.begin(), rows.end()};
}

void select(BVListModel &m, const std::set<qint64> &rows)
{
    // Empties the selection through the row store first, then adds each row with the model's
    // setSelected; callers clear the sink's log afterwards, so whatever these calls raise is never
    // compared.
    m.Items.setListIndex(-1);
    for (qint64 r : rows)
        m.setSelected(r, true);
}

QString key(int code)
{
    // Turns a character code into a one-character key string; below, 31 and 30 step down and up,
    // 29 and 28 right and left in the grid, 13 and 3 open the row, and 8 with Ctrl deletes.
    return QString(QChar(code));
}

} // namespace

// --- row store

TEST(BVListRows, TextLenGrowsOnlyAndCountsColumnsBelowTwelve)
{
    BVListModel m;
    m.AddRow(QString(30, 'a'));
    m.AddRow(QString(12, 'b'));
    EXPECT_EQ(m.TextLen[0], 30);

    // TextLen keeps the longest length seen per column, and only columns 0 to 11 count: column 11
    // takes 40 and keeps it after "short", while column 12 stays 0 despite 50 characters.
    m.setCell(1, 11, QString(40, 'c'));
    m.setCell(1, 12, QString(50, 'd'));
    EXPECT_EQ(m.TextLen[11], 40);
    EXPECT_EQ(m.TextLen[12], 0);
    m.setCell(1, 11, "short");
    EXPECT_EQ(m.TextLen[11], 40);

    m.setCell(1, DocRow::CellID, "77");
    EXPECT_EQ(m.Cell(1, DocRow::CellID), "77");
    EXPECT_EQ(m.Cell(1, 12), QString(50, 'd'));

    m.setListIndex(1);
    m.ScrollValue = 55;
    // DeleteAllRows resets the index to -1, both scroll values to 0 and every TextLen entry to 0,
    // not just the rows.
    m.DeleteAllRows();
    EXPECT_EQ(m.ListCount(), 0);
    EXPECT_EQ(m.ListIndex(), -1);
    EXPECT_EQ(m.ScrollValue, 0);
    EXPECT_EQ(m.DeltaValue, 0);
    for (qint64 len : m.TextLen)
        EXPECT_EQ(len, 0);
}

TEST(BVListRows, OutsideRowsAndColumnsAreIgnored)
{
    BVListModel m;
    fillRows(m, 3);
    struct Case { qint64 row, column; };
    // Rows -1 and 3 lie outside three rows, and columns -1 and CellsPerRow lie outside a row;
    // writes there are dropped and reads give an empty string.
    for (Case c : {Case{-1, 0}, Case{3, 0}, Case{0, -1}, Case{0, DocRow::CellsPerRow}, Case{99, 99}}) {
        m.setCell(c.row, c.column, "x");
        EXPECT_EQ(m.Cell(c.row, c.column), "") << c.row << "," << c.column;
    }
    for (qint64 row : {-1, 3, 99}) {
        m.setSelected(row, true);
        EXPECT_FALSE(m.Selected(row)) << row;
    }
    EXPECT_EQ(m.SelCount(), 0);
    // The dropped "x" writes left TextLen untouched; its 2 comes only from the rows fillRows
    // added.
    EXPECT_EQ(m.TextLen[0], 2) << "only the cell-0 texts of AddRow were counted";
}

TEST(BVListRows, ListIndexSetterSelectsOneRowAndRaisesChangeOnce)
{
    RecordingSink sink;
    BVListModel m(&sink);
    fillRows(m, 8);
    select(m, {1, 5});
    // setListIndex replaces the whole selection {1, 5} with the one row and raises a single
    // Change.
    m.setListIndex(3);
    EXPECT_EQ(selection(m), (std::set<qint64>{3}));
    EXPECT_EQ(sink.count("Change"), 1);

    // setSelected adds row 4 while ListIndex stays 3, the lowest selected row.
    m.setSelected(4, true);
    EXPECT_EQ(sink.count("Change"), 1) << "the Selected setter raises nothing";
    EXPECT_EQ(m.ListIndex(), 3);
    EXPECT_EQ(m.SelCount(), 2);

    m.setListIndex(-1);
    EXPECT_EQ(m.SelCount(), 0);
}

TEST(BVListRows, ResetEmptiesCachesQueueIconsAndRows)
{
    BVListModel m;
    fillRows(m, 2);
    m.RowPicture.insert("100", QImage(2, 2, QImage::Format_RGB32));
    m.RowDoc.insert("100", 3);
    m.RowDetail.insert("100", "note");
    m.PictID.insert("100X", 0);
    m.dicIcon.insert("IN", QImage(2, 2, QImage::Format_RGB32));
    // Reset empties every per-row cache and the icons as well as the rows themselves.
    m.Reset();
    EXPECT_TRUE(m.RowPicture.isEmpty());
    EXPECT_TRUE(m.RowDoc.isEmpty());
    EXPECT_TRUE(m.RowDetail.isEmpty());
    EXPECT_TRUE(m.PictID.isEmpty());
    EXPECT_TRUE(m.dicIcon.isEmpty());
    EXPECT_EQ(m.ListCount(), 0);
}

TEST(BVListRows, SortOrdersByTheStoreColumnAndKeepsTheSelection)
{
    BVRowStore s;
    for (const char *name : {"b", "c", "a"})
        s.AddRow(name);
    s.setSelected(0, true); // "b"
    // Direction -1 sorts descending: b, c, a becomes c, b, a, and the selection follows "b" from
    // row 0 to row 1.
    s.setColumnSortDirection(0, -1);
    s.Sort(0);
    EXPECT_EQ(s.Cell(0, 0), "c");
    EXPECT_EQ(s.Cell(1, 0), "b");
    EXPECT_EQ(s.Cell(2, 0), "a");
    EXPECT_TRUE(s.Selected(1));
    EXPECT_EQ(s.SelCount(), 1);
}

// The list's batches come as runs of whole rows, between rows added one by
// one: the list order, the cells, their widths, the sort and the selection
// are the same as if every row had been added alone.
TEST(BVListRows, RunsOfRowsJoinTheRowsAddedAlone)
{
    const auto run = [](std::initializer_list<const char *> names) {
        std::vector<BVRowStore::Cells> rows;
        for (const char *name : names) {
            BVRowStore::Cells cells;
            cells[0] = name;
            rows.push_back(std::move(cells));
        }
        return rows;
    };
    BVListModel m;
    m.AddRow("d");
    // A run is appended after the rows already present, and the empty run adds nothing; the result
    // is the order of the calls.
    m.AddRows(run({"b", "eeeeeeee"}));
    m.AddRow("a");
    m.AddRows({});
    m.AddRows(run({"c"}));
    ASSERT_EQ(m.ListCount(), 5);
    EXPECT_EQ(m.Items.LastIndex(), 4);
    QStringList order;
    for (qint64 r = 0; r < m.ListCount(); ++r)
        order << m.Cell(r, 0);
    EXPECT_EQ(order, (QStringList{"d", "b", "eeeeeeee", "a", "c"}));
    // Rows arriving in a run count toward TextLen too: the longest cell-0 text, "eeeeeeee", gives
    // 8.
    EXPECT_EQ(m.TextLen[0], 8);
    m.setCell(1, DocRow::CellID, "17");
    EXPECT_EQ(m.Cell(1, DocRow::CellID), "17");

    // The ascending sort moves the selected "eeeeeeee" from row 2 to row 4, and the ID "17" stays
    // with "b", which is still row 1.
    m.setSelected(2, true); // "eeeeeeee"
    m.Items.setColumnSortDirection(0, 1);
    m.Items.Sort(0);
    order.clear();
    for (qint64 r = 0; r < m.ListCount(); ++r)
        order << m.Cell(r, 0);
    EXPECT_EQ(order, (QStringList{"a", "b", "c", "d", "eeeeeeee"}));
    EXPECT_EQ(selection(m), (std::set<qint64>{4}));
    EXPECT_EQ(m.Cell(1, DocRow::CellID), "17");
}

// The commands on the selection take its record IDs top to bottom, from
// compact rows and whole ones alike, without a row whose ID is no number.
TEST(BVListRows, TheSelectedIdsComeTopToBottomFromEveryKindOfRow)
{
    BVListModel m;
    CompactRows compact;
    // The trash mark is stored once in the compact rows and referred to by its index from the row
    // with ID 7.
    const qint32 trash = compact.addText(QStringLiteral("X"));
    compact.append(40, 0);
    compact.append(7, 0).texts[CompactRows::InTrash] = trash;
    // The compact rows become rows 0 and 1 (IDs 40 and 7); the whole rows added after them are
    // rows 2 to 4.
    m.AddCompactRows(std::move(compact));
    for (const char *id : {" 12 ", "x", "3"}) {
        m.AddRow(QStringLiteral("IN"));
        m.setCell(m.Items.LastIndex(), DocRow::CellID, QString::fromLatin1(id));
    }
    m.RowsAdded();
    ASSERT_EQ(m.ListCount(), 5);
    select(m, {4, 0, 1, 2, 3});
    // Row 3's "x" is no number and is left out, while " 12 " with spaces still reads as 12; the
    // order follows the rows, not the order select was given.
    EXPECT_EQ(m.Items.SelectedIds(), (QVector<qint64>{40, 7, 12, 3}));
    EXPECT_EQ(m.Items.SelectedIdsWith(DocRow::CellInTrash),
              (QVector<QPair<qint64, QString>>{{40, ""}, {7, "X"}, {12, ""}, {3, ""}}));
    select(m, {1, 3});
    EXPECT_EQ(m.Items.SelectedIds(), (QVector<qint64>{7}));
    // CellsPerRow is past a row's last cell, so asking for it yields no pair at all.
    EXPECT_TRUE(m.Items.SelectedIdsWith(DocRow::CellsPerRow).isEmpty());
}

TEST(BVListRows, DeletingALongListLeavesItEmptyAtOnce)
{
    // Long enough to be freed on another thread; the rows share texts with
    // one the test keeps, as the list's rows do.
    const QString shared = QStringLiteral("Garage Dupont");
    for (const int rows : {10, 20000}) {
        BVRowStore s;
        std::vector<BVRowStore::Cells> run;
        for (int i = 0; i < rows; ++i) {
            BVRowStore::Cells cells;
            cells[0] = shared;
            cells[DocRow::CellID] = QString::number(i);
            // Half of them one by one, the rest as one run.
            if (i < rows / 2)
                s.AddRow(std::move(cells));
            else
                run.push_back(std::move(cells));
        }
        s.AddRows(std::move(run));
        ASSERT_EQ(s.ListCount(), rows);
        s.setSelected(3, true);
        // However many rows are freed, the store reads as empty at once and takes a new row
        // straight away.
        s.DeleteAllRows();
        EXPECT_EQ(s.ListCount(), 0) << rows;
        EXPECT_EQ(s.SelCount(), 0) << rows;
        EXPECT_EQ(s.LastIndex(), -1) << rows;
        EXPECT_EQ(s.Cell(0, 0), "") << rows;
        s.AddRow(QStringLiteral("again"));
        EXPECT_EQ(s.Cell(0, 0), "again") << rows;
    } // the store waits for the rows it frees
    // The kept text is still whole after every store that shared it has been destroyed.
    EXPECT_EQ(shared, "Garage Dupont");
}

// --- mouse

TEST(BVListMouse, PressAndReleaseTable)
{
    // Ten rows of 20 pixels in the table; row r lies at y = 20r .. 20r+19.
    struct Case {
        const char *name;
        std::set<qint64> before;
        qint64 y;
        bool shift, command, contextual;
        std::set<qint64> afterPress;
        QStringList events;
        bool releaseShift, releaseCommand;
        std::set<qint64> afterRelease;
        bool releaseChanges = false; // the release reduces the selection and says so
    };
    // A plain press on an unselected row raises Change twice, then the click on its row.
    const QStringList plain{"Change", "Change", "CellClick 2"};
    // Row 2 covers y 40 to 59, so 45 is row 2, 65 row 3, 85 row 4, 105 row 5, and 300 lies below
    // row 9. Shift extends from the selection to the pressed row ({6} and row 2 give 2..6); with
    // Command as well, the pressed row 5 is left out, giving 2..4. A plain press on a selected row
    // keeps the selection until the release, which reduces it to that row unless Shift or Command
    // is held then.
    const std::vector<Case> cases = {
        {"plain on unselected", {}, 45, false, false, false, {2}, plain, false, false, {2}},
        {"plain on selected", {1, 3}, 65, false, false, false, {1, 3}, {"Change", "CellClick 3"}, false, false, {3},
         true},
        {"plain on selected, release with Command", {1, 3}, 65, false, false, false, {1, 3}, {"Change", "CellClick 3"},
         false, true, {1, 3}},
        {"plain on selected, release with Shift", {1, 3}, 65, false, false, false, {1, 3}, {"Change", "CellClick 3"},
         true, false, {1, 3}},
        {"plain below the last row", {1}, 300, false, false, false, {}, {"Change", "Change"}, false, false, {}},
        {"shift with a selection", {2}, 105, true, false, false, {2, 3, 4, 5}, {"Change", "CellClick 5"}, true, false,
         {2, 3, 4, 5}},
        {"shift below the lowest selected", {6}, 45, true, false, false, {2, 3, 4, 5, 6}, {"Change", "CellClick 2"},
         true, false, {2, 3, 4, 5, 6}},
        {"shift with nothing selected", {}, 85, true, false, false, {4}, {"Change", "CellClick 4"}, true, false, {4}},
        {"command toggles on", {1}, 85, false, true, false, {1, 4}, {"Change", "CellClick 4"}, false, true, {1, 4}},
        {"command toggles off", {1, 4}, 85, false, true, false, {1}, {"Change", "CellClick 4"}, false, true, {1}},
        {"shift and command", {2}, 105, true, true, false, {2, 3, 4}, {"Change", "CellClick 5"}, true, true, {2, 3, 4}},
    };
    for (const Case &c : cases) {
        RecordingSink sink;
        BVListModel m(&sink);
        openModel(m, 400, 422, 10);
        select(m, c.before);
        sink.log.clear();
        // Non-contextual presses answer true.
        EXPECT_TRUE(m.mouseDown(7, c.y, c.shift, c.command, c.contextual, 1000)) << c.name;
        EXPECT_EQ(selection(m), c.afterPress) << c.name;
        EXPECT_EQ(sink.log, c.events) << c.name;
        m.mouseUp(7, c.y, c.releaseShift, c.releaseCommand);
        EXPECT_EQ(selection(m), c.afterRelease) << c.name;
        QStringList events = c.events;
        if (c.releaseChanges)
            events << "Change";
        EXPECT_EQ(sink.log, events) << c.name;
    }
}

TEST(BVListMouse, ContextualPressesSettleTheSelectionFirst)
{
    struct Case {
        std::set<qint64> before;
        qint64 y;
        std::set<qint64> after;
        QStringList events;
    };
    // A contextual press on unselected row 6 (y 125) selects only it; on selected row 1 the
    // selection stays; at y 390, below the rows, the selection stays and only one Change comes.
    // Such a press answers false.
    for (const Case &c : std::vector<Case>{
             {{1}, 125, {6}, {"Change", "Change", "CellClick 6"}},
             {{1, 2}, 25, {1, 2}, {"Change", "CellClick 1"}},
             {{1}, 390, {1}, {"Change"}},
         }) {
        RecordingSink sink;
        BVListModel m(&sink);
        openModel(m, 400, 422, 10);
        select(m, c.before);
        sink.log.clear();
        EXPECT_FALSE(m.mouseDown(3, c.y, false, false, true, 500));
        EXPECT_EQ(selection(m), c.after);
        EXPECT_EQ(sink.log, c.events);
    }
}

TEST(BVListMouse, DoubleClickNeedsTwentyTicksAndFivePixels)
{
    struct Case { qint64 ticks, dx, dy; bool doubleClick; };
    // A second press counts as a double click only within 20 ticks of the first and within 5
    // pixels on each axis; 21 ticks or a 6-pixel move make it an ordinary click. Every press here
    // hits row 2.
    for (Case c : {Case{20, 0, 0, true}, Case{21, 0, 0, false}, Case{5, 5, 5, true}, Case{5, 6, 0, false},
                   Case{5, 0, 6, false}, Case{5, -5, -5, true}}) {
        RecordingSink sink;
        BVListModel m(&sink);
        openModel(m, 400, 422, 10);
        m.mouseDown(50, 50, false, false, false, 1000);
        m.mouseUp(50, 50, false, false);
        sink.log.clear();
        m.mouseDown(50 + c.dx, 50 + c.dy, false, false, false, 1000 + c.ticks);
        if (c.doubleClick) {
            EXPECT_EQ(sink.log, (QStringList{"Change", "DoubleClick 2"})) << c.ticks << " " << c.dx << " " << c.dy;
            EXPECT_EQ(m.lastClickTicks, 1000) << "the second click records nothing";
        } else {
            EXPECT_EQ(sink.count("DoubleClick 2"), 0) << c.ticks << " " << c.dx << " " << c.dy;
            EXPECT_EQ(sink.log.last(), "CellClick 2");
        }
    }
}

TEST(BVListMouse, QuickPressesInsideAMultipleSelectionNeedAThirdPress)
{
    RecordingSink sink;
    BVListModel m(&sink);
    openModel(m, 400, 422, 10);
    select(m, {2, 3, 4});
    m.mouseDown(10, 65, false, false, false, 100); // several selected: no time recorded
    m.mouseUp(10, 65, false, false);
    EXPECT_EQ(selection(m), (std::set<qint64>{3}));
    m.mouseDown(10, 65, false, false, false, 105);
    m.mouseUp(10, 65, false, false);
    EXPECT_EQ(sink.count("DoubleClick 3"), 0);
    // The first press only reduced the selection, so the second press recorded its time and the
    // third, 5 ticks later, makes the double click.
    m.mouseDown(10, 65, false, false, false, 110);
    EXPECT_EQ(sink.count("DoubleClick 3"), 1);
}

TEST(BVListMouse, DragStartsBeyondFivePixelsAndKeepsTheSelection)
{
    RecordingSink sink;
    BVListModel m(&sink);
    openModel(m, 400, 422, 10);
    select(m, {1, 2, 3});
    m.mouseDown(100, 45, false, false, false, 300);
    // A move of 5 pixels on both axes starts no drag; 6 pixels on x does, and the event carries
    // the current point.
    m.mouseDrag(105, 50);
    EXPECT_TRUE(sink.events("DragDocument").isEmpty());
    m.mouseDrag(106, 45);
    EXPECT_EQ(sink.events("DragDocument"), (QStringList{"DragDocument 106 45"}));
    m.mouseUp(106, 45, false, false);
    // A release after a drag keeps the multiple selection instead of reducing it to the pressed
    // row, and it clears ListDraged.
    EXPECT_EQ(selection(m), (std::set<qint64>{1, 2, 3}));
    EXPECT_FALSE(m.ListDraged);

    // A drag from empty space still asks to drag, with nothing selected.
    m.mouseDown(100, 380, false, false, false, 900);
    m.mouseDrag(100, 370);
    EXPECT_EQ(sink.events("DragDocument").size(), 2);
    EXPECT_EQ(m.SelCount(), 0);
}

TEST(BVListMouse, GridHitTestGivesNoRowOutsideTheCells)
{
    BVListModel m;
    openModel(m, 400, 422, 10);
    m.setViewMode(2);
    m.setDefaultRowHeight(100); // GridDivision 4, GridWidth 100
    ASSERT_EQ(m.GridDivision, 4);
    // Items are laid out four to a grid row in 100-pixel cells, so (250, 150) is grid row 1, cell
    // 2: 1 × 4 + 2 = 6, and (50, 250) is 2 × 4 + 0 = 8.
    EXPECT_EQ(m.hitTest(250, 150, true), 6);
    EXPECT_EQ(m.hitTest(250, 250, true), -1) << "third cell of the third grid row is index 10";
    EXPECT_EQ(m.hitTest(50, 250, true), 8);
    EXPECT_EQ(m.hitTest(-1, 50, true), -1);
    // Four cells of 90 cover 360 pixels, and x 370 falls in what is left beyond them.
    m.GridWidth = 90; // a strip of 40 pixels is left at the right edge
    EXPECT_EQ(m.hitTest(370, 50, true), -1);
    // GridWidth 0 gives no hits; a press then still answers true but reports no CellClick.
    m.GridWidth = 0;
    EXPECT_EQ(m.hitTest(10, 10, true), -1);
    RecordingSink sink;
    m.setSink(&sink);
    EXPECT_TRUE(m.mouseDown(10, 10, false, false, false, 50));
    EXPECT_EQ(sink.events("CellClick").size(), 0);
}

// --- keys

TEST(BVListKeys, DownAndUpCollapseAMultipleSelection)
{
    struct Case { int key; qint64 expected; };
    // From {3, 7}, Down goes one past the highest selected row, to 8, and Up one before the
    // lowest, to 2, with three Changes either way.
    for (Case c : {Case{31, 8}, Case{30, 2}}) {
        RecordingSink sink;
        BVListModel m(&sink);
        openModel(m, 400, 422, 20);
        select(m, {3, 7});
        sink.log.clear();
        EXPECT_TRUE(m.keyDown(key(c.key), false, false));
        EXPECT_EQ(selection(m), (std::set<qint64>{c.expected}));
        EXPECT_EQ(sink.count("Change"), 3);
    }
}

TEST(BVListKeys, KeysWithoutAStepGoToTheHost)
{
    struct Case { qint64 mode; std::set<qint64> selected; int key; };
    // None of these keys has a step to take: 30 on row 0 or with nothing selected, 28 in mode 0,
    // 29 in mode 1, 31 on the last row 9, 13 or 3 with nothing selected, and letters. Each goes to
    // the host with the selection left as it was.
    for (Case c : {Case{0, {0}, 30}, Case{0, {}, 30}, Case{0, {2}, 28}, Case{1, {2}, 29}, Case{0, {9}, 31},
                   Case{0, {}, 13}, Case{0, {}, 3}, Case{0, {1}, 'a'}, Case{0, {1}, 'A'}}) {
        RecordingSink sink;
        // claimKeys makes the sink answer true, which keyDown passes back.
        sink.claimKeys = true;
        BVListModel m(&sink);
        openModel(m, 400, 422, 10);
        m.setViewMode(c.mode);
        select(m, c.selected);
        sink.log.clear();
        EXPECT_TRUE(m.keyDown(key(c.key), false, false)) << "the host's answer is returned";
        EXPECT_EQ(sink.log, (QStringList{QString("KeyDown %1").arg(c.key)})) << c.key;
        EXPECT_EQ(selection(m), c.selected);
    }
    // Without a sink nothing takes the key, and keyDown answers false.
    BVListModel m;
    openModel(m, 400, 422, 10);
    EXPECT_FALSE(m.keyDown(key(30), false, false)) << "no handler answers False";
}

// With Ctrl held, a character is a shortcut no menu item answered: the host
// never gets it to type into the search; Ctrl+Backspace still deletes.
TEST(BVListKeys, ACharacterWithCtrlHeldIsNotTheHosts)
{
    for (int c : {'e', 'r', 'R', '1', ','}) {
        RecordingSink sink;
        sink.claimKeys = true;
        BVListModel m(&sink);
        openModel(m, 400, 422, 10);
        select(m, {});
        sink.log.clear();
        // keyDown's third argument is Ctrl held; these characters are neither passed on nor
        // handled, and keyDown answers false.
        EXPECT_FALSE(m.keyDown(key(c), false, true)) << char(c);
        EXPECT_TRUE(sink.log.isEmpty()) << char(c);
    }
    RecordingSink sink;
    sink.claimKeys = true;
    BVListModel m(&sink);
    openModel(m, 400, 422, 10);
    select(m, {1});
    sink.log.clear();
    // Backspace with Ctrl and a selected row still goes to the host.
    EXPECT_TRUE(m.keyDown(key(8), false, true));
    EXPECT_EQ(sink.log, QStringList{QStringLiteral("KeyDown 8")});
}

TEST(BVListKeys, DownWithNothingSelectedPicksRowZeroWithoutScrolling)
{
    RecordingSink sink;
    BVListModel m(&sink);
    openModel(m, 400, 422, 100);
    // Picking row 0 from nothing selected leaves the offset at 100, even though row 0 then lies
    // above it.
    m.ScrollValue = 100;
    EXPECT_TRUE(m.keyDown(key(31), false, false));
    EXPECT_EQ(m.ListIndex(), 0);
    EXPECT_EQ(m.ScrollValue, 100);
}

TEST(BVListKeys, GridArrowsStepByCellsAndRows)
{
    struct Case { qint64 from; int key; qint64 to; bool toHost; };
    // With four cells per grid row and ten items: 31 from 8 would reach 12, which does not exist,
    // so it stays without reaching the host; 30 from 8 goes to 4; 29 from 8 to 9, but from 9, the
    // last, to the host; 28 from 4 to 3, but from 0 to the host.
    for (Case c : {Case{8, 31, 8, false}, Case{8, 30, 4, false}, Case{8, 29, 9, false}, Case{9, 29, 9, true},
                   Case{4, 28, 3, false}, Case{0, 28, 0, true}}) {
        RecordingSink sink;
        BVListModel m(&sink);
        openModel(m, 400, 422, 10);
        m.setViewMode(2);
        m.setDefaultRowHeight(100);
        ASSERT_EQ(m.GridDivision, 4);
        m.Items.setListIndex(c.from);
        sink.log.clear();
        m.keyDown(key(c.key), false, false);
        EXPECT_EQ(m.ListIndex(), c.to) << c.from << " key " << c.key;
        EXPECT_EQ(sink.count(QString("KeyDown %1").arg(c.key)), c.toHost ? 1 : 0);
        if (!c.toHost) {
            EXPECT_GE(sink.count("Change"), 1);
        }
    }
}

TEST(BVListKeys, GridDownWithNothingSelectedAndTooFewRowsMarksNoRow)
{
    RecordingSink sink;
    BVListModel m(&sink);
    openModel(m, 400, 422, 3);
    m.setViewMode(2);
    m.setDefaultRowHeight(100);
    sink.log.clear();
    // Three items, fewer than one grid row of four: Down with nothing selected leaves ListIndex at
    // -1 and raises one Change.
    EXPECT_TRUE(m.keyDown(key(31), false, false));
    EXPECT_EQ(m.ListIndex(), -1);
    EXPECT_EQ(sink.log, (QStringList{"Change"}));
}

TEST(BVListKeys, ArrowsKeepTheNewRowInView)
{
    {
        BVListModel m;
        openModel(m, 400, 422, 100); // ListHeight 400
        m.setViewMode(2);
        m.setDefaultRowHeight(100);
        m.Items.setListIndex(5);
        m.ScrollValue = 100;
        // In the grid, Up from 5 to 1 moves the offset from 100 to 25, and DeltaValue takes the
        // same value.
        m.keyDown(key(30), false, false);
        EXPECT_EQ(m.ListIndex(), 1);
        EXPECT_EQ(m.ScrollValue, 25);
        EXPECT_EQ(m.DeltaValue, 25);
    }
    {
        BVListModel m;
        openModel(m, 400, 422, 100);
        ASSERT_EQ(m.ListHeight, 400);
        m.Items.setListIndex(19);
        // A 400-pixel list shows rows 0 to 19 of 20 pixels; Down to row 20 scrolls just enough to
        // show it: 21 × 20 − 400 = 20.
        m.keyDown(key(31), false, false);
        EXPECT_EQ(m.ListIndex(), 20);
        EXPECT_EQ(m.ScrollValue, 20);
    }
}

TEST(BVListKeys, ShiftArrowsExtendByOneRow)
{
    RecordingSink sink;
    BVListModel m(&sink);
    openModel(m, 400, 422, 20);
    select(m, {3, 4, 5, 9});
    // Shift+Down adds row 6 just below the run 3..5 and leaves 9 selected; Shift+Up then adds row
    // 2 above it, and the view does not scroll.
    EXPECT_TRUE(m.keyDown(key(31), true, false));
    EXPECT_EQ(selection(m), (std::set<qint64>{3, 4, 5, 6, 9}));
    EXPECT_TRUE(m.keyDown(key(30), true, false));
    EXPECT_EQ(selection(m), (std::set<qint64>{2, 3, 4, 5, 6, 9}));
    EXPECT_EQ(m.ScrollValue, 0);
}

TEST(BVListKeys, ReturnOpensTheSelectedRowWithoutChange)
{
    RecordingSink sink;
    BVListModel m(&sink);
    openModel(m, 400, 422, 10);
    m.Items.setListIndex(4);
    // 13 and 3 both open row 4 as a DoubleClick and raise no Change.
    for (int code : {13, 3}) {
        sink.log.clear();
        EXPECT_TRUE(m.keyDown(key(code), false, false));
        EXPECT_EQ(sink.log, (QStringList{"DoubleClick 4"}));
    }
}

TEST(BVListKeys, CommandAAndD)
{
    RecordingSink sink;
    BVListModel m(&sink);
    openModel(m, 400, 422, 6);
    sink.log.clear();
    // Ctrl with "A" selects all six rows with one Change; Ctrl with "d" clears them, raising two
    // Changes.
    EXPECT_TRUE(m.keyDown("A", false, true));
    EXPECT_EQ(m.SelCount(), 6);
    EXPECT_EQ(sink.count("Change"), 1);
    sink.log.clear();
    EXPECT_TRUE(m.keyDown("d", false, true));
    EXPECT_EQ(m.ListIndex(), -1);
    EXPECT_EQ(sink.count("Change"), 2);
}

// Selecting rows took a heap block per row (a set of the selected rows):
// at 100,000 rows Ctrl+A, a Shift+click over the whole list, or Ctrl+A then
// a click froze the window for a quarter of a second. Each now takes a few
// blocks however many rows it names, and selects what it always did.
TEST(BVListSelection, AnySelectionOfALongListTakesAFewBlocks)
{
    constexpr qint64 rows = 100000;
    RecordingSink sink;
    BVListModel m(&sink);
    openModel(m, 400, 422, 0);
    CompactRows run;
    for (qint64 i = 0; i < rows; ++i)
        run.append(i + 1, 1.0);
    m.AddCompactRows(std::move(run));
    const qint64 h = m.RowHeight;
    const qint64 last = rows - 1, middle = rows / 2;
    // Presses at the left of a row shown at the top of the canvas.
    const auto pressRow = [&m, h](qint64 row, bool shift, bool command) {
        // Scrolling the row to the top puts it under the press at y h / 2, half a row down the
        // canvas.
        m.ScrollValue = row * h;
        m.mouseDown(10, h / 2, shift, command, false, 1000 + row);
        m.mouseUp(10, h / 2, shift, command);
    };
    struct Case
    {
        const char *name;
        std::function<void()> act;
        qint64 count, lowest, highest;
        qint64 notSelected; // -1: none to look at
    };
    // Ctrl+A then a click leaves only middle once the release reduces the selection; a Ctrl+click
    // deselects middle, leaving rows − 1; Down from all selected ends on the last row alone;
    // Ctrl+D leaves nothing, with ListIndex and the highest row both -1.
    const Case cases[] = {
        {"Ctrl+A", [&] { m.keyDown("a", false, true); }, rows, 0, last, -1},
        {"Shift+click on the last row", [&] { pressRow(last, true, false); }, rows, 0, last, -1},
        {"Ctrl+A, then a click on a row", [&] { m.keyDown("a", false, true); pressRow(middle, false, false); },
         1, middle, middle, middle + 1},
        {"Ctrl+A, then Ctrl+click on a row", [&] { m.keyDown("a", false, true); pressRow(middle, false, true); },
         rows - 1, 0, last, middle},
        {"Ctrl+A, then Down", [&] { m.keyDown("a", false, true); m.keyDown(key(31), false, false); }, 1, last,
         last, 0},
        {"Ctrl+A, then Ctrl+D", [&] { m.keyDown("a", false, true); m.keyDown("d", false, true); }, 0, -1, -1, 0},
    };
    for (const Case &c : cases) {
        // Each case starts from row 0 alone selected, so no case depends on the one before.
        m.setListIndex(0);
        sink.log.clear();
        HeapCount::start();
        c.act();
        const HeapCount::Taken taken = HeapCount::taken();
        // HeapCount counts the allocations made between start and taken; the bound of 64 holds
        // with 100,000 rows.
        EXPECT_LT(taken.allocations, 64) << c.name;
        EXPECT_EQ(m.SelCount(), c.count) << c.name;
        EXPECT_EQ(m.ListIndex(), c.lowest) << c.name;
        EXPECT_EQ(m.Items.HighestSelected(), c.highest) << c.name;
        if (c.notSelected >= 0) {
            EXPECT_FALSE(m.Selected(c.notSelected)) << c.name;
        }
        EXPECT_GE(sink.count("Change"), 1) << c.name;
    }
}

// The runs of the selection: rows joined, split and merged as rows are
// selected and deselected, and walked lowest first.
TEST(BVListSelection, RunsJoinSplitAndWalkInOrder)
{
    struct Step
    {
        char op; // 'a': add first..last, 'r': remove first, 'c': clear
        qint64 first, last;
        std::vector<std::pair<qint64, qint64>> runs;
    };
    const Step steps[] = {
        {'a', 5, 9, {{5, 9}}},
        {'a', 10, 10, {{5, 10}}},            // adjoining joins
        {'a', 0, 2, {{0, 2}, {5, 10}}},
        {'a', 3, 4, {{0, 10}}},              // fills the gap
        {'r', 0, 0, {{1, 10}}},              // the first row
        {'r', 10, 10, {{1, 9}}},             // the last row
        {'r', 5, 5, {{1, 4}, {6, 9}}},       // splits
        {'r', 5, 5, {{1, 4}, {6, 9}}},       // not selected: nothing
        {'a', 8, 20, {{1, 4}, {6, 20}}},     // overlaps
        {'a', 0, 30, {{0, 30}}},             // swallows every run
        {'c', 0, 0, {}},
        {'a', 7, 3, {}},                     // an empty range
    };
    RowSelection selection;
    for (const Step &step : steps) {
        if (step.op == 'a')
            selection.add(step.first, step.last);
        else if (step.op == 'r')
            selection.remove(step.first);
        else
            selection.clear();
        // runs() gives the runs as first/last pairs, lowest first.
        const std::vector<std::pair<qint64, qint64>> runs(selection.runs().begin(), selection.runs().end());
        const QString where = QString("%1 %2..%3").arg(step.op).arg(step.first).arg(step.last);
        EXPECT_EQ(runs, step.runs) << where;
        // The expected rows are expanded from the runs, so iteration, size, first, last and
        // contains are all checked against one set.
        std::set<qint64> expected;
        for (const auto &[first, last] : step.runs)
            for (qint64 row = first; row <= last; ++row)
                expected.insert(row);
        EXPECT_EQ(std::set<qint64>(selection.begin(), selection.end()), expected) << where;
        EXPECT_EQ(selection.size(), qint64(expected.size())) << where;
        // first() and last() give -1 on an empty selection.
        EXPECT_EQ(selection.first(), expected.empty() ? -1 : *expected.begin()) << where;
        EXPECT_EQ(selection.last(), expected.empty() ? -1 : *expected.rbegin()) << where;
        // Rows -1 to 31 reach past every run edge, including the widest run 0..30.
        for (qint64 row = -1; row <= 31; ++row) {
            EXPECT_EQ(selection.contains(row), expected.count(row) > 0) << where << " row " << row;
        }
    }
}

TEST(BVListKeys, ScrollKeysMoveTheOffsetOnly)
{
    struct Case { qint64 mode, rows, width, height, rowHeight; QList<int> keys; QList<qint64> offsets; };
    // In a 400-pixel list of 20-pixel rows, key 4 scrolls to the full height less the view: 100 ×
    // 20 − 400 = 1600, or 15 × 20 − 400 = −100 when the rows do not fill the view. Key 12 gives
    // 380, and keys 1 and 11 return to 0.
    const std::vector<Case> cases = {
        {0, 100, 400, 422, 20, {4, 1}, {1600, 0}},
        {0, 15, 400, 422, 20, {4, 11}, {-100, 0}},
        {0, 100, 400, 422, 20, {12, 11}, {380, 0}},
        {2, 100, 1000, 800, 200, {4, 12}, {3200, 3200}},
    };
    for (const Case &c : cases) {
        RecordingSink sink;
        BVListModel m(&sink);
        openModel(m, c.width, c.height, c.rows);
        m.setViewMode(c.mode);
        if (c.mode == 2)
            m.setDefaultRowHeight(c.rowHeight);
        m.Items.setListIndex(3);
        sink.log.clear();
        for (int i = 0; i < c.keys.size(); ++i) {
            EXPECT_TRUE(m.keyDown(key(c.keys[i]), false, false));
            EXPECT_EQ(m.ScrollValue, c.offsets[i]) << "case rows " << c.rows << " key " << c.keys[i];
            // DeltaValue moves with ScrollValue, while ListIndex stays 3 and no Change is raised.
            EXPECT_EQ(m.DeltaValue, c.offsets[i]);
        }
        EXPECT_EQ(m.ListIndex(), 3);
        EXPECT_EQ(sink.count("Change"), 0);
    }
}

// --- header

TEST(BVListHeader, HitTestWalksTheColumnWidths)
{
    BVListModel m;
    m.Items.setColumnCount(3);
    m.ColWidth[0] = 32;
    m.ColWidth[1] = 120;
    m.ColWidth[2] = 90;
    struct Case { qint64 x, column; };
    // A column runs from the sum of the widths before it up to one short of adding its own: 0..31,
    // 32..151, 152..241; beyond 241 is -1, and a negative x counts as column 0.
    for (Case c : {Case{31, 0}, Case{32, 1}, Case{151, 1}, Case{152, 2}, Case{241, 2}, Case{242, -1}, Case{-5, 0}})
        EXPECT_EQ(m.SubHeaderClick(c.x), c.column) << c.x;
    // A column of width 0 is never hit: x 32 goes on to column 2.
    m.ColWidth[1] = 0;
    EXPECT_EQ(m.SubHeaderClick(32), 2);
    EXPECT_EQ(m.SubHeaderClick(40), 2);
}

TEST(BVListHeader, ContextualPressAsksForTheMenuUnderTheColumn)
{
    RecordingSink sink;
    BVListModel m(&sink);
    m.Items.setColumnCount(3);
    m.ColWidth = {32, 120, 90};
    m.headerMouseDown(200, 10, true);
    m.ColWidth = {32, 101, 90};
    m.headerMouseDown(40, 10, true);
    m.headerMouseDown(500, 10, true); // right of the last column: no menu
    // The menu's x is the column's middle, halved as an integer: 152 + 90 / 2 = 197, and 32 + 101
    // / 2 = 82.
    EXPECT_EQ(sink.events("HeaderMenu"), (QStringList{"HeaderMenu 2 197 15", "HeaderMenu 1 82 15"}));
    // A contextual press leaves no column pressed, so the following release reports nothing.
    EXPECT_EQ(m.HeaderClickDown, -1);
    m.headerMouseUp(500, 10, true);
    EXPECT_TRUE(sink.events("HeaderPressed").isEmpty());
}

TEST(BVListHeader, ClicksCycleTheDirectionAndColumnsRememberIt)
{
    RecordingSink sink;
    BVListModel m(&sink);
    m.Open();
    m.Items.setColumnCount(9);
    m.ColWidth = {32, 100, 100, 100, 100, 100, 100, 100, 100};
    auto click = [&](qint64 column) {
        // With column 0 at 32 pixels, the x lands 8 pixels into the column.
        const qint64 x = 40 + (column - 1) * 100;
        m.headerMouseDown(x, 10, false);
        m.headerMouseUp(x, 10, false);
    };
    click(3);
    click(3);
    click(3);
    click(3);
    click(5);
    click(3);
    // Clicks on column 3 alternate its direction 0, 1, 0, 1; column 5 starts at 0, and column 3
    // then comes back with the 1 it last had, not toggled.
    EXPECT_EQ(sink.events("HeaderPressed"),
              (QStringList{"HeaderPressed 3 0", "HeaderPressed 3 1", "HeaderPressed 3 0", "HeaderPressed 3 1",
                           "HeaderPressed 5 0", "HeaderPressed 3 1"}));
    EXPECT_EQ(m.SortedColumn, 3);

    // After SortReset the next click on 3 is a first click again and keeps its remembered 1.
    m.SortReset();
    EXPECT_EQ(m.SortedColumn, -1);
    click(3);
    EXPECT_EQ(sink.events("HeaderPressed").last(), "HeaderPressed 3 1") << "not toggled after SortReset";

    // Column 0 (x 10) reports direction 0 and leaves SortedColumn at -1.
    m.headerMouseDown(10, 10, false);
    m.headerMouseUp(10, 10, false);
    EXPECT_EQ(sink.events("HeaderPressed").last(), "HeaderPressed 0 0");
    EXPECT_EQ(m.SortedColumn, -1);
}

TEST(BVListHeader, AReleaseCountsOnlyOverThePressedColumnInsideTheStrip)
{
    struct Case { qint64 releaseX, releaseY; bool counts; };
    // The press at 140 is on column 2 (132..231); the release counts only there and at y 1 to 22:
    // x 240 is column 3, and y 0 and 23 fall outside the strip.
    for (Case c : {Case{240, 10, false}, Case{240 - 100, 0, false}, Case{140, 23, false}, Case{140, 1, true},
                   Case{140, 22, true}}) {
        RecordingSink sink;
        BVListModel m(&sink);
        m.Open();
        m.Items.setColumnCount(9);
        m.ColWidth = {32, 100, 100, 100, 100, 100, 100, 100, 100};
        m.headerMouseDown(140, 10, false); // column 2
        m.headerMouseUp(c.releaseX, c.releaseY, false);
        EXPECT_EQ(sink.events("HeaderPressed").size(), c.counts ? 1 : 0) << c.releaseX << "," << c.releaseY;
        EXPECT_EQ(m.SortedColumn, c.counts ? 2 : -1);
    }
}

TEST(BVListHeader, HeadingBeyondTheColumnCountIsNotStored)
{
    BVListModel m;
    m.Items.setColumnCount(9);
    // With nine columns, 8 is the last heading stored; index 9 is dropped.
    m.setHeading(8, "Contrats");
    m.setHeading(9, "Nine");
    EXPECT_EQ(m.Heading[8], "Contrats");
    EXPECT_EQ(m.Heading[9], "");
    // SepHeader is a 1 × 22 image; its top and bottom pixels are checked by one channel each.
    EXPECT_EQ(m.SepHeader.size(), QSize(1, 22));
    EXPECT_EQ(qRed(m.SepHeader.pixel(0, 0)), 238);
    EXPECT_EQ(qGreen(m.SepHeader.pixel(0, 21)), 175);
}
