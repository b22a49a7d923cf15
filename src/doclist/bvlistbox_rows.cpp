/*
 * Holds the rows of the list and their selection. Cells live in three stores: single rows in a
 * deque, whole vectors of rows kept as runs, and compact runs. m_rows is a vector of Places
 * pointing into them, so the list order is changed by reordering Places without moving any cells.
 * The selection is a RowSelection of disjoint runs of positions in m_rows, with a count, and Sort
 * remaps it and m_lastIndex to the new positions. DeleteAllRows empties all of this, handing long
 * lists to a worker to free.
 */
#include "doclist/bvlistbox_rows.h"

#include "archive/worker.h"

#include <malloc.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <utility>

// --- RowSelection

bool RowSelection::contains(qint64 row) const { return runEnd(row) != -1; }

// Runs are keyed by first row with the last row as value; only the run just before the first one
// starting after row can hold it. Runs {2-5, 9-9}: row 4 gives 5, row 7 gives -1.
qint64 RowSelection::runEnd(qint64 row) const
{
    auto after = m_runs.upper_bound(row);
    if (after == m_runs.begin())
        return -1;
    const auto run = std::prev(after);
    return row <= run->second ? run->second : -1;
}

void RowSelection::add(qint64 first, qint64 last)
{
    if (first > last)
        return;
    // The runs that touch or adjoin first..last join it.
    auto it = m_runs.upper_bound(first);
    // Steps back to a run that ends at first - 1 or later, so it is merged too.
    if (it != m_runs.begin() && std::prev(it)->second >= first - 1)
        --it;
    // Takes in every run starting no later than last + 1: runs {2-5, 7-8} and add(6, 6) become
    // {2-8}, and the count loses 4 and 2 and gains 7.
    while (it != m_runs.end() && it->first <= last + 1) {
        first = std::min(first, it->first);
        last = std::max(last, it->second);
        m_count -= it->second - it->first + 1;
        it = m_runs.erase(it);
    }
    m_runs.emplace_hint(it, first, last);
    m_count += last - first + 1;
}

void RowSelection::remove(qint64 row)
{
    auto after = m_runs.upper_bound(row);
    if (after == m_runs.begin())
        return;
    const auto run = std::prev(after);
    const qint64 first = run->first, last = run->second;
    // A row past the end of the run before it is not selected, so nothing changes and the count
    // stays.
    if (row > last)
        return;
    m_runs.erase(run);
    // The run is split around the row: removing 3 from 2-5 leaves 2-2 and 4-5.
    if (first < row)
        m_runs.emplace(first, row - 1);
    if (row < last)
        m_runs.emplace(row + 1, last);
    --m_count;
}

void RowSelection::clear()
{
    m_runs.clear();
    m_count = 0;
}

// --- BVRowStore

BVRowStore::BVRowStore() = default;

BVRowStore::~BVRowStore() = default;

void BVRowStore::AddRow(const QString &text)
{
    // Only the first cell is filled; the others stay empty.
    Cells cells;
    cells[0] = text;
    AddRow(std::move(cells));
}

void BVRowStore::AddRow(Cells &&cells)
{
    // Adding to the deque keeps earlier rows where they are, so the pointers in m_rows stay valid.
    m_rows.append({&m_single.emplace_back(std::move(cells))});
    m_lastIndex = m_rows.size() - 1;
}

void BVRowStore::AddRows(std::vector<Cells> &&rows)
{
    if (rows.empty())
        return;
    m_rows.reserve(m_rows.size() + qsizetype(rows.size()));
    // Moving the vector into m_runs keeps its buffer, so these pointers stay valid after the move.
    for (Cells &cells : rows)
        m_rows.append({&cells});
    m_runs.push_back(std::move(rows));
    m_lastIndex = m_rows.size() - 1;
}

void BVRowStore::AddCompactRows(CompactRows &&rows)
{
    if (rows.empty())
        return;
    const CompactRows &run = m_compact.emplace_back(std::move(rows));
    m_rows.reserve(m_rows.size() + qsizetype(run.size()));
    // A compact row is addressed by its run and its index, with no cell array.
    for (size_t row = 0; row < run.size(); ++row)
        m_rows.append({nullptr, &run, row});
    m_lastIndex = m_rows.size() - 1;
}

void BVRowStore::reserve(qint64 rows)
{
    // Only ever grows the capacity.
    if (rows > m_rows.capacity())
        m_rows.reserve(rows);
}

void BVRowStore::DeleteAllRows()
{
    // The mark is for this emptying only, long list or not.
    const bool giveBack = std::exchange(m_giveBack, false);
    // A long list takes tens of milliseconds to free: a worker frees it
    // while the window goes on. Its result is nothing to wait for.
    if (m_rows.size() > kFreedAside) {
        // One worker is made on first need and reused for later emptyings.
        if (!m_freeing)
            m_freeing = std::make_unique<Worker>(nullptr);
        // The three stores are moved out and left empty here.
        auto rows = std::make_shared<std::tuple<std::deque<Cells>, std::vector<std::vector<Cells>>, std::deque<CompactRows>>>(
            std::exchange(m_single, {}), std::exchange(m_runs, {}), std::exchange(m_compact, {}));
        // The job holds the only reference: one left here would free the
        // rows on this thread whenever the job let go of its own first.
        m_freeing->start(
            [rows = std::move(rows), giveBack, observer = m_freeingObserver](const Worker::Cancel &) mutable {
                // The observer is called on the worker before the rows are freed.
                if (observer)
                    observer();
                rows.reset();
                // glibc keeps what the rows held: they were made on the
                // reading threads, in arenas of their own, and the next
                // list is often made in others.
                if (giveBack)
                    malloc_trim(0);
                return true;
            },
            [](bool) {});
    } else {
        // Short lists are freed right here.
        m_single.clear();
        m_runs.clear();
        m_compact.clear();
    }
    // Cleared after the stores since its Places only point into them.
    m_rows.clear();
    m_selected.clear();
    m_lastIndex = -1;
}

