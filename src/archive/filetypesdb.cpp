/*
 * Describes archive files to the program's file dialogs: a list of extensions, a localised name, a
 * dialog filter built from both, and a suffix test that ignores letter case. The single archive
 * type is held as a function-local static.
 */
#include "archive/filetypesdb.h"

#include "kit/languages.h"

QString ArchiveFileType::name(const QString &lang) const
{
    return Languages::text(Languages::Cons_ArchiveFileType, lang);
}

QString ArchiveFileType::filter(const QString &lang) const
{
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns.append(QStringLiteral("*.") + extension);
    // Patterns are joined with spaces, so the extensions {"a", "b"} give "Name (*.a *.b)".
    return name(lang) + QStringLiteral(" (") + patterns.join(u' ') + u')';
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
    static const ArchiveFileType type{{QStringLiteral("kartovexdb")}};
    return type;
}

} // namespace FileTypesDB
