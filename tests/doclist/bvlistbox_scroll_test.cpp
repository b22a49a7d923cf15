/*
 * Tests BVListModel's scroller, its display modes with centring on a row, and its lazy reading and
 * caching of row data, all without a real window. A RecordingSink stands in for the host and logs
 * redraws, reads, events and timer starts. The tests drive the timers by hand: they set a mode
 * with setTimerMode or let the model set one, then call timerFired and read timerMode back. Canvas
 * size, row count and row height are set first, then a resize or fill lays out, and only then do
 * the scroll fields hold the numbers the tests expect.
 */
#include "bvlistbox_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using bvlist::Timer;

namespace {

// A table of `rows` rows in a list canvas at 23, 400 high.
void designedTable(BVListModel &m, qint64 rows)
{
    // The thumb's resting top is 27, which is this 23 plus a 4-pixel margin; the bottom limit is
    // 23 + 400 - thumbHeight - 4.
    m.listTop = 23;
    m.listHeight = 400;
    fillRows(m, rows);
    m.setDefaultRowHeight(20);
    // SubResize comes last so the thumb and ScrollFactor are computed from the final height and
    // row count.
    m.SubResize();
}

} // namespace

TEST(BVListScroller, WheelFactors)
{
    struct Case { qint64 delta; bool precise, shift; qint64 result; };
    // Coarse deltas scroll 20 per unit (1 gives 20, -3 gives -60), and shift doubles them (1 gives
    // 40, precise 3 goes from 4 to 8).
    for (Case c : {Case{3, true, false, 4}, Case{5, true, false, 12}, Case{7, true, false, 17},
                   Case{-7, true, false, -17}, Case{10, true, false, 30}, Case{15, true, false, 45},
                   Case{20, true, false, 80}, Case{25, true, false, 100}, Case{30, true, false, 150},
                   Case{40, true, false, 200}, Case{3, true, true, 8}, Case{1, false, false, 20},
                   Case{-3, false, false, -60}, Case{1, false, true, 40}})
        EXPECT_EQ(bvlist::SubRealScroll(c.delta, c.precise, c.shift), c.result)
            << c.delta << " precise " << c.precise << " shift " << c.shift;
}

TEST(BVListScroller, ThumbAndTrackClickOnAThousandRows)
{
    BVListModel m;
    designedTable(m, 1000);
    // 1000 rows of 20 make 20000 pixels; less the 400-pixel canvas, the maximum offset is 19600.
    EXPECT_EQ(m.thumbHeight, 32);
    // The thumb travels from 27 to 387, which is 360 pixels, so each offset unit moves it
    // 360/19600 of a pixel.
    EXPECT_DOUBLE_EQ(m.ScrollFactor, 360.0 / 19600.0);
    EXPECT_TRUE(m.trackMouseDown(200));
    // 173 pixels of travel divided by the factor gives 173 × 19600 / 360 ≈ 9418.9, cut to 9418.
    EXPECT_EQ(m.ScrollValue, 9418);
    EXPECT_EQ(m.DeltaValue, 9418);
    // Mapping 9418 back gives 172.98 pixels, cut to 172, so the thumb sits at 27 + 172 = 199, not
    // at 200.
    EXPECT_EQ(m.thumbTop, 199);
}

TEST(BVListScroller, ThumbDragFollowsThePointer)
{
    BVListModel m;
    designedTable(m, 1000);
    ASSERT_EQ(m.thumbTop, 27);
    m.thumbMouseDown(10);
    m.thumbMouseDrag(10 + 173); // pointer 173 pixels lower
    EXPECT_EQ(m.thumbTop, 200);
    EXPECT_EQ(m.ScrollValue, 9418);
    m.thumbMouseDrag(5000);
    // 5000 would go far past the track, so both the thumb and the offset stop at their limits: 387
    // and 19600.
    EXPECT_EQ(m.thumbTop, 23 + 400 - 32 - 4) << "held at the bottom limit";
    EXPECT_EQ(m.ScrollValue, 19600);
}

