#pragma once

#include <QString>
#include <QStringList>

#include "kit/languages.h"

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

// What stands at a path, as far as archives go. Only a regular file is an
// archive; a symbolic link counts as what it leads to, so a link to a
// regular file is one (SQLite opens the file it leads to) and a dangling
// link is Other: something a new archive must not be made through.
//   nothing there -> Free   a regular file, a link to one -> Archive
//   a folder, a pipe, a socket, a device, a dangling link -> Other
enum class Place { Free, Archive, Other };
Place placeOf(const QString &path);
// placeOf(path) == Place::Archive.
bool isArchiveFile(const QString &path);

// Whether the file system of `dbPath` can hold an archive named `fileName`
// there with the journal SQLite makes beside it ("-journal", the longest
// name SQLite adds): the name's UTF-8 bytes within the folder's NAME_MAX,
// the whole path's within PATH_MAX and the longest path SQLite opens.
//   a name of 255 bytes on ext4 -> false (its journal needs 263)
//   "Alpha.kartovexdb" in a folder whose path is 500 bytes long -> false
//   "Alpha.kartovexdb" in an ordinary folder -> true
bool fitsFolder(const QString &dbPath, const QString &fileName);

// The name the settings keep as the last archive, read: a companion's name
// stands for its archive's when that file is in `dbPath`, else for none;
// a name the folder cannot hold (fitsFolder), or one whose place holds
// something that is no archive (a folder), stands for none; any other
// name is kept as it is:
//   "Real.kartovexdb-WAL", "Real.kartovexdb" there -> "Real.kartovexdb"
//   "Only.kartovexdb-wal", no "Only.kartovexdb"    -> ""
//   300 letters -> ""   "Aaa.kartovexdb", a folder of that name there -> ""
//   "Alpha.kartovexdb" -> "Alpha.kartovexdb"       "Alpha" -> "Alpha"
QString lastArchive(const QString &dbPath, const QString &name);

// The archive to open at start when `name` may have gone: `name` itself when
// its archive file is in `dbPath` (or the folder is missing), else the first
// entry of the folder, by name, that does not begin with "." and holds the
// extension, is no companion, is an archive file (isArchiveFile) and fits
// the folder (fitsFolder), taken as it is; `name` again when none
// qualifies:
//   "KartovexDB.kartovexdb" gone, folder {"Beta.kartovexdb", "Alpha.kartovexdb"}
//     -> "Alpha.kartovexdb"
//   gone, folder {".kartovexdb", "notes.txt"} -> "KartovexDB.kartovexdb"
//   gone, folder {"Aaa.kartovexdb-journal", "Real.kartovexdb"} -> "Real.kartovexdb"
//   gone, folder {"Aaa.kartovexdb" a folder, "Zeta.kartovexdb"} -> "Zeta.kartovexdb"
QString archiveToOpen(const QString &dbPath, const QString &name);

// The archive files a copy can go to: the file names of `dbPath`, in name
// order, that end in ".kartovexdb" (any case), are archive files
// (isArchiveFile: no folder, pipe or dangling link) under a name the folder
// can hold with its journal (fitsFolder), and are not `openFileName`. A menu
// shows each as baseName and passes the file name on:
//   {"Beta.kartovexdb", "Alpha.KartovexDB", "notes.txt"}, open "Beta.kartovexdb"
//     -> {"Alpha.KartovexDB"}
QStringList targetFileNames(const QString &dbPath, const QString &openFileName);

// Of a name that cannot be an archive in the folder, for the user (the
// file's name follows on a line of its own).
inline constexpr Languages::Text Cons_NotAFile{u"ArchiveNames.Cons_NotAFile",
    u"Ce n'est pas un fichier mais un dossier ou un autre élément : seul un fichier peut être une base de données."};
inline constexpr Languages::Text Cons_NameTooLong{u"ArchiveNames.Cons_NameTooLong",
    u"Ce nom est trop long pour le dossier des bases de données : le système de fichiers ne peut pas y tenir "
    u"la base de données et son journal. Choisissez un nom plus court."};
// Every text above, for the checks of the translation tables.
inline constexpr Languages::Text Texts[] = {Cons_NotAFile, Cons_NameTooLong};

} // namespace ArchiveNames
