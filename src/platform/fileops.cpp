/*
 * Carries out file operations with POSIX calls and turns each failure into a FileOps code through
 * codeFromErrno, passing unmapped errno values through unchanged. The public operations first run
 * cheap checks (badName, exists, isFolder of the parent) that return a code before anything on
 * disk changes. Every write of file bytes (copy, a move across file systems, writeFile and
 * writeScratchFile) goes through writeReplacing. writeReplacing fills a temporary file in the
 * destination's folder and then renames it over the destination. exists uses lstat, so a dangling
 * symlink counts as present, while isFolder and sameFile use stat and follow links.
 */
#include "platform/fileops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace FileOps {

namespace {

// QFile::encodeName gives the path in the locale's file-name encoding, which is what the POSIX
// calls below take.
QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

bool exists(const QString &path)
{
    struct stat info;
    return ::lstat(native(path).constData(), &info) == 0;
}

bool isFolder(const QString &path)
{
    struct stat info;
    return ::stat(native(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

QString parentOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

bool badName(const QString &path)
{
    // A path whose last component is empty, such as "a/" or "/", names no file to work on, and a
    // NUL would cut the name short at the system call.
    return path.isEmpty() || path.contains(QChar(u'\0')) || QFileInfo(path).fileName().isEmpty();
}

// What refuses a copy or a move before the destination is looked at: a bad
// name, a missing source, a missing destination folder. NoError otherwise.
int refusedPair(const QString &source, const QString &destination)
{
    if (badName(source) || badName(destination))
        return InvalidName;
    if (!exists(source))
        return NotFound;
    if (!isFolder(parentOf(destination)))
        return DestinationMissing;
    return NoError;
}

int lastError()
{
    // This must run right after the failing call, because any later system call may overwrite
    // errno.
    return codeFromErrno(errno);
}

bool writeAll(int fd, const char *data, qint64 size)
{
    // write may take fewer bytes than asked, so the loop advances by what it took, and EINTR
    // retries the same write.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Writes a new file next to the destination and renames it over, so the
// destination is either the old file or the complete new one.
template <typename Fill>
// `durable`: the file's bytes are on the disk before it takes the
// destination's name.
int writeReplacing(const QString &destination, mode_t mode, Fill fill, bool durable = true)
{
    // The temporary sits in the destination's own folder, so the final rename stays on one file
    // system and replaces the name in one step. mkstemp overwrites the X's in this buffer with a
    // unique suffix.
    QByteArray temp = native(destination) + ".kvtmp-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return lastError();
    int code = NoError;
    // mkstemp creates the file with mode 0600, so fchmod sets the intended mode before any byte
    // lands. The || chain stops at the first failure and leaves its errno for lastError.
    if (::fchmod(fd, mode) != 0 || !fill(fd) || (durable && ::fsync(fd) != 0))
        code = lastError();
    // A failed close can report a delayed write error, but it never replaces an earlier code.
    if (::close(fd) != 0 && code == NoError)
        code = lastError();
    if (code == NoError && ::rename(temp.constData(), native(destination).constData()) != 0)
        code = lastError();
    // On any failure the temporary is removed and the destination keeps its old content.
    if (code != NoError)
        ::unlink(temp.constData());
    return code;
}

int copyFile(const QString &source, const QString &destination)
{
    const int in = ::open(native(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return lastError();
    struct stat info;
    if (::fstat(in, &info) != 0) {
        // errno is read before close, which could change it.
        const int code = lastError();
        ::close(in);
        return code;
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(in);
        return codeFromErrno(EISDIR);
    }
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits.
    const int code = writeReplacing(destination, info.st_mode & 07777, [in](int out) {
        char buffer[1 << 16];
        for (;;) {
            // A zero-byte read marks the end of the source. The 64 KiB buffer lives on this
            // lambda's stack.
            const ssize_t got = ::read(in, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return false;
            if (got == 0)
                return true;
            if (!writeAll(out, buffer, got))
                return false;
        }
    });
    ::close(in);
    return code;
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat first, second;
    // The same device and inode means one file under two names, for example a hard link or a path
    // through a symlink.
    return ::stat(native(a).constData(), &first) == 0 && ::stat(native(b).constData(), &second) == 0
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace

int codeFromErrno(int error)
{
    switch (error) {
    case 0:
        return NoError;
    case ENOENT:
        return NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return AccessDenied;
    case ENOMEM:
        return OutOfMemory;
    case EBUSY:
    case ETXTBSY:
        return InUse;
    case EINVAL:
    case ENAMETOOLONG:
        return InvalidName;
    // Values without a case come back unchanged, so ENOSPC reaches the caller as its own errno
    // number.
    default:
        return error;
    }
}

int copy(const QString &source, const QString &destination, bool overwrite)
{
    if (const int refused = refusedPair(source, destination))
        return refused;
    if (exists(destination)) {
        // A folder at the destination is never replaced, even with overwrite.
        if (!overwrite || isFolder(destination))
            return codeFromErrno(EEXIST);
        // Copying a file onto itself would first empty it.
        if (sameFile(source, destination))
            return codeFromErrno(EEXIST);
    }
    return copyFile(source, destination);
}

int move(const QString &source, const QString &destination)
{
    if (const int refused = refusedPair(source, destination))
        return refused;
    // A destination that is the source itself under another name is let through to rename.
    if (exists(destination) && !sameFile(source, destination))
        return codeFromErrno(EEXIST);
    if (::rename(native(source).constData(), native(destination).constData()) == 0)
        return NoError;
    // rename fails with EXDEV across file systems. Only files then fall back to copy and unlink,
    // so a folder moved across file systems reports that EXDEV error.
    if (errno != EXDEV || isFolder(source))
        return lastError();
    const int code = copyFile(source, destination);
    if (code != NoError)
        return code;
    // If the source cannot be removed, the copy is deleted again so the file does not end up in
    // two places, and the unlink's code is returned.
    if (::unlink(native(source).constData()) != 0) {
        const int removeCode = lastError();
        ::unlink(native(destination).constData());
        return removeCode;
    }
    return NoError;
}

int remove(const QString &path)
{
    if (badName(path))
        return InvalidName;
    if (!exists(path))
        return NotFound;
    struct stat info;
    // lstat is used so a symlink to a folder is removed as a link by unlink, not followed by
    // rmdir.
    const bool folder = ::lstat(native(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
    const int result = folder ? ::rmdir(native(path).constData()) : ::unlink(native(path).constData());
    return result == 0 ? NoError : lastError();
}

int moveToTrash(const QString &path)
{
    if (badName(path))
        return InvalidName;
    if (!exists(path))
        return NotFound;
    // Without the data folder the Trash cannot be set up, and the file
    // would land in a "files" folder of the working directory instead.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty())
        QDir().mkpath(data);
    // QFile::moveToTrash can fail without setting errno. Clearing errno first makes such a failure
    // map to AccessDenied below instead of NoError.
    errno = 0;
    if (QFile::moveToTrash(path))
        return NoError;
    const int code = lastError();
    return code == NoError ? int(AccessDenied) : code;
}

int makeFolder(const QString &path)
{
    if (badName(path))
        return InvalidName;
    // An existing folder, or a symlink to one, counts as success; any other entry at the path
    // gives EEXIST.
    if (isFolder(path))
        return NoError;
    if (exists(path))
        return codeFromErrno(EEXIST);
    if (!isFolder(parentOf(path)))
        return DestinationMissing;
    // The process umask narrows the 0777 mode.
    return ::mkdir(native(path).constData(), 0777) == 0 ? NoError : lastError();
}

namespace {

int writeNewFile(const QString &path, const Pieces &fill, bool durable)
{
    if (badName(path))
        return InvalidName;
    if (!isFolder(parentOf(path)))
        return DestinationMissing;
    if (isFolder(path))
        return codeFromErrno(EISDIR);
    // umask can only be read by setting it, so it is set to 0 and put back at once. With the
    // common 022 the file gets 0644, as open would create it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return writeReplacing(
        path, 0666 & ~mask,
        [&fill](int fd) {
            int refused = 0;
            const bool whole = fill([fd, &refused](const char *data, qint64 size) {
                if (writeAll(fd, data, size))
                    return true;
                // errno is saved here because the fill may run more code that changes errno before
                // it returns.
                refused = errno;
                return false;
            });
            if (whole && refused == 0)
                return true;
            // The code is the disk's refusal, else the fill's own stop: never
            // none, or a part of the bytes would take the file's name.
            errno = refused ? refused : ECANCELED;
            return false;
        },
        durable);
}

Pieces whole(const QByteArray &data)
{
    // The returned function holds a reference to data, so it must run while data lives. The
    // writeFile overloads below meet this by calling it within writeNewFile.
    return [&data](const Write &write) { return write(data.constData(), data.size()); };
}

} // namespace

int writeFile(const QString &path, const QByteArray &data)
{
    return writeNewFile(path, whole(data), true);
}

int writeScratchFile(const QString &path, const QByteArray &data)
{
    return writeNewFile(path, whole(data), false);
}

int writeFile(const QString &path, const Pieces &fill)
{
    return writeNewFile(path, fill, true);
}

int writeScratchFile(const QString &path, const Pieces &fill)
{
    return writeNewFile(path, fill, false);
}

int readFile(const QString &path, QByteArray *data)
{
    if (badName(path))
        return InvalidName;
    if (!exists(path))
        return NotFound;
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return lastError();
    QByteArray content;
    int code = NoError;
    // A file too large for memory makes append throw; the catch reports that as OutOfMemory
    // instead of letting it escape.
    try {
        char buffer[1 << 16];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                code = lastError();
                break;
            }
            if (got == 0)
                break;
            content.append(buffer, got);
        }
    } catch (const std::bad_alloc &) {
        code = OutOfMemory;
    }
    ::close(fd);
    // *data changes only on success, and a null data reads the file and discards its bytes.
    if (code == NoError && data)
        *data = std::move(content);
    return code;
}

QString safeBaseName(const QString &name)
{
    if (name.contains(QChar(u'\0')))
        return QString();
    // lastIndexOf gives -1 when there is no slash, so mid(0) keeps the whole name.
    const QString base = name.mid(name.lastIndexOf(u'/') + 1);
    if (base == QLatin1String(".") || base == QLatin1String(".."))
        return QString();
    return base;
}

bool joinInside(const QString &folder, const QString &name, QString *out)
{
    const QString base = safeBaseName(name);
    if (base.isEmpty() || folder.isEmpty())
        return false;
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QString joined = QDir::cleanPath(root + u'/' + base);
    // root ends with a slash only for the file system root. Elsewhere the added slash stops
    // "/tmp/ab" from passing as inside "/tmp/a".
    if (!joined.startsWith(root.endsWith(u'/') ? root : root + u'/'))
        return false;
    if (out)
        *out = joined;
    return true;
}

bool isFolderWritable(const QString &folder)
{
    if (!isFolder(folder))
        return false;
    // QTemporaryFile removes the probe when it goes out of scope, so only the open's success is
    // kept.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".kartovex-write-XXXXXX")));
    return probe.open();
}

} // namespace FileOps
