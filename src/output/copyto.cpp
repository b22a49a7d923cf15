/*
 * Resolves a copy target: an absolute path stands as given, and any other text goes to
 * ArchiveNames::filePath with the archive's path.
 */
#include "output/copyto.h"

#include <QFileInfo>

#include "archive/archivenames.h"

namespace CopyTo {

QString targetFile(const QString &dbPath, const QString &target)
{
    if (QFileInfo(target).isAbsolute())
        return target;
    return ArchiveNames::filePath(dbPath, target);
}

} // namespace CopyTo
