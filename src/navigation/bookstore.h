#pragma once

#include <QMap>
#include <QString>
#include <QVector>

#include <optional>

#include "archive/schema.h"
#include "archive/writerun.h"

class Database;

// The folders' rows in the archive (table Book): the reads, and the writes
// that leave the commit to the caller.
namespace Book {

// The rows of Book, ordered by name; nullopt when the read failed.
std::optional<QVector<ArchiveSchema::Folder>> readFolders(Database &db);

// Writes the name, option and totals flag of every row whose code the
// dictionaries hold; rows they lack are left as they are.
Result<void> saveFolders(Database &db, const QMap<QString, QString> &book, const QMap<QString, int> &options,
                        const QMap<QString, bool> &totals);
// Removes the folder's row and gives its records, in the trash or not, the empty code.
Result<void> deleteFolder(Database &db, const QString &code);
// Stores a folder's colour code; a code without a row changes nothing.
Result<void> updateColor(Database &db, const QString &code, int colorCode);
// Inserts a new folder's row.
Result<void> addFolder(Database &db, const ArchiveSchema::Folder &folder);

// Whether a row of Book has exactly this name (the database's comparison).
bool nameTaken(Database &db, const QString &name);
// The records of a folder outside the trash, counted now; nullopt on failure.
std::optional<qint64> recordCount(Database &db, const QString &code);

} // namespace Book
