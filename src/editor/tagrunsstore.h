#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVector>

#include "archive/savedates.h"
#include "platform/result.h"

class Database;

// Tag changes across records over an archive connection: a tag renamed or
// removed in every record that carries it, and a set of tags given to
// chosen records. Each record's Tags and Search change together; the search
// text is built anew from the row's columns by the one builder
// (app/itemsearch.h). No window, no message: results tell the caller what
// to show.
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
// written. A blank `oldName` changes nothing.
Result<QList<qint64>> renameTag(Database &db, const QString &oldName, const QString &newName,
                                const QLocale &locale = QLocale());
// Removes the tag `name` from every record that carries it, as above.
Result<QList<qint64>> deleteTag(Database &db, const QString &name, const QLocale &locale = QLocale());

// Gives each record of `ids` exactly the tags of `tagsText` (stored form);
// records that hold them already are not written. A missing record is
// skipped; a record of `loaded` changed elsewhere since is left as it is
// and its ID goes to `changedElsewhere`.
Result<QList<qint64>> setTags(Database &db, const QVector<qint64> &ids, const QString &tagsText,
                              const QLocale &locale = QLocale(), const SaveDates::Loaded &loaded = {},
                              QVector<qint64> *changedElsewhere = nullptr);

// What the records of `ids` carry: each tag name once, as the first record
// carrying it spells it, and each record's save date as read (a record
// that is missing gives neither). A read of its own, off the window's
// thread (the tag window's), a slice of records per statement.
struct Carried
{
    QStringList names;
    SaveDates::Loaded loaded;
};
Result<Carried> carriedNames(Database &db, const QVector<qint64> &ids);

} // namespace TagRuns
