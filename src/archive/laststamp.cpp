#include "archive/laststamp.h"

#include "app/forms.h"
#include "archive/database.h"
#include "archive/writerun.h"

namespace LastChange {

QString stampText(const QDateTime &moment) { return QString::number(Forms::secondsSince1904(moment)); }

bool write(Database &db, const QDateTime &now)
{
    if (!db.Connect())
        return false;
    const QString stamp = stampText(now);
    const auto writeStamp = [&] {
        if (!db.SQLExecute(QStringLiteral("UPDATE Config SET Value=? WHERE Name='DBLastChange'"), {stamp}))
            return false;
        return db.ChangedRows() > 0
            || db.InsertRecord(QStringLiteral("Config"), {{QStringLiteral("Name"), QStringLiteral("DBLastChange")},
                                                          {QStringLiteral("Value"), stamp}});
    };
    const bool stamped = runInSavepoint(db, QStringLiteral("stamp"), writeStamp).ok;
    return db.Commit() && stamped;
}

} // namespace LastChange
