#pragma once

#include <QString>

// Backup and restore of archive files as plain whole-file copies. No
// connection may be open on an archive file while it is copied or replaced.
namespace Backup {

// The name under which a restore keeps the replaced archive: the part
// before the first ".kartovexdb" (any letter case), then ".old":
//   "KartovexDB.kartovexdb" -> "KartovexDB.old"   "Name" -> "Name.old"
//   "a.KartovexDB.x" -> "a.old"
QString oldFileName(const QString &archiveFileName);

// Whether two paths name one file (through links too). Missing files are
// never the same.
bool sameFile(const QString &a, const QString &b);

// Copies the archive file to a backup destination; returns the file error
// code (FileOps). The destination is written through a temporary file
// beside it and renamed over, so a failed copy leaves a file that stood
// there as it was. A destination that is the archive itself is refused
// with 104 (in use) and nothing is touched.
int backupFile(const QString &archive, const QString &destination);

// Replaces the archive file by a copy of `chosen` and keeps the replaced
// file as its ".old" file in the same folder; returns the file error code.
// The chosen file is first copied completely beside the archive; only then
// is the earlier ".old" file deleted, the archive renamed to ".old" and the
// copy renamed to the archive's name. So a failed copy changes nothing, and
// a failed rename puts the archive back under its name. Choosing the
// archive itself is refused with 104 and changes nothing.
int restoreFile(const QString &chosen, const QString &archive);

} // namespace Backup
