#include "archive/archivenames.h"

#include <QDir>
#include <QFileInfo>

#include "platform/fileops.h"

namespace ArchiveNames {

QString extension() { return QStringLiteral(".kartovexdb"); }

bool hasExtension(const QString &name) { return name.contains(extension(), Qt::CaseInsensitive); }

QString baseName(const QString &name)
{
    const qsizetype at = name.indexOf(extension(), 0, Qt::CaseInsensitive);
    return at < 0 ? name : name.left(at);
}

QString fileName(const QString &name)
{
    const QString safe = FileOps::safeBaseName(name);
    return hasExtension(safe) ? safe : safe + extension();
}

QString filePath(const QString &dbPath, const QString &name) { return QDir(dbPath).filePath(fileName(name)); }

namespace {

// The length of the companion's end of `name`; 0 for no companion.
qsizetype companionEnd(const QString &name)
{
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return qsizetype(qstrlen(suffix));
    return 0;
}

} // namespace

bool isCompanion(const QString &name) { return companionEnd(name) > 0; }

QString lastArchive(const QString &dbPath, const QString &name)
{
    const QString file = fileName(name);
    const qsizetype end = companionEnd(file);
    if (end == 0)
        return name;
    const QString own = file.chopped(end);
    return QFileInfo::exists(filePath(dbPath, own)) ? own : QString();
}

QString archiveToOpen(const QString &dbPath, const QString &name)
{
    if (dbPath.isEmpty() || !QFileInfo(dbPath).isDir() || QFileInfo::exists(filePath(dbPath, name)))
        return name;
    const QStringList entries =
        QDir(dbPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries)
        if (!entry.startsWith(u'.') && hasExtension(entry) && !isCompanion(entry))
            return entry;
    return name;
}

} // namespace ArchiveNames
