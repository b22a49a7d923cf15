#include "archive/laststamp.h"

#include "app/forms.h"
#include "archive/database.h"

namespace LastChange {

QString stampText(const QDateTime &moment) { return QString::number(Forms::secondsSince1904(moment)); }

bool write(Database &db, const QDateTime &now)
{
    if (!db.Connect())
        return false;
    const QString stamp = stampText(now);
    const QString savepoint = QStringLiteral("stamp");
    bool ok = db.Savepoint(savepoint)
              && db.SQLExecute(QStringLiteral("UPDATE Config SET Value=? WHERE Name='DBLastChange'"), {stamp});
    if (ok && db.ChangedRows() == 0)
        ok = db.InsertRecord(QStringLiteral("Config"),
                             {{QStringLiteral("Name"), QStringLiteral("DBLastChange")},
                              {QStringLiteral("Value"), stamp}});
    if (ok)
        ok = db.ReleaseSavepoint(savepoint);
    else
        db.RollbackToSavepoint(savepoint);
    return db.Commit() && ok;
}

} // namespace LastChange
