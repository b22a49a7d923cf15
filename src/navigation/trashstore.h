#pragma once

#include <QVector>

#include <atomic>

#include "archive/writerun.h"

class Database;

// The writes of the trash. Each operation is one write run: every statement
// is checked and the run rolls back to its start at the first failure. The
// caller commits. A statement goes over the whole set of records, so a
// selection of thousands costs what a few records do.
namespace Trash {

// Moves the records into the trash (true) or back (false). A record that
// does not exist, or whose flag is empty, is left alone.
Result<void> setInTrash(Database &db, const QVector<qint64> &ids, bool inTrash);
// Deletes the records for good: their pages, their extracted text and their row.
Result<void> deleteForGood(Database &db, const QVector<qint64> &ids);
// Deletes every record of the trash for good, with its pages and text;
// hands back their IDs. `found`, when given, gets their number once they
// are listed, before the deletes.
Result<QVector<qint64>> emptyTrash(Database &db, std::atomic<qint64> *found = nullptr);

} // namespace Trash
