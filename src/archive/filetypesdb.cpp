#include "archive/filetypesdb.h"

QString ArchiveFileType::filter() const
{
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns.append(QStringLiteral("*.") + extension);
    return name + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

bool ArchiveFileType::matches(const QString &fileName) const
{
    for (const QString &extension : extensions)
        if (fileName.endsWith(u'.' + extension, Qt::CaseInsensitive))
            return true;
    return false;
}

namespace FileTypesDB {

void Initialize() { kartovexdb(); }

const ArchiveFileType &kartovexdb()
{
    // Made at the first call, so it serves before any other object exists.
    static const ArchiveFileType type{QStringLiteral("Brovik Kartovex database"), {QStringLiteral("kartovexdb")}};
    return type;
}

} // namespace FileTypesDB
