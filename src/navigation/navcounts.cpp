#include "navigation/navcounts.h"

#include "archive/database.h"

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
    if (target.periodRow)
        return SqlCondition(QStringLiteral("Not ToDel")).And(target.condition);
    return target.condition;
}

SqlCondition searchCondition(const Search &search)
{
    if (!search.narrow)
        return {};
    const QString pattern = QLatin1Char('%') + search.folded + QLatin1Char('%');
    if (!search.fullText)
        return SqlCondition(QStringLiteral("Item.Search LIKE ?"), {pattern});
    return SqlCondition(QStringLiteral("Item.Search LIKE ? OR EXISTS (SELECT 1 FROM DocIndex WHERE "
                                       "DocIndex.ItemID=Item.ID AND DocIndex.OCR LIKE ?)"),
                        {pattern, pattern});
}

QVector<std::optional<qint64>> count(Database &db, const QVector<Target> &targets, const Search &search)
{
    QVector<std::optional<qint64>> counts(targets.size());
    const SqlCondition narrowing = searchCondition(search);
    for (int first = 0; first < targets.size(); first += kRowsPerPass) {
        const int last = std::min<int>(first + kRowsPerPass, targets.size());
        QStringList columns;
        QVariantList values;
        for (int i = first; i < last; ++i) {
            const SqlCondition c = rowCondition(targets[i]);
            columns.append(QStringLiteral("count(*) FILTER (WHERE %1)").arg(c.sql));
            values += c.values;
        }
        auto set = db.SQLSelect(QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) +
                                    QStringLiteral(" FROM Item") + narrowing.where(),
                                values + narrowing.values);
        if (set && !set->atEnd()) {
            for (int i = first; i < last; ++i)
                counts[i] = set->integer(i - first);
            continue;
        }
        for (int i = first; i < last; ++i)
            counts[i] = countOne(db, rowCondition(targets[i]).And(narrowing));
    }
    return counts;
}

} // namespace NavCounts
