#pragma once

#include <QString>

#include "sync/syncstore.h"

// What the synchronisation window shows of a run (syncstore.h runs it).
namespace SyncRun {

// The number of steps a run is expected to take, from the source panel's
// count labels (": 12", ": 30"): their numbers from the third character on
// (no number counts 0), added, doubled with deleteMissing.
//   (": 12", ": 30", false) -> 42   (": 12", ": 30", true) -> 84   (": ", ": 3", false) -> 3
qint64 progressMaximum(const QString &itemsLabel, const QString &docsLabel, bool deleteMissing);

} // namespace SyncRun
