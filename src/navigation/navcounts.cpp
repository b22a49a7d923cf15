#include "navigation/navcounts.h"

#include "archive/database.h"
#include "archive/searchmatch.h"

#include <QVariant>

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
    const SearchMatch match(search.typed);
    const SqlCondition metadata = match.like(QStringLiteral("Item.Search"));
    if (!search.fullText)
        return metadata;
    const SqlCondition page = match.like(QStringLiteral("DocIndex.OCR"));
    return SqlCondition(metadata.sql + QStringLiteral(" OR EXISTS (SELECT 1 FROM DocIndex WHERE "
                                                      "DocIndex.ItemID=Item.ID AND ")
                            + page.sql + QStringLiteral(")"),
                        metadata.values + page.values);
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
        // Stopped from outside: no row of the pass is to blame.
        if (db.wasInterrupted())
            break;
        for (int i = first; i < last; ++i)
            counts[i] = countOne(db, rowCondition(targets[i]).And(narrowing));
    }
    return counts;
}

namespace {

// A condition as one text: its SQL and each bound value with its type.
QString conditionKey(const SqlCondition &condition)
{
    QString key = condition.sql;
    for (const QVariant &value : condition.values)
        key += QChar(0x1F) + QString::number(value.typeId()) + QLatin1Char(':') + value.toString();
    return key;
}

} // namespace

QVector<std::optional<qint64>> Cache::count(Database &db, quint64 connection, const QVector<Target> &targets,
                                            const Search &search)
{
    auto version = db.SQLSelect(QStringLiteral("PRAGMA data_version"));
    if (!version || version->atEnd())
        return NavCounts::count(db, targets, search);
    const SqlCondition narrowing = searchCondition(search);
    if (connection != m_connection || version->integer(0) != m_version || !(narrowing == m_narrowing)) {
        m_counts.clear();
        m_connection = connection;
        m_version = version->integer(0);
        m_narrowing = narrowing;
    }

    QVector<QString> keys(targets.size());
    QVector<Target> missing;
    QHash<QString, int> missingPlace;
    for (int i = 0; i < targets.size(); ++i) {
        keys[i] = conditionKey(rowCondition(targets[i]));
        if (!m_counts.contains(keys[i]) && !missingPlace.contains(keys[i])) {
            missingPlace.insert(keys[i], int(missing.size()));
            missing.append(targets[i]);
        }
    }
    const QVector<std::optional<qint64>> fresh = NavCounts::count(db, missing, search);
    for (auto it = missingPlace.constBegin(); it != missingPlace.constEnd(); ++it)
        if (const std::optional<qint64> counted = fresh.value(it.value()))
            m_counts.insert(it.key(), *counted);

    QVector<std::optional<qint64>> counts(targets.size());
    for (int i = 0; i < targets.size(); ++i) {
        const auto known = m_counts.constFind(keys[i]);
        if (known != m_counts.constEnd())
            counts[i] = *known;
    }
    return counts;
}

} // namespace NavCounts
