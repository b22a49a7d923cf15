#pragma once

#include <QChar>
#include <QString>

#include <optional>

class Database;

// A stored text of any size (an archive is a file from outside: a note of
// 200 MB) is read for showing as a bounded prefix, so neither the reader
// nor the window holds the whole text.
namespace ShownField {

// What a list row, its note and the preview panel show of a text.
inline constexpr qsizetype Chars = 4000;

// The text cut by SQLite, for a statement over many rows:
//   sql(u"Name", 4000) -> "substr(Name,1,4000)"
inline QString sql(QStringView column, qsizetype chars)
{
    return QStringLiteral("substr(%1,1,%2)").arg(column).arg(chars);
}

// The first `chars` characters of the text `column` of the row of `table`
// whose `key` column is `value`, and whether the text goes on. Read in place
// (Database::valueStart): a note of 200 MB is neither loaded nor held, so a
// read on the window's thread takes no longer for it. A value that cannot be
// read so (a number, an archive in UTF-16) is cut by SQLite instead. Nothing
// when no row has that key or the read fails (the connection's error set).
//   "abcdef", 4 -> {"abcd", cut}     "abc", 4 -> {"abc", not cut}
struct Prefix
{
    QString text;
    bool cut = false;
    // As shown: a cut text ends in "…".
    QString marked() const { return cut ? text + QChar(0x2026) : text; }
};
std::optional<Prefix> prefix(Database &db, const QString &table, const QString &column, const QString &key,
                             qint64 value, qsizetype chars);

} // namespace ShownField
