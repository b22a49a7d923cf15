#pragma once

#include <QString>

// Names of archive files: a base name followed by ".kartovexdb", in the
// archive folder. The extension test and the base-name cut ignore letter
// case; files are always opened by their exact name.
namespace ArchiveNames {

// ".kartovexdb"
QString extension();

// Whether the extension stands anywhere in the name:
//   "Alpha.kartovexdb" -> true   "a.KartovexDB.old" -> true   "Alpha" -> false
bool hasExtension(const QString &name);

// The part before the first extension (the whole name when there is none):
//   "Alpha.kartovexdb" -> "Alpha"   ".kartovexdb" -> ""   "Beta.pdf" -> "Beta.pdf"
QString baseName(const QString &name);

// The file name a given archive name stands for. The name is first reduced
// to its last path component, so nothing leaves the archive folder; the
// extension is appended when the name lacks it:
//   "Alpha" -> "Alpha.kartovexdb"   "Alpha.KARTOVEXDB" -> "Alpha.KARTOVEXDB"
//   "" -> ".kartovexdb"   "../../etc/x" -> "x.kartovexdb"
QString fileName(const QString &name);

// fileName() inside the archive folder.
QString filePath(const QString &dbPath, const QString &name);

// The archive to open at start when `name` may have gone: `name` itself when
// its file exists in `dbPath` (or the folder is missing), else the first
// entry of the folder, by name, that does not begin with "." and holds the
// extension, taken as it is; `name` again when none qualifies:
//   "KartovexDB.kartovexdb" gone, folder {"Beta.kartovexdb", "Alpha.kartovexdb"}
//     -> "Alpha.kartovexdb"
//   gone, folder {".kartovexdb", "notes.txt"} -> "KartovexDB.kartovexdb"
QString archiveToOpen(const QString &dbPath, const QString &name);

} // namespace ArchiveNames
