#include "archive/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>

#include "archive/archivenames.h"
#include "archive/database.h"
#include "platform/fileops.h"

namespace Backup {

namespace {

const QLatin1String kTemporaryMark(".kvtmp-");

QString journalOf(const QString &file) { return file + QStringLiteral("-journal"); }

bool present(const QString &path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

// A name beside `path` that nothing uses yet; it does not end in the
// archive extension, so no archive list shows it while it exists.
QString freeNameBeside(const QString &path, const QString &suffix)
{
    const QFileInfo info(path);
    for (int i = 0;; ++i) {
        const QString candidate =
            info.dir().filePath(u'.' + info.fileName() + suffix + (i ? QString::number(i) : QString()));
        if (!present(candidate))
            return candidate;
    }
}

int codeOf(sqlite3 *db, int rc)
{
    const int error = db ? sqlite3_system_errno(db) : 0;
    if (error != 0)
        return FileOps::codeFromErrno(error);
    switch (rc) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return FileOps::InUse;
    case SQLITE_NOMEM:
        return FileOps::OutOfMemory;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return FileOps::AccessDenied;
    default:
        return FileOps::codeFromErrno(EIO);
    }
}

// The destinations of copies under way, one path per line.
QStringList ledgerLines(const QString &ledger)
{
    QByteArray text;
    if (ledger.isEmpty() || FileOps::readFile(ledger, &text) != FileOps::NoError)
        return {};
    return QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts);
}

void writeLedger(const QString &ledger, const QStringList &lines)
{
    if (ledger.isEmpty())
        return;
    if (lines.isEmpty())
        FileOps::remove(ledger);
    else
        FileOps::writeFile(ledger, lines.join(u'\n').toUtf8() + '\n');
}

// Removes the temporary files of the top of `folder` whose name starts with
// `prefix` and holds the temporary mark after it.
void removeTemporaries(const QString &folder, const QString &prefix)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (name.startsWith(prefix) && name.indexOf(kTemporaryMark, prefix.size()) >= 0)
            FileOps::remove(entry.filePath());
    }
}

} // namespace

QString oldFileName(const QString &archiveFileName)
{
    return ArchiveNames::baseName(archiveFileName) + QStringLiteral(".old");
}

bool sameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    struct stat first, second;
    if (::stat(QFile::encodeName(a).constData(), &first) != 0 || ::stat(QFile::encodeName(b).constData(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

int settleJournal(const QString &file)
{
    const QString journal = journalOf(file);
    if (!present(journal))
        return FileOps::NoError;
    int code = FileOps::NoError;
    if (QFileInfo(file).isFile()) {
        // The first read of a connection rolls a hot journal back and deletes it.
        sqlite3 *db = nullptr;
        int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db, 5000);
            rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        }
        if (rc != SQLITE_OK)
            code = codeOf(db, rc);
        sqlite3_close(db);
    }
    if (!present(journal))
        return FileOps::NoError;
    // A journal SQLite read and left in place holds nothing to play back
    // (an empty or finished one); one it could not read, beside a file that
    // is no archive, is no journal of that file either.
    if (code == FileOps::NoError || !Database::looksLikeSQLite(file) || !QFileInfo(file).isFile())
        return FileOps::remove(journal);
    return code;
}

int backupFile(const QString &archive, const QString &destination, const QString &ledger)
{
    if (sameFile(archive, destination))
        return FileOps::InUse;
    if (const int code = settleJournal(archive); code != FileOps::NoError)
        return code;
    // The file that stood at the destination goes: its journal with it.
    if (const int code = settleJournal(destination); code != FileOps::NoError) {
        if (const int removed = FileOps::remove(journalOf(destination)); removed != FileOps::NoError)
            return removed;
    }
    QStringList pending = ledgerLines(ledger);
    pending.append(destination);
    writeLedger(ledger, pending);
    const int code = FileOps::copy(archive, destination, true);
    pending.removeOne(destination);
    writeLedger(ledger, pending);
    return code;
}

int restoreFile(const QString &chosen, const QString &archive)
{
    if (sameFile(chosen, archive))
        return FileOps::InUse;
    if (const int code = settleJournal(chosen); code != FileOps::NoError)
        return code;
    const QString incoming = freeNameBeside(archive, kTemporaryMark + QStringLiteral("restore"));
    if (const int code = FileOps::copy(chosen, incoming); code != FileOps::NoError)
        return code;
    // The replaced archive becomes ".old" whole, with its own last
    // transaction rolled back, and leaves no journal for the restored file.
    if (const int code = settleJournal(archive); code != FileOps::NoError) {
        FileOps::remove(incoming);
        return code;
    }

    const QString old = QFileInfo(archive).dir().filePath(oldFileName(QFileInfo(archive).fileName()));
    for (const QString &gone : {old, journalOf(old)}) {
        if (!present(gone))
            continue;
        if (const int code = FileOps::remove(gone); code != FileOps::NoError) {
            FileOps::remove(incoming);
            return code;
        }
    }
    const bool hadArchive = QFileInfo::exists(archive);
    if (hadArchive) {
        if (const int code = FileOps::move(archive, old); code != FileOps::NoError) {
            FileOps::remove(incoming);
            return code;
        }
    }
    if (const int code = FileOps::move(incoming, archive); code != FileOps::NoError) {
        if (hadArchive)
            FileOps::move(old, archive);
        FileOps::remove(incoming);
        return code;
    }
    return FileOps::NoError;
}

void removeLeftovers(const QString &ledger, const QString &archiveFolder)
{
    removeTemporaries(archiveFolder, QString());
    for (const QString &destination : ledgerLines(ledger)) {
        const QFileInfo info(destination);
        removeTemporaries(info.path(), info.fileName());
    }
    writeLedger(ledger, {});
}

QString ledgerIn(const QString &appFolder)
{
    return appFolder.isEmpty() ? QString() : QDir(appFolder).filePath(QStringLiteral("BackupsUnderWay.txt"));
}

} // namespace Backup
