#pragma once

#include <QDate>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>

// The date picker's rules without a widget: the month grid, stepping the
// shown month, where the balloon goes, the fade steps and the balloon's
// outline. BVCalender applies them.
namespace BVCalenderLogic {

constexpr int CellCount = 42;

// The four texts of one day cell.
enum CellField { FieldDay = 0, FieldState = 1, FieldSeconds = 2, FieldMarks = 3 };
using Cell = std::array<QString, 4>;
using Cells = std::array<Cell, CellCount>;

// Weeks start on Sunday for 0 and on Monday for anything else, so a
// hand-edited setting can never make the grid and its captions disagree.
//   effectiveFirstDay(0) => 0, effectiveFirstDay(1) => 1, effectiveFirstDay(5) => 1
int effectiveFirstDay(int firstDayOfWeek);

// Cells holding days of the month before the 1st of firstOfMonth's month.
//   1 April 2024 is a Monday: leadCells(2024-04-01, 1) => 0, leadCells(2024-04-01, 0) => 1
//   1 September 2024 is a Sunday: leadCells(.., 1) => 6, leadCells(.., 0) => 0
int leadCells(QDate month, int firstDayOfWeek);

// The weekday text (0 Sunday ... 6 Saturday) shown above a grid column.
//   captionDay(0, 0) => 0 ("Sun"), captionDay(0, 1) => 1 ("Mon"), captionDay(6, 1) => 0
int captionDay(int column, int firstDayOfWeek);

// A day at 00:00 as whole seconds from 1 January 1904 (the shared 1904
// stamp), and back; a cell's date survives the trip.
//   secondsOf(1904-01-02) => 86400;  dateOfSeconds("86400") => 1904-01-02
qint64 secondsOf(QDate day);
QDate dateOfSeconds(const QString &seconds);

// The 42 cells for the month of `shown`: lead days of the month before, the
// month, then the month after. State "1" marks the day with day-of-year
// selDay in year selYear, "2" the month's other days, "0" the neighbours';
// today carries "X" except among the lead days.
Cells monthGrid(QDate shown, int selDay, int selYear, int firstDayOfWeek, QDate today);

// The shown month after a header button. The day is first set to 15 so a
// 31st or a 29 February never spills into the month after.
//   stepped(2024-01-31, MonthForward) => 2024-02-15
//   stepped(2024-02-29, YearBack)     => 2023-02-15
enum class Step { YearBack, YearForward, MonthBack, MonthForward };
QDate stepped(QDate calDate, Step step);

// A release completes a click only strictly inside the control:
// 0 < x < width and 0 < y < height.
bool completesClick(QSize control, QPoint release);

// A pointer counts as outside the balloon only beyond its edges; a pointer
// on x = left + width or y = top + height still counts as inside.
bool pointerOutside(QRect balloon, QPoint pointer);

// The balloon's size and place for its form, given the point (x, y) its
// arrow points at. An unknown form keeps the current geometry.
//   placement(2, 400, 300, 35, r) => 268 x 242 at (400 - 134 - 35, 300)
QRect placement(int arrow, int x, int y, int arrowPos, QRect current);

// One tick of the fades, in percent of opacity.
//   fadeIn: 0 -> 30 -> 60 -> 90 -> 98;  fadeOut: 98 -> 68 -> 0
int fadeInStep(int alpha);
int fadeOutStep(int alpha);

// The balloon's drawn outline: 24 points clockwise from the top of the left
// edge, 30 with the arrow (form 2 on the top edge, form 1 on the left edge).
// Forms other than 0, 1, 2 have no outline (empty polygon).
QPolygon bodyOutline(int arrow, QSize size, int arrowPos);

// Shadow layer n (8 outermost and faintest, down to 0) and its transparency
// (0 opaque ... 255 invisible).
QPolygon shadowOutline(int arrow, QSize size, int arrowPos, int n);
int shadowTransparency(int n);

// The dark header band over the top of the body, its lower edge 50 below the
// body's top.
QPolygon headerBand(int arrow, QSize size, int arrowPos);

// The header buttons' triangles for a control of the given size.
QPolygon leftTriangle(QSize size);
QPolygon rightTriangle(QSize size);

} // namespace BVCalenderLogic
