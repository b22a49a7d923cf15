/*
 * Holds the document list's state apart from its widgets: the row store, the text lengths behind
 * column widths, selection, header sorting, the scroll offset, the fading thumb and a cache of
 * per-record page counts, pictures and details. It reaches the widget only through a sink, or a
 * silent one when none is given. Through the sink it asks for repaints, relayouts, timer changes,
 * signals and row reads. Mouse, key and wheel handlers change the state and then invalidate. Timer
 * modes are kept here, and timerFired runs the matching action. requestRows starts a read of the
 * uncached records, and rowsRead stores what arrives, trims the cache and repaints those rows.
 */
#include "doclist/bvlistbox_model.h"
#include "doclist/docrow.h"

#include <QColor>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

namespace bvlist {

// NaN and infinities give 0. Otherwise the fraction is dropped, so 2.7 gives 2 and -2.7 gives -2.
qint64 towardZero(double value)
{
    if (!std::isfinite(value))
        return 0;
    return qint64(std::trunc(value));
}

// A precise wheel scales delta more the larger it is: 7 gives 17 (7 × 2.5 truncated), -3 gives -4,
// and 40 gives 200. A stepped wheel moves 20 per unit, so 3 gives 60. Shift doubles either.
qint64 SubRealScroll(qint64 delta, bool precise, bool shift)
{
    const qint64 a = delta < 0 ? -delta : delta;
    double factor = 5;
    if (a < 5)
        factor = 1.5;
    else if (a < 10)
        factor = 2.5;
    else if (a < 20)
        factor = 3;
    else if (a < 30)
        factor = 4;
    qint64 result = precise ? towardZero(double(delta) * factor) : delta * 20;
    if (shift)
        result *= 2;
    return result;
}

QImage rowPicture(const QImage &picture)
{
    // Null or empty images are stored as one null image so painters can test isNull alone.
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return {};
    return picture;
}

// The offset that centres row i, never past the end. For example, i 50, n 100, h 20 and a 200
// canvas give top 1000 and s 910, which is below 2000 - 200, so 910. In a grid of 4, row 10 has
// top 2 × h with whole rows and 2.5 × h with fractional ones. There is no lower bound, so callers
// clamp.
qint64 centreValue(qint64 i, qint64 n, qint64 h, qint64 listHeight, qint64 gridCells, GridRows rows)
{
    const double row = double(i), count = double(n), height = double(h), listH = double(listHeight);
    double top = row * height;
    double end = count * height;
    if (gridCells > 0) {
        const double gd = double(gridCells);
        top = rows == GridRows::Whole ? std::floor(row / gd) * height : row / gd * height;
        end = rows == GridRows::Whole ? std::ceil(count / gd) * height : count / gd * height;
    }
    const qint64 s = towardZero(top - (listH - height) / 2.0);
    return towardZero(std::min(double(s), end - listH));
}

} // namespace bvlist

using bvlist::Timer;
using bvlist::towardZero;

namespace {

QString keyOf(int code)
{
    // Keys arrive as text, so codes are compared as one-character strings.
    return QString(QChar(code));
}

} // namespace

// --- BVRequestQueue

void BVRequestQueue::insert(const QString &key, qint64 row)
{
    // One entry per key: a repeated key updates its row in place, and a new key goes to the end.
    // keys() therefore lists the keys in order of first insertion.
    for (auto &entry : m_entries) {
        if (entry.first == key) {
            entry.second = row;
            return;
        }
    }
    m_entries.append({key, row});
}

bool BVRequestQueue::contains(const QString &key) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const auto &e) { return e.first == key; });
}

void BVRequestQueue::remove(const QString &key)
{
    m_entries.removeIf([&](const auto &e) { return e.first == key; });
}

QStringList BVRequestQueue::keys() const
{
    QStringList list;
    for (const auto &entry : m_entries)
        list.append(entry.first);
    return list;
}

// --- construction and the row store

BVListModel::BVListModel(BVListModelSink *sink)
    : m_sink(sink ? sink : &m_silent)
{
    // The header's column separator: one pixel wide, grey 238 at the top
    // darkening by 3 per row.
    SepHeader = QImage(1, 22, QImage::Format_ARGB32);
    for (int i = 0; i < 22; ++i) {
        const int g = 238 - 3 * i;
        SepHeader.setPixelColor(0, i, QColor(g, g, g));
    }
}

// Clears sorting, sets row height 20 and the table mode, then Reset empties the caches and the
// rows.
void BVListModel::Open()
{
    SortedColumn = -1;
    setDefaultRowHeight(20);
    setViewMode(0);
    Reset();
}

void BVListModel::setCell(qint64 row, qint64 column, const QString &text)
{
    // Out-of-range cells are ignored silently. Unlike the add methods, this widens TextLen even
    // after the widths have settled.
    if (row < 0 || row >= ListCount() || column < 0 || column >= BVRowStore::CellCount)
        return;
    Items.setCell(row, column, text);
    if (column < 12)
        TextLen[size_t(column)] = std::max<qint64>(TextLen[size_t(column)], text.size());
}

