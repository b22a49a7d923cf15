#pragma once

#include <QString>
#include <QVariantList>

#include <atomic>

// The query of another archive file for a search text. Each file is opened
// read-only on a connection of its own for one query and closed again:
// nothing is ever created or written, and a file that cannot be read as an
// archive simply holds no match.
namespace OtherArchives {

// The query of one mode for a typed text, compared as SearchMatch folds it;
// the folded text reaches SQL as a bound value, with "%" and "_" keeping
// their LIKE meaning:
//   metadata:  SELECT ID FROM Item where Search like ?
//   full text: ... LEFT OUTER JOIN DocIndex ON Item.ID=DocIndex.ItemID
//              where (Item.Search like ?) OR (DocIndex.OCR like ?)
// No other condition: records in the trash count.
struct Query
{
    QString sql;
    QVariantList values;
};
Query matchQuery(const QString &typedText, bool fullText);

// True when the archive file at `path` holds at least one record matching
// the typed text in the mode; false on every failure (missing, foreign or
// damaged file, an old file without the Search column or DocIndex). Once
// `cancel` is set, the query stops at its next check and gives false; a
// query stopped for a connection waiting for a lock runs again after it.
bool holdsMatch(const QString &path, const QString &typedText, bool fullText,
                const std::atomic<bool> *cancel = nullptr);

} // namespace OtherArchives
