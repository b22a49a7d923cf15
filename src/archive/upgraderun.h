#pragma once

#include <QMap>
#include <QString>

#include <atomic>
#include <optional>
#include <vector>

#include "archive/legacychain.h"
#include "archive/maintenance.h"
#include "archive/versioncheck.h"
#include "platform/result.h"

// The upgrades of an archive file at its opening, on a worker's thread and
// a connection of their own: the early-format chain (LegacyChain) and the
// version check (VersionCheck::check). The window's thread follows them by
// a Track it polls, and shows what they return once they ended. The file's
// writes are held meanwhile (OpeningCheck::holdWrites) for every connection
// but theirs. A cancel stops the statement under way: the step it was in is
// rolled back, so the file keeps its last whole step.
// A large file opened before its pages were checked (`checkPages`) is checked
// first in the same run (OpeningCheck::pages), with the progress window asked
// for at its start: the window never waits for the check to show it, and
// nothing is written to a damaged file.
namespace UpgradeRun {

// What the progress window shows, written by the run, read by the window's
// thread; -1 while not set.
struct Track
{
    std::atomic<int> maximum{-1};
    std::atomic<int> value{-1};
    std::atomic<bool> shown{false};    // the run asked for the progress window
    std::atomic<bool> finished{false}; // the run asked for its closing

    VersionCheck::Progress progress();
};

struct Chained
{
    // The page check run first: its error (damage found) stopped the run
    // before the upgrade.
    Result<void> pages;
    LegacyChain::Upgraded upgraded;
    // The maintenance pass after each committed step, in order.
    std::vector<Maintenance::PassResult> passes;
};

// LegacyChain::run on a connection of its own; the maintenance pass and the
// last-change stamp of each step run there too. A pass that meets damage
// marks the file (OpeningCheck::markDamaged): the chain writes no more.
Chained chain(const QString &file, const QMap<QString, bool> &totals, Track &track,
              const std::atomic<bool> *cancel = nullptr, bool checkPages = false);

struct Checked
{
    // As Chained::pages.
    Result<void> pages;
    Result<bool> checked = false;
    // The search rebuild's own failure (the check's error is then empty).
    std::optional<Error> rebuildFailure;
};

// VersionCheck::check on a connection of its own.
Checked check(const QString &file, Track &track, const std::atomic<bool> *cancel = nullptr,
              bool checkPages = false);

} // namespace UpgradeRun
