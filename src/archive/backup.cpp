#include "archive/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <cstring>
#include <optional>

#include "archive/archivecheck.h"
#include "archive/archivenames.h"
#include "archive/database.h"
#include "kit/languages.h"
#include "platform/fileops.h"

namespace Backup {

namespace {

const QLatin1String kTemporaryMark(".kvtmp-");

std::function<void(const QString &)> &stepWatcher()
{
    static std::function<void(const QString &)> watcher;
    return watcher;
}

// Every rename, deletion and copy of the files a restore, its undo or the
// start's settling touch goes through these, so that a cut can be made
// before any of them.
void aboutTo(const char *what, const QString &path)
{
    if (stepWatcher())
        stepWatcher()(QString::fromLatin1(what) + u' ' + QFileInfo(path).fileName());
}
int moveFile(const QString &from, const QString &to)
{
    aboutTo("move", from);
    return FileOps::move(from, to);
}
int removeFile(const QString &path)
{
    aboutTo("remove", path);
    return FileOps::remove(path);
}
int copyFile(const QString &from, const QString &to)
{
    aboutTo("copy", from);
    return FileOps::copy(from, to);
}

QString journalOf(const QString &file) { return file + QStringLiteral("-journal"); }
QString walOf(const QString &file) { return file + QStringLiteral("-wal"); }
QString shmOf(const QString &file) { return file + QStringLiteral("-shm"); }

// The files SQLite keeps beside a file and ties to its name: a rollback
// journal, a write-ahead log and its index. Any of them beside another file
// would be played into it.
QStringList companionsOf(const QString &file) { return {journalOf(file), walOf(file), shmOf(file)}; }

bool present(const QString &path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

bool anyCompanion(const QString &file)
{
    const QStringList companions = companionsOf(file);
    return std::any_of(companions.begin(), companions.end(), present);
}

// Removes every companion of `file`; the first error, if any.
int removeCompanions(const QString &file)
{
    int first = FileOps::NoError;
    for (const QString &companion : companionsOf(file))
        if (present(companion))
            if (const int code = removeFile(companion); code != FileOps::NoError && first == FileOps::NoError)
                first = code;
    return first;
}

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

int codeOf(sqlite3 *db, int rc) { return codeFromSqlite(rc, db ? sqlite3_system_errno(db) : 0); }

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

// Runs `copy` with `destination` listed in the ledger meanwhile.
int listed(const QString &destination, const QString &ledger, const std::function<int()> &copy)
{
    QStringList pending = ledgerLines(ledger);
    pending.append(destination);
    writeLedger(ledger, pending);
    const int code = copy();
    pending.removeOne(destination);
    writeLedger(ledger, pending);
    return code;
}

// Copies `archive` to `destination`, listed in the ledger while it runs.
int copyListed(const QString &archive, const QString &destination, const QString &ledger)
{
    return listed(destination, ledger, [&] {
        aboutTo("copy", archive);
        return FileOps::copy(archive, destination, true);
    });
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

// With the file's exclusive lock held, in the rollback journal's mode: a
// journal still beside it is one SQLite read and found nothing to play back
// in (an empty or finished one), and an index without its log is spent too.
// A log beside it means that another program has turned it to WAL meanwhile.
int removeSpentCompanions(const QString &file)
{
    if (present(walOf(file)))
        return OtherProgramOpen;
    for (const QString &companion : {journalOf(file), shmOf(file)})
        if (present(companion))
            if (const int code = removeFile(companion); code != FileOps::NoError)
                return code;
    return FileOps::NoError;
}

// The file's header marks the write-ahead log as its journal.
bool walHeader(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(20);
    return head.size() == 20 && head.startsWith(QByteArrayLiteral("SQLite format 3")) && (head[18] == 2 || head[19] == 2);
}

int firstRowText(void *out, int columns, char **values, char **)
{
    if (columns > 0 && values[0])
        *static_cast<QByteArray *>(out) = QByteArray(values[0]);
    return 0;
}

// Turns `db`'s file back to the rollback journal; the log is checkpointed
// into the file and removed on the way.
int toRollbackJournal(sqlite3 *db)
{
    QByteArray mode;
    const int rc = sqlite3_exec(db, "PRAGMA journal_mode=DELETE", firstRowText, &mode, nullptr);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED || (rc == SQLITE_OK && mode.toLower() == "wal"))
        return OtherProgramOpen;
    if (rc != SQLITE_OK)
        return codeOf(db, rc);
    return FileOps::NoError;
}

} // namespace

bool usesWal(const QString &file) { return present(walOf(file)) || walHeader(file); }

namespace {

// Copies `archive` into `destination` through SQLite's backup interface,
// which reads one consistent state of everything committed, the log
// included, while other programs go on; the copy is turned to the rollback
// journal. Written through a temporary beside the destination renamed
// over it.
int onlineCopy(const QString &archive, const QString &destination, int waitMs)
{
    QTemporaryFile made(destination + QStringLiteral(".kvtmp-XXXXXX"));
    made.setAutoRemove(false);
    if (!made.open())
        return FileOps::codeFromErrno(errno ? errno : EIO);
    const QString temporary = made.fileName();
    made.close();
    const auto failed = [&temporary](int code) {
        removeCompanions(temporary);
        FileOps::remove(temporary);
        return code;
    };
    sqlite3 *source = nullptr;
    sqlite3 *copy = nullptr;
    const auto closeBoth = [&] {
        sqlite3_close(copy);
        sqlite3_close(source);
        copy = source = nullptr;
    };
    int rc = sqlite3_open_v2(QFile::encodeName(archive).constData(), &source, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_open_v2(QFile::encodeName(temporary).constData(), &copy, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        const int code = codeOf(copy ? copy : source, rc);
        closeBoth();
        return failed(code);
    }
    sqlite3_busy_timeout(source, waitMs);
    sqlite3_backup *backup = sqlite3_backup_init(copy, "main", source, "main");
    if (!backup) {
        const int code = codeOf(copy, sqlite3_errcode(copy));
        closeBoth();
        return failed(code);
    }
    rc = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE || finished != SQLITE_OK) {
        const int code = rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? OtherProgramWriting
                                                                    : codeOf(copy, rc != SQLITE_DONE ? rc : finished);
        closeBoth();
        return failed(code);
    }
    closeBoth();
    // The copy took the source's header, which names the log: opened again,
    // it is turned back to the rollback journal.
    rc = sqlite3_open_v2(QFile::encodeName(temporary).constData(), &copy, SQLITE_OPEN_READWRITE, nullptr);
    int code = rc == SQLITE_OK ? toRollbackJournal(copy) : codeOf(copy, rc);
    sqlite3_close(copy);
    copy = nullptr;
    if (code == FileOps::NoError && (walHeader(temporary) || anyCompanion(temporary)))
        code = FileOps::codeFromErrno(EIO);
    if (code != FileOps::NoError)
        return failed(code);
    // The copy keeps the archive's access rights, as a copy of the file does.
    QFile::setPermissions(temporary, QFile::permissions(archive));
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(destination).constData()) != 0)
        return failed(FileOps::codeFromErrno(errno));
    return FileOps::NoError;
}

} // namespace

