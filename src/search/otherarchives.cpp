/*
 * Picks the other archive files of the archive folder that a search may look into, and keeps those
 * whose archive holds a match. matchingEntries walks searchedEntries, which filters a fresh folder
 * listing by isSearched and file checks, then asks holdsMatch of each file in turn.
 */
#include "search/otherarchives.h"

#include <QDir>
#include <QFileInfo>

#include "archive/archivenames.h"
#include "archive/backup.h"

namespace OtherArchives {

bool isSearched(const QString &entryName, const QString &openName)
{
    return entryName.endsWith(ArchiveNames::extension(), Qt::CaseInsensitive) && !entryName.startsWith(u'.')
           && entryName != openName;
}

QString caption(const QString &fileName) { return ArchiveNames::baseName(fileName); }

QStringList searchedEntries(const QString &dbPath, const QString &openName, const QString &openPath)
{
    QStringList searched;
    // An empty or missing folder gives an empty list; an empty path would otherwise list the
    // working directory.
    if (dbPath.isEmpty() || !QFileInfo(dbPath).isDir())
        return searched;
    const QDir folder(dbPath);
    // Hidden and System keep QDir from dropping entries itself, so the filter decides.
    const QStringList entries =
        folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QString &entry : entries) {
        // The cheap name test comes first, so the file checks run only on candidate names.
        if (isSearched(entry, openName) && ArchiveNames::isArchiveFile(folder.filePath(entry))
            && ArchiveNames::fitsFolder(dbPath, entry) && !Backup::sameFile(folder.filePath(entry), openPath))
            searched << entry;
    }
    return searched;
}

QStringList matchingEntries(const QString &dbPath, const QString &openName, const QString &openPath,
                            const QString &typedText, bool fullText, const std::atomic<bool> *cancel)
{
    QStringList matching;
    const QDir folder(dbPath);
    for (const QString &entry : searchedEntries(dbPath, openName, openPath)) {
        // Checked before each file, so a cancel returns what was found so far.
        if (cancel && cancel->load())
            break;
        if (holdsMatch(folder.filePath(entry), typedText, fullText, cancel))
            matching << entry;
    }
    return matching;
}

} // namespace OtherArchives
