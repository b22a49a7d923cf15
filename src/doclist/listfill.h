#pragma once

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>

#include "doclist/listquery.h"

class BVListBox;

// Appends DocumentRows to the document list the way the reload and every
// later batch do: the cells, the totals of the folders that count, the
// stored amount of each record by its ID (the selection sums add these, not
// the rounded display text), and the selection taken before the reload put
// back as its rows arrive.
class ListFill
{
public:
    ListFill(BVListBox &list, QMap<QString, double> &totals, const QMap<QString, bool> &foldersWithTotals,
             QHash<qint64, double> &amounts)
        : m_list(list), m_totals(totals), m_foldersWithTotals(foldersWithTotals), m_amounts(amounts)
    {
    }

    // The record that was current and the records that were selected (only
    // kept when several were). `makeCurrent` is called with the row of the
    // current record once all its cells are written.
    void restore(const QString &currentId, const QSet<QString> &selectedIds,
                 std::function<void(qint64 row)> makeCurrent);

    // Reads the records `ids` (a slice of the ID list) into the list in that
    // order; false when the statement failed. `rows` counts the rows appended.
    bool addRows(Database &db, const QVector<qint64> &ids, ListQuery::RowReader &reader, qint64 *rows = nullptr);
    // Appends rows read before (the first page, read off the window's thread).
    void addRows(std::vector<ListQuery::DocumentRow> &&rows);

private:
    void add(ListQuery::DocumentRow &&row);

    BVListBox &m_list;
    QMap<QString, double> &m_totals;
    const QMap<QString, bool> &m_foldersWithTotals;
    QHash<qint64, double> &m_amounts;
    QString m_currentId;
    QSet<QString> m_selectedIds;
    std::function<void(qint64 row)> m_makeCurrent;
};
