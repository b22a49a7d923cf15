/*
 * Every removal goes through removeItem. emptyFolder, emptyAfterRebuild and removeZipFiles list a
 * folder's top entries from the last name to the first and pass each one to it. For a writable
 * real folder, removeItem calls emptyFolder and then removes the folder itself, so removal
 * recurses depth-first. The test watcher lives in a function-local static and is called before
 * each removal.
 */
#include "app/cachescleanup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "platform/fileops.h"

namespace CachesCleanup {

namespace {

// Entries of a folder from the last to the first, by name; hidden ones too.
QFileInfoList itemsLastFirst(const QString &folder)
{
    QFileInfoList items = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // QDir::Name sorts ascending; reversing the list gives last to first.
    std::reverse(items.begin(), items.end());
    return items;
}

std::function<void(const QString &)> &removeWatcher()
{
    // One watcher is shared by every thread; it is empty until set.
    static std::function<void(const QString &)> watcher;
    return watcher;
}

} // namespace

void setRemoveWatcher(std::function<void(const QString &path)> watcher) { removeWatcher() = std::move(watcher); }

void removeItem(const QString &path)
{
    const QFileInfo info(path);
    // A broken link does not exist but is still an item to remove.
    if (!info.exists() && !info.isSymLink())
        return;
    if (removeWatcher())
        removeWatcher()(path);
    // Links skip this branch, so a link itself is removed and never sent to the Trash in its
    // target's place.
    if (!info.isWritable() && !info.isSymLink()) {
        FileOps::moveToTrash(path);
        return;
    }
    if (info.isDir() && !info.isSymLink()) {
        emptyFolder(path);
        // rmdir fails silently when something inside stayed.
        QDir().rmdir(path);
        return;
    }
    QFile::remove(path);
}

void emptyFolder(const QString &folder)
{
    if (folder.isEmpty())
        return;
    for (const QFileInfo &item : itemsLastFirst(folder))
        removeItem(item.filePath());
}

void emptyAfterRebuild(const QString &folder, const QStringList &inUse)
{
    if (folder.isEmpty())
        return;
    QStringList kept;
    // Absolute paths are compared, so relative entries of inUse still match the listed items.
    for (const QString &path : inUse)
        if (!path.isEmpty())
            kept << QFileInfo(path).absoluteFilePath();
    for (const QFileInfo &item : itemsLastFirst(folder)) {
        const QString name = item.fileName();
        // A file of inUse is kept by its full path; the other names are kept only at the top of
        // the folder.
        if (kept.contains(item.absoluteFilePath()) || name == QLatin1String("Print")
            || name == QLatin1String("KartovexFiles") || isZipName(name))
            continue;
        removeItem(item.filePath());
    }
}

bool isZipName(const QString &name)
{
    const QStringList fields = name.split(QLatin1Char('.'));
    // "c.zip.txt" has "zip" as its second field and matches; "d.e.zip" has "e" there and does not;
    // a name without a dot never matches.
    return fields.size() > 1 && fields[1].compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0;
}

void removeZipFiles(const QString &folder)
{
    if (folder.isEmpty())
        return;
    for (const QFileInfo &item : itemsLastFirst(folder)) {
        if (isZipName(item.fileName()))
            removeItem(item.filePath());
    }
}

void emptyOrMakeFolder(const QString &folder)
{
    if (folder.isEmpty())
        return;
    // A link in the folder's place is removed, never followed into what it
    // points at; the folder is made anew where it stood.
    if (QFileInfo(folder).isSymLink())
        QFile::remove(folder);
    // The folder is made after a link was removed or when nothing stood there; making it does not
    // create missing parent folders.
    if (!QFileInfo::exists(folder)) {
        QDir().mkdir(folder);
        return;
    }
    emptyFolder(folder);
}

} // namespace CachesCleanup
