#include "archive/archivenames.h"

#include <QDir>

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

} // namespace ArchiveNames
