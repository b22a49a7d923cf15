#pragma once

#include <QHash>
#include <QString>
#include <QVector>

#include <optional>

#include "archive/sqlcondition.h"
#include "navigation/navquery.h"

class Database;

namespace NavCounts {

// The counts of the rows counted before, kept while nothing they depend on
// changed: the same connection (`connection` names it), nothing committed to
// the file since by any other connection (PRAGMA data_version) and the same
// narrowing by the search. Only rows not yet counted are counted; a row
// whose statement failed is counted again next time. With the default
// setting the search does not narrow, so typing counts nothing again.
// Used on one thread at a time.
class Cache
{
public:
    QVector<std::optional<qint64>> count(Database &db, quint64 connection, const QVector<Target> &targets,
                                         const Search &search);

private:
    quint64 m_connection = 0;
    qint64 m_version = -1;
    SqlCondition m_narrowing;
    QHash<QString, qint64> m_counts; // by the row's condition
};

} // namespace NavCounts
