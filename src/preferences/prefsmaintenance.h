#pragma once

#include <atomic>

#include "platform/result.h"

// The maintenance run of the preferences window's archive page, on a
// connection of its own to the archive file:
//   0. with a re-index to follow, the archive marked as waiting for it
//      (indexpending.h, Origin::Asked), committed before anything else is
//      written: a run that fails or is killed in any later step, or in the
//      rebuild, has the rebuild started at the next opening, which tells the
//      user whether it had begun;
//   1. the two indexes by ItemID of Scan and DocIndex, made when missing,
//      and the obsolete Config rows "#Tags" removed, in one committed run;
//   2. the maintenance pass over every record (Maintenance::runPass);
//   3. VACUUM;
//   4. ANALYZE, committed.
// Every statement is tested; the run stops at the first failure and hands
// back its error, whose code is the step it stopped at. What a failed step
// began is undone; the steps before it stay done.
namespace ArchiveMaintenance {

inline constexpr int kSteps = 4;

// The code of a failed run's error. PassNotRun: the pass could not begin;
// Pass: it went over the archive and a step of it failed.
enum Stage { Statements = 1, PassNotRun, Pass, Vacuum, Analyze };
// Added to the stage when the failure met damage (ArchiveCheck::isDamage):
// the window then takes the damage road (ArchivePort::SubArchiveDamaged).
inline constexpr int Damaged = 0x100;
inline int stageOf(const Error &failure) { return failure.code & ~Damaged; }

// `stepsDone` (may be null) counts the finished steps, 0 to kSteps. The
// error's text is what befell the failed statement in words, then its
// connection's error (WriteFailure::message); a mark that cannot be written
// fails the run as a Statements error. From the pass on, the words follow
// what was committed: how many records the pass saved
// (Maintenance::Cons_PassStopped), or, when the pass itself failed before
// it saved any, that nothing was.
Result<void> run(const QString &archivePath, std::atomic<int> *stepsDone = nullptr, bool reindexFollows = false);

// Whether the maintenance pass went over the archive during `run`.
bool passRan(const Result<void> &run);

} // namespace ArchiveMaintenance