TEST(BVListScroller, NothingToScrollKeepsTheOffsetAtZero)
{
    for (qint64 rows : {0, 5, 20}) { // 20 rows fill the 400 pixels exactly
        BVListModel m;
        designedTable(m, rows);
        // With nothing to scroll, the thumb fills the track: 400 less the two 4-pixel margins.
        EXPECT_EQ(m.thumbHeight, 392) << rows;
        EXPECT_EQ(m.ScrollFactor, 0) << rows;
        m.mouseWheel(10, true, false);
        EXPECT_EQ(m.ScrollValue, 0);
        m.trackMouseDown(300);
        EXPECT_EQ(m.ScrollValue, 0);
        m.thumbMouseDown(0);
        m.thumbMouseDrag(100);
        EXPECT_EQ(m.ScrollValue, 0);
        m.ScrollResfresh();
        // ScrollResfresh puts the thumb back at its resting top even after the drag above.
        EXPECT_EQ(m.thumbTop, 27);
    }
}

TEST(BVListScroller, WheelAtTheTopAndWithANegativeOffset)
{
    RecordingSink sink;
    BVListModel m(&sink);
    designedTable(m, 100);
    // Clearing LastScrollValue and the redraw count separates this wheel event from the layout
    // done before it.
    m.LastScrollValue = 0;
    sink.listRedraws = 0;
    EXPECT_FALSE(m.mouseWheel(-3, false, false));
    EXPECT_EQ(m.ScrollValue, 0);
    EXPECT_EQ(sink.listRedraws, 0);
    // A wheel event that cannot move the list still starts the fade-in, so the scroller shows at
    // alpha 0.2.
    EXPECT_DOUBLE_EQ(m.ScrollAlpha, 0.2) << "the scroller still fades in";
    EXPECT_EQ(m.timerMode(Timer::On), bvlist::TimerMultiple);
    EXPECT_NE(m.timerMode(Timer::Hide), bvlist::TimerOff);

    // A short list left at -100 by the End key.
    BVListModel s;
    designedTable(s, 15);
    s.keyDown(QString(QChar(4)), false, false);
    // 15 rows of 20 make 300 pixels in a 400-pixel canvas, so the end offset is 300 - 400 = -100.
    ASSERT_EQ(s.ScrollValue, -100);
    EXPECT_TRUE(s.mouseWheel(-1, false, false));
    EXPECT_EQ(s.ScrollValue, -100);
    EXPECT_FALSE(s.mouseWheel(1, false, false));
    // Scrolling down from -100 brings the offset to 0, not to -80.
    EXPECT_EQ(s.ScrollValue, 0);
}

TEST(BVListScroller, WheelMovesAndClampsTheOffset)
{
    RecordingSink sink;
    BVListModel m(&sink);
    // 100 rows of 20 give 2000 pixels; 2000 - 400 = 1600.
    designedTable(m, 100); // maximum offset 1600
    sink.timerStarts = {};
    m.mouseWheel(0, false, false);
    EXPECT_EQ(m.ScrollValue, 0);
    EXPECT_EQ(sink.timerStarts[size_t(Timer::Hide)], 1) << "deltaY 0 still restarts the hide countdown";
    m.mouseWheel(3, false, false);
    EXPECT_EQ(m.ScrollValue, 60);
    m.mouseWheel(25, true, true);
    // Precise 25 gives 100, shift doubles it to 200, and 60 + 200 = 260.
    EXPECT_EQ(m.ScrollValue, 260);
    m.mouseWheel(500, false, false);
    // 500 coarse units would be 10000, so the offset is clamped to 1600.
    EXPECT_EQ(m.ScrollValue, 1600);
    // The thumb may end one pixel short of its limit, so the test accepts a one-pixel range.
    EXPECT_GE(m.thumbTop, 23 + 400 - m.thumbHeight - 4 - 1) << "the thumb reaches the bottom";
    EXPECT_LE(m.thumbTop, 23 + 400 - m.thumbHeight - 4);
}

