#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Removing temporary files of the caches folder. One item is removed by one
// rule: a writable item is deleted (a folder with its content, symbolic links
// never followed), any other is moved to the user's Trash; an item that can
// be neither stays, silently. Items are visited from the last to the first.
namespace CachesCleanup {

void removeItem(const QString &path);
// For tests: `watcher` is told the path of every item removeItem is about to
// remove, on the removing thread. An empty function removes it; set and
// removed while no clean-up runs.
void setRemoveWatcher(std::function<void(const QString &path)> watcher);
// Removes every item at the top of a folder.
void emptyFolder(const QString &folder);
// Removes the items at the top of a folder whose name has "zip", in any
// letter case, as its second "."-separated field:
//   "a.zip", "b.ZIP", "c.zip.txt" -> removed;  "d.e.zip", "f.pdf" -> kept.
void removeZipFiles(const QString &folder);
bool isZipName(const QString &name);
// Empties a folder, or makes it when it is missing (or a link stands in its place).
void emptyOrMakeFolder(const QString &folder);
// The caches folder at the end of a text-index rebuild: every item at its
// top goes but the files in `inUse` (what an open view shows) and what the
// print and share clean-ups own, which another program may still read:
//   "File_1-1.pdf", "index-Ab12Cd/", "Brovik Export/" -> removed;
//   a file of inUse, "Print/", "KartovexFiles/", "a.zip" -> kept.
void emptyAfterRebuild(const QString &folder, const QStringList &inUse);

} // namespace CachesCleanup
