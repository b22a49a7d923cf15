#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include "archive/savedates.h"

class Database;

// Tag changes across records, over an archive connection and plain values:
// a tag renamed or removed in every record that carries it, and a set of
// tags given to chosen records. Each record's Tags and Search change
// together; the search text is built anew from the row's columns by the one
// builder (app/itemsearch.h). No window, no message: results tell the
// caller what to show.
namespace TagRuns {

// The stored tag text after renaming: each piece trimmed, pieces that are
// the same tag as `oldName` (trimmed, ignoring case) replaced by `newName`
// trimmed. A separator goes before a piece only when the text built so far
// is not empty:
//   ("x</tags>Car</tags>y", "car", " auto ") -> "x</tags>auto</tags>y"
//   (" a </tags>car", "car", "b")            -> "a</tags>b"
//   ("car</tags>y", "car", "") -> "y"   ("x</tags>car", "car", "") -> "x</tags>"
QString renamed(const QString &stored, const QString &oldName, const QString &newName);

// The stored tag text without the pieces that are the same tag as `name`,
// the others trimmed:
//   ("a</tags>B</tags>c", "b") -> "a</tags>c"   ("b", "B") -> ""
QString without(const QString &stored, const QString &name);

// Whether the stored text holds a piece that is the same tag as `name`.
bool carries(const QString &stored, const QString &name);

// How a run over records ended: ok, or the connection's error text of the
// statement that failed (the run is then rolled back to its start, nothing
// of it is left pending). `changed` counts the records written.
struct RunResult
{
    bool ok = true;
    QString error;
    int changed = 0;
};

// Renames the tag `oldName` to `newName` in every record that carries it in
// any letter case, trash included; only records whose tags change are
// written. One run, committed at its end; nothing changes when `db` does not
// connect (ok, 0 changed).
RunResult renameTag(Database &db, const QString &oldName, const QString &newName,
                    const QLocale &locale = QLocale());
// Removes the tag `name` from every record that carries it, as above.
RunResult deleteTag(Database &db, const QString &name, const QLocale &locale = QLocale());

// Gives each record of `ids` exactly the tags of `tagsText` (stored form),
// one commit per record that changes, followed by `onCommitted`; a record
// that cannot be written is rolled back and its error kept, and the batch
// goes on. A record of `loaded` changed elsewhere since is left as it is
// and its ID goes to `changedElsewhere`. Returns the errors in order.
QStringList setTags(Database &db, const QVector<qint64> &ids, const QString &tagsText,
                    const std::function<void()> &onCommitted, const QLocale &locale = QLocale(),
                    const SaveDates::Loaded &loaded = {}, QVector<qint64> *changedElsewhere = nullptr);

// The tag names carried by the records of `ids`, in record order, each
// record's names by the reading rule; a record that is missing or whose
// query fails gives nothing. `loaded`, when given, takes the save date
// each record had when its tags were read.
QStringList carriedNames(Database &db, const QVector<qint64> &ids, SaveDates::Loaded *loaded = nullptr);

// The tag window's check marks: one per key, true when one of `carried` is
// the same tag (a tag carried by only some records counts as carried).
QVector<bool> checkStates(const QStringList &keys, const QStringList &carried);

// The text the tag window applies: the names of the checked rows trimmed,
// empty ones skipped, each tag once (the first spelling kept), in row order,
// in the stored form.
QString appliedText(const QStringList &names, const QVector<bool> &checked);

} // namespace TagRuns
