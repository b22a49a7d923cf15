/*
 * Writes the last-change stamp as a decimal count of seconds, updating the Config row or inserting
 * it when the update touched none, and can wrap that in its own savepoint and commit.
 */
#include "archive/laststamp.h"

#include "app/forms.h"
#include "archive/database.h"
#include "archive/writerun.h"

namespace LastChange {

QString stampText(const QDateTime &moment) { return QString::number(Forms::secondsSince1904(moment)); }

bool stamp(Database &db, const QDateTime &now)
{
    const QString text = stampText(now);
    if (!db.SQLExecute(QStringLiteral("UPDATE Config SET Value=? WHERE Name='DBLastChange'"), {text}))
        return false;
    // No changed row means no DBLastChange row existed, so one is inserted.
    return db.ChangedRows() > 0
        || db.InsertRecord(QStringLiteral("Config"), {{QStringLiteral("Name"), QStringLiteral("DBLastChange")},
                                                      {QStringLiteral("Value"), text}});
}

bool write(Database &db, const QDateTime &now)
{
    if (!db.Connect())
        return false;
    const bool stamped = runInSavepoint(db, QStringLiteral("stamp"), [&] { return stamp(db, now); }).ok();
    return commitRun(db).ok() && stamped;
}

} // namespace LastChange
