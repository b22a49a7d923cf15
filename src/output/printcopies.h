#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>
#include <optional>

#include "platform/result.h"

class Database;

// Plain copies of stored pages in a temporary folder, which printing,
// opening in the default application and sharing hand to other programs.
// No window state and no messages: the callers show what went wrong.
namespace PrintCopies {

// The copy counter in names, six digits at least:
//   1 -> "000001"   1001 -> "001001"   1234567 -> "1234567"
QString counterText(qint64 n);

// Whether a name is taken in a folder: any entry, a dangling link included.
bool taken(const QString &folder, const QString &name);

// How a run names its copies.
enum class Naming {
    Numbered,    // printing: always "File_" + counter + extension
    StoredFirst, // opening and sharing: the stored name first, numbered on a clash
};

// The name of one page's copy. Each try raises *counter by one and makes a
// candidate; tries end at the first candidate `isTaken` refuses, or at the
// try that takes the counter past 1000, whose candidate is used whatever it
// is. The extension comes from the type name ("" for a type it does not know).
// The stored name is reduced to its base name first, so a copy never leaves
// its folder. With the counter at 3 before the call:
//   Numbered, "application/pdf"                      -> "File_000004.pdf"
//   StoredFirst, "", "image/png"                     -> "File_000004.png"
//   StoredFirst, "scan.pdf" free                     -> "scan.pdf"
//   StoredFirst, "scan.pdf" taken                    -> "scan_000004.pdf"
//   StoredFirst, "report.final.pdf" taken            -> "report_000004.pdf"
//   StoredFirst, ".scan.pdf" taken                   -> "_000004.pdf"
//   StoredFirst, "photo.jpeg" taken, "image/jpeg"    -> "photo_000004.jpg"
//   StoredFirst, "../x" free                         -> "x"
//   StoredFirst, ".." (nothing left), "image/x-foo"  -> "File_000004"
QString chooseName(Naming naming, const QString &storedName, const QString &typeName, qint64 *counter,
                   const std::function<bool(const QString &name)> &isTaken);

// One run over the records of a selection.
struct Run
{
    QString folder;
    Naming naming = Naming::Numbered;
    // Before each record, with its index from 0: false ends the run (cancel).
    std::function<bool(qint64 index)> beforeRecord;
    // After each copy is written and closed (the print command, the opener).
    std::function<void(const QString &path)> copied;
};

// The copies a run wrote, in order, and whether it was cancelled (the
// copies of the records before the cancel stay).
struct Copies
{
    QStringList paths;
    bool cancelled = false;
    // The records that could not be read (their indexes in the run's list)
    // and the first one's error; the run went on without them.
    QList<qint64> unreadable;
    QString readError;
};

// Copies every page of every record, record by record, each page written
// whole (an older file of its name replaced) and handed to `copied` before
// the next page is read. A copy that could not be written ends the run
// there: the error's text is its path, its code the file error (see FileOps).
Result<Copies> copyRecords(Database &db, const QStringList &idCells, const Run &run);

// The same run for a worker thread, over `reader`, a connection of the run's
// own not yet connected: before each record, `done` takes the record's index
// and the run ends when `cancel` is set. When the archive cannot be opened,
// every record counts as unreadable.
Result<Copies> copyAside(Database &reader, const QStringList &idCells, Run run, std::atomic<int> &done,
                         const std::atomic<bool> &cancel);

} // namespace PrintCopies