// Only the first cell's length counts here. Each call asks the sink to restart EndAddRow, so its
// action waits for the run of rows to pause.
void BVListModel::AddRow(const QString &text)
{
    Items.AddRow(text);
    if (!m_widthsSettled)
        TextLen[0] = std::max<qint64>(TextLen[0], text.size());
    restartTimer(Timer::EndAddRow);
}

// Whole-row additions leave the timer alone; the run ends with RowsAdded.
void BVListModel::AddRow(BVRowStore::Cells &&cells)
{
    if (!m_widthsSettled) {
        for (size_t column = 0; column < 12; ++column)
            TextLen[column] = std::max<qint64>(TextLen[column], cells[column].size());
    }
    Items.AddRow(std::move(cells));
}

void BVListModel::AddRows(std::vector<BVRowStore::Cells> &&rows)
{
    if (!m_widthsSettled) {
        for (const BVRowStore::Cells &cells : rows) {
            for (size_t column = 0; column < 12; ++column)
                TextLen[column] = std::max<qint64>(TextLen[column], cells[column].size());
        }
    }
    Items.AddRows(std::move(rows));
}

// Lengths come from cellLength without building each cell's string.
void BVListModel::AddCompactRows(CompactRows &&rows)
{
    if (!m_widthsSettled) {
        for (size_t row = 0; row < rows.size(); ++row) {
            for (size_t column = 0; column < 12; ++column)
                TextLen[column] = std::max<qint64>(TextLen[column], rows.cellLength(row, int(column)));
        }
    }
    Items.AddCompactRows(std::move(rows));
}

void BVListModel::RowsAdded()
{
    restartTimer(Timer::EndAddRow);
}

// Emptying unsettles the widths, so the next rows are measured afresh. The offset goes to the top,
// and EndAddRow refits the scroller.
void BVListModel::DeleteAllRows()
{
    Items.DeleteAllRows();
    TextLen.fill(0);
    m_widthsSettled = false;
    ScrollValue = 0;
    DeltaValue = 0;
    restartTimer(Timer::EndAddRow);
}

void BVListModel::setListIndex(qint64 row)
{
    // The host hears Change on every call, even when the row is the same.
    Items.setListIndex(row);
    m_sink->Change();
}

void BVListModel::Invalidate()
{
    // The track is not repainted; its changes go through invalidateTrack.
    m_sink->invalidateHeader();
    m_sink->invalidateList();
}

void BVListModel::publishColumnWidths(const std::array<qint64, DocRow::ListColumns> &widths, const QString &text)
{
    std::copy(widths.begin(), widths.end(), ColWidth.begin());
    Items.setColumnWidths(text);
    m_sink->invalidateHeader();
    NewWidth = false;
    // Widths chosen while the list is empty stay unsettled, so the first rows are still measured.
    m_widthsSettled = ListCount() > 0;
}

void BVListModel::Reset()
{
    RowDoc.clear();
    RowDetail.clear();
    RowPicture.clear();
    PictID.clear();
    // Emptying the reading list makes rowsRead ignore a read that is still under way.
    m_reading.clear();
    dicIcon.clear();
    DeleteAllRows();
}

// --- mouse

qint64 BVListModel::hitTest(qint64 x, qint64 y, bool bounded) const
{
    if (RowHeight <= 0)
        return -1;
    const double line = std::floor(double(y + ScrollValue) / double(RowHeight));
    qint64 row = 0;
    if (DisplayMode == 2) {
        if (GridWidth <= 0)
            return -1;
        const double column = std::floor(double(x) / double(GridWidth));
        if (column < 0 || column >= double(gridDivision()))
            return -1;
        row = qint64(line) * gridDivision() + qint64(column);
    } else {
        row = qint64(line);
    }
    if (bounded && (row < 0 || row > ListCount() - 1))
        return -1;
    return row;
}

bool BVListModel::mouseDown(qint64 x, qint64 y, bool shift, bool command, bool contextual, qint64 ticks)
{
    // A plain press on an unselected row makes it the only one. A press on a selected row keeps a
    // multi-selection, so it can be dragged.
    const qint64 p = hitTest(x, y, true);
    if (p != -1 && !shift && !command && !Selected(p))
        setListIndex(p);

    // A right-click notifies and stops here, so the selection under it is kept.
    if (contextual) {
        Invalidate();
        m_sink->Change();
        if (p != -1)
            m_sink->CellClick(p);
        return false;
    }

    // Shift selects from the current row through p. Command toggles p, a plain press selects it,
    // and empty space clears everything.
    if (shift && p != -1 && ListIndex() != -1)
        Items.selectRange(ListIndex(), p);
    if (p != -1) {
        if (command)
            Items.setSelected(p, !Selected(p));
        else
            Items.setSelected(p, true);
    } else {
        setListIndex(-1);
    }
    Invalidate();

    // A double-click needs exactly one selected row, within 20 ticks and 5 pixels of the last
    // click. The click time is stored only then, while the click place is always stored.
    if (SelCount() == 1) {
        if (ticks - lastClickTicks <= 20 && std::abs(x - lastClickX) <= 5 && std::abs(y - lastClickY) <= 5) {
            setListIndex(p);
            m_sink->DoubleClick(p);
            return true;
        }
        lastClickTicks = ticks;
    }
    lastClickX = x;
    lastClickY = y;
    m_sink->Change();
    if (p != -1)
        m_sink->CellClick(p);
    return true;
}

