/*
 * Asks one other archive file whether any record matches a typed text. matchQuery builds the
 * mode's SQL from SearchMatch's LIKE conditions. holdsMatch opens the file read-only, runs that
 * query and reads only whether a first row came back.
 */
#include "search/otherarchivesquery.h"

#include <QFileInfo>

#include "archive/database.h"
#include "archive/readworker.h"
#include "archive/searchmatch.h"

namespace OtherArchives {

Query matchQuery(const QString &typedText, bool fullText)
{
    const SearchMatch match(typedText);
    if (!fullText) {
        const SqlCondition where = match.like(QStringLiteral("Search"));
        return {QStringLiteral("SELECT ID FROM Item where ") + where.sql, where.values};
    }
    // In full text, a record matches by its metadata or by the OCR text of any joined document
    // row.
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
        // The callback returns false after the first row, ending the select; an ID read as empty
        // text counts as no match.
        ran = other.Connect() && other.SQLSelectEach(query.sql, query.values, [&match](const RecordSet &row) {
                  match = !row.text(0).isEmpty();
                  return false;
              });
    };
    // With a cancel flag, a false from readToTheEnd gives no match, whatever the search set.
    if (!cancel)
        search();
    else if (!readToTheEnd(other, *cancel, search))
        return false;
    return ran && match;
}

} // namespace OtherArchives
