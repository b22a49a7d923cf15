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
    m_list.AddRow(row.cells[0]);
    const qint64 index = m_list.LastIndex();
    for (int cell = 1; cell < int(row.cells.size()); ++cell) {
        if (!row.cells[size_t(cell)].isEmpty())
            m_list.setCell(index, cell, row.cells[size_t(cell)]);
    }
    ListQuery::addToTotals(m_totals, m_foldersWithTotals, row);
    m_amounts.insert(row.id().toLongLong(), row.amount);
    if (!m_currentId.isEmpty() && row.id() == m_currentId && m_makeCurrent)
        m_makeCurrent(index);
    if (m_selectedIds.contains(row.id()))
        m_list.setSelected(index, true);
}

bool ListFill::addRows(Database &db, const QVector<qint64> &ids, ListQuery::RowReader &reader, qint64 *rows)
{
    qint64 added = 0;
    const bool ok = ListQuery::readRows(db, ids, reader, [&](ListQuery::DocumentRow &&row) {
        add(std::move(row));
        ++added;
    });
    if (rows)
        *rows = added;
    return ok;
}