void BVListModel::mouseDrag(qint64 x, qint64 y)
{
    // Past 5 pixels from the press, the press counts as a drag, and DragDocument is sent on every
    // further move.
    if (std::abs(x - lastClickX) > 5 || std::abs(y - lastClickY) > 5) {
        ListDraged = true;
        m_sink->DragDocument(x, y);
    }
}

void BVListModel::mouseUp(qint64 x, qint64 y, bool shift, bool command)
{
    const qint64 d = hitTest(x, y, false);
    // Only a plain release with no drag narrows a multi-selection that the press kept.
    if (!ListDraged && !shift && !command) {
        // Every row but d deselected: d keeps its state.
        const qint64 before = SelCount();
        const bool keep = Selected(d);
        Items.setListIndex(keep ? d : -1);
        const bool reduced = SelCount() != before;
        Invalidate();
        // The host hears of every change of the selection, this one too.
        if (reduced)
            m_sink->Change();
    }
    ListDraged = false;
}

// --- keys

bool BVListModel::keyDown(const QString &key, bool shift, bool command)
{
    // Order matters. Arrows are taken only when a step is possible, and Left and Right only in the
    // grid. An arrow at either end falls through to the host, as do keys the list does not use.
    const qint64 li = ListIndex();
    const qint64 n = ListCount();
    const bool left = key == keyOf(28), right = key == keyOf(29);
    const bool up = key == keyOf(30), down = key == keyOf(31);

    if ((left && DisplayMode == 2 && li >= 1) || (up && li >= 1)) {
        moveBackwardsOrForwards(true, shift, key);
        return true;
    }
    if ((right && DisplayMode == 2 && li < n - 1) || (down && li < n - 1)) {
        moveBackwardsOrForwards(false, shift, key);
        return true;
    }
    // Keys 3 and 13 act as a double-click on the current row; with no row they go to the host.
    if ((key == keyOf(3) || key == keyOf(13)) && li != -1) {
        Invalidate();
        m_sink->DoubleClick(li);
        return true;
    }
    if (key == keyOf(9)) {
        m_sink->NextFocus();
        return true;
    }
    if (command && key.toLower() == QLatin1String("a")) {
        Items.selectRange(0, n - 1);
        Invalidate();
        m_sink->Change();
        return true;
    }
    if (command && key.toLower() == QLatin1String("d")) {
        setListIndex(-1);
        Invalidate();
        m_sink->Change();
        return true;
    }
    const ushort code = key.isEmpty() ? 0 : key.at(0).unicode();
    // Code 1 scrolls to the top, 4 to the bottom, 11 up a page and 12 down a page.
    if (code == 1 || code == 4 || code == 11 || code == 12) {
        scrollKey(code);
        return true;
    }
    // A character with Ctrl held is a shortcut no menu item took (its item
    // is disabled): never a letter typed into the search.
    if (command && code > 32)
        return false;
    return m_sink->KeyDown(key);
}

void BVListModel::moveBackwardsOrForwards(bool backwards, bool shift, const QString &key)
{
    const qint64 n = ListCount();
    // Shift grows the selection by one row. Backwards, it selects the first unselected row from
    // the current one upwards. Forwards, it selects the row after the selected run that starts at
    // the current row.
    if (shift) {
        const qint64 li = ListIndex();
        if (backwards) {
            for (qint64 r = li; r >= 0; --r) {
                if (!Selected(r)) {
                    Items.setSelected(r, true);
                    break;
                }
            }
        } else if (li != -1) {
            // The first row after the run that starts at li.
            const qint64 next = Items.selectedRows().runEnd(li) + 1;
            if (next < n)
                Items.setSelected(next, true);
        }
        Invalidate();
        m_sink->Change();
        return;
    }

    // Several selected rows collapse first to the current row when going back, or to the highest
    // when going forward, and the step starts from there.
    if (SelCount() > 1)
        setListIndex(backwards ? Items.ListIndex() : Items.HighestSelected());
    const qint64 i = ListIndex();
    // In the grid, Up and Down move a whole line of cells, while Left and Right move one cell. -2
    // means no step was found.
    const qint64 gd = DisplayMode == 2 ? gridDivision() : 1;
    qint64 next = -2;
    if (key == keyOf(30)) {
        if (i - gd >= 0)
            next = i - gd;
    } else if (key == keyOf(31)) {
        if (i + gd < n)
            next = i + gd;
    } else if (key == keyOf(28)) {
        if (i > 0)
            next = i - 1;
    } else if (key == keyOf(29)) {
        if (i + 1 < n)
            next = i + 1;
    }
    if (next != -2)
        setListIndex(next);
    keepInView(key);
    // A grid Down that found no step leaves nothing selected: no row -1 to mark.
    if (ListIndex() != -1)
        Items.setSelected(ListIndex(), true);
    Invalidate();
    m_sink->Change();
}

