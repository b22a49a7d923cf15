#pragma once

#include "doclist/bvlistbox_rows.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVector>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

#include "platform/result.h"

// The document list without its widgets: row store, selection by mouse and
// keys, header sorting, the overlay scroller's arithmetic and fade, display
// modes and the lazy loader of row data. Everything takes positions, sizes,
// modifiers and tick counts as arguments, so it runs without a window. The
// widget BVListBox owns one and turns Qt events into these calls.
//
// All positions are whole pixels held in qint64; results of divisions are
// computed in double and cut toward zero when stored.

namespace bvlist {

enum class Timer { EndAddRow = 0, On, Off, Hide };
constexpr int TimerCount = 4;
// Periods in milliseconds, in the order of Timer.
constexpr std::array<int, TimerCount> TimerPeriod{20, 10, 20, 600};
// Timer modes: off, one shot, repeating.
enum TimerMode { TimerOff = 0, TimerSingle = 1, TimerMultiple = 2 };

// Cut toward zero, with NaN and infinities read as 0.
qint64 towardZero(double value);

// The wheel's change of offset for one event.
//   precise deltas: |d| < 5 x1.5, < 10 x2.5, < 20 x3, < 30 x4, else x5, truncated
//     3 -> 4, 7 -> 17, -7 -> -17, 20 -> 80, 40 -> 200
//   notches: d x 20 (1 -> 20, -3 -> -60); Shift doubles either result.
qint64 SubRealScroll(qint64 delta, bool precise, bool shift);

// A row picture as the caches keep it: a null or empty picture is none.
QImage rowPicture(const QImage &picture);

// How a grid finds the grid row of a list row: floor(i / cells) and
// ceiling(n / cells) whole grid rows, or the plain quotients.
enum class GridRows { Whole, Fractional };

// The centre value of row i of n: the scroll position that puts the row in
// the middle of a list `listHeight` high (its top edge less half of
// listHeight - h), moved back so that no room is left below the last row.
// It may be negative; the callers clamp it. `gridCells` > 0 is a grid of
// that many cells per grid row, each h high.
//   row 10 of 100, h 20, listHeight 200 -> 110; row 0 -> -90; row 99 -> 1800
//   grid of 4, row 9 of 40, h 100, listHeight 300 -> 100 (Whole), 125 (Fractional)
// The row height assignment reckons with Fractional quotients, so its
// position is not aligned to whole grid rows; the mode switch and the end of
// a fill use Whole ones.
qint64 centreValue(qint64 i, qint64 n, qint64 h, qint64 listHeight, qint64 gridCells = 0,
                   GridRows rows = GridRows::Whole);

} // namespace bvlist

// What the rows with preview and the grid show of a record beyond its
// cells: its page count (GetRowDoc), the preview of its first page
// (GetRowPicture, null for none) and its note (GetRowDetail).
struct BVRowData
{
    qint64 pages = 0;
    QImage picture;
    QString detail;
    // The archive could not be read (SQLite's code): the row is not one
    // without pages or preview.
    std::optional<Error> readError;
};
using BVRowBatch = QVector<QPair<QString, BVRowData>>;

// Reads row data for the list on a worker thread. It is made on the
// window's thread and then used by one job only; it must touch nothing of
// the window. `cancel` set: the read may stop and answer anything.
class BVRowReader
{
public:
    virtual ~BVRowReader() = default;
    virtual BVRowData read(const QString &id, const std::atomic<bool> &cancel) = 0;
};

// Fetch queue of row data: insertion-ordered keys ("17X" on screen, "17"
// in the painter's margin) with the row index as value.
class BVRequestQueue
{
public:
    void insert(const QString &key, qint64 row);
    bool contains(const QString &key) const;
    void remove(const QString &key);
    bool isEmpty() const { return m_entries.isEmpty(); }
    QStringList keys() const;
    void clear() { m_entries.clear(); }

private:
    QList<QPair<QString, qint64>> m_entries;
};

// What the model reports: the control's events, the reads of row data it
// asks for, and requests to redraw or to run its timers.
class BVListModelSink
{
public:
    virtual ~BVListModelSink() = default;

    virtual void Change() {}
    virtual void CellClick(qint64 row) { Q_UNUSED(row); }
    virtual void DoubleClick(qint64 row) { Q_UNUSED(row); }
    virtual void DragDocument(qint64 x, qint64 y) { Q_UNUSED(x); Q_UNUSED(y); }
    virtual void HeaderPressed(qint64 column, bool descending) { Q_UNUSED(column); Q_UNUSED(descending); }
    virtual void HeaderMenu(qint64 column, qint64 x, qint64 y) { Q_UNUSED(column); Q_UNUSED(x); Q_UNUSED(y); }
    virtual void NextFocus() {}
    virtual bool KeyDown(const QString &key) { Q_UNUSED(key); return false; }
    virtual void ModeChanged() {}
    // Reads the data of these records off the window's thread and hands it
    // to BVListModel::rowsRead; a newer request replaces the one under way.
    virtual void readRows(const QStringList &ids) { Q_UNUSED(ids); }

