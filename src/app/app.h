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
