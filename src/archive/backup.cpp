#include "archive/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include "archive/archivenames.h"
#include "platform/fileops.h"

namespace Backup {

namespace {

// A name beside `path` that nothing uses yet; it does not end in the
// archive extension, so no archive list shows it while it exists.
QString freeNameBeside(const QString &path, const QString &suffix)
{
    const QFileInfo info(path);
    for (int i = 0;; ++i) {
        const QString candidate =
            info.dir().filePath(u'.' + info.fileName() + suffix + (i ? QString::number(i) : QString()));
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

} // namespace

QString oldFileName(const QString &archiveFileName)
{
    return ArchiveNames::baseName(archiveFileName) + QStringLiteral(".old");
}

bool sameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    struct stat first, second;
    if (::stat(QFile::encodeName(a).constData(), &first) != 0 || ::stat(QFile::encodeName(b).constData(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

int backupFile(const QString &archive, const QString &destination)
{
    if (sameFile(archive, destination))
        return FileOps::InUse;
    return FileOps::copy(archive, destination, true);
}

int restoreFile(const QString &chosen, const QString &archive)
{
    if (sameFile(chosen, archive))
        return FileOps::InUse;
    const QString incoming = freeNameBeside(archive, QStringLiteral(".restore"));
    if (const int code = FileOps::copy(chosen, incoming); code != FileOps::NoError)
        return code;

    const QString old = QFileInfo(archive).dir().filePath(oldFileName(QFileInfo(archive).fileName()));
    if (QFileInfo::exists(old) || QFileInfo(old).isSymLink()) {
        if (const int code = FileOps::remove(old); code != FileOps::NoError) {
            FileOps::remove(incoming);
            return code;
        }
    }
    const bool hadArchive = QFileInfo::exists(archive);
    if (hadArchive) {
        if (const int code = FileOps::move(archive, old); code != FileOps::NoError) {
            FileOps::remove(incoming);
            return code;
        }
    }
    if (const int code = FileOps::move(incoming, archive); code != FileOps::NoError) {
        if (hadArchive)
            FileOps::move(old, archive);
        FileOps::remove(incoming);
        return code;
    }
    return FileOps::NoError;
}

} // namespace Backup
