#pragma once

#include <QHash>
#include <QString>
#include <QVector>

#include "platform/result.h"

class Database;

// Another copy of the program on the same archive file (another user
// account, another machine sharing the folder) stamps a record's SaveDate
// when it saves it. A form or a list keeps the save dates of the records it
// loaded; before writing over those records, a write run asks which of them
// changed since, so a change made elsewhere is never overwritten unseen.
namespace SaveDates {

// Record ID -> SaveDate as stored (NULL read as ""), as loaded.
using Loaded = QHash<qint64, QString>;

// The stored SaveDate of each record of `ids` that exists; records that do
// not exist are left out. Read it before the record's other columns: a save
// elsewhere in between then shows as a change, never the other way round.
Loaded read(Database &db, const QVector<qint64> &ids);

// Compares the loaded save dates with the stored ones: the records whose
// SaveDate differs from the loaded one, or that are gone, ascending; the
// connection's error when they cannot be read. Run it inside the
// write's transaction (the write lock taken), so that no other write can
// come between the check and the write.
//   loaded {7: "2024-05-02 08:00:00"}, stored 7 "2024-05-02 08:00:00" -> changed {}
//   loaded {7: "2024-05-02 08:00:00"}, stored 7 "2024-05-02 09:15:00" -> changed {7}
//   loaded {7: "..."}, record 7 deleted                                -> changed {7}
Result<QVector<qint64>> changedSince(Database &db, const Loaded &loaded);

// `ids` in their order without those of `left` (the records changed
// elsewhere, which a batch change leaves):
//   ({4, 7, 9, 7}, {7}) -> {4, 9}
QVector<qint64> without(const QVector<qint64> &ids, const QVector<qint64> &left);

} // namespace SaveDates