TEST(BVListScroller, FadeInAndOut)
{
    BVListModel m;
    designedTable(m, 1000);
    m.ScrollAlpha = 0;
    m.setTimerMode(Timer::On, bvlist::TimerMultiple);
    std::vector<double> shown;
    while (m.timerMode(Timer::On) != bvlist::TimerOff) {
        m.timerFired(Timer::On);
        shown.push_back(m.thumbAlpha);
    }
    // The fade-in shows 0.2, 0.4, 0.6 and 0.8, then the On timer stops itself and the single-shot
    // Hide countdown starts.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_NEAR(shown[0], 0.2, 1e-9);
    EXPECT_NEAR(shown[3], 0.8, 1e-9);
    // ScrollAlpha keeps 0.7 after the last step even though the thumb was painted at 0.8.
    EXPECT_DOUBLE_EQ(m.ScrollAlpha, 0.7);
    EXPECT_EQ(m.timerMode(Timer::Hide), bvlist::TimerSingle);

    m.timerFired(Timer::Hide);
    EXPECT_EQ(m.timerMode(Timer::Off), bvlist::TimerMultiple);
    int ticks = 0;
    while (m.timerMode(Timer::Off) != bvlist::TimerOff) {
        m.timerFired(Timer::Off);
        ++ticks;
        if (ticks < 7) {
            // Only the last of the seven fade-out steps may take the thumb to 0.1 or below.
            EXPECT_GT(m.thumbAlpha, 0.1) << ticks;
        }
    }
    EXPECT_EQ(ticks, 7);
    EXPECT_FALSE(m.thumbVisible());
    EXPECT_FALSE(m.DisplayScrollBack);
    EXPECT_EQ(m.thumbWidth, 8);
    // A hidden scroller falls back to the thin thumb (8 wide, 12 in from the right); the hover
    // test below shows the wide one.
    EXPECT_EQ(m.thumbLeft, m.listWidth() - 12);

    // A wheel event on the hidden scroller shows 0.2 at once, then 0.4, 0.6, 0.8.
    m.mouseWheel(1, false, false);
    EXPECT_DOUBLE_EQ(m.ScrollAlpha, 0.2);
    m.timerFired(Timer::On);
    EXPECT_NEAR(m.thumbAlpha, 0.4, 1e-9);

    // A resize while fully shown applies 0.9 and keeps 0.7.
    m.ScrollAlpha = 0.7;
    m.SubResize();
    m.timerFired(Timer::On);
    EXPECT_NEAR(m.thumbAlpha, 0.9, 1e-9);
    EXPECT_DOUBLE_EQ(m.ScrollAlpha, 0.7);
}

TEST(BVListScroller, HoverOfTheRightStrip)
{
    BVListModel m;
    designedTable(m, 1000);
    // The strip is the last 16 pixels of the 400-wide canvas, and x = 384 is its left edge, which
    // does not count.
    m.mouseMove(400 - 16);
    EXPECT_FALSE(m.MouseOverScroll) << "the edge itself is outside the strip";
    m.mouseMove(390);
    EXPECT_TRUE(m.MouseOverScroll);
    EXPECT_TRUE(m.DisplayScrollBack);
    EXPECT_EQ(m.thumbWidth, 10);
    // A hovered thumb grows to 10 wide at 13 in from the right, with the track background drawn
    // behind it.
    EXPECT_EQ(m.thumbLeft, 400 - 13);
    EXPECT_EQ(m.timerMode(Timer::On), bvlist::TimerMultiple);

    m.setTimerMode(Timer::Hide, bvlist::TimerSingle);
    m.timerFired(Timer::Hide);
    EXPECT_EQ(m.timerMode(Timer::Off), bvlist::TimerOff) << "no fade-out while hovered";

    m.mouseExit(true);
    // mouseExit with true keeps the hover, so a drag that leaves the strip keeps the thumb wide.
    EXPECT_TRUE(m.MouseOverScroll) << "a drag keeps the hover";
    m.mouseMove(100);
    EXPECT_FALSE(m.MouseOverScroll);
    // Leaving the strip sets the Hide timer to repeat, so the fade-out can start again.
    EXPECT_EQ(m.timerMode(Timer::Hide), bvlist::TimerMultiple);
}

