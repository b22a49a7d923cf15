#pragma once

#include <QVector>

class Database;

// The writes of merging records into one (see recordmerge.h).
namespace RecordMerge {

struct Plan
{
    qint64 survivor = 0;
    QVector<qint64> others; // distinct, never the survivor, in list order
};

// Writes the plan inside the transaction open on `db` (one is begun when
// none is) and commits nothing. Stops at the first failed statement and
// returns false with the connection's error set; the caller runs it in a
// savepoint and rolls that back on failure.
bool apply(Database &db, const Plan &plan);

} // namespace RecordMerge
