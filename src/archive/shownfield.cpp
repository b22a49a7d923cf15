/*
 * Reads the first characters of one stored value for display without loading the whole value. It
 * first asks SQLite only for the row's rowid and storage type. Blobs and UTF-8 text are then read
 * as raw leading bytes through Database::valueStart. Any other value is cut by SQLite's substr.
 * Either path returns the kept text plus whether more followed.
 */
#include "archive/shownfield.h"

#include "archive/database.h"

namespace ShownField {

std::optional<Prefix> prefix(Database &db, const QString &table, const QString &column, const QString &key,
                             qint64 value, qsizetype chars)
{
    const QString from = QStringLiteral(" FROM ") + Database::quoteIdentifier(table) + QStringLiteral(" WHERE ")
                         + Database::quoteIdentifier(key) + QStringLiteral("=?");
    // This first query fetches only the rowid and the storage class, never the value itself. The
    // rowid then addresses the in-place read.
    auto row = db.SQLSelect(QStringLiteral("SELECT rowid, typeof(") + Database::quoteIdentifier(column)
                                + QStringLiteral(")") + from,
                            {value});
    if (!row || row->atEnd())
        return std::nullopt;
    const QString type = row->text(1);
    // A negative `chars` is treated as 0, which gives an empty text that is cut whenever the value
    // is not empty.
    chars = std::max<qsizetype>(0, chars);
    // NULL reads as an empty, uncut prefix rather than as no row.
    if (type == QLatin1String("null"))
        return Prefix{};
    if (type == QLatin1String("blob") || (type == QLatin1String("text") && db.textIsUtf8())) {
        // Enough bytes for one character more than is kept, however many
        // bytes each takes.
        qint64 total = 0;
        const std::optional<QByteArray> start =
            db.valueStart(table, column, row->integer(0), 4 * (qint64(chars) + 2), &total);
        if (!start)
            return std::nullopt;
        QString text = QString::fromUtf8(*start);
        Prefix shown;
        // The value is cut when more characters decoded than are kept, or when fewer bytes were
        // read than the value's total length.
        shown.cut = text.size() > chars || start->size() < total;
        if (text.size() > chars) {
            text.truncate(chars);
            // truncate can split a surrogate pair, and a lone high surrogate is dropped. For
            // example, chars = 1 on a text starting with an emoji gives "".
            if (!text.isEmpty() && text.back().isHighSurrogate())
                text.chop(1);
        }
        shown.text = text;
        return shown;
    }
    // Asking substr for one character more than is kept shows whether the text goes on. For
    // "abcdef" with chars = 4, "abcde" comes back with size 5, so it is marked cut and truncated
    // to "abcd".
    auto cut = db.SQLSelect(QStringLiteral("SELECT ") + sql(Database::quoteIdentifier(column), chars + 1) + from,
                            {value});
    if (!cut || cut->atEnd())
        return std::nullopt;
    Prefix shown;
    shown.text = cut->text(0);
    shown.cut = shown.text.size() > chars;
    shown.text.truncate(chars);
    return shown;
}

} // namespace ShownField
