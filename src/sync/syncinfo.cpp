#include "sync/syncinfo.h"

#include <sqlite3.h>

#include "app/forms.h"
#include "archive/database.h"

namespace SyncInfo {
namespace {

// The same numbers as walking every ID, without copying them out.
QString count(Database &db, const QString &sql)
{
    if (!db.Connect())
        return QString();
    const auto set = db.SQLSelect(sql);
    if (!set || set->RowCount() == 0 || set->integer(0) == 0)
        return QString();
    return QString::number(set->integer(0));
}

std::optional<QString> configValue(Database &db, const QString &name)
{
    const auto set = db.SQLSelect(QStringLiteral("SELECT Value FROM Config where Name=?"), {name});
    if (!set || set->RowCount() == 0 || set->text(0).isEmpty())
        return std::nullopt;
    return set->text(0);
}

} // namespace

QString dbVersion(Database &db)
{
    if (!db.Connect())
        return QStringLiteral("-");
    return configValue(db, QStringLiteral("DBVersion")).value_or(QString::fromLatin1(sqlite3_libversion()));
}

QString totalItems(Database &db) { return count(db, QStringLiteral("SELECT count(*) FROM Item where ID>0")); }

QString totalDoc(Database &db) { return count(db, QStringLiteral("SELECT count(*) FROM Scan where ItemID>0")); }

std::optional<qint64> lastChange(Database &db)
{
    if (!db.Connect())
        return std::nullopt;
    const auto value = configValue(db, QStringLiteral("DBLastChange"));
    if (!value)
        return std::nullopt;
    return qint64(Forms::leadingNumber(*value));
}

int direction(std::optional<qint64> local, std::optional<qint64> partner, bool countsDiffer)
{
    if (countsDiffer || !local || !partner)
        return 1;
    if (*local > *partner)
        return 1;
    return *local < *partner ? 2 : 0;
}

} // namespace SyncInfo
