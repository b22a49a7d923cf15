/*
 * Builds a merge plan from ID texts: the first valid ID survives, and each later distinct one
 * joins the others.
 */
#include "doclist/recordmerge.h"

namespace RecordMerge {

std::optional<Plan> plan(const QStringList &ids)
{
    Plan p;
    bool first = true;
    for (const QString &text : ids) {
        bool ok = false;
        const qint64 id = text.trimmed().toLongLong(&ok);
        // Zero, negatives and unparsable text are skipped.
        if (!ok || id <= 0)
            continue;
        if (first) {
            p.survivor = id;
            first = false;
        } else if (id != p.survivor && !p.others.contains(id)) {
            p.others.append(id);
        }
    }
    if (p.others.isEmpty())
        return std::nullopt;
    return p;
}

} // namespace RecordMerge
