/*
 * Registers a SQLite VFS named faultydisk as the default, copied from the system default except
 * for xOpen, so that tests can inject disk faults into connections opened while a FaultyDisk
 * lives. Each opened file's memory holds the File header followed by the system's own file, and
 * each I/O method forwards to that file. Main database files also get the hooks from the global
 * Faults: a closing callback, a beforeRead callback with name and offset, SQLITE_FULL for writes
 * that reach past fullAt, and a read-only open when the path equals readOnly. The destructor
 * unregisters the VFS and clears the faults.
 */
#include "common/faultydisk.h"

#include <sqlite3.h>

#include <cstring>

namespace {

FaultyDisk::Faults g_faults;
sqlite3_vfs *g_system = nullptr;
sqlite3_vfs g_vfs;

// The system's file follows this header in the memory SQLite gives a file.
struct File
{
    sqlite3_file base;
    sqlite3_file *real;
    int flags;
    const char *name; // SQLite keeps it until the file is closed
};

// The cast works because base is File's first member, so SQLite's sqlite3_file pointer is the File
// itself.
sqlite3_file *real(sqlite3_file *file) { return reinterpret_cast<File *>(file)->real; }

int closeFile(sqlite3_file *file)
{
    if ((reinterpret_cast<File *>(file)->flags & SQLITE_OPEN_MAIN_DB) && g_faults.closing)
        g_faults.closing();
    sqlite3_file *r = real(file);
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int readFile(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    const auto *f = reinterpret_cast<File *>(file);
    if ((f->flags & SQLITE_OPEN_MAIN_DB) && g_faults.beforeRead)
        g_faults.beforeRead({f->name ? f->name : "", offset});
    return real(file)->pMethods->xRead(real(file), buffer, amount, offset);
}
int writeFile(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    const auto *f = reinterpret_cast<File *>(file);
    // For example, with fullAt 4096, a 4096-byte write at offset 0 ends at 4096 and succeeds; the
    // next one at 4096 ends at 8192 and gets SQLITE_FULL without writing.
    if ((f->flags & SQLITE_OPEN_MAIN_DB) && g_faults.fullAt >= 0 && offset + amount > g_faults.fullAt)
        return SQLITE_FULL;
    return f->real->pMethods->xWrite(f->real, buffer, amount, offset);
}
int truncateFile(sqlite3_file *file, sqlite3_int64 size) { return real(file)->pMethods->xTruncate(real(file), size); }
int syncFile(sqlite3_file *file, int flags) { return real(file)->pMethods->xSync(real(file), flags); }
int fileSize(sqlite3_file *file, sqlite3_int64 *size) { return real(file)->pMethods->xFileSize(real(file), size); }
int lockFile(sqlite3_file *file, int lock) { return real(file)->pMethods->xLock(real(file), lock); }
int unlockFile(sqlite3_file *file, int lock) { return real(file)->pMethods->xUnlock(real(file), lock); }
int checkReserved(sqlite3_file *file, int *out) { return real(file)->pMethods->xCheckReservedLock(real(file), out); }
int fileControl(sqlite3_file *file, int op, void *arg) { return real(file)->pMethods->xFileControl(real(file), op, arg); }
int sectorSize(sqlite3_file *file) { return real(file)->pMethods->xSectorSize(real(file)); }
int deviceCharacteristics(sqlite3_file *file) { return real(file)->pMethods->xDeviceCharacteristics(real(file)); }

// Version 1: no memory mapping and no shared memory, so every write of a
// database file goes through writeFile.
const sqlite3_io_methods kMethods = {1, closeFile, readFile, writeFile, truncateFile, syncFile, fileSize, lockFile,
                                     unlockFile, checkReserved, fileControl, sectorSize, deviceCharacteristics,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

int openFile(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *f = reinterpret_cast<File *>(file);
    // pMethods is null until the system open succeeds, so SQLite never calls closeFile on a file
    // that has no real file under it.
    f->base.pMethods = nullptr;
    // The system's file sits right after the header, in the extra room that szOsFile reserves in
    // the constructor.
    f->real = reinterpret_cast<sqlite3_file *>(f + 1);
    f->flags = flags;
    f->name = name;
    // With journals off, a transaction that must open a rollback journal fails with
    // SQLITE_CANTOPEN.
    if (!g_faults.journals && (flags & SQLITE_OPEN_MAIN_JOURNAL))
        return SQLITE_CANTOPEN;
    if ((flags & SQLITE_OPEN_MAIN_DB) && (flags & SQLITE_OPEN_READWRITE) && !g_faults.readOnly.isEmpty() && name
        && g_faults.readOnly == QByteArray(name)) {
        // CREATE is dropped with READWRITE, so the read-only open cannot make a missing file.
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        f->flags = flags;
        const int rc = g_system->xOpen(g_system, name, f->real, flags, outFlags);
        // Reports the read-only flags to SQLite, so the connection treats the file as read-only.
        if (outFlags)
            *outFlags = flags;
        if (f->real->pMethods)
            f->base.pMethods = &kMethods;
        return rc;
    }
    const int rc = g_system->xOpen(g_system, name, f->real, flags, outFlags);
    if (f->real->pMethods)
        f->base.pMethods = &kMethods;
    return rc;
}

} // namespace

FaultyDisk::FaultyDisk(Faults faults)
{
    g_faults = faults;
    // The default VFS is looked up before this one is registered, so g_system is the VFS that
    // every call forwards to.
    g_system = sqlite3_vfs_find(nullptr);
    std::memcpy(&g_vfs, g_system, sizeof(g_vfs));
    // Version 1 makes SQLite ignore the later method pointers copied from the system VFS.
    g_vfs.iVersion = 1;
    g_vfs.szOsFile = int(sizeof(File)) + g_system->szOsFile;
    g_vfs.zName = "faultydisk";
    g_vfs.pNext = nullptr;
    g_vfs.xOpen = openFile;
    // The 1 makes it the default, so every new connection that names no VFS opens its files
    // through openFile.
    sqlite3_vfs_register(&g_vfs, 1);
}

FaultyDisk::~FaultyDisk()
{
    // Clearing the faults also drops any callbacks they captured.
    sqlite3_vfs_unregister(&g_vfs);
    g_faults = {};
}