int leaveWal(const QString &file, int waitMs)
{
    if (!usesWal(file) || !QFileInfo(file).isFile())
        return FileOps::NoError;
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    int code = FileOps::NoError;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, waitMs);
        code = toRollbackJournal(db);
    } else {
        code = codeOf(db, rc);
    }
    sqlite3_close(db);
    return code;
}

int settleJournal(const QString &file, int waitMs)
{
    if (!anyCompanion(file) && !walHeader(file))
        return FileOps::NoError;
    // Companions beside a file that is no archive are none of that file's.
    if (!QFileInfo(file).isFile() || !Database::looksLikeSQLite(file))
        return removeCompanions(file);
    if (const int code = leaveWal(file, waitMs); code != FileOps::NoError)
        return code;
    if (!anyCompanion(file))
        return FileOps::NoError;
    const ExclusiveHold hold(file, waitMs);
    if (hold.code() != FileOps::NoError)
        return hold.code();
    return removeSpentCompanions(file);
}

int backupFile(const QString &archive, const QString &destination, const QString &ledger, int waitMs)
{
    if (sameFile(archive, destination))
        return FileOps::InUse;
    // The file that stood at the destination goes: its companions with it,
    // unless another program still uses them.
    if (const int code = settleJournal(destination, waitMs); code != FileOps::NoError) {
        if (code == OtherProgramWriting || code == OtherProgramOpen)
            return code;
        if (const int removed = removeCompanions(destination); removed != FileOps::NoError)
            return removed;
    }
    if (Database::looksLikeSQLite(archive) && QFileInfo(archive).isFile()) {
        // An archive another program keeps in WAL is copied through SQLite
        // itself: a copy of the file alone would lack what its log holds.
        const int left = leaveWal(archive, waitMs);
        if (left == OtherProgramOpen)
            return listed(destination, ledger, [&] { return onlineCopy(archive, destination, waitMs); });
        if (left != FileOps::NoError)
            return left;
        // The copy is made under the archive's exclusive lock: no other
        // program's write can land in the file halfway through it.
        {
            const ExclusiveHold hold(archive, waitMs);
            if (hold.code() != FileOps::NoError)
                return hold.code();
            const int spent = removeSpentCompanions(archive);
            if (spent == FileOps::NoError)
                return copyListed(archive, destination, ledger);
            if (spent != OtherProgramOpen)
                return spent;
        }
        return listed(destination, ledger, [&] { return onlineCopy(archive, destination, waitMs); });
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

// Moves a file to another name with everything committed to it: a log or
// journal beside it is first played in or rolled back (settleJournal), so
// that one rename moves the whole file and no cut can part it from its
// companions. A companion that stays (another program holds the file) stops
// the move with that program's code. Companions beside the free target name
// belong to no file there: they would be played into the one moved in.
int moveWithJournal(const QString &from, const QString &to, int waitMs = kWriterWaitMs)
{
    if (!present(from))
        return FileOps::NotFound;
    if (present(to))
        return FileOps::codeFromErrno(EEXIST);
    if (const int code = settleJournal(from, waitMs); code != FileOps::NoError)
        return code;
    if (anyCompanion(from))
        return present(walOf(from)) ? OtherProgramOpen : OtherProgramWriting;
    if (const int code = removeCompanions(to); code != FileOps::NoError)
        return code;
    return moveFile(from, to);
}

void removeWithJournal(const QString &file)
{
    if (present(file))
        removeFile(file);
    removeCompanions(file);
}

// A restore under way is marked beside the archive until it is kept or
// undone; the mark names the earlier ".old" set aside meanwhile. The
// restored file that its opening refused waits under a name of its own
// while the undo puts the archive before it back.
QString restoreMarkOf(const QString &archive)
{
    const QFileInfo info(archive);
    return info.dir().filePath(u'.' + info.fileName() + kTemporaryMark + QStringLiteral("restoring"));
}
QString refusedOf(const QString &archive)
{
    const QFileInfo info(archive);
    return info.dir().filePath(u'.' + info.fileName() + kTemporaryMark + QStringLiteral("undo"));
}

// What a restore under way wrote in its mark: the earlier ".old" it set
// aside (a file an earlier restore kept, found unchanged), the name that
// file had, and the name the archive it replaces is kept under. A mark of
// an earlier version holds the set-aside name alone: its ".old" names were
// the archive's own, and the file it set aside may be the user's.
struct Mark
{
    QString setAside;
    QString earlier;
    QString kept;
    bool setAsideKept = true; // the file set aside is one a restore kept
};

QString inFolderOf(const QString &mark, const QString &name)
{
    const QString safe = FileOps::safeBaseName(name);
    return safe.isEmpty() ? QString() : QFileInfo(mark).dir().filePath(safe);
}

Mark markIn(const QString &mark, const QString &archive)
{
    QByteArray text;
    Mark read;
    FileOps::readFile(mark, &text);
    const QJsonDocument json = QJsonDocument::fromJson(text);
    if (text.trimmed().isEmpty()) {
        // No mark: nothing was set aside, the names are the archive's own.
    } else if (json.isObject()) {
        const QJsonObject fields = json.object();
        read.setAside = inFolderOf(mark, fields.value(QLatin1String("setAside")).toString());
        read.earlier = inFolderOf(mark, fields.value(QLatin1String("earlier")).toString());
        read.kept = inFolderOf(mark, fields.value(QLatin1String("kept")).toString());
    } else {
        read.setAside = inFolderOf(mark, QString::fromUtf8(text.trimmed()));
        read.earlier = oldBeside(archive);
        read.setAsideKept = false;
    }
    if (read.kept.isEmpty())
        read.kept = oldBeside(archive);
    return read;
}

QByteArray markText(const Restored &restored)
{
    const auto name = [](const QString &path) { return path.isEmpty() ? QString() : QFileInfo(path).fileName(); };
    return QJsonDocument(QJsonObject{{QLatin1String("setAside"), name(restored.setAside)},
                                     {QLatin1String("earlier"), name(restored.earlier)},
                                     {QLatin1String("kept"), name(restored.kept)}})
        .toJson(QJsonDocument::Compact);
}

// The earlier ".old" set aside goes back under its name, where that name is free.
void putSetAsideBack(const QString &setAside, const QString &earlier)
{
    if (!setAside.isEmpty() && !earlier.isEmpty() && present(setAside) && !present(earlier))
        moveWithJournal(setAside, earlier);
}

// The undo's steps, in an order that every cut leaves to the start's
// settling: the refused file aside, the archive before it back, the earlier
// ".old" back, the mark, then the refused file.
int undoSteps(const QString &archive, const Mark &mark)
{
    const QString refused = refusedOf(archive);
    if (!present(refused) && present(archive) && present(mark.kept))
        if (const int code = moveWithJournal(archive, refused); code != FileOps::NoError)
            return code;
    if (!present(archive) && present(mark.kept))
        if (const int code = moveWithJournal(mark.kept, archive); code != FileOps::NoError)
            return code;
    if (!present(archive))
        return FileOps::NotFound;
    putSetAsideBack(mark.setAside, mark.earlier);
    removeWithJournal(restoreMarkOf(archive));
    removeWithJournal(refused);
    return FileOps::NoError;
}

// Who a file is: the same file, unchanged since it was looked at (a rename
// keeps all four; a write, a copy or another file in its place does not).
struct Identity
{
    qint64 device = 0;
    qint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds
    bool operator==(const Identity &) const = default;
};

std::optional<Identity> identityOf(const QString &path)
{
    struct stat seen;
    if (::lstat(QFile::encodeName(path).constData(), &seen) != 0 || !S_ISREG(seen.st_mode))
        return std::nullopt;
    return Identity{qint64(seen.st_dev), qint64(seen.st_ino), qint64(seen.st_size),
                    qint64(seen.st_mtim.tv_sec) * 1000000000 + seen.st_mtim.tv_nsec};
}

QJsonObject identityJson(const Identity &id)
{
    return {{QLatin1String("device"), QString::number(id.device)},
            {QLatin1String("inode"), QString::number(id.inode)},
            {QLatin1String("size"), QString::number(id.size)},
            {QLatin1String("modified"), QString::number(id.modified)}};
}

Identity identityFrom(const QJsonObject &json)
{
    const auto number = [&json](const char *key) { return json.value(QLatin1String(key)).toString().toLongLong(); };
    return {number("device"), number("inode"), number("size"), number("modified")};
}

QJsonArray keptEntries(const QString &ledger)
{
    QByteArray text;
    if (ledger.isEmpty() || FileOps::readFile(ledger, &text) != FileOps::NoError)
        return {};
    return QJsonDocument::fromJson(text).array();
}

// The entry still stands for its file: it is there, unchanged.
bool entryHolds(const QJsonObject &entry)
{
    const std::optional<Identity> now = identityOf(entry.value(QLatin1String("kept")).toString());
    return now && *now == identityFrom(entry);
}

// The ".old" file a restore of `archive` kept, when it is still there as
// it was then; "" else.
QString keptBefore(const QString &ledger, const QString &archive)
{
    const QString key = QFileInfo(archive).absoluteFilePath();
    for (const QJsonValue &value : keptEntries(ledger)) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QLatin1String("archive")).toString() == key && entryHolds(entry))
            return entry.value(QLatin1String("kept")).toString();
    }
    return {};
}

