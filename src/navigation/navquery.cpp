/*
 * Runs the navigation list's statements through Database::SQLSelect. NavQuery reads the value
 * lists for sub-rows and the connection's data version. NavCounts turns each target into its
 * counting condition, adds the search narrowing, and counts up to 200 rows per statement as
 * count(*) FILTER columns of one SELECT over Item. When such a pass fails and was not interrupted,
 * it counts each row of that pass with its own statement.
 */
#include "navigation/navquery.h"

#include "archive/database.h"
#include "archive/itemfilters.h"
#include "archive/searchmatch.h"

namespace NavQuery {

namespace {

// One text column of a query, empty values left out, in the query's order.
QStringList values(Database &db, const QString &sql, const QVariantList &params = {})
{
    QStringList list;
    auto set = db.SQLSelect(sql, params);
    // A failed query gives a null set, so the result is an empty list.
    for (; set && !set->atEnd(); set->MoveNext()) {
        const QString value = set->text(0);
        if (!value.isEmpty())
            list.append(value);
    }
    return list;
}

} // namespace

QStringList folderValues(Database &db, const QString &code, int folderOption)
{
    const QString column = ItemFilters::folderColumn(folderOption);
    // An option with no sub-folder column lists nothing and runs no query.
    if (column.isEmpty())
        return {};
    const QString categoryOnly = folderOption == 3 ? QStringLiteral(" AND Category<>''") : QString();
    // %1 fills the select, GROUP BY and ORDER BY with the same column. The folder code is bound to
    // the single "?".
    return values(db,
                  QStringLiteral("SELECT %1 FROM Item WHERE Not ToDel AND Typ=?%2 GROUP BY %1 ORDER BY %1")
                      .arg(column, categoryOnly),
                  {code});
}

QStringList categories(Database &db)
{
    return values(db, QStringLiteral(
                          "SELECT Category FROM Item WHERE Not ToDel AND Category<>'' GROUP BY Category ORDER BY Category"));
}

QStringList years(Database &db)
{
    // There is no "Not ToDel" here, so records in the trash give years too. "ORDER BY 1 DESC"
    // sorts on the year column.
    return values(db, QStringLiteral(
                          "SELECT strftime('%Y',ItemDate) FROM Item GROUP BY strftime('%Y',ItemDate) ORDER BY 1 DESC"));
}

std::optional<qint64> dataVersion(Database &db)
{
    auto version = db.SQLSelect(QStringLiteral("PRAGMA data_version"));
    // A failed or empty result gives nullopt, not 0.
    if (!version || version->atEnd())
        return std::nullopt;
    return version->integer(0);
}

} // namespace NavQuery

namespace NavCounts {

namespace {

// Rows counted by one statement (each adds a result column).
constexpr int kRowsPerPass = 200;

std::optional<qint64> countOne(Database &db, const SqlCondition &condition)
{
    auto set = db.SQLSelect(QStringLiteral("SELECT count(*) FROM Item") + condition.where(), condition.values);
    if (!set || set->atEnd())
        return std::nullopt;
    return set->integer(0);
}

} // namespace

SqlCondition rowCondition(const Target &target)
{
    // The row's own condition is appended after "Not ToDel" with And.
    if (target.periodRow)
        return SqlCondition(QStringLiteral("Not ToDel")).And(target.condition);
    return target.condition;
}

SqlCondition searchCondition(const Search &search)
{
    if (!search.narrow)
        return {};
    const SearchMatch match(search.typed);
    const SqlCondition metadata = match.like(QStringLiteral("Item.Search"));
    if (!search.fullText)
        return metadata;
    const SqlCondition page = match.like(QStringLiteral("DocIndex.OCR"));
    // EXISTS makes a record count once however many pages match. The metadata values come before
    // the page values, in the same order as their placeholders in the text.
    return SqlCondition(metadata.sql + QStringLiteral(" OR EXISTS (SELECT 1 FROM DocIndex WHERE "
                                                      "DocIndex.ItemID=Item.ID AND ")
                            + page.sql + QStringLiteral(")"),
                        metadata.values + page.values);
}

QVector<std::optional<qint64>> count(Database &db, const QVector<Target> &targets, const Search &search)
{
    QVector<std::optional<qint64>> counts(targets.size());
    const SqlCondition narrowing = searchCondition(search);
    // For example, 450 targets run as passes 0–199, 200–399 and 400–449.
    for (int first = 0; first < targets.size(); first += kRowsPerPass) {
        const int last = std::min<int>(first + kRowsPerPass, targets.size());
        QStringList columns;
        QVariantList values;
        for (int i = first; i < last; ++i) {
            const SqlCondition c = rowCondition(targets[i]);
            // Each column adds its values in column order. The narrowing values go last because
            // its WHERE follows the select list.
            columns.append(QStringLiteral("count(*) FILTER (WHERE %1)").arg(c.sql));
            values += c.values;
        }
        auto set = db.SQLSelect(QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) +
                                    QStringLiteral(" FROM Item") + narrowing.where(),
                                values + narrowing.values);
        if (set && !set->atEnd()) {
            // The result column for target i is i - first.
            for (int i = first; i < last; ++i)
                counts[i] = set->integer(i - first);
            continue;
        }
        // Stopped from outside: no row of the pass is to blame.
        if (db.wasInterrupted())
            break;
        // Each row of the failed pass is counted alone with the narrowing added. Only a row whose
        // own statement fails is left as nullopt.
        for (int i = first; i < last; ++i)
            counts[i] = countOne(db, rowCondition(targets[i]).And(narrowing));
    }
    return counts;
}


} // namespace NavCounts
