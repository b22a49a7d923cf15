/*
 * Appends a read block to the list, keeping the row amounts, the totals and the restored selection
 * in step with the rows.
 */
#include "doclist/listfill.h"

#include "doclist/bvlistbox.h"

void ListFill::restore(qint64 currentId, const QSet<qint64> &selectedIds)
{
    m_currentId = currentId;
    m_selectedIds = &selectedIds;
}

void ListFill::add(ListQuery::RowBlock &&block)
{
    // The block's rows take list indices from the current count on, so its row i becomes list row
    // first + i.
    const qint64 first = m_list.ListCount();
    // With an empty set, only the current record is selected again.
    const bool several = m_selectedIds && !m_selectedIds->isEmpty();
    QVector<qint64> selected;
    m_amounts.append(block.cells, block.amounts);
    for (size_t i = 0; i < block.ids.size(); ++i) {
        const qint64 id = block.ids[i];
        // The current row is the lowest selected one: selecting it is
        // making it current, also beside rows selected before it.
        if ((m_currentId != 0 && id == m_currentId) || (several && m_selectedIds->contains(id)))
            selected.append(first + qint64(i));
    }
    for (auto it = block.totals.constBegin(); it != block.totals.constEnd(); ++it)
        m_totals[it.key()] += it.value();
    const bool any = !block.cells.empty();
    m_list.AddCompactRows(std::move(block.cells));
    for (const qint64 row : selected)
        m_list.setSelected(row, true);
    m_restored += selected.size();
    // An empty block still adds its totals but does not call RowsAdded.
    if (any)
        m_list.RowsAdded();
}
