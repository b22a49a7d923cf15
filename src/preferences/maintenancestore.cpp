/*
 * Groups the maintenance statements. Each group runs inside a named savepoint through
 * runInSavepoint, and commitRun commits the group or turns its failure into the returned error.
 */
#include "preferences/maintenancestore.h"

#include "archive/database.h"
#include "archive/indexpending.h"

namespace ArchiveMaintenance {

::Result<void> indexesAndTags(Database &db)
{
    // Archives that already have the indexes keep them as they are.
    return commitRun(db, runInSavepoint(db, QStringLiteral("maintenance"), [&db] {
        // The && chain stops at the first statement that fails, and later statements are not run.
        return db.SQLExecute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_ScanItemID ON Scan (ItemID)"))
            && db.SQLExecute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_DocItemID ON DocIndex (ItemID)"))
            && db.SQLExecute(QStringLiteral("DELETE from Config where Name='#Tags'"));
    }));
}

::Result<void> markReindex(Database &db)
{
    return commitRun(db, runInSavepoint(db, QStringLiteral("reindex"), [&db] {
        return IndexPending::mark(db, IndexPending::Origin::Asked);
    }));
}

// VACUUM runs outside any savepoint, because SQLite refuses it inside a transaction.
bool vacuum(Database &db) { return db.SQLExecute(QStringLiteral("VACUUM")); }

::Result<void> analyze(Database &db)
{
    return commitRun(db, runInSavepoint(db, QStringLiteral("analyze"), [&db] {
        return db.SQLExecute(QStringLiteral("ANALYZE"));
    }));
}

} // namespace ArchiveMaintenance