// --- display modes and centring

TEST(BVListModes, CentreValueOfARow)
{
    using bvlist::GridRows;
    struct Case { qint64 i, n, h, listHeight, cells; GridRows rows; qint64 result; };
    // Whole case: 10 × 20 = 200, less (200 - 20) / 2 = 90, gives 110; for row 99, 1890 is clamped
    // to 2000 - 200 = 1800.
    for (Case c : {Case{10, 100, 20, 200, 0, GridRows::Whole, 110}, Case{0, 100, 20, 200, 0, GridRows::Whole, -90},
                   Case{99, 100, 20, 200, 0, GridRows::Whole, 1800},
                   // A list shorter than its canvas ends above the top.
                   Case{3, 5, 20, 200, 0, GridRows::Whole, -100},
                   Case{9, 40, 100, 300, 4, GridRows::Whole, 100}, Case{9, 40, 100, 300, 4, GridRows::Fractional, 125},
                   // The last grid row is half full: Whole counts it, Fractional half of it.
                   Case{41, 42, 100, 300, 4, GridRows::Whole, 800},
                   Case{41, 42, 100, 300, 4, GridRows::Fractional, 750},
                   // -18.5 is cut toward zero.
                   Case{1, 100, 21, 100, 0, GridRows::Whole, -18}})
        EXPECT_EQ(bvlist::centreValue(c.i, c.n, c.h, c.listHeight, c.cells, c.rows), c.result)
            << c.i << " of " << c.n << ", cells " << c.cells;
}

TEST(BVListModes, CentringInTheTableAfterAFill)
{
    struct Case { qint64 row, offset; };
    // The canvas is 804 high, so centring subtracts (804 - 20) / 2 = 392: row 50 gives 1000 - 392
    // = 608, row 10 gives 0 rather than -192, and row 99 gives 1588, clamped to 2000 - 804 = 1196.
    // Index -1 leaves the offset at 0.
    for (Case c : {Case{50, 608}, Case{10, 0}, Case{99, 1196}, Case{-1, 0}}) {
        BVListModel m;
        openModel(m, 1000, 826, 100);
        // 826 less the 22-pixel header.
        ASSERT_EQ(m.ListHeight, 804);
        m.Items.setListIndex(c.row);
        m.TimerEndAddRow_Action();
        EXPECT_EQ(m.ScrollValue, c.offset) << c.row;
        EXPECT_EQ(m.DeltaValue, c.offset) << c.row;
        EXPECT_TRUE(m.NewWidth);
    }
}

TEST(BVListModes, CentringInTheGrid)
{
    BVListModel m;
    openModel(m, 1003, 826, 100);
    m.setViewMode(2);
    m.setDefaultRowHeight(212);
    EXPECT_EQ(m.GridDivision, 4);
    // 1003 / 250.75 gives four cells of 250.
    EXPECT_EQ(m.GridWidth, 250);
    m.Items.setListIndex(50);
    m.TimerEndAddRow_Action();
    // Twelve whole grid rows of 212 less (826 - 212) / 2 = 307 gives 2544 - 307 = 2237.
    EXPECT_EQ(m.ScrollValue, 2237);
    m.setViewMode(2);
    EXPECT_EQ(m.ScrollValue, 2237);
    m.setDefaultRowHeight(212);
    // With the quotient 50 / 4 = 12.5: 2650 - 307 = 2343. Setting the mode again alone keeps 2237.
    EXPECT_EQ(m.ScrollValue, 2343) << "the row-height quotient stays fractional";

    fillRows(m, 10);
    m.Items.setListIndex(5);
    m.TimerEndAddRow_Action();
    // Ten rows fill only three grid rows, shorter than the canvas, so the end of the fill leaves
    // the offset at 0.
    EXPECT_EQ(m.ScrollValue, 0);
}

