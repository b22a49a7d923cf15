/*
 * Turns ID cell texts into record IDs, trimming spaces and leaving out texts that do not parse.
 */
#include "navigation/trash.h"

namespace Trash {

QVector<qint64> ids(const QStringList &texts)
{
    QVector<qint64> list;
    for (const QString &text : texts) {
        bool ok = false;
        const qint64 id = text.trimmed().toLongLong(&ok);
        if (ok)
            list.append(id);
    }
    return list;
}

} // namespace Trash
