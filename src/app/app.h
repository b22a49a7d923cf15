#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "app/bvbundleversion.h"
#include "app/errorreport.h"

// The application object: its data folders, its version record and the
// moment it started. The state is static so that every part of the program,
// and the tests, reach it without an application instance of their own.
class App
{
public:
    // The default folder of the archive files, "DB" of the application
    // folder; empty when there is none. The window's archive controller
    // starts with it and keeps the folder in use (ArchivePort::archiveFolder).
    static inline QString DBPath;
    // The application folder (".../BrovikSoftware/Kartovex"); empty until it exists.
    static inline QString AppPath;
    // The folder of temporary files inside it; empty when it cannot be made.
    static inline QString CachesPath;
    // When Event_Open began, in seconds since 1904-01-01 00:00 local time.
    static inline double startTime = 0;
    // The version record, built once by Event_Open.
    static inline BVBundleVersion BVVersion = BVBundleVersion::fromText(QString());

    // Start of the application, before the main window: records the start,
    // builds the version record, sets the title-bar pictures and makes the
    // data folders under the user's data folder. When the archive folder
    // cannot be made it shows the error and returns false: the program then
    // quits with exit code 0.
    static bool Event_Open();
    // The same with the user's data folder given (tests).
    static bool Event_Open(const QString &supportFolder);

    // The application became frontmost / stopped being frontmost.
    static void Event_Activate();
    static void Event_Deactivate();

    // The folders made by Event_Open below a data folder; empty members for
    // folders that are missing afterwards. `dbError` is the file error code
    // of the "DB" folder (or of the first folder above it that failed).
    struct Folders
    {
        QString appPath;
        QString cachesPath;
        QString dbPath;
        int dbError = 0;
    };
    static Folders makeDataFolders(const QString &supportFolder);

    // An error that no other code caught: offers the e-mail report (see
    // errorreport.h). Returns true only without an error; false tells the
    // caller the error is not handled, and the program then ends.
    using UnhandledError = ErrorReport::UnhandledError;
    static bool Event_UnhandledException(const UnhandledError *error);
};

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