// Scrolls only when the current row has left the canvas. Going back, the row's top goes to the
// canvas top. Going forward, its bottom goes to the canvas bottom: row 10, height 20, canvas 200
// and offset 0 give 11 × 20 - 200 = 20. The grid does the same in lines of cells.
void BVListModel::keepInView(const QString &key)
{
    const qint64 i = ListIndex();
    if (i == -1 || RowHeight <= 0)
        return;
    const double h = double(RowHeight), height = double(ListHeight), sv = double(ScrollValue);
    const double gd = double(gridDivision());
    const bool backwards = key == keyOf(30) || key == keyOf(28);
    qint64 value = ScrollValue;
    if (DisplayMode == 2) {
        if (backwards) {
            if (sv / h * gd > double(i))
                value = towardZero(std::max(0.0, double(i) * h / gd));
        } else if ((height + sv - h) / h * gd < double(i)) {
            value = towardZero(double(i) * h / gd - height + h);
        }
    } else if (backwards) {
        if (sv / h > double(i))
            value = std::max<qint64>(0, i * RowHeight);
    } else if ((height + sv - h) / h < double(i)) {
        value = (i + 1) * RowHeight - ListHeight;
    }
    if (value != ScrollValue) {
        ScrollValue = value;
        // DeltaValue follows, so the next wheel event continues from here.
        DeltaValue = value;
        ScrollResfresh();
    }
}

void BVListModel::scrollKey(ushort code)
{
    // The page keys move by the canvas height less one row, so one row stays in view. With height
    // 20 and canvas 200, that is 180.
    const qint64 end = contentHeight() - ListHeight;
    switch (code) {
    case 1:
        ScrollValue = 0;
        break;
    case 4:
        ScrollValue = end;
        break;
    case 11:
        ScrollValue = std::max<qint64>(0, ScrollValue - ListHeight + RowHeight);
        break;
    default:
        ScrollValue = std::min<qint64>(end, ScrollValue + ListHeight - RowHeight);
        break;
    }
    DeltaValue = ScrollValue;
    ScrollResfresh();
    Invalidate();
}

// --- header

void BVListModel::setHeading(qint64 column, const QString &text)
{
    // An out-of-range column is ignored, but the header is still repainted.
    if (column >= 0 && column < Items.ColumnCount() && column < qint64(Heading.size()))
        Heading[size_t(column)] = text;
    m_sink->invalidateHeader();
}

void BVListModel::SortReset()
{
    SortedColumn = -1;
    m_sink->invalidateHeader();
}

qint64 BVListModel::SubHeaderClick(qint64 x) const
{
    // The first column whose right edge, summed from the left, is past x. With widths 30, 100 and
    // 80, x 120 is column 1 and x 210 is -1. A zero-width column is never hit.
    const qint64 columns = std::min<qint64>(Items.ColumnCount(), qint64(ColWidth.size()));
    qint64 sum = 0;
    for (qint64 i = 0; i < columns; ++i) {
        sum += ColWidth[size_t(i)];
        if (x < sum)
            return i;
    }
    return -1;
}

bool BVListModel::headerMouseDown(qint64 x, qint64 y, bool contextual)
{
    Q_UNUSED(y);
    if (contextual) {
        // Right of the last column there is no heading to offer a menu for.
        const qint64 c = SubHeaderClick(x);
        if (c >= 0) {
            qint64 sum = 0;
            for (qint64 i = 0; i <= c; ++i)
                sum += ColWidth[size_t(i)];
            // The menu opens at the middle of the column, near the header's bottom. With widths 30
            // and 100, column 1's menu is at x 130 - 50 = 80.
            m_sink->HeaderMenu(c, towardZero(double(sum) - double(ColWidth[size_t(c)]) / 2.0), HeaderHeight - 8);
        }
        // Clearing the press means the following release cannot sort.
        HeaderClickDown = -1;
        return true;
    }
    HeaderClickDown = SubHeaderClick(x);
    return true;
}

void BVListModel::headerMouseUp(qint64 x, qint64 y, bool contextual)
{
    if (contextual)
        return;
    const qint64 e = SubHeaderClick(x);
    // Sorting needs the release inside the header on the column that was pressed.
    if (!(0 < y && y < HeaderHeight && e == HeaderClickDown))
        return;
    // Column 0 never sorts; clicking it only clears the sorted column. A new column keeps its
    // stored direction, or 1 when it has none. The sorted column flips, -1 to 1 and anything else
    // to -1.
    if (e >= 1) {
        if (e != SortedColumn) {
            SortedColumn = e;
            if (Items.ColumnSortDirection(e) == 0)
                Items.setColumnSortDirection(e, 1);
        } else {
            Items.setColumnSortDirection(e, Items.ColumnSortDirection(e) == -1 ? 1 : -1);
        }
    } else {
        SortedColumn = -1;
    }
    m_sink->invalidateHeader();
    m_sink->HeaderPressed(e, Items.ColumnSortDirection(e) == -1);
}

