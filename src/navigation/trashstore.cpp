#include "navigation/trashstore.h"

#include "archive/database.h"

namespace Trash {

Result<void> setInTrash(Database &db, const QVector<qint64> &ids, bool inTrash)
{
    return runInSavepoint(db, QStringLiteral("nav_trash_flag"), [&] {
        for (const qint64 id : ids) {
            if (!db.SQLExecute(QStringLiteral("UPDATE Item SET ToDel=? WHERE ID=? AND ToDel IS NOT NULL AND ToDel<>''"),
                               {inTrash, id}))
                return false;
        }
        return true;
    });
}

Result<void> deleteForGood(Database &db, const QVector<qint64> &ids)
{
    return runInSavepoint(db, QStringLiteral("nav_trash_delete"), [&] {
        for (const qint64 id : ids) {
            if (!db.SQLExecute(QStringLiteral("DELETE FROM Scan WHERE ItemID=?"), {id})
                || !db.SQLExecute(QStringLiteral("DELETE FROM DocIndex WHERE ItemID=?"), {id})
                || !db.SQLExecute(QStringLiteral("DELETE FROM Item WHERE ID=?"), {id}))
                return false;
        }
        return true;
    });
}

Result<QVector<qint64>> emptyTrash(Database &db)
{
    QVector<qint64> ids;
    const Result<void> run = runInSavepoint(db, QStringLiteral("nav_trash_empty"), [&] {
        const bool listed = db.SQLSelectEach(QStringLiteral("SELECT ID FROM Item WHERE ToDel ORDER BY ID"), {}, [&](const RecordSet &row) {
            ids.append(row.integer(0));
            return true;
        });
        return listed
            && db.SQLExecute(QStringLiteral("DELETE FROM Scan WHERE ItemID IN (SELECT ID FROM Item WHERE ToDel)"))
            && db.SQLExecute(QStringLiteral("DELETE FROM DocIndex WHERE ItemID IN (SELECT ID FROM Item WHERE ToDel)"))
            && db.SQLExecute(QStringLiteral("DELETE FROM Item WHERE ToDel"));
    });
    if (!run)
        return run.error();
    return ids;
}

} // namespace Trash