// `kept` is the ".old" file of `archive` from now on; entries that no
// longer stand for their file go.
void recordKept(const QString &ledger, const QString &archive, const QString &kept)
{
    if (ledger.isEmpty())
        return;
    const QString key = QFileInfo(archive).absoluteFilePath();
    QJsonArray entries;
    for (const QJsonValue &value : keptEntries(ledger)) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QLatin1String("archive")).toString() != key && entryHolds(entry))
            entries.append(entry);
    }
    if (const std::optional<Identity> id = identityOf(kept)) {
        QJsonObject entry = identityJson(*id);
        entry.insert(QLatin1String("archive"), key);
        entry.insert(QLatin1String("kept"), QFileInfo(kept).absoluteFilePath());
        entries.append(entry);
    }
    if (entries.isEmpty())
        FileOps::remove(ledger);
    else
        FileOps::writeFile(ledger, QJsonDocument(entries).toJson());
}

// The name the archive a restore replaces is kept under: its ".old" name
// when nothing stands there but the earlier ".old" this program kept, else
// "<base> (2).old", "<base> (3).old" ... the first free one.
QString keptNameFor(const QString &archive, const QString &earlier)
{
    const QFileInfo info(archive);
    const QString base = ArchiveNames::baseName(info.fileName());
    for (int n = 1;; ++n) {
        const QString candidate =
            info.dir().filePath(n == 1 ? oldFileName(info.fileName()) : QStringLiteral("%1 (%2).old").arg(base).arg(n));
        if (candidate == earlier || (!present(candidate) && !anyCompanion(candidate)))
            return candidate;
    }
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
    if (const int code = copyFile(chosen, staged.file); code != FileOps::NoError)
        return failed(code);
    // A copy from read-only media keeps its mode: the restored archive must
    // take the user's writes.
    QFile copy(staged.file);
    if (!(copy.permissions() & QFileDevice::WriteOwner) && !copy.setPermissions(copy.permissions() | QFileDevice::WriteOwner))
        return failed(FileOps::AccessDenied);
    // A killed writer's journal, or the log of a file in WAL, is played
    // into the copy, never into the chosen file, and the copy is turned to
    // the rollback journal. The log's index is SQLite's to rebuild.
    for (const QString &companion : {journalOf(chosen), walOf(chosen)}) {
        if (!present(companion))
            continue;
        const QString copied = staged.file + companion.mid(chosen.size());
        if (const int code = copyFile(companion, copied); code != FileOps::NoError)
            return failed(code);
    }
    if (const int code = settleJournal(staged.file); code != FileOps::NoError)
        return failed(code);
    return staged;
}

