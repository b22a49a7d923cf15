/*
 * Computes the date picker's widget-free results: the 42-cell month grid, the stepped month, the
 * balloon's place, the fade ticks and every polygon the balloon draws. The anonymous helpers feed
 * the public functions: sundayFirstWeekday drives leadCells and so monthGrid, while Shape, outline
 * and bodyShape build the body, shadow and header polygons. headerBand reuses bodyShape and
 * outline, so its top matches the body point for point. Each cell also carries its date as 1904
 * seconds text, which dateOfSeconds turns back into a date.
 */
#include "editor/bvcalender_logic.h"

#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>

#include "app/forms.h"

namespace BVCalenderLogic {

namespace {

// Weekday as 1 Sunday ... 7 Saturday.
int sundayFirstWeekday(QDate day)
{
    // QDate numbers Monday 1 to Sunday 7, so Sunday becomes 7 % 7 + 1 = 1 and Monday becomes 1 % 7
    // + 1 = 2.
    return day.dayOfWeek() % 7 + 1;
}

// The lower bound first, so hi wins when lo > hi.
int clampHiWins(int v, int lo, int hi)
{
    // For example, clampHiWins(30, 21, 10) gives min(30, 10) = 10.
    return std::min(std::max(v, lo), hi);
}

int wholePart(double v)
{
    // Truncates toward zero, so -2.5 gives -2, not -3.
    return static_cast<int>(std::trunc(v));
}

// A rounded rectangle with an optional arrow, as the balloon and each of its
// shadow layers are drawn.
struct Shape
{
    int x0 = 0, y0 = 0, width = 0, height = 0;
    // Each rounded corner is six points at (0, r), (1, a), (b, c), (c, b), (a, 1), (r, 0) measured
    // inward from the corner; arrow is as in bodyOutline.
    int r = 0, a = 0, b = 0, c = 0;
    int arrow = 0;  // 0 none, 1 left edge, 2 top edge
    int centre = 0; // the arrow's centre: x for the top edge, y for the left edge
};

// Clockwise: top-left corner, the optional top arrow, top-right, bottom-right, bottom-left, then
// the optional left arrow, giving 6 points per corner and 6 per arrow. An arrow is 26 pixels wide
// at its base with a 2-pixel tip 13 pixels outside the edge.
QPolygon outline(const Shape &s)
{
    const int x0 = s.x0, y0 = s.y0, x1 = s.x0 + s.width, y1 = s.y0 + s.height;
    const int r = s.r, a = s.a, b = s.b, c = s.c;
    QPolygon p;
    p << QPoint(x0, y0 + r) << QPoint(x0 + 1, y0 + a) << QPoint(x0 + b, y0 + c)
      << QPoint(x0 + c, y0 + b) << QPoint(x0 + a, y0 + 1) << QPoint(x0 + r, y0);
    if (s.arrow == 2) {
        const int cx = s.centre;
        p << QPoint(cx - 13, y0) << QPoint(cx - 10, y0 - 1) << QPoint(cx - 1, y0 - 13)
          << QPoint(cx + 1, y0 - 13) << QPoint(cx + 10, y0 - 1) << QPoint(cx + 13, y0);
    }
    p << QPoint(x1 - r, y0) << QPoint(x1 - a, y0 + 1) << QPoint(x1 - c, y0 + b)
      << QPoint(x1 - b, y0 + c) << QPoint(x1 - 1, y0 + a) << QPoint(x1, y0 + r);
    p << QPoint(x1, y1 - r) << QPoint(x1 - 1, y1 - a) << QPoint(x1 - b, y1 - c)
      << QPoint(x1 - c, y1 - b) << QPoint(x1 - a, y1 - 1) << QPoint(x1 - r, y1);
    p << QPoint(x0 + r, y1) << QPoint(x0 + a, y1 - 1) << QPoint(x0 + c, y1 - b)
      << QPoint(x0 + b, y1 - c) << QPoint(x0 + 1, y1 - a) << QPoint(x0, y1 - r);
    // The left arrow runs upward from cy + 13 to cy - 13, so the polygon closes back toward its
    // first point (x0, y0 + r).
    if (s.arrow == 1) {
        const int cy = s.centre;
        p << QPoint(x0, cy + 13) << QPoint(x0 - 1, cy + 10) << QPoint(x0 - 13, cy + 1)
          << QPoint(x0 - 13, cy - 1) << QPoint(x0 - 1, cy - 10) << QPoint(x0, cy - 13);
    }
    return p;
}

bool knownForm(int arrow)
{
    return arrow >= 0 && arrow <= 2;
}

// The side carrying the arrow gets an 18-pixel margin, and the others 6, for the shadow. For form
// 2 at 268 x 242 with arrowPos 0, this gives x0 6, y0 18, width 254, height 219 and centre 6 + 127
// = 133.
Shape bodyShape(int arrow, QSize size, int arrowPos)
{
    const int W = size.width(), H = size.height();
    Shape s;
    s.r = 8;
    s.a = 6;
    s.b = 2;
    s.c = 4;
    s.arrow = arrow;
    switch (arrow) {
    case 0:
        s.x0 = 6;
        s.y0 = 6;
        s.width = std::max(W - 14, 60);
        s.height = std::max(H - 23, 50);
        break;
    case 1:
        s.x0 = 18;
        s.y0 = 6;
        s.width = std::max(W - 23, 60);
        s.height = std::max(H - 14, 50);
        // Bounds of 21 equal the corner radius 8 plus the arrow's half base 13. When the edge is
        // shorter than 42, the clamp returns the upper bound.
        s.centre = 6 + clampHiWins(wholePart((H - 14) / 2.0 + arrowPos), 21, s.height - 21);
        break;
    default:
        s.x0 = 6;
        s.y0 = 18;
        s.width = std::max(W - 14, 60);
        s.height = std::max(H - 23, 50);
        s.centre = 6 + clampHiWins(wholePart((W - 14) / 2.0 + arrowPos), 21, s.width - 21);
        break;
    }
    return s;
}

} // namespace

int effectiveFirstDay(int firstDayOfWeek)
{
    return firstDayOfWeek == 0 ? 0 : 1;
}

int leadCells(QDate month, int firstDayOfWeek)
{
    const QDate first(month.year(), month.month(), 1);
    // 1 March 2024 is a Friday (6): Monday-first gives 6 - 1 - 1 = 4 lead cells, and Sunday-first
    // gives 5. The result is always 0 to 6.
    int lead = sundayFirstWeekday(first) - effectiveFirstDay(firstDayOfWeek) - 1;
    if (lead < 0)
        lead += 7;
    return lead;
}

int captionDay(int column, int firstDayOfWeek)
{
    return (column + effectiveFirstDay(firstDayOfWeek)) % 7;
}

qint64 secondsOf(QDate day)
{
    // The QDateTime is built without a time zone, so it is the day's local midnight.
    return Forms::secondsSince1904(QDateTime(day, QTime(0, 0)));
}

QDate dateOfSeconds(const QString &seconds)
{
    bool ok = false;
    const qint64 value = seconds.toLongLong(&ok);
    // Empty or non-numeric text yields a null QDate.
    if (!ok)
        return {};
    return Forms::fromSecondsSince1904(value).date();
}

Cells monthGrid(QDate shown, int selDay, int selYear, int firstDayOfWeek, QDate today)
{
    Cells cells{};
    const QDate first(shown.year(), shown.month(), 1);
    const int lead = leadCells(first, firstDayOfWeek);
    // The 42 days run on without gaps from start, so the grid always spans six whole weeks.
    const QDate start = first.addDays(-lead);
    for (int i = 0; i < CellCount; ++i) {
        const QDate day = start.addDays(i);
        Cell &cell = cells[i];
        cell[FieldDay] = QString::number(day.day());
        cell[FieldSeconds] = QString::number(secondsOf(day));
        // Lead days skip the marks, so today among them gets no "X"; a trailing day of the next
        // month can still get one.
        if (i < lead) {
            cell[FieldState] = QStringLiteral("0");
            continue;
        }
        // The month test comes first, so a selected day outside the shown month never shows "1".
        if (day.month() != first.month())
            cell[FieldState] = QStringLiteral("0");
        else if (day.dayOfYear() == selDay && day.year() == selYear)
            cell[FieldState] = QStringLiteral("1");
        else
            cell[FieldState] = QStringLiteral("2");
        if (day == today)
            cell[FieldMarks] = QStringLiteral("X");
    }
    return cells;
}

QDate stepped(QDate calDate, Step step)
{
    // Every month has a 15th, so addMonths and addYears never clamp the day.
    const QDate mid(calDate.year(), calDate.month(), 15);
    switch (step) {
    case Step::YearBack:
        return mid.addYears(-1);
    case Step::YearForward:
        return mid.addYears(1);
    case Step::MonthBack:
        return mid.addMonths(-1);
    case Step::MonthForward:
        return mid.addMonths(1);
    }
    // Reached only for a value outside the four listed steps, which leaves the 15th of the same
    // month.
    return mid;
}

bool completesClick(QSize control, QPoint release)
{
    // Coordinates are relative to the control: a release at x = 0 or x = width does not count.
    return release.x() > 0 && release.x() < control.width() && release.y() > 0
        && release.y() < control.height();
}

bool pointerOutside(QRect balloon, QPoint pointer)
{
    const int left = balloon.x(), top = balloon.y();
    // For a balloon at (100, 100) of width 268, a pointer at x 368 is inside and x 369 is outside.
    return pointer.x() < left || left + balloon.width() < pointer.x() || pointer.y() < top
        || top + balloon.height() < pointer.y();
}

QRect placement(int arrow, int x, int y, int arrowPos, QRect current)
{
    switch (arrow) {
    case 0:
        // Form 1 is 14 pixels wider for its left arrow, and form 2 is 12 pixels taller for its top
        // arrow. bodyShape adds arrowPos to the arrow's centre and this subtracts it, so the tip's
        // position does not depend on arrowPos until the clamp is reached.
        return QRect(x, y, 268, 230);
    case 1:
        return QRect(x, y - 230 / 2 - arrowPos - 5, 282, 230);
    case 2:
        return QRect(x - 268 / 2 - arrowPos, y, 268, 242);
    default:
        return current;
    }
}

int fadeInStep(int alpha)
{
    const int next = alpha + 30;
    // 98 is a fixed point: fadeInStep(70) and fadeInStep(98) both give 98.
    return next > 90 ? 98 : next;
}

int fadeOutStep(int alpha)
{
    const int next = alpha - 30;
    // 60 gives 30, which is below 40, so it drops to 0; fadeOutStep(0) stays 0.
    return next < 40 ? 0 : next;
}

QPolygon bodyOutline(int arrow, QSize size, int arrowPos)
{
    if (!knownForm(arrow))
        return {};
    return outline(bodyShape(arrow, size, arrowPos));
}

QPolygon shadowOutline(int arrow, QSize size, int arrowPos, int n)
{
    if (!knownForm(arrow))
        return {};
    // Raising n by 1 moves the left and top edges out 1 pixel and adds 2 to width and height,
    // while the corners grow with r = n + 8. With n 8, form 2 and width 268, this gives x0 0,
    // width 269, r 16, a 10, b 4 and c 6.
    const int W = size.width(), H = size.height(), k = 8 - n;
    Shape s;
    s.r = n + 8;
    s.a = wholePart(6 + n / 2.0);
    s.b = wholePart(2 + n / 4.0);
    s.c = wholePart(4 + n / 3.0);
    s.arrow = arrow;
    switch (arrow) {
    case 0:
        s.x0 = k;
        s.y0 = k;
        s.width = std::max(W + 2 * n - 15, 60);
        s.height = std::max(H + 2 * n - 15, 50);
        break;
    case 1:
        s.x0 = k + 14;
        s.y0 = k;
        s.width = std::max(W + 2 * n - 28, 60);
        s.height = std::max(H + 2 * n - 15, 50);
        s.centre = s.y0
            + clampHiWins(wholePart((H + 2 * n - 15) / 2.0 + arrowPos), n + 21,
                          s.height - n - 21);
        break;
    default:
        s.x0 = k;
        s.y0 = k + 14;
        s.width = std::max(W + 2 * n - 15, 60);
        s.height = std::max(H + 2 * n - 28, 50);
        s.centre = s.x0
            + clampHiWins(wholePart((W + 2 * n - 15) / 2.0 + arrowPos), n + 21,
                          s.width - n - 21);
        break;
    }
    return outline(s);
}

int shadowTransparency(int n)
{
    // n 0 gives 238, n 4 gives 242 and n 8 gives 238 + 16 = 254; any larger n is capped at 254.
    return wholePart(std::min(254.0, 238 + n * n / 4.0));
}

QPolygon headerBand(int arrow, QSize size, int arrowPos)
{
    if (!knownForm(arrow))
        return {};
    const Shape s = bodyShape(arrow, size, arrowPos);
    const QPolygon body = outline(s);
    // The top-left corner, the arrow when it sits on the top edge, the
    // top-right corner; then down to the band's lower edge and back.
    const int topPoints = arrow == 2 ? 18 : 12;
    // Six points per top corner, plus the top arrow's six between them. The last point (x0, y0 +
    // 8) equals the body's first point, since r is 8.
    QPolygon band = body.mid(0, topPoints);
    band << QPoint(s.x0 + s.width, s.y0 + 50) << QPoint(s.x0, s.y0 + 50)
         << QPoint(s.x0, s.y0 + 8);
    return band;
}

QPolygon leftTriangle(QSize size)
{
    // f is half the height rounded down, so for an odd height the shape ends one pixel above the
    // bottom. The left triangle's tip is at (0, f) and its base is on the right edge.
    const int w = size.width(), f = size.height() / 2;
    return QPolygon({QPoint(0, f), QPoint(w - 1, 0), QPoint(w, 0), QPoint(w, 2 * f),
                     QPoint(w - 1, 2 * f), QPoint(0, f)});
}

QPolygon rightTriangle(QSize size)
{
    const int w = size.width(), f = size.height() / 2;
    return QPolygon({QPoint(0, 0), QPoint(1, 0), QPoint(w, f), QPoint(1, 2 * f),
                     QPoint(0, 2 * f), QPoint(0, 0)});
}

} // namespace BVCalenderLogic
