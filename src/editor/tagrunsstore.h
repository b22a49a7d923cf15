#pragma once

#include <QDateTime>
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
namespace TagRuns {

// Renames the tag `oldName` to `newName` in every record that carries it in
// any letter case, trash included; only records whose tags change are
// written. One write run with the last-change stamp `now` (when a record
// changed), one commit; the first failure rolls it all back and is
// returned. The value is the number of records written; nothing changes
// when `db` does not connect.
Result<int> renameTag(Database &db, const QString &oldName, const QString &newName, const QDateTime &now,
                      const QLocale &locale = QLocale());
// Removes the tag `name` from every record that carries it, as above.
Result<int> deleteTag(Database &db, const QString &name, const QDateTime &now, const QLocale &locale = QLocale());

// Gives each record of `ids` exactly the tags of `tagsText` (stored form):
// one write run with the last-change stamp `now` (when a record changed),
// one commit; the first failure rolls the whole batch back and is returned.
// A missing record is skipped; a record of `loaded` changed elsewhere since
// is left as it is and its ID goes to `changedElsewhere`. Nothing happens
// when `db` does not connect.
Result<void> setTags(Database &db, const QVector<qint64> &ids, const QString &tagsText, const QDateTime &now,
                     const QLocale &locale = QLocale(), const SaveDates::Loaded &loaded = {},
                     QVector<qint64> *changedElsewhere = nullptr);

// The tag names carried by the records of `ids`, in record order, each
// record's names by the reading rule; a record that is missing or whose
// query fails gives nothing. `loaded`, when given, takes the save date
// each record had when its tags were read.
QStringList carriedNames(Database &db, const QVector<qint64> &ids, SaveDates::Loaded *loaded = nullptr);

} // namespace TagRuns