// --- scrolling

qint64 BVListModel::contentHeight() const
{
    // Grid lines round up: 10 records, 4 to a line and height 100 give 300.
    if (DisplayMode == 2)
        return qint64(std::ceil(double(ListCount()) / double(gridDivision()))) * RowHeight;
    return ListCount() * RowHeight;
}

qint64 BVListModel::clampOffset(double value) const
{
    // The lower bound comes last, so a list shorter than its canvas always sits at 0.
    return towardZero(std::max(0.0, double(towardZero(std::min(value, double(maxOffset()))))));
}

double BVListModel::thumbScale(bool absolute) const
{
    // Thumb pixels per pixel of offset: the track's free length over the offset range, at most 1.
    // A canvas of 400, a thumb of 100 and a range of 1000 give 0.292.
    const qint64 m = maxOffset();
    if (m <= 0)
        return 0;
    const double w = double(ListHeight - thumbHeight - 8) / double(m);
    return std::min(1.0, absolute ? std::fabs(w) : w);
}

bool BVListModel::mouseWheel(qint64 deltaY, bool precise, bool shift)
{
    // Already above the top and scrolling up, the event is taken without change.
    if (ScrollValue < 0 && deltaY < 0)
        return true;
    if (deltaY != 0) {
        // A zero DeltaValue restarts the wheel's running offset from the current one.
        if (DeltaValue == 0)
            DeltaValue = ScrollValue;
        DeltaValue = clampOffset(double(DeltaValue + bvlist::SubRealScroll(deltaY, precise, shift)));
        ScrollValue = DeltaValue;
        if (ScrollValue != LastScrollValue) {
            Invalidate();
            LastScrollValue = ScrollValue;
        }
        // A hidden thumb starts fading in from 0.2. Hide is restarted on every event, so the thumb
        // stays while the wheel turns.
        if (ScrollAlpha == 0) {
            ScrollAlpha = 0.2;
            setTimerMode(Timer::On, bvlist::TimerMultiple);
        }
    }
    ScrollResfresh();
    restartTimer(Timer::Hide);
    return false;
}

bool BVListModel::trackMouseDown(qint64 y)
{
    const double w = thumbScale(true);
    // The thumb jumps to the click, kept within its limits. The offset is then derived back from
    // the thumb, the inverse of ScrollResfresh.
    thumbTop = std::max(thumbTopLimit(), std::min(y, thumbBottomLimit()));
    m_sink->layoutChanged();
    // Nothing to scroll: the offset stays 0 rather than dividing by nothing.
    ScrollValue = w > 0 ? clampOffset(double(towardZero(double(thumbTop - listTop - 4) / w))) : 0;
    if (ScrollValue != LastScrollValue) {
        Invalidate();
        LastScrollValue = ScrollValue;
        DeltaValue = ScrollValue;
    }
    ScrollResfresh();
    return true;
}

bool BVListModel::thumbMouseDown(qint64 y)
{
    // Drags move the thumb by their distance from this press.
    MouseDown = y;
    return true;
}

void BVListModel::thumbMouseDrag(qint64 y)
{
    const double w = thumbScale(false);
    thumbTop = std::max(thumbTopLimit(), std::min(thumbTop + y - MouseDown, thumbBottomLimit()));
    m_sink->layoutChanged();
    ScrollValue = w != 0 ? clampOffset(double(towardZero(double(thumbTop - listTop - 4) / w))) : 0;
    if (ScrollValue != LastScrollValue) {
        Invalidate();
        LastScrollValue = ScrollValue;
        DeltaValue = ScrollValue;
    }
}

void BVListModel::ScrollResfresh()
{
    // The thumb's top is listTop + 4 plus the offset times ScrollFactor: with top 21, offset 500
    // and factor 0.3, that is 175. Layout is asked for only on a change.
    qint64 top = towardZero(double(listTop + 4) + double(ScrollValue) * ScrollFactor);
    top = std::max(thumbTopLimit(), std::min(top, thumbBottomLimit()));
    if (top != thumbTop) {
        thumbTop = top;
        m_sink->layoutChanged();
    }
}

void BVListModel::ResizeScroll()
{
    const qint64 c = contentHeight();
    // The thumb's length is the canvas share of the content, from 32 to the track's length. A
    // canvas of 408 over 4000 of content gives 40.
    const double f = c == 0 ? 1.0 : std::min(1.0, std::fabs(double(ListHeight - 8) / double(c)));
    const qint64 height = std::max<qint64>(32, std::min<qint64>(ListHeight - 8, towardZero(double(ListHeight) * f)));
    if (height != thumbHeight) {
        thumbHeight = height;
        m_sink->layoutChanged();
    }
    // The factor is computed after the new thumb height, which thumbScale uses.
    ScrollFactor = thumbScale(true);
    NewWidth = true;
    // Clamping to the new range keeps a shrunk list from staying scrolled past its end.
    DeltaValue = clampOffset(double(DeltaValue));
    ScrollValue = DeltaValue;
    if (LastScrollValue != ScrollValue)
        LastScrollValue = ScrollValue;
}

