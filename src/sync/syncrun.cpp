/*
 * Estimates run steps: each label's number after its first two characters, summed, doubled when
 * deleteMissing is set.
 */
#include "sync/syncrun.h"

#include "app/forms.h"

namespace SyncRun {

qint64 progressMaximum(const QString &itemsLabel, const QString &docsLabel, bool deleteMissing)
{
    const qint64 sum = qint64(Forms::leadingNumber(itemsLabel.mid(2)) + Forms::leadingNumber(docsLabel.mid(2)));
    return deleteMissing ? sum * 2 : sum;
}

} // namespace SyncRun
