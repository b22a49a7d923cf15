#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>

#include "editor/tagruns.h"
#include "platform/result.h"

class Database;

// Tag changes across records over an archive connection: a tag renamed or
// removed in every record that carries it, and tags added to or removed
// from chosen records. Each record's Tags and Search change together: the
// tag field of the stored search text is made anew (ItemSearch::withField),
// or, for a text not in the ten-field form, the whole text is built anew
// from the row's columns by the one builder (app/itemsearch.h). No window,
// no message: results tell the caller what to show.
//
// The changes are steps of a write run already begun on `db`
// (ArchiveSession::writeFound): its write lock, held from the start, keeps
// another copy of the program from changing a record between its read and
// its write. They neither stamp nor commit; the first failure is returned
// and the run is then rolled back. Each hands back the IDs of the records
// it wrote, none when nothing changes.
namespace TagRuns {

// Renames the tag `oldName` to `newName` in every record that carries it in
// any letter case, trash included; only records whose tags change are
// written. A blank `oldName` changes nothing. `found`, when given, is set to
// the number of records to write once they are known, before any is written.
Result<QList<qint64>> renameTag(Database &db, const QString &oldName, const QString &newName,
                                const QLocale &locale = QLocale(), std::atomic<qint64> *found = nullptr);
// Removes the tag `name` from every record that carries it, as above.
Result<QList<qint64>> deleteTag(Database &db, const QString &name, const QLocale &locale = QLocale(),
                                std::atomic<qint64> *found = nullptr);

// Adds the tags of `change.added` to each record of `ids` that does not
// carry them yet and removes those of `change.removed` from each that
// does; every other tag of a record stays, in its place. Only the records
// whose tags change are written, a slice of records per statement; a
// missing record is skipped. Tags and Search are read inside the run, so a
// record saved elsewhere meanwhile keeps that save and gets the change.
Result<QList<qint64>> changeTags(Database &db, const QVector<qint64> &ids, const Change &change,
                                 const QLocale &locale = QLocale());

// How many of the records of `ids` carry each tag: a read of its own, off
// the window's thread (the tag window's), a slice of records per statement.
Result<CarriedCount> carriedCount(Database &db, const QVector<qint64> &ids);

} // namespace TagRuns