void BVListModel::SubScrollAlpha(double alpha)
{
    // Only the track is repainted for a fade step.
    thumbAlpha = alpha;
    m_sink->invalidateTrack();
}

void BVListModel::mouseMove(qint64 x)
{
    // Within 16 pixels of the right edge, the thumb widens to 10 with its background shown and
    // fades in. Leaving that strip schedules the fade-out.
    const qint64 edge = controlWidth - 16;
    if (!MouseOverScroll && x > edge) {
        MouseOverScroll = true;
        DisplayScrollBack = true;
        thumbWidth = 10;
        thumbLeft = listWidth() - 13;
        m_sink->layoutChanged();
        m_sink->invalidateTrack();
    }
    if (x > edge && !thumbVisible())
        setTimerMode(Timer::On, bvlist::TimerMultiple);
    if (MouseOverScroll && x < edge) {
        MouseOverScroll = false;
        setTimerMode(Timer::Hide, bvlist::TimerMultiple);
    }
}

void BVListModel::mouseExit(bool buttonDown)
{
    // With a button held, the scroller stays, so a thumb drag can go on outside the control.
    if (MouseOverScroll && !buttonDown) {
        MouseOverScroll = false;
        setTimerMode(Timer::Hide, bvlist::TimerMultiple);
    }
}

// --- modes and geometry

void BVListModel::setDefaultRowHeight(qint64 height)
{
    // A non-positive height is ignored.
    if (height <= 0)
        return;
    RowHeight = height;
    const double w = double(listWidth());
    // Grid cells per line are the width over the row height, at least 1, each cell sharing the
    // width. For example, 500 by 120 gives 4 cells of 125.
    GridDivision = towardZero(std::max(1.0, w / double(height)));
    GridWidth = towardZero(w / double(GridDivision));
    // The fade-in shows the thumb after the change. The current row is then recentred with
    // fractional grid lines and kept at or below 0.
    setTimerMode(Timer::On, bvlist::TimerMultiple);
    ResizeScroll();
    const qint64 i = ListIndex();
    if (i == -1) {
        ScrollValue = 0;
        DeltaValue = 0;
    } else {
        const qint64 s = std::max<qint64>(0, bvlist::centreValue(i, ListCount(), height, ListHeight,
                                                                 DisplayMode == 2 ? GridDivision : 0,
                                                                 bvlist::GridRows::Fractional));
        ScrollValue = s;
        DeltaValue = s;
    }
    Invalidate();
}

void BVListModel::setViewMode(qint64 mode)
{
    if (mode < 0 || mode > 2)
        return;
    DisplayMode = mode;
    // The table forces height 20 and shows the header. The list starts one pixel up so that it
    // overlaps the header's last row.
    if (mode == 0) {
        setDefaultRowHeight(20);
        headerVisible = true;
        listTop = HeaderHeight - 1;
        listHeight = controlHeight - HeaderHeight + 1;
    } else {
        headerVisible = false;
        listTop = 0;
        listHeight = controlHeight;
    }
    m_sink->layoutChanged();

    qint64 s = 0;
    const qint64 i = ListIndex();
    if (i != -1 && RowHeight > 0)
        s = bvlist::centreValue(i, ListCount(), RowHeight, ListHeight, mode == 2 ? gridDivision() : 0);
    s = std::max<qint64>(0, s);
    ScrollValue = s;
    DeltaValue = s;
    SubResize();
    // ModeChanged is sent last, after the geometry and offset are set.
    m_sink->ModeChanged();
}

void BVListModel::SubResize()
{
    // The laid-out height is copied into the height that the scroll calculations use; until this
    // runs, they use the previous one.
    ListHeight = listHeight;
    m_sink->invalidateList();
    ResizeScroll();
    ScrollResfresh();
    setTimerMode(Timer::On, bvlist::TimerMultiple);
}

void BVListModel::setControlSize(qint64 width, qint64 height)
{
    const qint64 dw = width - controlWidth;
    controlWidth = width;
    controlHeight = height;
    // The list keeps its top and stretches; the thumb keeps its distance to
    // the right edge.
    listHeight = controlHeight - listTop;
    // A control grown from 600 to 640 moves the thumb right by 40.
    thumbLeft += dw;
    m_sink->layoutChanged();
    SubResize();
}