QString BVRowStore::text(const Place &place, qint64 column) const
{
    return place.cells ? (*place.cells)[size_t(column)] : place.run->cell(place.row, int(column));
}

std::optional<qint64> BVRowStore::id(const Place &place) const
{
    // A compact row keeps a numeric id; a whole row parses its id cell, and text that is not a
    // number gives no id.
    if (!place.cells)
        return place.run->row(place.row).id;
    bool number = false;
    const qint64 id = (*place.cells)[DocRow::CellID].trimmed().toLongLong(&number);
    return number ? std::optional<qint64>(id) : std::nullopt;
}

QVector<qint64> BVRowStore::SelectedIds() const
{
    QVector<qint64> ids;
    ids.reserve(qsizetype(m_selected.size()));
    // Rows without an id are left out, so the result can be shorter than the selection.
    for (const qint64 row : m_selected) {
        if (const std::optional<qint64> id = this->id(m_rows[row]))
            ids.append(*id);
    }
    return ids;
}

QVector<QPair<qint64, QString>> BVRowStore::SelectedIdsWith(qint64 column) const
{
    QVector<QPair<qint64, QString>> rows;
    // A column out of range gives an empty result.
    if (column < 0 || column >= CellCount)
        return rows;
    rows.reserve(qsizetype(m_selected.size()));
    for (const qint64 row : m_selected) {
        if (const std::optional<qint64> id = this->id(m_rows[row]))
            rows.append({*id, text(m_rows[row], column)});
    }
    return rows;
}

QString BVRowStore::Cell(qint64 row, qint64 column) const
{
    // Out-of-range rows or columns read as an empty string.
    if (row < 0 || row >= ListCount() || column < 0 || column >= CellCount)
        return {};
    return text(m_rows[row], column);
}

void BVRowStore::setCell(qint64 row, qint64 column, const QString &text)
{
    if (row < 0 || row >= ListCount() || column < 0 || column >= CellCount)
        return;
    Place &place = m_rows[row];
    // A compact row written to becomes a whole one.
    if (!place.cells)
        place = {&m_single.emplace_back(place.run->cells(place.row))};
    (*place.cells)[size_t(column)] = text;
}

bool BVRowStore::Selected(qint64 row) const
{
    return m_selected.contains(row);
}

void BVRowStore::setSelected(qint64 row, bool flag)
{
    if (row < 0 || row >= ListCount())
        return;
    if (flag)
        m_selected.add(row, row);
    else
        m_selected.remove(row);
}

void BVRowStore::selectRange(qint64 first, qint64 last)
{
    // Swapped and clamped to the list; on an empty list the range becomes 0 to -1, which add
    // ignores.
    if (first > last)
        std::swap(first, last);
    m_selected.add(std::max<qint64>(first, 0), std::min(last, ListCount() - 1));
}

void BVRowStore::setListIndex(qint64 row)
{
    // The selection becomes this one row, or nothing when the row is out of range.
    m_selected.clear();
    if (row >= 0 && row < ListCount())
        m_selected.add(row, row);
}

void BVRowStore::setColumnCount(qint64 n)
{
    m_columnCount = std::clamp<qint64>(n, 0, MaxColumns);
}

qint64 BVRowStore::ColumnSortDirection(qint64 column) const
{
    // An invalid column has no direction, 0.
    return validColumn(column) ? m_direction[size_t(column)] : 0;
}

void BVRowStore::setColumnSortDirection(qint64 column, qint64 direction)
{
    if (validColumn(column))
        m_direction[size_t(column)] = direction;
}

void BVRowStore::Sort(qint64 column)
{
    // Fewer than two rows need no order.
    if (column < 0 || column >= CellCount || m_rows.size() < 2)
        return;
    const bool descending = ColumnSortDirection(column) == -1;
    QVector<qint64> order(m_rows.size());
    for (qint64 i = 0; i < order.size(); ++i)
        order[i] = i;
    // Each text made once, not at every comparison.
    QStringList texts;
    texts.reserve(m_rows.size());
    for (const Place &place : std::as_const(m_rows))
        texts.append(text(place, column));
    // Stable, so rows with equal text, ignoring case, keep their order; only -1 sorts descending.
    std::stable_sort(order.begin(), order.end(), [&](qint64 a, qint64 b) {
        const int c = QString::compare(texts[a], texts[b], Qt::CaseInsensitive);
        return descending ? c > 0 : c < 0;
    });
    QVector<Place> rows;
    rows.reserve(m_rows.size());
    RowSelection selected;
    // Copied first, since m_lastIndex changes inside the loop and must not match a later original
    // index.
    const qint64 lastIndex = m_lastIndex;
    for (qint64 i = 0; i < order.size(); ++i) {
        rows.append(m_rows[order[i]]);
        // The selection and the last index move with their rows: texts b, a, c sort to a, b, c,
        // and a selected row 0 becomes row 1.
        if (m_selected.contains(order[i]))
            selected.add(i, i);
        if (order[i] == lastIndex)
            m_lastIndex = i;
    }
    m_rows = std::move(rows);
    m_selected = std::move(selected);
}
