#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// File operations that report the platform's file error codes, which
// messages put into their text: 0 none, 100 the destination does not
// exist, 101 not found, 102 access denied, 103 not enough memory, 104 in
// use, 105 an invalid name; any other failure gives its errno value.
namespace FileOps {

enum Code : int {
    NoError = 0,
    DestinationMissing = 100,
    NotFound = 101,
    AccessDenied = 102,
    OutOfMemory = 103,
    InUse = 104,
    InvalidName = 105,
};

// The code for an errno value (ENOENT -> 101, EACCES/EPERM/EROFS -> 102,
// ENOMEM -> 103, EBUSY/ETXTBSY -> 104, EINVAL/ENAMETOOLONG -> 105).
int codeFromErrno(int error);

// Copies a file to a destination file path. A missing source is 101, a
// missing destination folder 100. An existing destination is replaced only
// with overwrite (through a temporary file renamed over it, so a failed
// copy keeps the old file); without it the copy fails with EEXIST.
int copy(const QString &source, const QString &destination, bool overwrite = false);
// Moves or renames a file or folder; across file systems a file is copied
// and then removed. An existing destination fails with EEXIST.
int move(const QString &source, const QString &destination);
// Deletes a file (or an empty folder). A missing path is 101.
int remove(const QString &path);
// Moves a file or folder to the user's Trash.
int moveToTrash(const QString &path);
// Creates one folder; its parent must exist (100 otherwise). An existing
// folder is no error.
int makeFolder(const QString &path);
// Writes a whole file atomically: the old file stays on failure.
int writeFile(const QString &path, const QByteArray &data);
// Writes a file of the caches that only this run of the program reads back
// (a page shown): atomically as writeFile does, without waiting for the
// disk to hold it, so a page of megabytes is shown without a flush of them.
// A machine that stops before the system wrote it may leave the file
// short: its reader compares it with the bytes it stands for.
int writeScratchFile(const QString &path, const QByteArray &data);
// A file's bytes that come in pieces (a page read from an archive a piece
// at a time): `fill` hands each piece to `write` in order, stops at the
// first refused one, and returns whether every piece came.
using Write = std::function<bool(const char *data, qint64 size)>;
using Pieces = std::function<bool(const Write &write)>;
// writeFile and writeScratchFile of such bytes. A fill that gives up leaves
// no file and fails with ECANCELED's code unless a write failed first.
int writeFile(const QString &path, const Pieces &fill);
int writeScratchFile(const QString &path, const Pieces &fill);
// Reads a whole file into *data.
int readFile(const QString &path, QByteArray *data);

// Reduces a name from an archive or the user to its last path component;
// "", ".", ".." (and anything that reduces to them) give the empty text:
//   "../x" -> "x"   "a/b.pdf" -> "b.pdf"   "/" -> ""   ".." -> ""
QString safeBaseName(const QString &name);
// Joins the safe base name of a name to a folder; false (and *out left
// alone) when nothing safe is left or the result would leave the folder.
bool joinInside(const QString &folder, const QString &name, QString *out);
// Whether files can really be created in a folder: creates and removes a
// temporary file there.
bool isFolderWritable(const QString &folder);

} // namespace FileOps
