// Mouse events travel through the window, as a real pointer's do: pop-up
// routing and the application's button state then apply.
#define QTEST_QPA_MOUSE_HANDLING

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include "common/testwait.h"
#include "editor/bvcalender.h"
#include "platform/translucency.h"
#include "editor/bvcalender_logic.h"
#include "common/printers.h"

using namespace BVCalenderLogic;

namespace {

// ---------------------------------------------------------------------------
// The month grid

struct GridCase
{
    const char *name;
    QDate shown;
    QDate selected;
    // 0 means Sunday first and 1 Monday first; other values read as Monday.
    int firstDayOfWeek;
    QDate today;
    // Cells before the 1st of the shown month, filled from the month before.
    int lead;
    int selectedCell; // -1: no cell in state "1"
    int todayCell;    // -1: no cell marked "X"
};

// For example, in SundayWeekTodayInNextMonth 1 April 2024 is a Monday, so Sunday-first gives one
// lead cell. 10 April is cell 10 and 2 May, after April's 30 days, is cell 32. A today among the
// next month's trailing cells is marked, one among the lead cells is not, and a selected day
// outside the shown month gets no state 1.
const GridCase kGridCases[] = {
    // 1 April 2024 is a Monday, 1 September 2024 a Sunday, 1 February 2021 a Monday.
    {"MondayFirstOnMonday", {2024, 4, 10}, {2024, 4, 10}, 1, {2024, 4, 20}, 0, 9, 19},
    {"SundayWeekTodayInNextMonth", {2024, 4, 10}, {2024, 4, 10}, 0, {2024, 5, 2}, 1, 10, 32},
    {"MondayWeekTodayAmongLeadDays", {2024, 9, 15}, {2024, 9, 15}, 1, {2024, 8, 30}, 6, 20, -1},
    {"SundayFirstOnSunday", {2024, 9, 15}, {2024, 9, 15}, 0, {2024, 9, 1}, 0, 14, 0},
    {"ShortFebruaryThenMarch", {2021, 2, 3}, {2021, 2, 3}, 1, {2020, 1, 1}, 0, 2, -1},
    {"SelectedDayInLeadCellsIsNotSelected", {2024, 2, 15}, {2024, 1, 31}, 1, {2024, 1, 31}, 3, -1, -1},
    {"TodayIsTheSelectedDay", {2024, 2, 29}, {2024, 2, 29}, 1, {2024, 2, 29}, 3, 31, 31},
    // A hand-edited setting reads as Monday, the captions' rule.
    {"OutOfRangeFirstDayReadsAsMonday", {2024, 9, 15}, {2024, 9, 15}, 5, {2000, 1, 1}, 6, 20, -1},
    {"NegativeFirstDayReadsAsMonday", {2024, 4, 10}, {2024, 4, 10}, -3, {2000, 1, 1}, 0, 9, -1},
};

// Gives gtest the case name to print for a failing parameter.
void PrintTo(const GridCase &c, std::ostream *os)
{
    *os << c.name;
}

class BVCalenderGridTable : public ::testing::TestWithParam<GridCase>
{};

TEST_P(BVCalenderGridTable, LeadStatesAndTodayMark)
{
    const GridCase &c = GetParam();
    // The selection is passed as day of year plus year, not as a date.
    const Cells cells =
        monthGrid(c.shown, c.selected.dayOfYear(), c.selected.year(), c.firstDayOfWeek, c.today);

    EXPECT_EQ(leadCells(c.shown, c.firstDayOfWeek), c.lead);
    // The cell just after the lead cells is day 1 and belongs to the shown month.
    EXPECT_EQ(cells[c.lead][FieldDay], "1");
    EXPECT_NE(cells[c.lead][FieldState], "0");

    const QDate first(c.shown.year(), c.shown.month(), 1);
    // The grid starts lead days before the 1st and runs CellCount consecutive days.
    const QDate start = first.addDays(-c.lead);
    int inMonth = 0;
    for (int i = 0; i < CellCount; ++i) {
        SCOPED_TRACE(i);
        const QDate day = start.addDays(i);
        // Every cell holds the next day, and its seconds read back as that day.
        EXPECT_EQ(cells[i][FieldDay], QString::number(day.day()));
        EXPECT_EQ(dateOfSeconds(cells[i][FieldSeconds]), day);
        const bool shownMonth = day.month() == first.month();
        inMonth += shownMonth;
        // State "0" marks another month's day, "1" the selected day, and "2" any other day of the
        // shown month.
        const QString expectedState = !shownMonth ? "0" : i == c.selectedCell ? "1" : "2";
        EXPECT_EQ(cells[i][FieldState], expectedState);
        EXPECT_EQ(cells[i][FieldMarks], i == c.todayCell ? "X" : "");
    }
    // Every day of the shown month appears exactly once, so no month is cut short by the grid.
    EXPECT_EQ(inMonth, first.daysInMonth());
}

INSTANTIATE_TEST_SUITE_P(Months, BVCalenderGridTable, ::testing::ValuesIn(kGridCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BVCalenderGrid, ShortFebruaryIsFollowedByMarchUpToTheFourteenth)
{
    // 34 is the day of year of 3 February; February 2021's 28 days fill cells 0 to 27, so cells 28
    // to 41 hold 1 to 14 March.
    const Cells cells = monthGrid({2021, 2, 3}, 34, 2021, 1, {2020, 1, 1});
    EXPECT_EQ(cells[0][FieldDay], "1");
    EXPECT_EQ(cells[28][FieldDay], "1");
    EXPECT_EQ(cells[28][FieldState], "0");
    EXPECT_EQ(cells[41][FieldDay], "14");
    EXPECT_EQ(dateOfSeconds(cells[41][FieldSeconds]), QDate(2021, 3, 14));
}

TEST(BVCalenderGrid, CaptionsFollowTheFirstDayOfWeek)
{
    const struct
    {
        int firstDayOfWeek;
        int column;
        int day;
    } cases[] = {{0, 0, 0}, {0, 6, 6}, {1, 0, 1}, {1, 5, 6}, {1, 6, 0}, {7, 0, 1}, {7, 6, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(captionDay(c.column, c.firstDayOfWeek), c.day)
            << c.firstDayOfWeek << " column " << c.column;
}

TEST(BVCalenderGrid, SecondsCountFrom1904AndSurviveTheTrip)
{
    // Seconds count from 1 January 1904 at 86400 a day; a day before 1904 gives negative seconds
    // yet still round-trips, and an empty text gives an invalid date.
    EXPECT_EQ(secondsOf({1904, 1, 1}), 0);
    EXPECT_EQ(secondsOf({1904, 1, 2}), 86400);
    for (const QDate day : {QDate(1903, 12, 31), QDate(1970, 1, 1), QDate(2024, 2, 29),
                            QDate(2099, 12, 31)})
        EXPECT_EQ(dateOfSeconds(QString::number(secondsOf(day))), day) << day.toString().toStdString();
    EXPECT_FALSE(dateOfSeconds("").isValid());
}

// ---------------------------------------------------------------------------
// Stepping the shown month

TEST(BVCalenderStep, DayFifteenFirstSoNoMonthIsSkipped)
{
    const struct
    {
        QDate from;
        Step step;
        QDate to;
    } cases[] = {
        {{2024, 1, 31}, Step::MonthForward, {2024, 2, 15}},
        {{2024, 3, 31}, Step::MonthBack, {2024, 2, 15}},
        {{2024, 1, 31}, Step::MonthBack, {2023, 12, 15}},
        {{2024, 12, 31}, Step::MonthForward, {2025, 1, 15}},
        {{2024, 2, 29}, Step::YearBack, {2023, 2, 15}},
        {{2024, 2, 29}, Step::YearForward, {2025, 2, 15}},
    };
    // Each step lands on day 15, so 31 January plus a month is 15 February, and a year from 29
    // February is 15 February, never a day the target month lacks.
    for (const auto &c : cases)
        EXPECT_EQ(stepped(c.from, c.step), c.to) << c.from.toString(Qt::ISODate).toStdString();
}

// ---------------------------------------------------------------------------
// Clicks, the outside test, placement and fades

TEST(BVCalenderClick, OnlyAReleaseStrictlyInsideCompletesAClick)
{
    const QSize cell(34, 25);
    const struct
    {
        QPoint at;
        bool completes;
    } cases[] = {{{0, 5}, false}, {{5, 0}, false}, {{1, 1}, true},   {{33, 24}, true},
                 {{34, 5}, false}, {{5, 25}, false}, {{-1, 5}, false}};
    // For a 34 by 25 cell, only x 1..33 and y 1..24 complete a click: column and row 0 and the far
    // edges 34 and 25 do not.
    for (const auto &c : cases)
        EXPECT_EQ(completesClick(cell, c.at), c.completes) << c.at.x() << "," << c.at.y();
}

TEST(BVCalenderClick, EdgesOneBeyondStillCountAsInside)
{
    const QRect balloon(100, 50, 268, 242);
    const struct
    {
        QPoint at;
        bool outside;
    } cases[] = {
        {{100, 50}, false},  {{368, 100}, false}, {{200, 292}, false}, {{368, 292}, false},
        {{99, 100}, true},   {{369, 100}, true},  {{200, 49}, true},   {{200, 293}, true},
    };
    // QRect(100, 50, 268, 242) has right() 367 and bottom() 291, yet x up to 368 and y up to 292
    // still count as inside; 369, 293, 99 and 49 are outside.
    for (const auto &c : cases)
        EXPECT_EQ(pointerOutside(balloon, c.at), c.outside) << c.at.x() << "," << c.at.y();
}

TEST(BVCalenderPlacement, ArrowPointsAtTheGivenPoint)
{
    const QRect current(1, 2, 3, 4);
    // Arrow 0 puts a 268 by 230 balloon at the point. Arrow 1 is 282 wide and raised by 120 plus
    // arrowPos, and arrow 2 is 242 high and moved left by 134, half its width, plus arrowPos. An
    // unknown arrow keeps the current geometry.
    EXPECT_EQ(placement(0, 400, 300, 35, current), QRect(400, 300, 268, 230));
    EXPECT_EQ(placement(1, 400, 300, 35, current), QRect(400, 300 - 120 - 35, 282, 230));
    EXPECT_EQ(placement(2, 400, 300, 35, current), QRect(400 - 134 - 35, 300, 268, 242));
    EXPECT_EQ(placement(7, 400, 300, 35, current), current);
}

TEST(BVCalenderPlacement, OpensInFourTicksAndClosesInTwo)
{
    std::vector<int> opening;
    // Runs until the step reaches 98: steps of 30 capped at 98, while closing drops by 30 and then
    // straight to 0.
    for (int alpha = 0; alpha != 98;)
        opening.push_back(alpha = fadeInStep(alpha));
    EXPECT_EQ(opening, (std::vector<int>{30, 60, 90, 98}));
    EXPECT_EQ(fadeOutStep(98), 68);
    EXPECT_EQ(fadeOutStep(68), 0);
}

// ---------------------------------------------------------------------------
// The balloon's outline

TEST(BVCalenderOutline, BodyMatchesTheDateFieldBalloon)
{
    const QPolygon expected({{6, 26},    {7, 24},    {8, 22},    {10, 20},   {12, 19},
                             {14, 18},   {155, 18},  {158, 17},  {167, 5},   {169, 5},
                             {178, 17},  {181, 18},  {252, 18},  {254, 19},  {256, 20},
                             {258, 22},  {259, 24},  {260, 26},  {260, 229}, {259, 231},
                             {258, 233}, {256, 235}, {254, 236}, {252, 237}, {14, 237},
                             {12, 236},  {10, 235},  {8, 233},   {7, 231},   {6, 229}});
    // For arrow 2 the body runs from y 18 to 237 with rounded corners, and for arrowPos 35 the
    // tip's two points sit at x 167 and 169 on y 5.
    EXPECT_EQ(bodyOutline(2, {268, 242}, 35), expected);
}

TEST(BVCalenderOutline, OuterAndInnerShadowLayers)
{
    // The last argument is the layer: 8 lies outside the body, 0 just inside it.
    const QPolygon outer = shadowOutline(2, {268, 242}, 35, 8);
    ASSERT_EQ(outer.size(), 30);
    EXPECT_EQ(outer[0], QPoint(0, 30));
    EXPECT_EQ(outer[8], QPoint(168, 1));
    EXPECT_EQ(outer[9], QPoint(170, 1));
    EXPECT_EQ(outer[17], QPoint(269, 30));
    EXPECT_EQ(outer.boundingRect().bottom(), 244);

    const QPolygon inner = shadowOutline(2, {268, 242}, 35, 0);
    EXPECT_EQ(inner[0], QPoint(8, 30));
    EXPECT_EQ(inner[8].x() + 1, 169);
    EXPECT_EQ(inner[17], QPoint(261, 30));
    EXPECT_EQ(inner.boundingRect().bottom(), 236);

    // Transparency rises from 238 at layer 0 to 254 at layer 8, so the shadow fades outward.
    const int transparency[9] = {238, 238, 239, 240, 242, 244, 247, 250, 254};
    for (int n = 0; n <= 8; ++n)
        EXPECT_EQ(shadowTransparency(n), transparency[n]) << n;
}

TEST(BVCalenderOutline, ArrowCentreIsClampedToTheBody)
{
    // Point 8 of a top-arrow outline is the tip's left end, one left of the centre.
    const struct
    {
        QSize size;
        int arrowPos;
        int centre;
    } cases[] = {{{268, 242}, 35, 168}, {{268, 242}, 0, 133}, {{40, 242}, 0, 27},
                 {{268, 242}, 1000, 239}, {{268, 242}, -1000, 27}};
    // For a 268-wide body the centre is 133 plus arrowPos (0 gives 133, 35 gives 168), held
    // between 27 and 239; a 40-wide body, widened to 60, centres at 27.
    for (const auto &c : cases)
        EXPECT_EQ(bodyOutline(2, c.size, c.arrowPos)[8].x() + 1, c.centre)
            << c.size.width() << " " << c.arrowPos;
    // A body narrower than 60 stays 60 wide.
    EXPECT_EQ(bodyOutline(2, {40, 242}, 0).boundingRect().right(), 66);
}

TEST(BVCalenderOutline, OtherFormsAndTheHeaderBand)
{
    // Arrow 0 has no tip, so it has 24 points against 30 for a form with one; arrow 1 puts the tip
    // on the left, and forms 3 and -1 give empty outlines.
    EXPECT_EQ(bodyOutline(0, {268, 230}, 0).size(), 24);
    const QPolygon left = bodyOutline(1, {282, 230}, 0);
    ASSERT_EQ(left.size(), 30);
    EXPECT_EQ(left.boundingRect().left(), 5); // the tip lies 5 from the edge
    EXPECT_TRUE(bodyOutline(3, {268, 242}, 0).isEmpty());
    EXPECT_TRUE(shadowOutline(-1, {268, 242}, 0, 4).isEmpty());

    // The top-arrow band closes along y 68 back to its start at (6, 26); the left-arrow form, 12
    // shorter, ends its band at 56.
    const QPolygon band = headerBand(2, {268, 242}, 35);
    ASSERT_EQ(band.size(), 21);
    EXPECT_EQ(band[18], QPoint(260, 68));
    EXPECT_EQ(band[19], QPoint(6, 68));
    EXPECT_EQ(band[20], QPoint(6, 26));
    EXPECT_EQ(headerBand(0, {268, 230}, 0).size(), 15);
    EXPECT_EQ(headerBand(1, {282, 230}, 0).boundingRect().bottom(), 56);
}

TEST(BVCalenderOutline, ButtonTriangles)
{
    // A 12 by 22 triangle points left at half height 11.
    EXPECT_EQ(leftTriangle({12, 22}),
              QPolygon({{0, 11}, {11, 0}, {12, 0}, {12, 22}, {11, 22}, {0, 11}}));
    // An odd height draws one unit shorter, its point at the whole half.
    EXPECT_EQ(rightTriangle({8, 15}),
              QPolygon({{0, 0}, {1, 0}, {8, 7}, {1, 14}, {0, 14}, {0, 0}}));
}

// ---------------------------------------------------------------------------
// The widget

// The balloon showing a month without the nested wait, for handler tests.
void openWithoutWaiting(BVCalender &cal, QDate date)
{
    // Sets the fields PopUp would set, rebuilds the grid and shows the balloon, without entering
    // PopUp's own loop.
    cal.CalDate = date;
    cal.SelDay = date.dayOfYear();
    cal.SelYear = date.year();
    cal.SubCalender();
    cal.show();
    QCoreApplication::processEvents();
}

// True once PopUp shows the balloon and waits in its own loop: a step run
// from then on reaches the open pop-up.
std::function<bool()> waiting(const BVCalender &cal)
{
    return [&cal] { return cal.isVisible() && QThread::currentThread()->loopLevel() > 0; };
}

int selectedCell(const BVCalender &cal)
{
    // The selected cell is the one in state "1"; -1 when the selection is not in the shown month.
    for (int i = 0; i < CellCount; ++i)
        if (cal.Items[i][FieldState] == "1")
            return i;
    return -1;
}

TEST(BVCalenderWidget, DefaultsAndLayout)
{
    BVCalender cal;
    EXPECT_FALSE(cal.isVisible());
    EXPECT_EQ(cal.FirstDayOfWeek, 1);
    EXPECT_EQ(cal.Arrow, 2);
    EXPECT_EQ(cal.alphaValue, 0);
    EXPECT_EQ(cal.MouseOver, nullptr);
    EXPECT_FALSE(cal.CalDate.isValid());
    EXPECT_FALSE(cal.RetDate.isValid());
    for (const Cell &cell : cal.Items)
        for (const QString &field : cell)
            EXPECT_TRUE(field.isEmpty());
    // Before any rebuild the captions start at Sunday, although FirstDayOfWeek is already 1.
    const QStringList days = {"Dim", "Lun", "Mar", "Mer", "Jeu", "Ven", "Sam"};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(cal.LabelDay(c)->text(), days[c]);
    EXPECT_FALSE(cal.TimerStart()->isActive());
    EXPECT_FALSE(cal.TimerClose()->isActive());
    // Fades advance every 20 ms, and neither timer runs before PopUp.
    EXPECT_EQ(cal.TimerStart()->interval(), 20);
    // Cells sit in rows of seven, so cell 7 opens the second row at (15, 95) and cell 41 closes
    // the sixth.
    EXPECT_EQ(cal.CanvasJour(7)->pos(), QPoint(15, 95));
    EXPECT_EQ(cal.CanvasJour(41)->geometry(), QRect(219, 195, 34, 25));
    EXPECT_EQ(cal.CanvasJour(0)->focusPolicy(), Qt::NoFocus);

    // Children keep their distance to the right and bottom edges.
    const struct
    {
        QSize size;
        QPoint cell0, leftB, toDay, caption0;
    } sizes[] = {{{282, 230}, {29, 58}, {194, 16}, {226, 23}, {28, 41}},
                 {{268, 230}, {15, 58}, {180, 16}, {212, 23}, {14, 41}},
                 {{268, 242}, {15, 70}, {180, 28}, {212, 35}, {14, 53}}};
    // The three sizes are those placement gives for arrows 1, 0 and 2: the left tip shifts
    // children 14 right and the top tip 12 down.
    cal.show();
    for (const auto &s : sizes) {
        cal.resize(s.size);
        QCoreApplication::processEvents();
        EXPECT_EQ(cal.CanvasJour(0)->pos(), s.cell0) << s.size.width() << "x" << s.size.height();
        EXPECT_EQ(cal.ButtonLeftB()->pos(), s.leftB);
        EXPECT_EQ(cal.ButtonToDay()->pos(), s.toDay);
        EXPECT_EQ(cal.LabelDay(0)->pos(), s.caption0);
    }
    cal.hide();
}

TEST(BVCalenderWidget, TitleAndCaptionsAtEveryRebuild)
{
    BVCalender cal;
    cal.CalDate = QDate(2024, 2, 29);
    // SubCalender rebuilds the title and captions from CalDate and FirstDayOfWeek; the title puts
    // two spaces between month and year.
    cal.SubCalender();
    EXPECT_EQ(cal.Month, QStringLiteral("Février  2024"));
    EXPECT_EQ(cal.LabelDay(0)->text(), "Lun");
    EXPECT_EQ(cal.LabelDay(6)->text(), "Dim");
    // The new first day shows only once the next rebuild runs.
    cal.FirstDayOfWeek = 0;
    cal.SubCalender();
    EXPECT_EQ(cal.LabelDay(0)->text(), "Dim");
    EXPECT_EQ(cal.LabelDay(6)->text(), "Sam");
}

TEST(BVCalenderWidget, ButtonsStepTheMonthAndKeepTheSelection)
{
    BVCalender cal;
    openWithoutWaiting(cal, QDate(2024, 1, 31));
    const int january31 = selectedCell(cal);
    ASSERT_GE(january31, 0);

    // ButtonRightS moves one month forward; the selected 31 January has no cell in February, so no
    // cell is selected, and the hovered cell is cleared.
    QTest::mouseClick(cal.ButtonRightS(), Qt::LeftButton, {}, QPoint(4, 7));
    EXPECT_EQ(cal.Month, QStringLiteral("Février  2024"));
    EXPECT_EQ(selectedCell(cal), -1);
    EXPECT_EQ(cal.MouseOver, nullptr);

    // Back in January the selection returns to the same cell.
    QTest::mouseClick(cal.ButtonLeftS(), Qt::LeftButton, {}, QPoint(4, 7));
    EXPECT_EQ(cal.Month, QStringLiteral("Janvier  2024"));
    EXPECT_EQ(selectedCell(cal), january31);

    QTest::mouseClick(cal.ButtonLeftS(), Qt::LeftButton, {}, QPoint(4, 7));
    EXPECT_EQ(cal.Month, QStringLiteral("Décembre  2023"));
    // ButtonRightB moves a year forward.
    QTest::mouseClick(cal.ButtonRightB(), Qt::LeftButton, {}, QPoint(6, 11));
    EXPECT_EQ(cal.Month, QStringLiteral("Décembre  2024"));

    // A release on the first pixel column steps nothing.
    QTest::mouseClick(cal.ButtonLeftB(), Qt::LeftButton, {}, QPoint(0, 11));
    EXPECT_EQ(cal.Month, QStringLiteral("Décembre  2024"));

    // Today shows the current month but neither picks nor closes, and the selected day stays 31
    // January.
    QTest::mouseClick(cal.ButtonToDay(), Qt::LeftButton, {}, QPoint(4, 4));
    const QDate today = QDate::currentDate();
    EXPECT_EQ(cal.CalDate, today);
    EXPECT_FALSE(cal.myClose);
    EXPECT_FALSE(cal.RetDate.isValid());
    EXPECT_EQ(cal.SelDay, QDate(2024, 1, 31).dayOfYear());
    cal.hide();
}

TEST(BVCalenderWidget, PickNeedsAReleaseStrictlyInsideTheCell)
{
    const struct
    {
        QPoint release;
        bool picks;
    } cases[] = {{{0, 12}, false}, {{12, 0}, false}, {{33, 24}, true}, {{34, 12}, false}};
    for (const auto &c : cases) {
        BVCalender cal;
        openWithoutWaiting(cal, QDate(2024, 4, 10));
        CalenderCanvas *cell = cal.CanvasJour(40); // 11 May, a day of the next month
        // The press records the cell in MouseOver; only the release decides whether it picks.
        QTest::mousePress(cell, Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(cal.MouseOver, cell);
        QTest::mouseRelease(cell, Qt::LeftButton, {}, c.release);
        // A completed pick sets myClose and RetDate to the cell's own day, a May day while April
        // is shown; either way MouseOver is cleared.
        EXPECT_EQ(cal.myClose, c.picks) << c.release.x() << "," << c.release.y();
        EXPECT_EQ(cal.RetDate, c.picks ? QDate(2024, 5, 11) : QDate());
        EXPECT_EQ(cal.MouseOver, nullptr);
        cal.hide();
    }
}

TEST(BVCalenderWidget, PopUpReturnsThePickedDayAndFadesOut)
{
    BVCalender cal;
    const TestWait::LoopDeadline deadline;
    const QDate opened(2024, 3, 10);
    // The click runs once waiting() holds, inside PopUp's own loop.
    TestWait::when(&cal, waiting(cal), [&] {
        QTest::mouseClick(cal.CanvasJour(2), Qt::LeftButton, {}, QPoint(17, 12));
    });
    // Arrow 2 at (400, 300) with arrowPos 35; PopUp returns only when its wait ends.
    const QDate picked = cal.PopUp(opened, 400, 300, 35, 2);
    // March 2024 begins on a Friday: with Monday first, cell 2 is 28 February.
    EXPECT_EQ(picked, QDate(2024, 2, 28));
    // Tag takes PopUp's last argument.
    EXPECT_EQ(cal.Tag, 2);
    EXPECT_EQ(cal.geometry().size(), QSize(268, 242));
    EXPECT_EQ(cal.pos(), QPoint(400 - 134 - 35, 300));
    EXPECT_TRUE(cal.isVisible()); // the closing fade hides it
    EXPECT_TRUE(cal.TimerClose()->isActive());
    // The close fade hides the balloon and leaves alpha at 0 with the opening timer stopped.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cal.isVisible(); }, 10000));
    EXPECT_EQ(cal.alphaValue, 0);
    EXPECT_FALSE(cal.TimerStart()->isActive());
}

// Where windows cannot be translucent the balloon is an opaque window cut to
// its outline (no black corners); where they can, it stays a full translucent
// window with its shadow. The display is asked once, at the first opening,
// never when the balloon is made with the main window.
TEST(BVCalenderWidget, WithoutTranslucentWindowsTheBalloonIsCutToItsOutline)
{
    for (const bool translucent : {false, true}) {
        int asked = 0;
        // The hook stands in for asking the display and counts each ask.
        Translucency::setHook([translucent, &asked] {
            ++asked;
            return translucent;
        });
        BVCalender cal;
        EXPECT_EQ(asked, 0) << "asked when made";
        // Escape is queued to run once PopUp's own loop processes events, ending the wait without
        // a pick.
        QTimer::singleShot(0, &cal, [&] { QTest::keyClick(&cal, Qt::Key_Escape); });
        cal.PopUp(QDate(2024, 3, 10), 400, 300, 35, 1);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(cal.testAttribute(Qt::WA_TranslucentBackground), translucent);
        const QRegion outline(BVCalenderLogic::bodyOutline(cal.Arrow, cal.size(), cal.arrowPos));
        if (translucent) {
            EXPECT_TRUE(cal.mask().isEmpty());
        } else {
            // Opaque, the window is cut exactly to the body outline for the current arrow and
            // size.
            EXPECT_EQ(cal.mask(), outline);
            EXPECT_FALSE(cal.mask().contains(QPoint(0, 0))) << "the corner beside the arrow is cut away";
        }
        const QImage shot = cal.grab().toImage();
        // Either way the middle of the balloon is fully opaque.
        EXPECT_EQ(shot.pixelColor(cal.width() / 2, cal.height() / 2).alpha(), 255);
        QTimer::singleShot(0, &cal, [&] { QTest::keyClick(&cal, Qt::Key_Escape); });
        cal.PopUp(QDate(2024, 3, 11), 400, 300, 35, 1);
        EXPECT_EQ(asked, 1) << "asked again at a second opening";
    }
    Translucency::setHook({});
}

TEST(BVCalenderWidget, PopUpEndsOnEscapeWithoutAPick)
{
    BVCalender cal;
    const TestWait::LoopDeadline deadline;
    TestWait::when(&cal, waiting(cal), [&] {
        // Any key other than Escape is ignored.
        QTest::keyClick(&cal, Qt::Key_A);
        // Another key leaves it open: nothing asks the wait to end.
        EXPECT_FALSE(cal.myClose);
        EXPECT_TRUE(cal.isVisible());
        QTest::keyClick(&cal, Qt::Key_Escape);
    });
    // An invalid date opens on today, which becomes the selected and marked cell, and Escape
    // returns an invalid date.
    EXPECT_FALSE(cal.PopUp(QDate(), 400, 300, 35, 1).isValid());
    EXPECT_EQ(cal.CalDate, QDate::currentDate());
    const int today = selectedCell(cal);
    ASSERT_GE(today, 0);
    EXPECT_EQ(cal.Items[today][FieldMarks], "X");
    // Closed before the opening fade got far: the two fades must not fight.
    EXPECT_FALSE(cal.TimerStart()->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cal.isVisible(); }, 10000));
}

TEST(BVCalenderWidget, PopUpEndsWhenTheBalloonLosesTheFocus)
{
    BVCalender cal;
    // A shorter deadline: if it fires, the wait ended by timing out rather than by the focus loss.
    const TestWait::LoopDeadline deadline(5000);
    bool hadFocus = false;
    TestWait::when(&cal, waiting(cal), [&] {
        // The focus-out only comes to a balloon that holds the focus.
        hadFocus = QTest::qWaitFor([&] { return cal.hasFocus(); }, 5000);
        // Clearing the focus sends the focus-out that ends PopUp.
        cal.clearFocus();
    });
    EXPECT_FALSE(cal.PopUp(QDate(2024, 3, 10), 400, 300, 35, 1).isValid());
    EXPECT_TRUE(hadFocus);
    EXPECT_FALSE(deadline.fired()) << "losing the focus did not end the wait";
}

TEST(BVCalenderWidget, PressOutsideEndsPopUpButTheEdgeCountsAsInside)
{
    BVCalender cal;
    const TestWait::LoopDeadline deadline;
    TestWait::when(&cal, waiting(cal), [&] {
        // One pixel beyond the right edge is still inside.
        QTest::mouseClick(&cal, Qt::LeftButton, {}, QPoint(cal.width(), 100));
        EXPECT_FALSE(cal.myClose);
        // x = width + 1 is outside, so this press ends PopUp without a pick.
        QTest::mouseClick(&cal, Qt::LeftButton, {}, QPoint(cal.width() + 1, 100));
    });
    EXPECT_FALSE(cal.PopUp(QDate(2024, 3, 10), 400, 300, 35, 1).isValid());
}

TEST(BVCalenderWidget, DraggingOutWithTheButtonHeldEndsPopUp)
{
    BVCalender cal;
    const TestWait::LoopDeadline deadline;
    int polls = 0;
    // Released at first (the press that opened it), then held beyond the bottom edge.
    cal.setPointerProbe([&] {
        ++polls;
        const QPoint origin = cal.mapToGlobal(QPoint(0, 0));
        if (polls < 3)
            return BVCalender::Pointer{false, origin};
        if (polls < 6) // held on the bottom edge: still inside
            return BVCalender::Pointer{true, origin + QPoint(100, cal.height())};
        return BVCalender::Pointer{true, origin + QPoint(100, cal.height() + 1)};
    });
    EXPECT_FALSE(cal.PopUp(QDate(2024, 3, 10), 400, 300, 35, 3).isValid());
    // Polls 3 to 5, held on the bottom edge, did not end the wait; a poll below the edge did.
    EXPECT_GE(polls, 6);
}

TEST(BVCalenderWidget, SecondPopUpWhileOneWaitsReturnsNothing)
{
    BVCalender cal;
    QDate inner(1999, 1, 1);
    const TestWait::LoopDeadline deadline;
    TestWait::when(&cal, waiting(cal), [&] {
        // A second PopUp while one waits returns at once with no date, leaving Tag at the first
        // call's 1.
        inner = cal.PopUp(QDate(2025, 6, 1), 10, 10, 75, 3);
        // March 2024 with Monday first has four lead cells (26 to 29 February), so cell 20 is 17
        // March.
        QTest::mouseClick(cal.CanvasJour(20), Qt::LeftButton, {}, QPoint(17, 12));
    });
    const QDate outer = cal.PopUp(QDate(2024, 3, 10), 400, 300, 35, 1);
    EXPECT_FALSE(inner.isValid());
    EXPECT_EQ(cal.Tag, 1);
    // The first caller still gets its own month's day: cell 20 of March 2024.
    EXPECT_EQ(outer, QDate(2024, 3, 17));
}

TEST(BVCalenderWidget, DrawnBalloonShowsTheMonth)
{
    BVCalender cal;
    cal.FirstDayOfWeek = 1;
    QImage shot;
    const TestWait::LoopDeadline deadline;
    // 98 is where the opening fade stops, so the shot shows the balloon fully faded in.
    const auto fadedIn = [&] { return waiting(cal)() && cal.alphaValue == 98; };
    TestWait::when(&cal, fadedIn, [&] {
        shot = cal.grab().toImage();
        TestWait::keepShot(shot, QStringLiteral("bvcalender.png"));
        QTest::keyClick(&cal, Qt::Key_Escape);
    });
    cal.PopUp(QDate(2024, 3, 10), 400, 300, 35, 1);
    ASSERT_FALSE(shot.isNull());
    // Positions are in widget units scaled by the shot's device pixel ratio.
    const qreal dpr = shot.devicePixelRatio();
    auto at = [&](int x, int y) { return shot.pixelColor(qRound(x * dpr), qRound(y * dpr)); };

    // Outside the balloon's corner the pop-up is see-through.
    EXPECT_LT(at(1, 240).alpha(), 40);
    // The header band is dark, the body white.
    EXPECT_LT(at(150, 25).lightness(), 80);
    EXPECT_EQ(at(12, 228), QColor(255, 255, 255));
    // The selected day (10 March, cell 13) is a red disc; its neighbour light grey.
    const QRect selected = cal.CanvasJour(13)->geometry();
    // Sampled on the cell's centre line three rows below its top, inside the disc.
    const QColor disc = at(selected.center().x(), selected.top() + 3);
    EXPECT_GT(disc.red(), 200);
    EXPECT_LT(disc.green(), 100);
    const QRect other = cal.CanvasJour(12)->geometry();
    EXPECT_EQ(at(other.left() + 2, other.top() + 2), QColor(242, 242, 242));
    // A day of the month before stands on white.
    const QRect before = cal.CanvasJour(0)->geometry();
    EXPECT_EQ(at(before.left() + 2, before.top() + 2), QColor(255, 255, 255));
    // Escape started the close fade; waiting lets it finish before the widget is destroyed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cal.isVisible(); }, 10000));
}

} // namespace
