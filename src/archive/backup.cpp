#include "archive/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "archive/archivenames.h"
#include "archive/database.h"
#include "kit/languages.h"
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

// Removes the files at the top of `folder` whose whole name `names` matches.
void removeTemporaries(const QString &folder, const QRegularExpression &names)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries)
        if (names.match(entry.fileName()).hasMatch())
            FileOps::remove(entry.filePath());
}

// Copies `archive` to `destination`, listed in the ledger while it runs.
int copyListed(const QString &archive, const QString &destination, const QString &ledger)
{
    QStringList pending = ledgerLines(ledger);
    pending.append(destination);
    writeLedger(ledger, pending);
    const int code = FileOps::copy(archive, destination, true);
    pending.removeOne(destination);
    writeLedger(ledger, pending);
    return code;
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

namespace {

// The file's exclusive lock, taken through a connection of its own: no
// other connection reads or writes the file while it is held. SQLite rolls
// a hot journal back on the way, as at any first read. A writer of another
// program is waited for `waitMs`, then the hold is refused with
// OtherProgramWriting, and its journal (live, not hot) stays untouched.
class ExclusiveHold
{
public:
    ExclusiveHold(const QString &file, int waitMs)
    {
        int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(m_db, waitMs);
            rc = sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        }
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            m_code = OtherProgramWriting;
        else if (rc != SQLITE_OK)
            m_code = codeOf(m_db, rc);
    }
    ~ExclusiveHold()
    {
        if (m_code == FileOps::NoError)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    ExclusiveHold(const ExclusiveHold &) = delete;
    ExclusiveHold &operator=(const ExclusiveHold &) = delete;

    int code() const { return m_code; }

private:
    sqlite3 *m_db = nullptr;
    int m_code = FileOps::NoError;
};

// With the file's exclusive lock held: a journal still beside it is one
// SQLite read and found nothing to play back in (an empty or finished one).
int removeSpentJournal(const QString &file)
{
    return present(journalOf(file)) ? FileOps::remove(journalOf(file)) : FileOps::NoError;
}

} // namespace

int settleJournal(const QString &file, int waitMs)
{
    const QString journal = journalOf(file);
    if (!present(journal))
        return FileOps::NoError;
    // A journal beside a file that is no archive is no journal of that file.
    if (!QFileInfo(file).isFile() || !Database::looksLikeSQLite(file))
        return FileOps::remove(journal);
    const ExclusiveHold hold(file, waitMs);
    if (hold.code() != FileOps::NoError)
        return hold.code();
    return removeSpentJournal(file);
}

int backupFile(const QString &archive, const QString &destination, const QString &ledger, int waitMs)
{
    if (sameFile(archive, destination))
        return FileOps::InUse;
    // The file that stood at the destination goes: its journal with it,
    // unless another program still writes there.
    if (const int code = settleJournal(destination, waitMs); code != FileOps::NoError) {
        if (code == OtherProgramWriting)
            return code;
        if (const int removed = FileOps::remove(journalOf(destination)); removed != FileOps::NoError)
            return removed;
    }
    // The copy is made under the archive's exclusive lock: no other
    // program's write can land in the file halfway through it.
    if (Database::looksLikeSQLite(archive) && QFileInfo(archive).isFile()) {
        const ExclusiveHold hold(archive, waitMs);
        if (hold.code() != FileOps::NoError)
            return hold.code();
        if (const int code = removeSpentJournal(archive); code != FileOps::NoError)
            return code;
        return copyListed(archive, destination, ledger);
    }
    if (const int code = settleJournal(archive, waitMs); code != FileOps::NoError)
        return code;
    return copyListed(archive, destination, ledger);
}

namespace {

QString oldBeside(const QString &archive)
{
    return QFileInfo(archive).dir().filePath(oldFileName(QFileInfo(archive).fileName()));
}

// Moves a file and its journal, when it has one, to another name.
int moveWithJournal(const QString &from, const QString &to)
{
    if (const int code = FileOps::move(from, to); code != FileOps::NoError)
        return code;
    if (!present(journalOf(from)))
        return FileOps::NoError;
    const int code = FileOps::move(journalOf(from), journalOf(to));
    if (code != FileOps::NoError)
        FileOps::move(to, from);
    return code;
}

void removeWithJournal(const QString &file)
{
    FileOps::remove(file);
    if (present(journalOf(file)))
        FileOps::remove(journalOf(file));
}

} // namespace

Staged stageRestore(const QString &chosen, const QString &archive)
{
    if (sameFile(chosen, archive))
        return {FileOps::InUse, {}};
    Staged staged{FileOps::NoError, freeNameBeside(archive, kTemporaryMark + QStringLiteral("restore"))};
    const auto failed = [&staged](int code) {
        dropStaged(staged);
        return Staged{code, {}};
    };
    if (const int code = FileOps::copy(chosen, staged.file); code != FileOps::NoError)
        return failed(code);
    // A copy from read-only media keeps its mode: the restored archive must
    // take the user's writes.
    QFile copy(staged.file);
    if (!(copy.permissions() & QFileDevice::WriteOwner) && !copy.setPermissions(copy.permissions() | QFileDevice::WriteOwner))
        return failed(FileOps::AccessDenied);
    // A killed writer's journal is played back into the copy, never into
    // the chosen file.
    if (present(journalOf(chosen))) {
        if (const int code = FileOps::copy(journalOf(chosen), journalOf(staged.file)); code != FileOps::NoError)
            return failed(code);
        if (const int code = settleJournal(staged.file); code != FileOps::NoError)
            return failed(code);
    }
    return staged;
}

void dropStaged(const Staged &staged)
{
    if (!staged.file.isEmpty())
        removeWithJournal(staged.file);
}

Restored restoreFile(const Staged &staged, const QString &archive)
{
    const QString &incoming = staged.file;
    if (incoming.isEmpty() || !QFileInfo(incoming).isFile())
        return {FileOps::NotFound, {}};
    if (present(journalOf(incoming))) {
        if (const int code = settleJournal(incoming); code != FileOps::NoError) {
            dropStaged(staged);
            return {code, {}};
        }
    }
    // The replaced archive becomes ".old" whole, with its own last
    // transaction rolled back, and leaves no journal for the restored file.
    if (const int code = settleJournal(archive); code != FileOps::NoError) {
        dropStaged(staged);
        return {code, {}};
    }

    Restored done;
    const QString old = oldBeside(archive);
    if (present(old)) {
        for (int i = 1; done.setAside.isEmpty(); ++i) {
            const QString candidate = old + u'.' + QString::number(i);
            if (!present(candidate) && !present(journalOf(candidate)))
                done.setAside = candidate;
        }
        if (const int code = moveWithJournal(old, done.setAside); code != FileOps::NoError) {
            dropStaged(staged);
            return {code, {}};
        }
    } else if (present(journalOf(old))) {
        // A journal without its file would be played onto the new ".old".
        if (const int code = FileOps::remove(journalOf(old)); code != FileOps::NoError) {
            dropStaged(staged);
            return {code, {}};
        }
    }
    const auto putBack = [&](int code) {
        if (!done.setAside.isEmpty())
            moveWithJournal(done.setAside, old);
        dropStaged(staged);
        return Restored{code, {}};
    };
    const bool hadArchive = QFileInfo::exists(archive);
    if (hadArchive) {
        if (const int code = FileOps::move(archive, old); code != FileOps::NoError)
            return putBack(code);
    }
    if (const int code = FileOps::move(incoming, archive); code != FileOps::NoError) {
        if (hadArchive)
            FileOps::move(old, archive);
        return putBack(code);
    }
    return done;
}

void keepRestore(const Restored &restored, bool keepSetAside)
{
    if (!keepSetAside && !restored.setAside.isEmpty())
        removeWithJournal(restored.setAside);
}

int undoRestore(const Restored &restored, const QString &archive)
{
    const QString old = oldBeside(archive);
    removeWithJournal(archive);
    if (present(old)) {
        if (const int code = moveWithJournal(old, archive); code != FileOps::NoError)
            return code;
    }
    if (!restored.setAside.isEmpty())
        return moveWithJournal(restored.setAside, old);
    return FileOps::NoError;
}

void removeLeftovers(const QString &ledger, const QString &archiveFolder)
{
    // The temporary of a copy (mkstemp's six letters and digits), the copy
    // of a restore under way, each with or without its journal.
    static const QRegularExpression madeInArchiveFolder(
        QStringLiteral(R"(^(?:.+(?i:\.kartovexdb)\.kvtmp-[A-Za-z0-9]{6})"
                       R"(|\..+(?i:\.kartovexdb)\.kvtmp-restore[0-9]*(?:\.kvtmp-[A-Za-z0-9]{6})?)(?:-journal)?$)"));
    removeTemporaries(archiveFolder, madeInArchiveFolder);
    for (const QString &destination : ledgerLines(ledger)) {
        const QFileInfo info(destination);
        removeTemporaries(info.path(),
                          QRegularExpression(u'^' + QRegularExpression::escape(info.fileName())
                                             + QStringLiteral(R"(\.kvtmp-[A-Za-z0-9]{6}(?:-journal)?$)")));
    }
    writeLedger(ledger, {});
}

QString causeText(int code, const QString &lang)
{
    switch (code) {
    case FileOps::NoError:
        return {};
    case ENOSPC:
    case EDQUOT:
        return Languages::text(Cons_DiskFull, lang);
    case EFBIG:
        return Languages::text(Cons_FileTooLargeThere, lang);
    case FileOps::AccessDenied:
        return Languages::text(Cons_AccessDenied, lang);
    case FileOps::InUse:
        return Languages::text(Cons_FileInUse, lang);
    case FileOps::NotFound:
        return Languages::text(Cons_FileNotFound, lang);
    case FileOps::DestinationMissing:
        return Languages::text(Cons_FolderMissing, lang);
    case FileOps::OutOfMemory:
        return Languages::text(Cons_OutOfMemory, lang);
    case FileOps::InvalidName:
        return Languages::text(Cons_InvalidFileName, lang);
    case OtherProgramWriting:
        return Languages::text(Cons_OtherProgramWriting, lang);
    default:
        return QString::fromLocal8Bit(std::strerror(code)) + u'.';
    }
}

QString ledgerIn(const QString &appFolder)
{
    return appFolder.isEmpty() ? QString() : QDir(appFolder).filePath(QStringLiteral("BackupsUnderWay.txt"));
}

} // namespace Backup
