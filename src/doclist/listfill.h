#pragma once

#include <QMap>
#include <QSet>
#include <QString>

#include <vector>

#include "doclist/listquery.h"
#include "doclist/listtotals.h"

class BVListBox;

// Appends blocks of rows read off the window's thread to the document list
// the way the reload and every later batch do: the cells (not copied), the
// block's totals added to the list's, the stored amount and currency of each
// row in the list's order (the selection sums add these, not the rounded
// display text), and
// the selection taken before the reload put back as its rows arrive.
// Putting a row's selection back raises nothing: the caller tells the
// selection handler once the rows are in (restored()).
class ListFill
{
public:
    ListFill(BVListBox &list, QMap<QString, double> &totals, ListTotals::RowAmounts &amounts)
        : m_list(list), m_totals(totals), m_amounts(amounts)
    {
    }

    // The record that was current (0: none) and the records that were
    // selected (only kept when several were); `selectedIds` must outlive
    // the filler.
    void restore(qint64 currentId, const QSet<qint64> &selectedIds);
    // Rows selected again by this filler.
    qint64 restored() const { return m_restored; }

    // Appends the rows of `block` in its order.
    void add(ListQuery::RowBlock &&block);

private:
    BVListBox &m_list;
    QMap<QString, double> &m_totals;
    ListTotals::RowAmounts &m_amounts;
    qint64 m_currentId = 0;
    const QSet<qint64> *m_selectedIds = nullptr;
    qint64 m_restored = 0;
};