    virtual void invalidateHeader() {}
    virtual void invalidateList() {}
    // A part of the list canvas, in its coordinates.
    virtual void invalidateListRect(qint64 x, qint64 y, qint64 w, qint64 h)
    {
        Q_UNUSED(x); Q_UNUSED(y); Q_UNUSED(w); Q_UNUSED(h);
    }
    virtual void invalidateTrack() {}
    // The header, list canvas or thumb changed place, size or visibility.
    virtual void layoutChanged() {}
    // A timer took a mode; restart asks to count its period again.
    virtual void timerChanged(bvlist::Timer timer, int mode, bool restart)
    {
        Q_UNUSED(timer); Q_UNUSED(mode); Q_UNUSED(restart);
    }
};

class BVListModel
{
public:
    static constexpr qint64 HeaderHeight = 23;
    static constexpr qint64 TrackWidth = 17;

    explicit BVListModel(BVListModelSink *sink = nullptr);
    void setSink(BVListModelSink *sink) { m_sink = sink ? sink : &m_silent; }

    // The control's open event: no sort mark, rows of 20, the table, empty.
    void Open();

    // --- rows and cells
    QString Cell(qint64 row, qint64 column) const { return Items.Cell(row, column); }
    // Cells of columns 0 to 11 raise TextLen; longer texts never lower it.
    // Rows added once the table has laid out its columns over rows (the
    // batches after a reload's first page) leave TextLen as it is, so the
    // columns do not move under the user when the rest of the list comes
    // in; a cell written with setCell still counts. Emptying the list
    // starts again.
    void setCell(qint64 row, qint64 column, const QString &text);
    void AddRow(const QString &text);
    // A whole row at once; the same as AddRow and setCell on each cell,
    // once RowsAdded() follows the run of rows (the end-of-adding timer is
    // restarted once, not per row).
    void AddRow(BVRowStore::Cells &&cells);
    // A run of whole rows at once (their cells are not copied); RowsAdded()
    // follows as after AddRow.
    void AddRows(std::vector<BVRowStore::Cells> &&rows);
    // The same for a run of compact rows (their texts made when asked for).
    void AddCompactRows(CompactRows &&rows);
    void RowsAdded();
    void DeleteAllRows();
    qint64 ListCount() const { return Items.ListCount(); }
    qint64 ListIndex() const { return Items.ListIndex(); }
    // Makes row the only selected one (-1: none) and raises Change.
    void setListIndex(qint64 row);
    bool Selected(qint64 row) const { return Items.Selected(row); }
    void setSelected(qint64 row, bool flag) { Items.setSelected(row, flag); }
    qint64 SelCount() const { return Items.SelCount(); }
    void Invalidate();
    // The table painter's width pass: ColWidth 0..8, the store's widths text,
    // NewWidth cleared and the header redrawn.
    void publishColumnWidths(const std::array<qint64, DocRow::ListColumns> &widths, const QString &text);
    // Empties the row caches, the queue and the icons, then the rows.
    void Reset();

    // --- mouse on the list canvas (canvas coordinates, ticks of 1/60 s)
    // Row under a point; bounded: -1 outside 0..ListCount-1. The grid gives
    // no row for a column outside 0..GridDivision-1 or without a cell width.
    qint64 hitTest(qint64 x, qint64 y, bool bounded) const;
    bool mouseDown(qint64 x, qint64 y, bool shift, bool command, bool contextual, qint64 ticks);
    void mouseDrag(qint64 x, qint64 y);
    void mouseUp(qint64 x, qint64 y, bool shift, bool command);

    // --- keys, as one-character texts (28..31 arrows, 3/13 Enter/Return,
    // 9 Tab, 1 Home, 4 End, 11 Page Up, 12 Page Down); with command held a
    // character other than "a" and "d" is nobody's: false, the host not asked
    bool keyDown(const QString &key, bool shift, bool command);

    // --- header
    void setHeading(qint64 column, const QString &text);
    void SortReset();
    qint64 SubHeaderClick(qint64 x) const;
    bool headerMouseDown(qint64 x, qint64 y, bool contextual);
    void headerMouseUp(qint64 x, qint64 y, bool contextual);

    // --- scrolling
    qint64 contentHeight() const;
    qint64 maxOffset() const { return contentHeight() - ListHeight; }
    qint64 clampOffset(double value) const;
    bool mouseWheel(qint64 deltaY, bool precise, bool shift);
    // y in the track's coordinates.
    bool trackMouseDown(qint64 y);
    // y in the thumb's coordinates.
    bool thumbMouseDown(qint64 y);
    void thumbMouseDrag(qint64 y);
    // x in the control's coordinates.
    void mouseMove(qint64 x);
    void mouseExit(bool buttonDown);
    void ScrollResfresh();
    void ResizeScroll();
    void SubScrollAlpha(double alpha);

