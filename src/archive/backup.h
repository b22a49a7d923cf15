#pragma once

#include <QString>

// Backup and restore of archive files as plain whole-file copies. No
// connection may be open on an archive file while it is copied or replaced.
// The caller holds the one-copy lock of the data folder, so no other copy
// of the program opens a file meanwhile.
namespace Backup {

// The name under which a restore keeps the replaced archive: the part
// before the first ".kartovexdb" (any letter case), then ".old":
//   "KartovexDB.kartovexdb" -> "KartovexDB.old"   "Name" -> "Name.old"
//   "a.KartovexDB.x" -> "a.old"
QString oldFileName(const QString &archiveFileName);

// Whether two paths name one file (through links too). Missing files are
// never the same.
bool sameFile(const QString &a, const QString &b);

// A file is never copied, nor put in a place, beside a journal that is
// not its own: a hot "-journal" that a writer killed mid-transaction left
// would be played onto whatever file bears its name at the next opening.
// So a hot journal is first rolled back into its own file (as SQLite does
// at a first read), and a journal beside a file about to be replaced is
// settled so and then removed. Returns the file error code; a hot journal
// that cannot be rolled back is the error of that attempt.
int settleJournal(const QString &file);

// Copies the archive file to a backup destination; returns the file error
// code (FileOps). The destination is written through a temporary file
// beside it ("<destination>.kvtmp-XXXXXX") and renamed over, so a failed
// copy leaves a file that stood there as it was. A destination that is the
// archive itself is refused with 104 (in use) and nothing is touched.
// `ledger`, when given, lists the destination while the copy runs, so the
// temporary file of a killed copy is found again (removeLeftovers).
int backupFile(const QString &archive, const QString &destination, const QString &ledger = {});

// Replaces the archive file by a copy of `chosen` and keeps the replaced
// file as its ".old" file in the same folder; returns the file error code.
// The chosen file is first copied completely beside the archive (a hidden
// ".kvtmp-" name); only then is the earlier ".old" file deleted, the
// archive renamed to ".old" and the copy renamed to the archive's name. So
// a failed copy changes nothing, and a failed rename puts the archive back
// under its name. Choosing the archive itself is refused with 104 and
// changes nothing.
int restoreFile(const QString &chosen, const QString &archive);

// At start: removes what a killed backup or restore left behind: the
// temporary files at the top of the archive folder (a name holding
// ".kvtmp-", their journals too) and those beside each destination the
// ledger lists; then the ledger itself.
void removeLeftovers(const QString &ledger, const QString &archiveFolder);
// The ledger of the application folder ("" without one).
QString ledgerIn(const QString &appFolder);

} // namespace Backup
