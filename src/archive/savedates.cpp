/*
 * Reads and compares the SaveDate stamps of Item rows. read() and changedSince() share one query
 * that fetches the stored stamp of each requested ID, and without() then drops the changed IDs
 * from a batch.
 */
#include "archive/savedates.h"

#include <QSet>

#include <algorithm>

#include "archive/database.h"
#include "archive/sqlcondition.h"
#include "archive/writerun.h"

namespace SaveDates {

namespace {

bool readInto(Database &db, const QVector<qint64> &ids, Loaded &stored)
{
    // json_each turns the bound ID array into rows. The join yields only IDs that exist in Item,
    // so missing records never reach the callback and a repeated ID only overwrites its own entry.
    return db.SQLSelectEach(QStringLiteral("SELECT Item.ID,Item.SaveDate FROM json_each(?) AS j "
                                           "CROSS JOIN Item ON Item.ID=j.value"),
                            {SqlCondition::idArray(ids)}, [&stored](const RecordSet &row) {
                                stored.insert(row.integer(0), row.text(1));
                                return true;
                            });
}

} // namespace

Loaded read(Database &db, const QVector<qint64> &ids)
{
    Loaded stored;
    // An empty list skips the query, and a failed Connect() gives an empty map; readInto's own
    // success flag is not passed on.
    if (!ids.isEmpty() && db.Connect())
        readInto(db, ids, stored);
    return stored;
}

Result<QVector<qint64>> changedSince(Database &db, const Loaded &loaded)
{
    QVector<qint64> changed;
    if (loaded.isEmpty())
        return changed;
    Loaded stored;
    if (!readInto(db, loaded.keys(), stored))
        return runError(db);
    for (auto it = loaded.cbegin(); it != loaded.cend(); ++it) {
        const auto now = stored.constFind(it.key());
        if (now == stored.cend() || *now != it.value())
            changed.append(it.key());
    }
    // QHash iteration order is arbitrary, so the IDs are sorted to give callers ascending order.
    std::sort(changed.begin(), changed.end());
    return changed;
}

QVector<qint64> without(const QVector<qint64> &ids, const QVector<qint64> &left)
{
    // A set keeps each lookup constant-time; the order and repeats of `ids` survive, e.g. ({3, 3,
    // 5}, {5}) -> {3, 3}.
    const QSet<qint64> leftOut(left.cbegin(), left.cend());
    QVector<qint64> kept;
    kept.reserve(ids.size());
    for (const qint64 id : ids)
        if (!leftOut.contains(id))
            kept.append(id);
    return kept;
}

} // namespace SaveDates
