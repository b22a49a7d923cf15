#pragma once

#include <optional>

#include "sync/syncstore.h"

// The direction the synchronisation window proposes, from what it shows of
// each archive file (syncstore.h reads it).
namespace SyncInfo {

// The direction the window proposes: 1 the open archive into the partner
// file, 2 the partner into the open archive, 0 nothing to do. The later
// stamp is the source, equal stamps give 0, a missing stamp gives 1; counts
// that differ give 1 whatever the stamps say.
int direction(std::optional<qint64> local, std::optional<qint64> partner, bool countsDiffer);

} // namespace SyncInfo
