/*
 * Turns archive names into file names and paths in the archive folder, classifies what stands at a
 * path, and checks whether a name fits the folder's length limits. fileName and filePath build
 * names. placeOf looks at the path with lstat, then follows a link with stat. fitsFolder leaves
 * room for the "-journal" file SQLite adds. lastArchive, archiveToOpen and targetFileNames combine
 * these checks to pick the archive to open at start and to list copy targets. Nothing is cached:
 * each call asks the file system again.
 */
#include "archive/archivenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fileops.h"

namespace ArchiveNames {

QString extension() { return QStringLiteral(".kartovexdb"); }

bool hasExtension(const QString &name) { return name.contains(extension(), Qt::CaseInsensitive); }

QString baseName(const QString &name)
{
    // The cut is at the first match in any letter case: "a.KARTOVEXDB.x.kartovexdb" gives at = 1
    // and so "a".
    const qsizetype at = name.indexOf(extension(), 0, Qt::CaseInsensitive);
    return at < 0 ? name : name.left(at);
}

QString fileName(const QString &name)
{
    const QString safe = FileOps::safeBaseName(name);
    // hasExtension looks anywhere in the name, so "x.kartovexdb.old" is kept as it is and gets no
    // second extension.
    return hasExtension(safe) ? safe : safe + extension();
}

QString filePath(const QString &dbPath, const QString &name) { return QDir(dbPath).filePath(fileName(name)); }

namespace {

// The length of the companion's end of `name`; 0 for no companion.
qsizetype companionEnd(const QString &name)
{
    // Returns the suffix's length so that callers can chop it off: "A.kartovexdb-wal" gives 4, and
    // chopped(4) gives "A.kartovexdb".
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return qsizetype(qstrlen(suffix));
    return 0;
}

} // namespace

bool isCompanion(const QString &name) { return companionEnd(name) > 0; }

Place placeOf(const QString &path)
{
    if (path.isEmpty())
        return Place::Free;
    const QByteArray native = QFile::encodeName(path);
    struct stat seen;
    // lstat sees a link itself rather than its target; when it fails, nothing stands there and the
    // place is Free.
    if (::lstat(native.constData(), &seen) != 0)
        return Place::Free;
    // Only a link is followed. A dangling one fails stat and is Other. On success, seen holds the
    // target's mode, so a link to a regular file passes the S_ISREG test below.
    if (S_ISLNK(seen.st_mode) && ::stat(native.constData(), &seen) != 0)
        return Place::Other;
    return S_ISREG(seen.st_mode) ? Place::Archive : Place::Other;
}

bool isArchiveFile(const QString &path) { return placeOf(path) == Place::Archive; }

bool fitsFolder(const QString &dbPath, const QString &fileName)
{
    // "-journal": the longest name SQLite makes beside an archive.
    constexpr qsizetype journal = 8;
    const QByteArray folder = QFile::encodeName(dbPath);
    // pathconf is asked per folder; an empty folder or a failed call (-1) falls back to the
    // compile-time NAME_MAX.
    long nameMax = folder.isEmpty() ? -1 : ::pathconf(folder.constData(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    long pathMax = folder.isEmpty() ? -1 : ::pathconf(folder.constData(), _PC_PATH_MAX);
    if (pathMax <= 0)
        pathMax = PATH_MAX;
    pathMax -= 1; // PATH_MAX counts the closing zero
    // SQLite refuses a file whose journal's path would be longer than its
    // own limit, whatever the system allows.
    if (const sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr))
        pathMax = std::min<long>(pathMax, vfs->mxPathname);
    const QByteArray name = QFile::encodeName(fileName);
    // With NAME_MAX 255, a name of 248 bytes needs 256 and is refused; one of 247 bytes fits
    // exactly.
    if (name.size() + journal > nameMax)
        return false;
    // The path SQLite works with: the folder's links resolved.
    QString whole = QFileInfo(dbPath).canonicalFilePath();
    if (whole.isEmpty())
        whole = QFileInfo(dbPath).absoluteFilePath();
    // The 1 is the separator. For a 500-byte folder, "Alpha.kartovexdb" (16) and the journal (8),
    // the total is 525, which is too long under a limit of 512.
    return QFile::encodeName(whole).size() + 1 + name.size() + journal <= pathMax;
}

QString lastArchive(const QString &dbPath, const QString &name)
{
    const QString file = fileName(name);
    if (!fitsFolder(dbPath, file))
        return QString();
    const qsizetype end = companionEnd(file);
    if (end == 0)
        return placeOf(filePath(dbPath, file)) == Place::Other ? QString() : name;
    const QString own = file.chopped(end);
    return isArchiveFile(filePath(dbPath, own)) ? own : QString();
}

QString archiveToOpen(const QString &dbPath, const QString &name)
{
    // The given name is kept when the folder is missing or is no folder, or when the name's
    // archive file is there.
    if (dbPath.isEmpty() || !QFileInfo(dbPath).isDir() || isArchiveFile(filePath(dbPath, name)))
        return name;
    const QStringList entries =
        QDir(dbPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries)
        if (!entry.startsWith(u'.') && hasExtension(entry) && !isCompanion(entry)
            && isArchiveFile(QDir(dbPath).filePath(entry)) && fitsFolder(dbPath, entry))
            return entry;
    return name;
}

QStringList targetFileNames(const QString &dbPath, const QString &openFileName)
{
    QStringList names;
    if (dbPath.isEmpty())
        return names;
    const QStringList entries = QDir(dbPath).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries)
        if (entry.endsWith(extension(), Qt::CaseInsensitive) && entry != openFileName
            && isArchiveFile(QDir(dbPath).filePath(entry)) && fitsFolder(dbPath, entry))
            names << entry;
    return names;
}

} // namespace ArchiveNames