void dropStaged(const Staged &staged)
{
    if (!staged.file.isEmpty())
        removeWithJournal(staged.file);
}

namespace {

Restored stoppedBy(int code)
{
    Restored stopped;
    stopped.code = code;
    return stopped;
}

} // namespace

Restored restoreFile(const Staged &staged, const QString &archive, const QString &keptLedger)
{
    const QString &incoming = staged.file;
    if (incoming.isEmpty() || !QFileInfo(incoming).isFile())
        return stoppedBy(FileOps::NotFound);
    if (const int code = settleJournal(incoming); code != FileOps::NoError) {
        dropStaged(staged);
        return stoppedBy(code);
    }
    // The replaced archive becomes ".old" whole, with its own last
    // transaction rolled back and its log played in, and leaves no journal
    // or log for the restored file.
    if (const int code = settleJournal(archive); code != FileOps::NoError) {
        dropStaged(staged);
        return stoppedBy(code);
    }

    // Only an ".old" file that an earlier restore kept, and that is as it was
    // then, gives way; anything else under that name is left where it is.
    Restored done;
    done.earlier = keptBefore(keptLedger, archive);
    if (!done.earlier.isEmpty()) {
        for (int i = 1; done.setAside.isEmpty(); ++i) {
            const QString candidate = done.earlier + u'.' + QString::number(i);
            if (!present(candidate) && !anyCompanion(candidate))
                done.setAside = candidate;
        }
    }
    done.kept = keptNameFor(archive, done.earlier);
    if (const QString old = oldBeside(archive); old != done.earlier && present(old))
        done.left = old;
    // From here on a cut is finished or undone at the next start.
    const QString mark = restoreMarkOf(archive);
    aboutTo("write", mark);
    if (const int code = FileOps::writeFile(mark, markText(done)); code != FileOps::NoError) {
        dropStaged(staged);
        return stoppedBy(code);
    }
    const auto putBack = [&](int code) {
        putSetAsideBack(done.setAside, done.earlier);
        dropStaged(staged);
        removeWithJournal(mark);
        return stoppedBy(code);
    };
    if (!done.setAside.isEmpty()) {
        if (const int code = moveWithJournal(done.earlier, done.setAside); code != FileOps::NoError)
            return putBack(code);
    }
    const bool hadArchive = QFileInfo::exists(archive);
    if (hadArchive) {
        if (const int code = moveWithJournal(archive, done.kept); code != FileOps::NoError)
            return putBack(code);
    }
    if (const int code = moveWithJournal(incoming, archive); code != FileOps::NoError) {
        if (hadArchive)
            moveWithJournal(done.kept, archive);
        return putBack(code);
    }
    return done;
}

