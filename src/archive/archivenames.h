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

// A file SQLite keeps beside a file and ties to its name, by its name's end
// in any letter case: "-journal", "-wal", "-shm". Never an archive.
bool isCompanion(const QString &name);

// The name the settings keep as the last archive, read: a companion's name
// stands for its archive's when that file is in `dbPath`, else for none;
// any other name is kept as it is:
//   "Real.kartovexdb-WAL", "Real.kartovexdb" there -> "Real.kartovexdb"
//   "Only.kartovexdb-wal", no "Only.kartovexdb"    -> ""
//   "Alpha.kartovexdb" -> "Alpha.kartovexdb"       "Alpha" -> "Alpha"
QString lastArchive(const QString &dbPath, const QString &name);

// The archive to open at start when `name` may have gone: `name` itself when
// its file exists in `dbPath` (or the folder is missing), else the first
// entry of the folder, by name, that does not begin with "." and holds the
// extension and is no companion, taken as it is; `name` again when none
// qualifies:
//   "KartovexDB.kartovexdb" gone, folder {"Beta.kartovexdb", "Alpha.kartovexdb"}
//     -> "Alpha.kartovexdb"
//   gone, folder {".kartovexdb", "notes.txt"} -> "KartovexDB.kartovexdb"
//   gone, folder {"Aaa.kartovexdb-journal", "Real.kartovexdb"} -> "Real.kartovexdb"
QString archiveToOpen(const QString &dbPath, const QString &name);

} // namespace ArchiveNames
