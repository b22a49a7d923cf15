#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

#include "search/otherarchivesquery.h"

// The other archive files of the archive folder that also hold matches for
// a search text (the query of one file is in otherarchivesquery.h).
namespace OtherArchives {

// Whether a folder entry is searched: its name ends in ".kartovexdb" (any
// letter case), it is not hidden, and it is not the open archive's name
// (compared as Linux compares names, exactly: "alpha" beside "Alpha" is
// another file; searchedEntries leaves out the open file however spelt).
// The temporary files of a backup or restore end
// in other suffixes (".kvtmp-XXXXXX", ".restore"), so no file being
// replaced is ever searched:
//   ("Beta.kartovexdb", "Alpha.kartovexdb") -> true
//   ("Beta.KARTOVEXDB", "Alpha.kartovexdb") -> true
//   ("alpha.KartovexDB", "Alpha.kartovexdb") -> true
//   ("Beta.kartovexdb.kvtmp-a1B2c3", ...) -> false   (".Beta.kartovexdb.restore", ...) -> false
bool isSearched(const QString &entryName, const QString &openName);

// The menu text of a file: its name up to the first ".kartovexdb" (any case):
//   "Beta.kartovexdb" -> "Beta"   "Beta.KARTOVEXDB" -> "Beta"
QString caption(const QString &fileName);

// The entries of `dbPath` that isSearched() lets through and that are
// archive files (ArchiveNames::isArchiveFile: a pipe would hold the search
// up) under a name whose journal the folder can hold (fitsFolder: such a
// file could not be opened), sorted by name ignoring case; `openPath` is the open archive's file,
// so a link to it under another name is left out too. None when the folder
// is missing.
QStringList searchedEntries(const QString &dbPath, const QString &openName, const QString &openPath);

// The searched entries (searchedEntries) whose archive holds a match
// (holdsMatch), in the same order: what the search menu offers. A whole
// pass over other files, for a thread other than the window's; `cancel`
// ends it early with what it found so far.
QStringList matchingEntries(const QString &dbPath, const QString &openName, const QString &openPath,
                            const QString &typedText, bool fullText, const std::atomic<bool> *cancel = nullptr);

} // namespace OtherArchives
