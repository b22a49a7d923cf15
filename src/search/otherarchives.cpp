#include "search/otherarchives.h"

#include <QDir>
#include <QFileInfo>

#include "archive/archivenames.h"
#include "archive/backup.h"
#include "archive/database.h"
#include "archive/readworker.h"
#include "archive/searchmatch.h"

namespace OtherArchives {

bool isSearched(const QString &entryName, const QString &openName)
{
    return entryName.endsWith(ArchiveNames::extension(), Qt::CaseInsensitive) && !entryName.startsWith(u'.')
           && entryName.compare(openName, Qt::CaseInsensitive) != 0;
}

QString caption(const QString &fileName) { return ArchiveNames::baseName(fileName); }

Query matchQuery(const QString &typedText, bool fullText)
{
    const SearchMatch match(typedText);
    if (!fullText) {
        const SqlCondition where = match.like(QStringLiteral("Search"));
        return {QStringLiteral("SELECT ID FROM Item where ") + where.sql, where.values};
    }
    const SqlCondition where = match.like(QStringLiteral("Item.Search")).Or(match.like(QStringLiteral("DocIndex.OCR")));
    return {QStringLiteral("SELECT ID FROM Item LEFT OUTER JOIN DocIndex ON Item.ID=DocIndex.ItemID where ") + where.sql,
            where.values};
}

bool holdsMatch(const QString &path, const QString &typedText, bool fullText, const std::atomic<bool> *cancel)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    Database other(path);
    other.setReadOnly(true);
    const Query query = matchQuery(typedText, fullText);
    bool ran = false;
    bool match = false;
    const auto search = [&] {
        // Only the first row tells: the query stops there.
        match = false;
        ran = other.Connect() && other.SQLSelectEach(query.sql, query.values, [&match](const RecordSet &row) {
                  match = !row.text(0).isEmpty();
                  return false;
              });
    };
    if (!cancel)
        search();
    else if (!readToTheEnd(other, *cancel, search))
        return false;
    return ran && match;
}

QStringList searchedEntries(const QString &dbPath, const QString &openName, const QString &openPath)
{
    QStringList searched;
    if (dbPath.isEmpty() || !QFileInfo(dbPath).isDir())
        return searched;
    const QDir folder(dbPath);
    const QStringList entries =
        folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QString &entry : entries) {
        if (isSearched(entry, openName) && !Backup::sameFile(folder.filePath(entry), openPath))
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
        if (cancel && cancel->load())
            break;
        if (holdsMatch(folder.filePath(entry), typedText, fullText, cancel))
            matching << entry;
    }
    return matching;
}

} // namespace OtherArchives
