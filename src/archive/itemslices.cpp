/*
 * Reads and writes Item rows a slice of ids at a time, passing each statement the whole slice as
 * one JSON text that SQLite's json_each turns into rows. read joins Item to the array of ids and
 * streams each row to a callback that can stop it. write builds, per slice, an array of [id,
 * texts...] and runs one UPDATE ... FROM that takes every column from its array position.
 */
#include "archive/itemslices.h"

#include <algorithm>

#include "archive/database.h"
#include "archive/sqlcondition.h"

namespace ItemSlices {

bool read(Database &db, const QVector<qint64> &ids, const QString &columns,
          const std::function<bool(const RecordSet &row)> &each)
{
    const QString sql =
        QStringLiteral("SELECT %1 FROM json_each(?) AS j CROSS JOIN Item ON Item.ID=j.value").arg(columns);
    bool going = true;
    for (qsizetype at = 0; at < ids.size() && going; at += Size) {
        // The callback's answer is kept in going, so a stop asked by each also ends the loop over
        // slices, and a false from the select after that stop is not reported as a failure.
        const bool read = db.SQLSelectEach(sql, {SqlCondition::idArray(ids.mid(at, Size))}, [&](const RecordSet &row) {
            going = each(row);
            return going;
        });
        if (!read && going)
            return false;
    }
    return true;
}

namespace {

// `text` as a JSON string: quotes, backslashes and control characters
// escaped, everything else as it is (the statement's text is UTF-8).
void appendJson(QString &json, const QString &text)
{
    json += u'"';
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\') {
            json += u'\\';
            json += c;
        } else if (u < 0x20) {
            json += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        } else {
            json += c;
        }
    }
    json += u'"';
}

} // namespace

bool write(Database &db, const QStringList &columns, const QVector<Texts> &rows)
{
    QStringList assignments;
    for (qsizetype c = 0; c < columns.size(); ++c)
        assignments.append(QStringLiteral("%1=j.value->>%2").arg(Database::quoteIdentifier(columns.at(c))).arg(c + 1));
    const QString sql = QStringLiteral("UPDATE Item SET %1 FROM json_each(?) AS j WHERE Item.ID=j.value->>0")
                            .arg(assignments.join(u','));
    // The slice as [[id,"text",...],...], made by hand: a hundred thousand
    // rows go through here when every record of a large archive changes.
    QString slice;
    for (qsizetype at = 0; at < rows.size(); at += Size) {
        slice.clear();
        slice += u'[';
        const qsizetype end = std::min(rows.size(), at + Size);
        for (qsizetype r = at; r < end; ++r) {
            if (r > at)
                slice += u',';
            slice += u'[';
            slice += QString::number(rows.at(r).id);
            for (const QString &value : rows.at(r).values) {
                slice += u',';
                appendJson(slice, value);
            }
            slice += u']';
        }
        slice += u']';
        if (!db.SQLExecute(sql, {slice}))
            return false;
    }
    return true;
}

} // namespace ItemSlices
