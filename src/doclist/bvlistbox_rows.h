#pragma once

#include <QPair>
#include <QString>
#include <QVector>

#include <array>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "doclist/compactrows.h"
#include "doclist/docrow.h"

class Worker;

// The selected rows of the list, kept as runs of consecutive rows: selecting
// every row, a Shift range or clearing costs as much as the runs it touches,
// not as the rows it names, however long the list.
//   add(0, 99999) -> one run, size() 100000
//   then remove(5) -> runs {0..4, 6..99999}, contains(5) false, first() 0, last() 99999
//   then add(5, 5) -> one run again
class RowSelection
{
public:
    bool empty() const { return m_count == 0; }
    qint64 size() const { return m_count; }
    // The lowest and the highest selected row, -1 when none.
    qint64 first() const { return m_runs.empty() ? -1 : m_runs.begin()->first; }
    qint64 last() const { return m_runs.empty() ? -1 : m_runs.rbegin()->second; }
    bool contains(qint64 row) const;
    // The last row of the run that holds `row`, -1 when it is not selected.
    qint64 runEnd(qint64 row) const;
    // Rows first to last, both included.
    void add(qint64 first, qint64 last);
    void remove(qint64 row);
    void clear();

    // The runs, first row to last row (both included), lowest first.
    const std::map<qint64, qint64> &runs() const { return m_runs; }

    // Walks the selected rows, lowest first.
    class const_iterator
    {
    public:
        using Runs = std::map<qint64, qint64>::const_iterator;
        using iterator_category = std::forward_iterator_tag;
        using value_type = qint64;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = qint64;
        const_iterator(Runs run, Runs end) : m_run(run), m_end(end), m_row(run != end ? run->first : 0) {}
        qint64 operator*() const { return m_row; }
        const_iterator &operator++()
        {
            if (m_row < m_run->second) {
                ++m_row;
            } else {
                ++m_run;
                m_row = m_run != m_end ? m_run->first : 0;
            }
            return *this;
        }
        bool operator==(const const_iterator &other) const { return m_run == other.m_run && m_row == other.m_row; }
        bool operator!=(const const_iterator &other) const { return !(*this == other); }

    private:
        Runs m_run;
        Runs m_end;
        qint64 m_row;
    };
    const_iterator begin() const { return {m_runs.begin(), m_runs.end()}; }
    const_iterator end() const { return {m_runs.end(), m_runs.end()}; }

private:
    std::map<qint64, qint64> m_runs;
    qint64 m_count = 0;
};

// The hidden row store of the document list: rows of 21 text cells (named
// by DocRow), whole or as runs of compact rows whose texts are made when
// asked for, one selected flag per row, and the column settings of the
// table. Rows or columns outside the store are ignored: getters answer "" or
// false and setters do nothing, so a host that reads row -1 gets nothing
// back.
class BVRowStore
{
public:
    static constexpr int CellCount = DocRow::CellsPerRow;
    static constexpr int MaxColumns = 33;

    using Cells = DocRow::Cells;

    BVRowStore();
    // Waits for the rows being freed.
    ~BVRowStore();
    // The list order points at the cells: a copy would point at another store's.
    BVRowStore(const BVRowStore &) = delete;
    BVRowStore &operator=(const BVRowStore &) = delete;

    qint64 ListCount() const { return qint64(m_rows.size()); }
    // Appends a row whose cell 0 is text.
    void AddRow(const QString &text);
    // Appends a row with all its cells at once.
    void AddRow(Cells &&cells);
    // Appends a run of rows at once; their cells stay where they are, so a
    // batch costs as little as its count, not its texts.
    void AddRows(std::vector<Cells> &&rows);
    // Appends a run of compact rows, kept as they are.
    void AddCompactRows(CompactRows &&rows);
    // Room for `rows` rows, so a long list is not moved while it fills.
    void reserve(qint64 rows);
    // Index of the row added by the latest AddRow, -1 when none.
    qint64 LastIndex() const { return m_lastIndex; }
    void DeleteAllRows();
    // The next emptying of a long list hands what it frees back to the
    // system, once its rows are freed.
    void giveBackWhenEmptied() { m_giveBack = true; }
    // For tests: called on the thread that frees an emptied long list, just
    // before it lets go of the rows (it may hold them there).
    void setFreeingObserver(std::function<void()> observer) { m_freeingObserver = std::move(observer); }

    QString Cell(qint64 row, qint64 column) const;
    void setCell(qint64 row, qint64 column, const QString &text);

    bool Selected(qint64 row) const;
    void setSelected(qint64 row, bool flag);
    // Rows first to last (both included, in either order) selected, beside
    // those selected before; rows outside the store are left out.
    void selectRange(qint64 first, qint64 last);
    qint64 SelCount() const { return m_selected.size(); }
    // The lowest selected row, -1 when none.
    qint64 ListIndex() const { return m_selected.first(); }
    qint64 HighestSelected() const { return m_selected.last(); }
    // That row becomes the only selected one; -1 (or a row outside) clears.
    void setListIndex(qint64 row);
    const RowSelection &selectedRows() const { return m_selected; }
    // The record IDs of the selected rows, top to bottom, for the commands
    // on the selection; a row whose ID cell is no number is left out. With
    // `column`, each comes with that cell's text:
    //   rows {ID "4", ID "x", ID "9" in the trash}, all selected
    //     SelectedIds() -> {4, 9}   SelectedIdsWith(CellInTrash) -> {{4, ""}, {9, "X"}}
    QVector<qint64> SelectedIds() const;
    QVector<QPair<qint64, QString>> SelectedIdsWith(qint64 column) const;

    qint64 ColumnCount() const { return m_columnCount; }
    void setColumnCount(qint64 n);
    QString ColumnWidths() const { return m_columnWidths; }
    void setColumnWidths(const QString &text) { m_columnWidths = text; }
    // 1 ascending, -1 descending, 0 none; kept for the life of the store.
    qint64 ColumnSortDirection(qint64 column) const;
    void setColumnSortDirection(qint64 column, qint64 direction);
    // Orders the rows by the text of `column`, in that column's direction;
    // selected rows stay selected.
    void Sort(qint64 column);

private:
    // Rows beyond which DeleteAllRows frees them on another thread.
    static constexpr qsizetype kFreedAside = 5000;
    static bool validColumn(qint64 column) { return column >= 0 && column < MaxColumns; }

    // Where a row lives: its whole cells, or its place in a run of compact rows.
    struct Place
    {
        Cells *cells = nullptr;
        const CompactRows *run = nullptr;
        size_t row = 0;
    };
    QString text(const Place &place, qint64 column) const;
    std::optional<qint64> id(const Place &place) const;

    // The cells live where they were appended: rows added one by one (or
    // written to) in m_single, runs in m_runs and m_compact (none moves a
    // row once it is in); m_rows holds each row's place in list order.
    std::deque<Cells> m_single;
    std::vector<std::vector<Cells>> m_runs;
    std::deque<CompactRows> m_compact;
    QVector<Place> m_rows;
    RowSelection m_selected;
    qint64 m_lastIndex = -1;
    qint64 m_columnCount = 1;
    QString m_columnWidths;
    std::array<qint64, MaxColumns> m_direction{};
    // Frees the cells of a long list that was emptied, made at the first.
    std::unique_ptr<Worker> m_freeing;
    bool m_giveBack = false;
    std::function<void()> m_freeingObserver;
};