void keepRestore(const Restored &restored, const QString &archive, bool keepSetAside, const QString &keptLedger)
{
    if (!keepSetAside && !restored.setAside.isEmpty())
        removeWithJournal(restored.setAside);
    recordKept(keptLedger, archive, restored.kept);
    removeWithJournal(restoreMarkOf(archive));
}

int undoRestore(const Restored &restored, const QString &archive)
{
    Mark mark;
    mark.setAside = restored.setAside;
    mark.earlier = restored.earlier;
    mark.kept = restored.kept;
    return undoSteps(archive, mark);
}

namespace {

// A restore the start finished is kept as one that ended is: the earlier
// ".old" set aside goes, unless the archive it replaced does not read
// whole (that earlier file may then be the last sound copy), then the mark.
void keepSettled(const QString &archive, const Mark &mark, const QString &keptLedger)
{
    const bool replacedWhole =
        settleJournal(mark.kept) == FileOps::NoError && ArchiveCheck::examine(mark.kept).usable();
    Restored done;
    done.setAside = mark.setAside;
    done.earlier = mark.earlier;
    done.kept = mark.kept;
    keepRestore(done, archive, !replacedWhole || !mark.setAsideKept, keptLedger);
}

} // namespace

void removeLeftovers(const QString &ledger, const QString &archiveFolder)
{
    // The temporary of a copy (mkstemp's six letters and digits), the copy
    // of a restore under way, the temporary of its mark's write, each with
    // or without its journal.
    static const QRegularExpression madeInArchiveFolder(
        QStringLiteral(R"(^(?:.+(?i:\.kartovexdb)\.kvtmp-[A-Za-z0-9]{6})"
                       R"(|\..+(?i:\.kartovexdb)\.kvtmp-restore[0-9]*(?:\.kvtmp-[A-Za-z0-9]{6})?)"
                       R"(|\..+(?i:\.kartovexdb)\.kvtmp-restoring\.kvtmp-[A-Za-z0-9]{6})(?:-journal|-wal|-shm)?$)"));
    removeTemporaries(archiveFolder, madeInArchiveFolder);
    for (const QString &destination : ledgerLines(ledger)) {
        const QFileInfo info(destination);
        removeTemporaries(info.path(),
                          QRegularExpression(u'^' + QRegularExpression::escape(info.fileName())
                                             + QStringLiteral(R"(\.kvtmp-[A-Za-z0-9]{6}(?:-journal|-wal|-shm)?$)")));
    }
    writeLedger(ledger, {});
}