// The end of a fill waits for the rows to stop coming: each row, or run of
// rows, restarts one single countdown (the control's 20 ms timer), and only
// that countdown running out ends the fill, once.
TEST(BVListModes, EachArrivalOfRowsPostponesTheEndOfTheFill)
{
    // This sink counts only restarts of the single-shot EndAddRow countdown.
    struct CountdownSink : RecordingSink
    {
        int restarts = 0;
        void timerChanged(Timer timer, int mode, bool restart) override
        {
            if (timer == Timer::EndAddRow && mode == bvlist::TimerSingle && restart)
                ++restarts;
        }
    };
    const struct
    {
        const char *how;
        std::function<void(BVListModel &)> add;
    } arrivals[] = {
        {"one row", [](BVListModel &m) { m.AddRow(QString("IN")); }},
        {"a run of rows",
         [](BVListModel &m) {
             m.AddRows(std::vector<BVRowStore::Cells>(3));
             m.RowsAdded();
         }},
    };
    for (const auto &a : arrivals) {
        CountdownSink sink;
        BVListModel m(&sink);
        openModel(m, 400, 422, 0);
        // Ends the fill started by openModel, so each arrival below begins a new countdown.
        m.timerFired(Timer::EndAddRow);
        for (int i = 0; i < 5; ++i) {
            sink.restarts = 0;
            a.add(m);
            m.ScrollValue = 77; // the end of the fill puts it back to 0
            EXPECT_EQ(sink.restarts, 1) << a.how << " " << i << " restarts the countdown";
            EXPECT_EQ(m.ScrollValue, 77) << a.how << " " << i << ": the fill goes on";
        }
        m.timerFired(Timer::EndAddRow);
        EXPECT_EQ(m.ScrollValue, 0) << a.how << ": the countdown ran out";
        m.ScrollValue = 77;
        m.timerFired(Timer::EndAddRow);
        // A second firing changes nothing, because only a pending fill has an end to run.
        EXPECT_EQ(m.ScrollValue, 77) << a.how << ": the end runs once";
    }
}

TEST(BVListModes, NarrowCanvasGivesOneCell)
{
    BVListModel m;
    openModel(m, 100, 400, 5);
    m.setViewMode(2);
    m.setDefaultRowHeight(128);
    // A 100-pixel canvas has room for only one cell, which takes the full width.
    EXPECT_EQ(m.GridDivision, 1);
    EXPECT_EQ(m.GridWidth, 100);
}

TEST(BVListModes, ModeSwitchLaysOutAndAlwaysRaisesModeChanged)
{
    RecordingSink sink;
    BVListModel m(&sink);
    openModel(m, 1000, 826, 100);
    m.Items.setListIndex(50);
    sink.log.clear();
    m.setViewMode(0);
    // ModeChanged is raised even though mode 0 was already set, and the relayout centres row 50 at
    // 608 again.
    EXPECT_EQ(sink.count("ModeChanged"), 1);
    EXPECT_EQ(m.ScrollValue, 608);
    EXPECT_TRUE(m.headerVisible);
    EXPECT_EQ(m.listTop, 22);

    m.setDefaultRowHeight(128);
    m.setViewMode(1);
    EXPECT_FALSE(m.headerVisible);
    EXPECT_EQ(m.listTop, 0);
    EXPECT_EQ(m.ListHeight, 826);
    // Switching modes keeps the height set for the grid and preview modes, and modes 1 and 2 hide
    // the header, so the canvas is the full 826.
    EXPECT_EQ(m.RowHeight, 128) << "the host sets the height of modes 1 and 2";
    EXPECT_EQ(sink.count("ModeChanged"), 2);
}

