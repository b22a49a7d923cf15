#pragma once

#include <QMap>
#include <QString>

#include <functional>

#include "archive/versioncheck.h"

class Database;

// The upgrade chain of archive files made by the earliest versions, which
// keep their version as a tag in a table Version instead of Config:
// "KartovexDB V 1.3" -> "KartovexDB V 1.4" -> "KartovexDB V 3.0". The
// schema check then converts a "V 3.0" file to the Config scheme.
namespace LegacyChain {

// The step to 1.4 on `db`, without committing: Book.Total (1/0; `totals`
// holds the flags of the archive read last, defaults 1 1 0 0 0 for IN RE WA
// DO US), Item.ContractTyp and Item.ContractDate, every ContractTyp 0.
// False at the first failing statement.
bool updateTo14(Database &db, const QMap<QString, bool> &totals);

// The step to 3.0 on `db`, without committing: the table DocIndex and
// Book.Color for the five built-in folders. False at the first failure.
bool updateTo30(Database &db);

struct Hooks
{
    VersionCheck::Progress progress;
    QMap<QString, bool> totals;
    // Run after each step that was committed, in this order.
    std::function<void()> maintenancePass;
    std::function<void()> stamp;
};

// What the chain did, and how it ended: a failed step follows one that
// went through, so a chain can make the file usable and still end on a
// message for the window.
struct Upgraded
{
    bool usable = false;       // a step went through
    bool rebuildIndex = false; // the step to 3.0 went through: the text index wants rebuilding (marked in the file)
    Result<void> end;          // the failure the chain ended on
};

// Runs the chain on `db` (connected, no Config table), showing nothing
// itself: the failure it ends on is in `end`. No Version tag at
// all: "Open Database error:" with Languages::Cons_RestoreError1. A tag of
// "KartovexDB V 3.0" does nothing; any other tag shows the progress (value
// 1 of 100) and runs the steps that apply, each committed with its new tag
// or rolled back entirely ("Update Database error:" and "Error updating
// table: Item - please try again" / "Error updating to V 3.0 - please try
// again"); after a successful step to 3.0 the value stands at 4 of 100.
// The progress is finished at the end in every case.
Upgraded run(Database &db, const Hooks &hooks);

} // namespace LegacyChain
