/*
 * Compares the stamps only when both exist and the counts agree; otherwise proposes 1.
 */
#include "sync/syncinfo.h"

namespace SyncInfo {

int direction(std::optional<qint64> local, std::optional<qint64> partner, bool countsDiffer)
{
    if (countsDiffer || !local || !partner)
        return 1;
    if (*local > *partner)
        return 1;
    return *local < *partner ? 2 : 0;
}

} // namespace SyncInfo
