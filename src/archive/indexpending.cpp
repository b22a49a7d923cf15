#include "archive/indexpending.h"

#include "archive/database.h"

namespace IndexPending {

namespace {

const QString kName = QStringLiteral("IndexRebuild");

bool hasRow(Database &db, const QString &sql)
{
    auto set = db.SQLSelect(sql, {kName});
    return set && set->RowCount() > 0;
}

} // namespace

bool mark(Database &db)
{
    if (isMarked(db))
        return true;
    if (db.TableExists(QStringLiteral("Config")))
        return db.InsertRecord(QStringLiteral("Config"),
                               {{QStringLiteral("Name"), kName}, {QStringLiteral("Value"), QStringLiteral("pending")}});
    return db.InsertRecord(QStringLiteral("Version"), {{QStringLiteral("Item"), kName}});
}

bool isMarked(Database &db)
{
    return (db.TableExists(QStringLiteral("Config")) && hasRow(db, QStringLiteral("SELECT 1 FROM Config WHERE Name=?")))
           || (db.TableExists(QStringLiteral("Version")) && hasRow(db, QStringLiteral("SELECT 1 FROM Version WHERE Item=?")));
}

bool clear(Database &db)
{
    if (db.TableExists(QStringLiteral("Config"))
        && !db.SQLExecute(QStringLiteral("DELETE FROM Config WHERE Name=?"), {kName}))
        return false;
    return !db.TableExists(QStringLiteral("Version"))
           || db.SQLExecute(QStringLiteral("DELETE FROM Version WHERE Item=?"), {kName});
}

} // namespace IndexPending
