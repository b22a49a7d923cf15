#pragma once

#include <QString>

#include <atomic>

// The maintenance run of the preferences window's archive page, on a
// connection of its own to the archive file:
//   1. the two indexes by ItemID of Scan and DocIndex, made when missing,
//      and the obsolete Config rows "#Tags" removed, in one committed run;
//   2. the maintenance pass over every record (Maintenance::runPass);
//   3. VACUUM;
//   4. ANALYZE, committed.
// Every statement is tested; the run stops at the first failure and hands
// back its error. What a failed step began is undone; the steps before it
// stay done.
namespace ArchiveMaintenance {

inline constexpr int kSteps = 4;

enum class Stage { None, Statements, Pass, Vacuum, Analyze };

struct Result
{
    bool ok = false;
    Stage failedAt = Stage::None;
    QString error;              // the connection's error of the failed statement
    bool passRan = false;       // the maintenance pass went over the archive
};

// `stepsDone` (may be null) counts the finished steps, 0 to kSteps.
Result run(const QString &archivePath, std::atomic<int> *stepsDone = nullptr);

} // namespace ArchiveMaintenance
