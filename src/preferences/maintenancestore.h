#pragma once

#include "archive/writerun.h"

class Database;

// The statements of the preferences' maintenance run (see prefsmaintenance.h).
namespace ArchiveMaintenance {

// The two indexes by ItemID of Scan and DocIndex, made when missing, and the
// obsolete Config rows "#Tags" removed: one committed run.
::Result<void> indexesAndTags(Database &db);
// The archive marked as waiting for the user's re-index, committed.
::Result<void> markReindex(Database &db);
// VACUUM; false on failure, with the connection's error set.
bool vacuum(Database &db);
// ANALYZE, committed.
::Result<void> analyze(Database &db);

} // namespace ArchiveMaintenance
