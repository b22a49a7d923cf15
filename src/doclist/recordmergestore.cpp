/*
 * Carries out a merge plan as SQL writes: each other record's Scan and DocIndex rows are moved
 * onto the survivor and its Item row deleted, then the survivor's Scan rows are numbered again by
 * rowid.
 */
#include "doclist/recordmergestore.h"

#include "archive/database.h"

namespace RecordMerge {

bool apply(Database &db, const Plan &plan)
{
    for (const qint64 other : plan.others) {
        if (!db.SQLExecute(QStringLiteral("UPDATE Scan SET ItemID=? where ItemID=?"), {plan.survivor, other})
            || !db.SQLExecute(QStringLiteral("UPDATE DocIndex SET ItemID=? where ItemID=?"), {plan.survivor, other})
            || !db.SQLExecute(QStringLiteral("DELETE FROM Item where ID=?"), {other}))
            return false;
    }
    // The rowids are collected first and the pages written afterwards, so no update runs inside
    // the select's callback.
    QVector<qint64> rows;
    const bool listed = db.SQLSelectEach(QStringLiteral("SELECT rowid FROM Scan where ItemID=? order by rowid"),
                                         {plan.survivor}, [&rows](const RecordSet &row) {
                                             rows.append(row.integer(0));
                                             return true;
                                         });
    if (!listed)
        return false;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Example: survivor rows with rowids 4, 9 and 12 become pages 1, 2 and 3.
        if (!db.SQLExecute(QStringLiteral("UPDATE Scan SET Page=? where rowid=?"), {qint64(i + 1), rows[i]}))
            return false;
    }
    return true;
}

} // namespace RecordMerge
