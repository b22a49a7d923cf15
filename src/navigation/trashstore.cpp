/*
 * Runs the trash writes, each inside its own named savepoint through runInSavepoint. The
 * statements are chained with &&, so the first failure skips the rest and the lambda's result
 * reports it.
 */
#include "navigation/trashstore.h"

#include "archive/database.h"
#include "archive/sqlcondition.h"

namespace Trash {

// The records' set is one bound value: each statement goes over all of them.
Result<void> setInTrash(Database &db, const QVector<qint64> &ids, bool inTrash)
{
    return runInSavepoint(db, QStringLiteral("nav_trash_flag"), [&] {
        // The ToDel test leaves alone records whose flag is NULL or empty. IDs that match no Item
        // row change nothing.
        return db.SQLExecute(QStringLiteral("UPDATE Item SET ToDel=? WHERE ID IN (SELECT value FROM json_each(?)) "
                                            "AND ToDel IS NOT NULL AND ToDel<>''"),
                             {inTrash, SqlCondition::idArray(ids)});
    });
}

Result<void> deleteForGood(Database &db, const QVector<qint64> &ids)
{
    const QString set = SqlCondition::idArray(ids);
    return runInSavepoint(db, QStringLiteral("nav_trash_delete"), [&] {
        // Scan and DocIndex rows go first, while the Item rows they name still exist and the same
        // ID set still finds them.
        return db.SQLExecute(QStringLiteral("DELETE FROM Scan WHERE ItemID IN (SELECT value FROM json_each(?))"), {set})
            && db.SQLExecute(QStringLiteral("DELETE FROM DocIndex WHERE ItemID IN (SELECT value FROM json_each(?))"), {set})
            && db.SQLExecute(QStringLiteral("DELETE FROM Item WHERE ID IN (SELECT value FROM json_each(?))"), {set});
    });
}

Result<QVector<qint64>> emptyTrash(Database &db, std::atomic<qint64> *found)
{
    QVector<qint64> ids;
    const Result<void> run = runInSavepoint(db, QStringLiteral("nav_trash_empty"), [&] {
        // The IDs are listed, in ID order, before any delete, because once the Item rows are gone
        // they can no longer be read back.
        const bool listed = db.SQLSelectEach(QStringLiteral("SELECT ID FROM Item WHERE ToDel ORDER BY ID"), {}, [&](const RecordSet &row) {
            ids.append(row.integer(0));
            return true;
        });
        // The count is stored only after a successful listing, and before the deletes, so a
        // watcher sees it while they run.
        if (listed && found)
            *found = ids.size();
        return listed
            && db.SQLExecute(QStringLiteral("DELETE FROM Scan WHERE ItemID IN (SELECT ID FROM Item WHERE ToDel)"))
            && db.SQLExecute(QStringLiteral("DELETE FROM DocIndex WHERE ItemID IN (SELECT ID FROM Item WHERE ToDel)"))
            && db.SQLExecute(QStringLiteral("DELETE FROM Item WHERE ToDel"));
    });
    // On failure the listed IDs are dropped and only the error is returned.
    if (!run)
        return run.error();
    return ids;
}

} // namespace Trash
