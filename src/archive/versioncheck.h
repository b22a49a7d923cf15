#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

#include "platform/result.h"

class Database;

// The schema version of an archive file, its check and the upgrades of
// files made by older versions.
namespace VersionCheck {

// The whole version number of a "DBVersion" text: the first three dotted
// parts read from their start (a part without a leading number counts 0),
// v = 100 x major + 10 x minor + patch, truncated step by step:
//   "4.1" -> 410   "4.0.2" -> 402   "4" -> 400   "4.10" -> 500
//   "4.0.12" -> 412   "4.0.2.7" -> 402   "abc" -> 0   "" -> 0
// Classes: v >= 410 current (newer ones too), 402..409 intermediate,
// v <= 401 old.
int versionNumber(const QString &text);

// Where an upgrade reports its steps (the progress window and its two
// counters); every member may be left empty.
struct Progress
{
    std::function<void(int maximum, int value)> counters;
    std::function<void()> show;
    std::function<void()> finish;
};

// Checks the archive file at `path` through a connection of its own, and
// upgrades it in place:
//   current (>= "4.1", newer too): accepted, nothing written;
//   intermediate: "4.1" and the column ItemDate2 when missing;
//   old, or no "DBVersion" row at all: "4.0.2" (the row written), ItemDate2
//     and the two indexes when missing, ANALYZE, the search texts of the
//     file rebuilt (`rebuildSearch` on the check's connection), with the
//     progress 1, 2, 3 then 5 of 5;
//   no Config table: only a file whose Version tag is "KartovexDB V 3.0" is
//     converted: Config with "DBVersion" "4.0.2" and "DBLastChange" taken
//     from the Version table (now when it has no such row), the columns
//     Tags and ItemDate2 and the indexes when missing, ANALYZE and the
//     search rebuild.
// The file may be used: whether its search texts were rebuilt. Each
// upgrade is one transaction: a failure rolls the file back to how it was
// and refuses the file, with the message for the window: the connection's
// error under Languages::Cons_Error, or a failed rebuild's own (none when
// the given `rebuildSearch`, which answers false on failure, has shown it;
// the built-in one's under Maintenance::errorTitle). A missing, foreign or
// damaged file, or one without Config and without that tag, is refused
// without a message (an error with an empty text) and without a byte
// written to it.
Result<bool> check(const QString &path, const Progress &progress = {},
              const std::function<bool(Database &)> &rebuildSearch = {},
              const QDateTime &now = QDateTime::currentDateTime());

// The same on `own`, a connection to the file not yet connected (one made
// for a worker's thread: its cancel, its writes while the file's are held).
Result<bool> check(Database &own, const Progress &progress = {},
                   const std::function<bool(Database &)> &rebuildSearch = {},
                   const QDateTime &now = QDateTime::currentDateTime());

// The opening of the file at `path` goes over its records: it has no Config
// table (the early-format chain, the conversion of "V 3.0") or its version
// is old (below "4.0.2", or no "DBVersion" row). Read through a read-only
// connection of its own; a file that cannot be read so answers false.
bool rewritesRecords(const QString &path);

// An opening of the file at `path` writes nothing to it: its version is
// current (check() accepts it as it is) and its folder table (Book) is
// there. Read through a read-only connection of its own; a file that cannot
// be read so answers false.
bool opensWithoutWrite(const QString &path);

} // namespace VersionCheck