TEST(BVListModes, BadRowHeightsAndModesAreIgnored)
{
    BVListModel m;
    openModel(m, 400, 422, 10);
    for (qint64 h : {0, -20})
        m.setDefaultRowHeight(h);
    EXPECT_EQ(m.RowHeight, 20);
    RecordingSink sink;
    // The sink is set only after the bad heights, so the count below sees only the bad modes.
    m.setSink(&sink);
    for (qint64 mode : {3, -1})
        m.setViewMode(mode);
    EXPECT_EQ(m.DisplayMode, 0);
    // Modes outside 0 to 2 raise no ModeChanged and leave DisplayMode at 0.
    EXPECT_EQ(sink.count("ModeChanged"), 0);
}

// --- lazy row data

namespace {

struct LazyFixture
{
    RecordingSink sink;
    BVListModel m{&sink};
    LazyFixture(qint64 rows)
    {
        // Row r gets the record key 100 + r, which is the key every test below uses.
        fillRows(m, rows);
        sink.log.clear();
        sink.listRedraws = 0;
    }
    QStringList requests() const { return sink.events("readRows"); }
    // A paint that queued these keys, then its read's result.
    void deliver(const QStringList &keys)
    {
        // In PictID, a key ending in X is a row on the canvas; the value is the row index.
        m.PictID.clear();
        for (const QString &key : keys)
            m.PictID.insert(key + "X", 0);
        m.requestRows();
        // batch builds the read's result for these keys from the sink.
        m.rowsRead(sink.batch(keys));
    }
};

} // namespace

TEST(BVListLazy, RowsOnTheCanvasAreAskedFirstInOneRead)
{
    LazyFixture f(10);
    f.m.PictID.insert("100X", 0);
    f.m.PictID.insert("108", 8);
    f.m.PictID.insert("101X", 1);
    f.m.PictID.insert("109", 9);
    f.m.PictID.insert("102X", 2);
    f.m.requestRows();
    // The keys with X, which are on the canvas, come first in the read, with the X dropped; the
    // other rows follow in the same request.
    EXPECT_EQ(f.requests(), QStringList{"readRows 100,101,102,108,109"});
    EXPECT_EQ(f.m.rowsPending(), (QStringList{"100", "101", "102", "108", "109"}));

    // Repaints while the read runs ask for nothing more.
    f.m.requestRows();
    f.m.PictID.remove("109");
    f.m.requestRows();
    // Neither the repeated paint nor the removal of 109 starts a second read while one is pending.
    EXPECT_EQ(f.requests().size(), 1);
}

TEST(BVListLazy, CachedRecordsAreNotAskedAgain)
{
    LazyFixture f(10);
    f.m.RowPicture.insert("100", QImage());
    f.m.PictID.insert("100X", 0);
    f.m.PictID.insert("100", 0);
    f.m.PictID.insert("105", 5);
    f.m.requestRows();
    // 100 already has a cached picture, both as an on-canvas key and as a plain key, so only 105
    // is read.
    EXPECT_EQ(f.requests(), QStringList{"readRows 105"});

    f.m.rowsRead(f.sink.batch({"105"}));
    EXPECT_TRUE(f.m.rowsPending().isEmpty());
    f.m.requestRows();
    EXPECT_EQ(f.requests().size(), 1) << "all there: no read";
}

