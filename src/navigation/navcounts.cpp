/*
 * Counts the navigation rows through a cache keyed by each row's condition as text. Cache::count
 * drops the cache when the connection, the data version or the search's narrowing changed. It then
 * counts only the targets whose key is not stored, each distinct key once, and answers every
 * target from the cache, so a failed count stays empty. Without a data version it counts all
 * targets uncached.
 */
#include "navigation/navcounts.h"

#include <QVariant>

namespace NavCounts {

namespace {

// A condition as one text: its SQL and each bound value with its type.
QString conditionKey(const SqlCondition &condition)
{
    QString key = condition.sql;
    // The separator and type id keep values apart: integer 1 and text "1" give different keys.
    for (const QVariant &value : condition.values)
        key += QChar(0x1F) + QString::number(value.typeId()) + QLatin1Char(':') + value.toString();
    return key;
}

} // namespace

QVector<std::optional<qint64>> Cache::count(Database &db, quint64 connection, const QVector<Target> &targets,
                                            const Search &search)
{
    const std::optional<qint64> version = NavQuery::dataVersion(db);
    if (!version)
        return NavCounts::count(db, targets, search);
    const SqlCondition narrowing = searchCondition(search);
    if (connection != m_connection || *version != m_version || !(narrowing == m_narrowing)) {
        m_counts.clear();
        m_connection = connection;
        m_version = *version;
        m_narrowing = narrowing;
    }

    QVector<QString> keys(targets.size());
    QVector<Target> missing;
    QHash<QString, int> missingPlace;
    for (int i = 0; i < targets.size(); ++i) {
        keys[i] = conditionKey(rowCondition(targets[i]));
        // A key repeated among targets is counted once; missingPlace holds its index in missing
        // and fresh.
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
