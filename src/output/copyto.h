#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>

#include "platform/result.h"

class Database;

// Copying records of the open archive, with their folders, pages and text,
// into another archive file. The source is only read; everything written
// into the target is one transaction that stops at the first failed
// statement and is rolled back, so a failed copy leaves the target file as
// it was, byte for byte.
namespace CopyTo {

// One selected row of the document list: its folder code (cell 0) and its
// record ID (cell 20, a decimal number; any other text finds no record).
struct Row
{
    QString folderCode;
    QString recordId;
};

struct Request
{
    QVector<Row> rows;
    // The open archive's folders, code -> name (the main window's Var_Book).
    QMap<QString, QString> book;
    // The run's moment: the default dates and the target's stamp.
    QDateTime now = QDateTime::currentDateTime();
    // Rows treated so far, for a progress display; may be null.
    std::atomic<int> *done = nullptr;
    // Set to stop the run before its next row, everything undone; may be null.
    const std::atomic<bool> *cancel = nullptr;
};

// What a copy wrote.
struct Copied
{
    int inserted = 0;  // new target records
    int updated = 0;   // target records that matched and were updated
    int folders = 0;   // folders made in the target
    int pages = 0;
    int texts = 0;
};

// The archive files a copy can go to: the file names of `dbPath`, in name
// order, that end in ".kartovexdb" (any case), are archive files
// (ArchiveNames::isArchiveFile: no folder, pipe or dangling link) and are
// not `openFileName`.
// A menu shows each as ArchiveNames::baseName and passes the file name on:
//   {"Beta.kartovexdb", "Alpha.KartovexDB", "notes.txt"}, open "Beta.kartovexdb"
//     -> {"Alpha.KartovexDB"}
QStringList targetFileNames(const QString &dbPath, const QString &openFileName);

// The file a target stands for: an absolute path as it is; any other text is
// a file name of the archive folder, reduced to its last component, the
// extension added when it has none (ArchiveNames::filePath):
//   ("/data/DB", "Alpha") -> "/data/DB/Alpha.kartovexdb"
//   ("/data/DB", "Alpha.KartovexDB") -> "/data/DB/Alpha.KartovexDB"
//   ("/data/DB", "../x") -> "/data/DB/x.kartovexdb"
QString targetFile(const QString &dbPath, const QString &target);

// Copies the rows, in order, from `source` into `target` (both connected
// here; the target must not be the source's file).
//
// Per row: the folder maps onto the target folder of the same name (the
// built-in ones too); without one, a folder of that name is made with the
// first free code of "01".."63" (Book.ID = code + 5, the source's option,
// totals flag and colour); with all 63 taken the record gets the empty
// code. A code the book lacks maps to the empty code. Then the record is
// looked up in the target by Name, Info and ItemDate as stored (NULL counts
// as "") and Amount (NULL matches only NULL): the lowest matching ID is
// updated in place, else a row is inserted. Its pages and text rows in the
// target are replaced by copies of the source's, bytes as stored.
//
// Dates: a stored text of ten characters that reads as "yyyy-MM-dd" is a
// date; otherwise a new row gets the run's date for ItemDate and NULL for
// ItemDate2, WRDate and ContractDate, an updated row NULL for all four.
// SaveDate: its first ten characters as a date with the time that follows
// ("2021-03-04" -> "2021-03-04 00:00:00"), else the run's moment.
//
// At the end every "DBLastChange" row of the target gets the run's moment
// (one is added when there is none) and the run is committed. A failure
// returns the connection's error of the statement that failed
// ("interrupted" for a cancel).
Result<Copied> run(Database &source, Database &target, const Request &request);
// The same from the archive file `sourceFile` (read only) into `targetFile`,
// each on a connection of the run's own: a run off the window's thread.
Result<Copied> run(const QString &sourceFile, const QString &targetFile, const Request &request);

} // namespace CopyTo
