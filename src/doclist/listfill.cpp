#include "doclist/listfill.h"

#include "doclist/bvlistbox.h"

void ListFill::restore(const QString &currentId, const QSet<QString> &selectedIds,
                       std::function<void(qint64 row)> makeCurrent)
{
    m_currentId = currentId;
    m_selectedIds = selectedIds;
    m_makeCurrent = std::move(makeCurrent);
}

void ListFill::add(ListQuery::DocumentRow &&row)
{
    ListQuery::addToTotals(m_totals, m_foldersWithTotals, row);
    m_amounts.insert(row.recordId, row.amount);
    const bool current = !m_currentId.isEmpty() && row.id() == m_currentId;
    const bool selected = !m_selectedIds.isEmpty() && m_selectedIds.contains(row.id());
    m_list.AddRow(std::move(row.cells));
    const qint64 index = m_list.LastIndex();
    if (current && m_makeCurrent)
        m_makeCurrent(index);
    if (selected)
        m_list.setSelected(index, true);
}

bool ListFill::addRows(Database &db, const QVector<qint64> &ids, ListQuery::RowReader &reader, qint64 *rows)
{
    qint64 added = 0;
    const bool ok = ListQuery::readRows(db, ids, reader, [&](ListQuery::DocumentRow &&row) {
        add(std::move(row));
        ++added;
    });
    if (added > 0)
        m_list.RowsAdded();
    if (rows)
        *rows = added;
    return ok;
}

void ListFill::addRows(std::vector<ListQuery::DocumentRow> &&rows)
{
    for (ListQuery::DocumentRow &row : rows)
        add(std::move(row));
    if (!rows.empty())
        m_list.RowsAdded();
    rows.clear();
}