int codeFromSqlite(int rc, int systemErrno)
{
    if (systemErrno != 0)
        return FileOps::codeFromErrno(systemErrno);
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return FileOps::InUse;
    case SQLITE_NOMEM:
        return FileOps::OutOfMemory;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return FileOps::AccessDenied;
    case SQLITE_FULL:
        return ENOSPC;
    case SQLITE_TOOBIG:
        return EFBIG;
    default:
        return FileOps::codeFromErrno(EIO);
    }
}

int moveArchive(const QString &from, const QString &to, int waitMs) { return moveWithJournal(from, to, waitMs); }

void setFileStepWatcher(std::function<void(const QString &)> watcher) { stepWatcher() = std::move(watcher); }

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
    case OtherProgramOpen:
        return Languages::text(Cons_OtherProgramOpen, lang);
    default:
        return QString::fromLocal8Bit(std::strerror(code)) + u'.';
    }
}

QList<Unfinished> settleUnfinishedRestores(const QString &archiveFolder, const QString &keptLedger)
{
    QList<Unfinished> done;
    if (archiveFolder.isEmpty() || !QFileInfo(archiveFolder).isDir())
        return done;
    // The files a restore under way leaves beside the archive: its staged
    // copy alone (not a copy still being made into it), its mark, and the
    // restored file its undo set aside.
    static const QRegularExpression restoreName(
        QStringLiteral(R"(^\.(.+(?i:\.kartovexdb))\.kvtmp-(restore[0-9]*|restoring|undo)$)"));
    const QDir folder(archiveFolder);
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QStringList seen;
    for (const QFileInfo &entry : entries) {
        const QRegularExpressionMatch match = restoreName.match(entry.fileName());
        if (!match.hasMatch() || seen.contains(match.captured(1)))
            continue;
        seen.append(match.captured(1));
        const QString archive = folder.filePath(match.captured(1));
        const QString mark = restoreMarkOf(archive);
        const QString refused = refusedOf(archive);
        const Mark marked = markIn(mark, archive);
        const QString &old = marked.kept;
        QString staged;
        for (const QFileInfo &other : entries)
            if (other.fileName().startsWith(u'.' + match.captured(1) + kTemporaryMark + QStringLiteral("restore"))
                && !other.fileName().endsWith(QStringLiteral("restoring"))
                && restoreName.match(other.fileName()).hasMatch())
                staged = other.filePath();
        Unfinished outcome;
        outcome.archive = QFileInfo(archive).fileName();
        outcome.kept = QFileInfo(old).fileName();
        if (present(refused)) {
            // The restored file did not open and its undo was cut off.
            outcome.code = undoSteps(archive, marked);
        } else if (!present(archive) && present(old) && !staged.isEmpty()) {
            // Cut off between the renames: the staged copy was checked and
            // raised before they began; it is checked again, as any file
            // that lay on a disk meanwhile.
            const bool sound = settleJournal(staged) == FileOps::NoError && ArchiveCheck::examine(staged).usable();
            if (sound) {
                outcome.finished = true;
                outcome.code = moveWithJournal(staged, archive);
                if (outcome.code == FileOps::NoError)
                    keepSettled(archive, marked, keptLedger);
            } else {
                outcome.copyIncomplete = true;
                outcome.code = moveWithJournal(old, archive);
                if (outcome.code == FileOps::NoError) {
                    removeWithJournal(staged);
                    putSetAsideBack(marked.setAside, marked.earlier);
                    removeWithJournal(mark);
                }
            }
        } else if (present(mark) && present(archive) && !staged.isEmpty()) {
            // Cut off before the archive moved: it is the one before the
            // restore; the staged copy goes with the leftovers.
            putSetAsideBack(marked.setAside, marked.earlier);
            removeWithJournal(mark);
        } else if (present(mark) && present(archive)) {
            // Every rename was made; the restored archive had not been
            // opened yet, or the program was cut off while it opened.
            if (settleJournal(archive) == FileOps::NoError && ArchiveCheck::examine(archive).usable()) {
                outcome.finished = true;
                keepSettled(archive, marked, keptLedger);
            } else {
                outcome.code = undoSteps(archive, marked);
            }
        } else {
            continue; // a copy cut off before any rename: a leftover
        }
        if (outcome.code != FileOps::NoError)
            qWarning("restore left unfinished: file error %d on %s", outcome.code, qUtf8Printable(archive));
        done.append(outcome);
    }
    return done;
}

QString unfinishedText(const Unfinished &done, const QString &lang)
{
    const QString old = done.kept.isEmpty() ? oldFileName(done.archive) : done.kept;
    const Languages::Text &words = done.code != FileOps::NoError ? Cons_RestoreNotSettled
                                   : done.finished             ? Cons_RestoreFinished
                                   : done.copyIncomplete       ? Cons_RestoreUndone
                                                               : Cons_RestoreCutUndone;
    return Languages::fillFirst(Languages::fillFirst(Languages::text(words, lang), u"$$", done.archive), u"##", old);
}

QString ledgerIn(const QString &appFolder)
{
    return appFolder.isEmpty() ? QString() : QDir(appFolder).filePath(QStringLiteral("BackupsUnderWay.txt"));
}

QString keptLedgerIn(const QString &appFolder)
{
    return appFolder.isEmpty() ? QString() : QDir(appFolder).filePath(QStringLiteral("OldArchivesKept.json"));
}

} // namespace Backup