    // --- modes and geometry
    void setDefaultRowHeight(qint64 height);
    void setViewMode(qint64 mode);
    void SubResize();
    // The control took a new size (Resizing): children follow their anchors.
    void setControlSize(qint64 width, qint64 height);
    qint64 listWidth() const { return controlWidth; }
    qint64 gridDivision() const { return GridDivision > 0 ? GridDivision : 1; }

    // --- lazy row data
    // After a paint: asks for the data of the rows the paint queued in
    // PictID that are not cached, the rows on the canvas first ("17X" keys),
    // unless the read under way already covers them. Painting never reads.
    void requestRows();
    // A read's result, on the window's thread: cached, the cache trimmed to
    // the painted range, and only the rows that got data redrawn. Records
    // no longer asked for (the list was reset, a picture dropped meanwhile)
    // are ignored.
    void rowsRead(const BVRowBatch &rows);
    // Records asked for whose data has not arrived.
    const QStringList &rowsPending() const { return m_reading; }
    // Trims the caches of a list with preview to its painted rows and five
    // rows on either side.
    void trimRows();
    bool removeLowRow();
    bool removeHighRow();
    void removeOtherRow();
    void removePicID(const QString &id);
    // Every row's picture, page count and note read again when next painted
    // (their records changed, which ones unknown).
    void removeAllPicIDs();

    // --- timers
    int timerMode(bvlist::Timer timer) const { return m_timerMode[size_t(timer)]; }
    void setTimerMode(bvlist::Timer timer, int mode);
    // Counts the period again; a timer that is off runs once.
    void restartTimer(bvlist::Timer timer);
    // A tick: a one-shot timer goes off first, then its action runs.
    void timerFired(bvlist::Timer timer);
    void TimerEndAddRow_Action();
    void TimerON_Action();
    void TimerOFF_Action();
    void TimerHide_Action();

    // --- the control's properties
    BVRowStore Items;
    double ScrollAlpha = 0;
    qint64 ScrollValue = 0;
    qint64 RowHeight = 18;
    double ScrollFactor = 0;
    bool MouseOverScroll = false;
    qint64 MouseDown = 0;
    qint64 ListHeight = 0;
    qint64 lastClickTicks = 0;
    qint64 lastClickX = 0;
    qint64 lastClickY = 0;
    qint64 DeltaValue = 0;
    qint64 LastScrollValue = -10;
    bool NewWidth = false;
    std::array<qint64, 13> ColWidth{};
    qint64 DisplayMode = 0;
    QHash<QString, QString> RowDetail;
    bool ListDraged = false;
    std::array<qint64, 13> TextLen{};
    bool DisplayScrollBack = false;
    QHash<QString, qint64> RowDoc;
    qint64 HeaderClickDown = 0;
    std::array<QString, 33> Heading;
    qint64 SortedColumn = 0;
    QImage SepHeader;
    qint64 GridWidth = 0;
    qint64 GridDivision = 0;
    BVRequestQueue PictID;
    qint64 startPos = 0;
    qint64 endPos = 0;
    // A null picture stands for "the host has none".
    QHash<QString, QImage> RowPicture;
    qint64 lastStart = 0;
    bool scrollDonw = false;
    QHash<QString, QImage> dicIcon;
    std::array<bool, 13> HideColumn{};

    // --- children's geometry, in the control's coordinates as designed
    qint64 controlWidth = 400;
    qint64 controlHeight = 200;
    bool headerVisible = true;
    qint64 listTop = 23;
    qint64 listHeight = 179;
    qint64 thumbLeft = 389;
    qint64 thumbTop = 25;
    qint64 thumbWidth = 8;
    qint64 thumbHeight = 156;
    // The opacity last applied to the thumb; 0 hides it.
    double thumbAlpha = 0;
    bool thumbVisible() const { return thumbAlpha != 0; }

private:
    qint64 thumbTopLimit() const { return listTop + 4; }
    qint64 thumbBottomLimit() const { return listTop + ListHeight - thumbHeight - 4; }
    // w of the track click and the drag: thumb pixels per content pixel.
    double thumbScale(bool absolute) const;
    void moveBackwardsOrForwards(bool backwards, bool shift, const QString &key);
    void keepInView(const QString &key);
    void scrollKey(ushort code);
    void evict();
    // Drops the cached page count, picture and detail of a record.
    void dropRowData(const QString &id);
    QSet<QString> rowIDs() const;
    // Drops the cached data of the first two rows holding a picture, from row
    // `from` stepping by `step` (1 or -1) through row `to`; false when fewer
    // than two held one.
    bool removeTwoRows(qint64 from, qint64 to, int step);
    // Drops the first picture whose record is not among ids; false when none.
    bool removeOtherRow(const QSet<QString> &ids);

    BVListModelSink m_silent;
    BVListModelSink *m_sink;
    QStringList m_reading;
    std::array<int, bvlist::TimerCount> m_timerMode{};
    // The table's widths were laid out over the rows the list holds.
    bool m_widthsSettled = false;
};
