/*
 * Stores, reads and removes the pending-rebuild mark in whichever table the archive has. That is a
 * Config row whose Value names the origin or, when there is no Config table, a Version row that
 * holds only the name. mark reads the current mark first, so the origin only moves forward.
 * pending checks Config before Version, so clear removes both.
 */
#include "archive/indexpending.h"

#include "archive/database.h"
#include "kit/languages.h"

namespace IndexPending {

namespace {

const QString kName = QStringLiteral("IndexRebuild");
const QString kUpgrade = QStringLiteral("pending");
const QString kUser = QStringLiteral("reindex");
const QString kAsked = QStringLiteral("asked");

bool hasRow(Database &db, const QString &sql)
{
    auto set = db.SQLSelect(sql, {kName});
    return set && set->RowCount() > 0;
}

} // namespace

bool mark(Database &db, Origin origin)
{
    const std::optional<Origin> before = pending(db);
    // When the archive is already marked at this origin or a later one, nothing is written, so an
    // Upgrade mark after a User mark leaves User.
    if (before && *before >= origin)
        return true;
    if (!db.TableExists(QStringLiteral("Config")))
        return db.InsertRecord(QStringLiteral("Version"), {{QStringLiteral("Item"), kName}});
    // The old row is deleted before the insert, so the name keeps a single row.
    return db.SQLExecute(QStringLiteral("DELETE FROM Config WHERE Name=?"), {kName})
           && db.InsertRecord(QStringLiteral("Config"),
                              {{QStringLiteral("Name"), kName},
                               {QStringLiteral("Value"), origin == Origin::User    ? kUser
                                                         : origin == Origin::Asked ? kAsked
                                                                                   : kUpgrade}});
}

std::optional<Origin> pending(Database &db)
{
    if (db.TableExists(QStringLiteral("Config"))) {
        auto set = db.SQLSelect(QStringLiteral("SELECT Value FROM Config WHERE Name=?"), {kName});
        if (set && set->RowCount() > 0) {
            Origin found = Origin::Upgrade;
            // Several rows can hold the name: User returns at once, otherwise Asked beats Upgrade,
            // and any other Value counts as Upgrade.
            for (; !set->atEnd(); set->MoveNext()) {
                if (set->text(0) == kUser)
                    return Origin::User;
                if (set->text(0) == kAsked)
                    found = Origin::Asked;
            }
            return found;
        }
    }
    if (db.TableExists(QStringLiteral("Version")) && hasRow(db, QStringLiteral("SELECT 1 FROM Version WHERE Item=?")))
        return Origin::Upgrade;
    return std::nullopt;
}

bool isMarked(Database &db) { return pending(db).has_value(); }

bool clear(Database &db)
{
    if (db.TableExists(QStringLiteral("Config"))
        && !db.SQLExecute(QStringLiteral("DELETE FROM Config WHERE Name=?"), {kName}))
        return false;
    return !db.TableExists(QStringLiteral("Version"))
           || db.SQLExecute(QStringLiteral("DELETE FROM Version WHERE Item=?"), {kName});
}

} // namespace IndexPending