// Runs once a run of additions pauses. It centres the current row when the list is taller than its
// canvas, and goes to the top otherwise. Setting NewWidth asks for the columns to be fitted again.
void BVListModel::TimerEndAddRow_Action()
{
    const qint64 i = ListIndex();
    if (i == -1) {
        ScrollValue = 0;
        DeltaValue = 0;
    } else {
        const double n = double(ListCount()), h = double(RowHeight), listH = double(ListHeight);
        const bool grid = DisplayMode == 2;
        const double gd = double(gridDivision());
        // Only a list taller than its canvas scrolls; no lower bound here,
        // ResizeScroll below clamps.
        const bool taller = grid ? n * h / gd > listH : listH < n * h;
        const qint64 s = taller ? bvlist::centreValue(i, ListCount(), RowHeight, ListHeight,
                                                      grid ? gridDivision() : 0)
                                : 0;
        ScrollValue = s;
        DeltaValue = s;
    }
    ResizeScroll();
    NewWidth = true;
    m_sink->invalidateList();
    m_sink->invalidateHeader();
}

// --- lazy row data

void BVListModel::requestRows()
{
    QStringList wanted;
    const QStringList keys = PictID.keys();
    // Keys containing an X are taken first, their ID being the text before it; other keys count
    // whole. Records already cached and repeated IDs are skipped.
    for (const bool onCanvas : {true, false}) {
        for (const QString &key : keys) {
            const qint64 x = key.indexOf(QLatin1Char('X'), 0, Qt::CaseInsensitive);
            if ((x >= 0) != onCanvas)
                continue;
            const QString id = x < 0 ? key : key.left(x);
            if (!RowPicture.contains(id) && !wanted.contains(id))
                wanted.append(id);
        }
    }
    // With nothing wanted, or everything wanted already being read, no new read starts. Otherwise
    // the new list replaces the one under way, so records scrolled past are dropped from the read.
    const bool covered = std::all_of(wanted.begin(), wanted.end(), [&](const QString &id) {
        return m_reading.contains(id);
    });
    if (covered)
        return;
    m_reading = wanted;
    m_sink->readRows(wanted);
}

void BVListModel::rowsRead(const BVRowBatch &rows)
{
    QSet<QString> arrived;
    for (const auto &[id, data] : rows) {
        // Records no longer awaited, after Reset or removePicID, are discarded.
        if (!m_reading.contains(id))
            continue;
        RowDoc.insert(id, data.pages);
        RowPicture.insert(id, bvlist::rowPicture(data.picture));
        RowDetail.insert(id, data.detail);
        arrived.insert(id);
    }
    if (arrived.isEmpty())
        return;
    // Any arrival ends the awaited read, so the next requestRows reads whatever is still missing.
    m_reading.clear();
    // The grid caches up to a limit, while the other modes keep only the painted rows and 5 on
    // either side.
    if (DisplayMode == 2)
        evict();
    else
        trimRows();
    const qint64 gd = DisplayMode == 2 ? gridDivision() : 1;
    const qint64 width = DisplayMode == 2 ? GridWidth : listWidth();
    // Repaints each painted row whose record arrived. In a grid of 4 with cells 125 wide and 120
    // tall, row 6 at offset 100 repaints x 250, y 20.
    for (qint64 r = std::max<qint64>(0, startPos); r <= endPos && r < ListCount(); ++r) {
        if (arrived.contains(Cell(r, DocRow::CellID)))
            m_sink->invalidateListRect((r % gd) * width, (r / gd) * RowHeight - ScrollValue, width, RowHeight);
    }
}

void BVListModel::trimRows()
{
    QSet<QString> kept;
    // Records of rows more than 5 beyond the painted range lose their page count, picture and
    // detail.
    for (qint64 r = std::max<qint64>(0, startPos - 5); r <= endPos + 5 && r < ListCount(); ++r)
        kept.insert(Cell(r, DocRow::CellID));
    const QStringList cached = RowPicture.keys();
    for (const QString &id : cached) {
        if (!kept.contains(id))
            dropRowData(id);
    }
}

void BVListModel::dropRowData(const QString &id)
{
    RowDoc.remove(id);
    RowPicture.remove(id);
    RowDetail.remove(id);
}

void BVListModel::evict()
{
    // The scroll direction comes from how the painted range moved; an unchanged range keeps the
    // previous direction.
    if (lastStart < startPos)
        scrollDonw = true;
    else if (startPos < lastStart)
        scrollDonw = false;
    // At least 64 pictures are kept, or three times the painted range.
    const qint64 limit = std::max<qint64>(64, 3 * (endPos - startPos));
    bool low = true, high = true;
    std::optional<QSet<QString>> ids; // the rows' record IDs, gathered once per pass
    // Two pictures at a time are dropped from the side scrolled away from, then from the other
    // side once one is exhausted. When both sides are exhausted, records that no row holds go one
    // by one, and the loop stops when none remain.
    while (RowPicture.size() >= limit) {
        if ((low && scrollDonw) || !high)
            low = removeLowRow();
        if ((high && !scrollDonw) || !low)
            high = removeHighRow();
        if (!low && !high) {
            if (!ids)
                ids = rowIDs();
            // Every picture left belongs to a row of the painted range.
            if (!removeOtherRow(*ids))
                break;
            low = high = true;
        }
    }
    lastStart = startPos;
}

// From the first row down to just above the painted range, so the farthest rows go first.
bool BVListModel::removeLowRow()
{
    return removeTwoRows(0, startPos - 1, 1);
}