TEST(BVListLazy, ANewerPaintReplacesTheReadAndTheOlderResultIsIgnored)
{
    LazyFixture f(10);
    for (const char *key : {"100X", "101X", "102X"})
        f.m.PictID.insert(key, 0);
    f.m.requestRows();
    // Scrolled on before the read ended.
    f.m.PictID.clear();
    for (const char *key : {"105X", "106X"})
        f.m.PictID.insert(key, 0);
    f.m.requestRows();
    EXPECT_EQ(f.requests(), (QStringList{"readRows 100,101,102", "readRows 105,106"}));

    f.m.rowsRead(f.sink.batch({"100", "101", "102"}));
    // The result of the replaced read is dropped entirely, not just left uncached.
    EXPECT_TRUE(f.m.RowPicture.isEmpty()) << "rows scrolled past are not kept";
    f.m.rowsRead(f.sink.batch({"105", "106"}));
    EXPECT_TRUE(f.m.RowPicture.contains("105"));
    EXPECT_EQ(f.m.RowDetail.value("105"), "detail 105");
}

TEST(BVListLazy, AnArrivalRedrawsOnlyItsRowsOnTheCanvas)
{
    struct Case { qint64 mode, scroll; QStringList redraws; };
    // Rows of 100 in a canvas 400 wide; the grid has 4 cells of 100.
    const std::vector<Case> cases = {
        {1, 250, {"redraw 0 50 400 100", "redraw 0 250 400 100"}},
        {2, 50, {"redraw 100 50 100 100", "redraw 300 150 100 100"}},
    };
    for (const Case &c : cases) {
        LazyFixture f(40);
        f.m.setControlSize(400, 300);
        f.m.DisplayMode = c.mode;
        f.m.RowHeight = 100;
        f.m.GridDivision = 4;
        f.m.GridWidth = 100;
        f.m.ScrollValue = c.scroll;
        f.m.startPos = c.mode == 1 ? 2 : 0;
        f.m.endPos = c.mode == 1 ? 6 : 15;
        f.sink.log.clear();
        f.sink.listRedraws = 0;
        // Row 1 lies above the canvas in the rows with preview: no redraw.
        const QStringList ids = c.mode == 1 ? QStringList{"101", "103", "105"} : QStringList{"105", "111"};
        f.deliver(ids);
        EXPECT_EQ(f.sink.events("redraw"), c.redraws) << "mode " << c.mode;
        EXPECT_EQ(f.sink.listRedraws, 0) << "not the whole list";
    }
}

TEST(BVListLazy, MissingOrEmptyPicturesAreCachedAsNone)
{
    LazyFixture f(3);
    f.sink.pictures.insert("101", QImage(0, 0, QImage::Format_RGB32));
    f.deliver({"100", "101"});
    ASSERT_TRUE(f.m.RowPicture.contains("100"));
    // 100 has no picture in the sink, and 101's picture is 0 by 0; both are cached as null images.
    ASSERT_TRUE(f.m.RowPicture.contains("101"));
    EXPECT_TRUE(f.m.RowPicture.value("100").isNull());
    EXPECT_TRUE(f.m.RowPicture.value("101").isNull());
    f.m.PictID.insert("100X", 0);
    f.m.requestRows();
    EXPECT_EQ(f.requests().size(), 1) << "a record cached as none is not asked again";
}

TEST(BVListLazy, TheRowsWithPreviewKeepFiveRowsAroundThePaintedRange)
{
    LazyFixture f(100);
    f.m.DisplayMode = 1;
    for (qint64 r = 0; r < 100; ++r)
        f.m.RowPicture.insert(QString::number(100 + r), QImage());
    f.m.RowDetail.insert("100", "kept only with its picture");
    f.m.startPos = 40;
    f.m.endPos = 45;
    f.m.RowPicture.remove("142");
    f.deliver({"142"});
    for (qint64 r = 0; r < 100; ++r)
        EXPECT_EQ(f.m.RowPicture.contains(QString::number(100 + r)), r >= 35 && r <= 50) << r;
    EXPECT_FALSE(f.m.RowDetail.contains("100")) << "page counts and notes go with the pictures";
    // RowDoc and RowDetail are evicted together, so their sizes stay equal.
    EXPECT_EQ(f.m.RowDoc.size(), f.m.RowDetail.size());
}

