#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include "archive/writerun.h"

class Database;

// The format of an archive file and the making of a new one.
//
// Tables Item, Scan, DocIndex, Config (+ Book, the folders) and the two
// indexes of the page and text rows by ItemID. A new file holds the schema
// version "4.1" and its creation stamp in Config.
namespace ArchiveSchema {

// "4.1": the version a new archive is written with.
QString currentVersion();

// The four CREATE TABLE statements (Item, Scan, DocIndex, Config), in order.
const QStringList &tableStatements();
// "CREATE INDEX idx_ScanItemID ON Scan (ItemID)", then idx_DocItemID.
const QStringList &indexStatements();
// The folder table.
QString bookStatement();

// One row of the folder table.
struct Folder
{
    int id = 0;
    QString name;
    QString typ;
    int option = 0;
    bool total = false;
    int color = 0;
};

// The five built-in folders IN, RE, WA, DO, US with their names in the
// language `lang` (empty: the current one). `totals` holds the totals flags
// of the archive whose folders were read last; a code it lacks takes the
// default (true for IN and RE, false for the others).
QVector<Folder> builtInFolders(const QMap<QString, bool> &totals = {}, const QString &lang = {});

// The steps of a creation, each on the connected `db`, each stopping at the
// first failing statement (the connection's error then tells why). None of
// them commits.
bool createTables(Database &db);
bool writeNewConfig(Database &db, const QDateTime &now);
bool createBook(Database &db, const QVector<Folder> &folders);

// Makes the archive file for `name` (ArchiveNames::fileName) in `dbPath`
// through `db`, which is pointed at that file: tables, indexes, the two
// Config rows and the folder table, one write run. On success `db` stays
// connected to the new file. A failure returns its message: a missing
// folder under "Create Database" (code FileOps::NotFound), an SQLite error
// under Languages::Cons_Error or "Update Database error:", a name the
// folder cannot hold with its journal (ArchiveNames::fitsFolder) under
// "Create a new Database" in words (code ENAMETOOLONG), before anything is
// made; a file it had begun is closed and removed, so no half-made archive
// is left. Anything already at the file's place (a file, a folder, a
// dangling link) is refused without a message (code EEXIST) and left
// untouched, byte for byte.
Result<void> createArchive(Database &db, const QString &dbPath, const QString &name, const QDateTime &now,
                           const QVector<Folder> &folders);

// Adds the folder table with `folders` to the connected archive `db` and
// commits; on failure writes nothing and hands back the connection's error
// (shown under "Update Database error:").
Result<void> addBookTable(Database &db, const QVector<Folder> &folders);

} // namespace ArchiveSchema
