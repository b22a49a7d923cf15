#pragma once

#include <QByteArray>

#include <functional>

// A disk as SQLite sees it that refuses what a full or a read-only one
// refuses: while it lives it is SQLite's default file system (a layer over
// the system's one), so only connections opened meanwhile use it, and they
// must be closed before it goes. It maps no file: every page is read through
// it.
//   fullAt >= 0: a write that would take a database file past that many
//                bytes fails as SQLite's "database or disk is full" does
//   journals off: no rollback journal can be made, as in a read-only folder
//   readOnly:    the database file at that absolute path opens read-only, as
//                from read-only media (SQLite's "attempt to write a readonly
//                database" at the first write)
//   beforeRead:  called on the reading thread before each read of a database
//                file, with the file and the offset it reads at, as a slow
//                disk would hold it there
//   closing:     called on the closing thread as a database file is closed
//
//   FaultyDisk disk({.fullAt = QFileInfo(file).size() + 4096});
class FaultyDisk
{
public:
    struct Read
    {
        const char *file; // the absolute path
        qint64 offset;
    };
    struct Faults
    {
        qint64 fullAt = -1;
        bool journals = true;
        QByteArray readOnly{};
        std::function<void(const Read &)> beforeRead{};
        std::function<void()> closing{};
    };
    explicit FaultyDisk(Faults faults);
    ~FaultyDisk();
    FaultyDisk(const FaultyDisk &) = delete;
    FaultyDisk &operator=(const FaultyDisk &) = delete;
};