bool BVListModel::removeHighRow()
{
    // From the last row up to just below the painted range, again farthest first.
    return removeTwoRows(ListCount() - 1, endPos + 1, -1);
}

// True only once two cached records are dropped; finding fewer returns false, which ends that side
// in evict.
bool BVListModel::removeTwoRows(qint64 from, qint64 to, int step)
{
    int removed = 0;
    for (qint64 r = from; step > 0 ? r <= to : r >= to; r += step) {
        const QString id = Cell(r, DocRow::CellID);
        if (RowPicture.contains(id)) {
            dropRowData(id);
            if (++removed == 2)
                return true;
        }
    }
    return false;
}

QSet<QString> BVListModel::rowIDs() const
{
    QSet<QString> ids;
    for (qint64 r = 0; r < ListCount(); ++r)
        ids.insert(Cell(r, DocRow::CellID));
    return ids;
}

// Drops at most one cached record that no row holds.
void BVListModel::removeOtherRow()
{
    removeOtherRow(rowIDs());
}

bool BVListModel::removeOtherRow(const QSet<QString> &ids)
{
    for (auto it = RowPicture.begin(); it != RowPicture.end(); ++it) {
        if (!ids.contains(it.key())) {
            dropRowData(it.key());
            return true;
        }
    }
    return false;
}

void BVListModel::removePicID(const QString &id)
{
    // The next requestRows reads this record again because it is no longer cached.
    dropRowData(id);
    // A read under way may hold the record as it was.
    m_reading.removeAll(id);
}

void BVListModel::removeAllPicIDs()
{
    RowDoc.clear();
    RowPicture.clear();
    RowDetail.clear();
    // A read under way may hold the records as they were.
    m_reading.clear();
    // The repaint shows placeholders and leads to new reads.
    m_sink->invalidateList();
}

// --- timers

void BVListModel::setTimerMode(Timer timer, int mode)
{
    // The sink is told only of a real change, without a restart, so repeating the same mode leaves
    // the timer's interval running.
    const bool changed = m_timerMode[size_t(timer)] != mode;
    m_timerMode[size_t(timer)] = mode;
    if (changed)
        m_sink->timerChanged(timer, mode, false);
}

void BVListModel::restartTimer(Timer timer)
{
    // A stopped timer becomes single-shot; a repeating one stays repeating. The sink is always
    // asked to restart it.
    if (m_timerMode[size_t(timer)] == bvlist::TimerOff)
        m_timerMode[size_t(timer)] = bvlist::TimerSingle;
    m_sink->timerChanged(timer, m_timerMode[size_t(timer)], true);
}

void BVListModel::timerFired(Timer timer)
{
    // A tick from a stopped timer is ignored. A single-shot timer is turned off before its action
    // runs, so a mode the action sets is kept.
    if (m_timerMode[size_t(timer)] == bvlist::TimerOff)
        return;
    if (m_timerMode[size_t(timer)] == bvlist::TimerSingle)
        m_timerMode[size_t(timer)] = bvlist::TimerOff;
    switch (timer) {
    case Timer::EndAddRow:
        TimerEndAddRow_Action();
        break;
    case Timer::On:
        TimerON_Action();
        break;
    case Timer::Off:
        TimerOFF_Action();
        break;
    case Timer::Hide:
        TimerHide_Action();
        break;
    }
}

void BVListModel::TimerON_Action()
{
    // Each tick stops any fade-out and raises the opacity by 0.2, up to 0.7. It then schedules one
    // Hide unless the pointer is over the scroller, and stops itself.
    setTimerMode(Timer::Off, bvlist::TimerOff);
    ScrollAlpha += 0.2;
    SubScrollAlpha(ScrollAlpha);
    if (ScrollAlpha >= 0.7) {
        ScrollAlpha = 0.7;
        if (!MouseOverScroll)
            setTimerMode(Timer::Hide, bvlist::TimerSingle);
        setTimerMode(Timer::On, bvlist::TimerOff);
    }
}

void BVListModel::TimerHide_Action()
{
    // With the pointer over the scroller the thumb stays; otherwise the fade-out repeats and Hide
    // stops.
    if (MouseOverScroll)
        return;
    setTimerMode(Timer::Off, bvlist::TimerMultiple);
    setTimerMode(Timer::Hide, bvlist::TimerOff);
}

void BVListModel::TimerOFF_Action()
{
    // Each tick lowers the opacity by 0.1. At 0.1 or below it stops at 0, narrows the thumb back
    // to 8 pixels, 12 from the edge, and hides the track background.
    ScrollAlpha -= 0.1;
    if (ScrollAlpha <= 0.1) {
        ScrollAlpha = 0;
        setTimerMode(Timer::Off, bvlist::TimerOff);
        thumbWidth = 8;
        thumbLeft = listWidth() - 12;
        DisplayScrollBack = false;
        m_sink->layoutChanged();
        m_sink->invalidateTrack();
    }
    SubScrollAlpha(ScrollAlpha);
}
