#pragma once

#include <QDateTime>
#include <QString>

#include <atomic>
#include <optional>

#include "platform/result.h"

class Database;

// What the synchronisation window shows of an archive file. The version and
// the stamp fall back when they cannot be read; the counts tell a failed
// read (SQLite's code), never shown as an archive without records.
namespace SyncInfo {

// The Config row "DBVersion" ("4.1"); the SQLite library's version when
// the row is missing, empty or unreadable; "-" when `db` does not connect.
QString dbVersion(Database &db);
// The number of records (ID > 0, the trash included) and of page rows
// (ItemID > 0) in decimal digits; "" for none; an error for a failed query
// or no connection.
Result<QString> totalItems(Database &db);
Result<QString> totalDoc(Database &db);
// Both counts of an archive file, read through a read-only connection of
// their own whose statement stops once `*cancel` is true: whole-table work,
// for a worker thread.
struct Totals
{
    Result<QString> items;
    Result<QString> docs;
};
Totals totals(const QString &file, const std::atomic<bool> *cancel);
// The last-change stamp "DBLastChange" as whole seconds since 1904-01-01
// 00:00 local time: "3700000000" -> 3700000000, "12abc" -> 12, "abc" -> 0;
// none when the row is missing or empty, or `db` does not connect.
std::optional<qint64> lastChange(Database &db);

} // namespace SyncInfo

// One synchronisation of an archive file (the source) into another (the
// destination), in one transaction of the destination: it ends committed
// with ok, or rolled back with the error of the first statement that
// failed, and then the destination file is as it was, byte for byte. The
// source is only read.
//
// In order, each phase only while nothing has failed:
//   Item      rows paired by ID: a row whose 18 other columns differ (as
//             text) is rewritten, a missing one inserted under its own ID;
//   Scan      pages paired by rowid: compared on ItemID, Page, Preview, Typ
//             and FileName (never on Image, the file's bytes); a differing
//             page is rewritten in all six columns, Image included;
//   DocIndex  text rows paired by rowid, compared on ItemID and OCR;
//   Book      folders paired by ID: always rewritten (Name, Typ, Option,
//             Total; Color kept), a missing one inserted without colour;
//             folders are never deleted;
//   Config    the source's "DBLastChange" replaces the destination's.
// With deleteMissing, the Item, Scan and DocIndex rows whose key the source
// lacks are deleted after each table's copy.
//
// Keys are read as integers and bound; a key that is not an integer (a
// crafted Book.ID "0 OR 1=1") fails the run. A source that cannot be read
// fails the run with the source's error, so a table that could not be read
// is never taken for an empty one and nothing is deleted for it.
//
// Write rules of the Item columns:
//   text columns         NULL -> ''
//   Amount, WarrantyTime, ContractTyp, Warranty, ToDel
//                        read as a number: NULL -> 0; booleans stored 1/0
//   SaveDate             ten or more characters -> "yyyy-MM-dd HH:mm:ss"
//                        ("2019-11-15" -> "2019-11-15 00:00:00"); shorter:
//                        NULL on a rewrite, the run's start on an insert
//   ItemDate             exactly ten characters -> "yyyy-MM-dd"; else NULL
//                        on a rewrite, the run's start date on an insert
//   WRDate, ContractDate, ItemDate2
//                        exactly ten characters -> "yyyy-MM-dd"; else NULL
// A date of the right length that does not read as one is copied as it is.
namespace SyncRun {

struct Options
{
    // Delete the destination's records, pages and text rows the source lacks.
    bool deleteMissing = true;
    // The save date of an inserted record that has none; invalid: now.
    QDateTime started;
    // Checked before every row; a cancelled run rolls back.
    const std::atomic<bool> *cancel = nullptr;
    // Raised by one for every source record and page, and for every
    // destination record and page that a delete pass visits.
    std::atomic<qint64> *steps = nullptr;
};

struct TableCounts
{
    qint64 inserted = 0;
    qint64 rewritten = 0;
    qint64 deleted = 0;
};

// What a run did; its error is the failing connection's text.
struct Counts
{
    TableCounts items;
    TableCounts pages;
    TableCounts texts;
    TableCounts folders;
    bool stampCopied = false;
};

// A run between two connections (connected here when they are not). The
// destination must hold no pending change: the run commits or rolls back
// all it holds.
::Result<Counts> run(Database &source, Database &destination, const Options &options);
// A run on connections of its own: the source opened read-only. Safe on
// any thread. Two paths of one file are refused.
::Result<Counts> run(const QString &sourceFile, const QString &destinationFile, const Options &options);

} // namespace SyncRun