TEST(BVListLazy, EvictionFollowsTheScrollDirection)
{
    struct Case { qint64 lastStart, startPos, endPos, left, firstKept, lastKept; };
    // Scrolling down (lastStart 0 before start 40) keeps rows 38 to 99, 62 pictures; scrolling up
    // (from 80) keeps rows 0 to 61. The wider range 40 to 70 keeps rows 12 to 99, 88 pictures.
    for (Case c : {Case{0, 40, 60, 62, 38, 99}, Case{80, 40, 60, 62, 0, 61}, Case{0, 40, 70, 88, 12, 99}}) {
        LazyFixture f(100);
        f.m.DisplayMode = 2;
        for (qint64 r = 0; r < 100; ++r)
            f.m.RowPicture.insert(QString::number(100 + r), QImage(1, 1, QImage::Format_RGB32));
        f.m.lastStart = c.lastStart;
        f.m.startPos = c.startPos;
        f.m.endPos = c.endPos;
        f.m.RowPicture.remove("150"); // the arrival of the grid's row 50 evicts
        f.deliver({"150"});
        EXPECT_EQ(f.m.RowPicture.size(), c.left) << c.lastStart;
        for (qint64 r = 0; r < 100; ++r) {
            const bool kept = r >= c.firstKept && r <= c.lastKept;
            EXPECT_EQ(f.m.RowPicture.contains(QString::number(100 + r)), kept) << "row " << r;
        }
        // After the eviction, lastStart takes the new start, which sets the direction for the next
        // arrival.
        EXPECT_EQ(f.m.lastStart, c.startPos);
    }
}

TEST(BVListLazy, PicturesOfRecordsNoLongerListedGoWhenBothSidesAreEmpty)
{
    LazyFixture f(20);
    f.m.DisplayMode = 2;
    for (qint64 r = 1; r < 20; ++r)
        f.m.RowPicture.insert(QString::number(100 + r), QImage(1, 1, QImage::Format_RGB32));
    for (qint64 r = 0; r < 60; ++r)
        f.m.RowPicture.insert(QString::number(9000 + r), QImage(1, 1, QImage::Format_RGB32));
    f.m.startPos = 0;
    f.m.endPos = 19;
    f.deliver({"100"});
    // All 20 listed rows stay, and 43 of the 60 unlisted records remain: 20 + 43 = 63.
    EXPECT_EQ(f.m.RowPicture.size(), 63);
    for (qint64 r = 0; r < 20; ++r)
        EXPECT_TRUE(f.m.RowPicture.contains(QString::number(100 + r)));
}

TEST(BVListLazy, RemovePicIDAsksForTheRecordAgain)
{
    LazyFixture f(3);
    // Removing a key that is not cached does not start a read or change the count checked at the
    // end.
    f.m.removePicID("100"); // not cached: nothing happens
    f.deliver({"100"});
    f.m.removePicID("100");
    EXPECT_FALSE(f.m.RowPicture.contains("100"));
    // Both the picture and the detail go, so the next paint reads the record again.
    EXPECT_FALSE(f.m.RowDetail.contains("100")) << "a save may have changed the note too";
    f.m.PictID.insert("100X", 0);
    f.m.requestRows();
    // Dropped while its read ran: what that read brings is the record as it was.
    f.m.removePicID("100");
    f.m.rowsRead(f.sink.batch({"100"}));
    // The dropped record's read result is not cached, so the next paint asks for it again.
    EXPECT_FALSE(f.m.RowPicture.contains("100"));
    f.m.requestRows();
    // 100 was read three times: by the first deliver, after the first removal, and after the
    // removal during the read.
    EXPECT_EQ(f.sink.count("readRows 100"), 3);
}
