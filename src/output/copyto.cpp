#include "output/copyto.h"

#include <QDir>
#include <QFileInfo>

#include "archive/archivenames.h"

namespace CopyTo {

QStringList targetFileNames(const QString &dbPath, const QString &openFileName)
{
    QStringList names;
    if (dbPath.isEmpty())
        return names;
    const QStringList entries = QDir(dbPath).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries)
        if (entry.endsWith(ArchiveNames::extension(), Qt::CaseInsensitive) && entry != openFileName
            && ArchiveNames::isArchiveFile(QDir(dbPath).filePath(entry)))
            names << entry;
    return names;
}

QString targetFile(const QString &dbPath, const QString &target)
{
    if (QFileInfo(target).isAbsolute())
        return target;
    return ArchiveNames::filePath(dbPath, target);
}

} // namespace CopyTo
