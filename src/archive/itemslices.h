#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class Database;
class RecordSet;

// The commands on a selection go over its records in slices: one statement
// reads or writes a slice of rows, so 100,000 selected records cost a few
// hundred statements, not one or three per record, and no statement holds
// the whole selection's values at once.
namespace ItemSlices {

// Records one statement goes over.
constexpr qsizetype Size = 500;

// The Item rows of `ids` that exist, `columns` of each, a slice at a time, in
// the order of `ids`; `each` answers false to stop. False when a statement
// failed (the connection's error says why).
//   read(db, {9, 4, 12345}, "ID,Tags", each)   // rows 9 and 4; 12345 is gone
bool read(Database &db, const QVector<qint64> &ids, const QString &columns,
          const std::function<bool(const RecordSet &row)> &each);

// One record's new texts, in the order of the columns written.
struct Texts
{
    qint64 id = 0;
    QStringList values;
};
// Writes each record's texts into `columns` of its Item row, one statement
// per slice; a record that does not exist is not written.
//   write(db, {"Tags", "Search"}, {{4, {"car", "|car|..."}}})
bool write(Database &db, const QStringList &columns, const QVector<Texts> &rows);

} // namespace ItemSlices
