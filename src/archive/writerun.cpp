#include "archive/writerun.h"

#include "archive/database.h"
#include "archive/laststamp.h"
#include "archive/quickcheck.h"

#include <sqlite3.h>

#include <mutex>

namespace {

// Ends the connection's transaction. A write the disk refused (full, I/O)
// has SQLite end the transaction by itself but leave the file as written,
// with its journal beside it, for the next read to play back: when the
// transaction is found gone, that read is made here, so the file is its
// size before the run again once the run returns. (A read made always
// would wait once more behind another copy's lock.)
void rollBackAll(Database &db)
{
    const bool endedBySQLite = !db.inTransaction();
    db.Rollback();
    if (endedBySQLite && db.isConnected())
        db.SQLSelect(QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1"));
}

} // namespace

ScopedSavepoint::ScopedSavepoint(Database &db, const QString &name)
    : m_db(db), m_name(name), m_ownsTransaction(!db.inTransaction())
{
    if (m_db.Savepoint(m_name))
        m_state = State::Open;
}

ScopedSavepoint::~ScopedSavepoint() { rollback(); }

bool ScopedSavepoint::release()
{
    if (m_state != State::Open || !m_db.ReleaseSavepoint(m_name))
        return false;
    m_state = State::Done;
    return true;
}

void ScopedSavepoint::rollback()
{
    if (m_state == State::Done)
        return;
    if (m_state == State::Open) {
        m_db.RollbackToSavepoint(m_name);
        if (m_ownsTransaction)
            rollBackAll(m_db);
    } else if (m_ownsTransaction) {
        m_db.Rollback();
    }
    m_state = State::Done;
}

Error runError(const Database &db)
{
    Error error{db.ErrorMessage(), db.ErrorCode()};
    error.extended = db.ExtendedErrorCode();
    return error;
}

namespace {

// The kind of rule that refused a row, by SQLite's extended code.
Languages::Text refusalOf(int extended)
{
    switch (extended) {
    case SQLITE_CONSTRAINT_CHECK:
        return WriteFailure::Cons_RefusedCheck;
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_ROWID:
        return WriteFailure::Cons_RefusedUnique;
    case SQLITE_CONSTRAINT_NOTNULL:
        return WriteFailure::Cons_RefusedNotNull;
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return WriteFailure::Cons_RefusedForeignKey;
    default:
        return WriteFailure::Cons_RefusedRule;
    }
}

// What befell a write, by SQLite's code.
Languages::Text wordsOf(const Error &failure)
{
    switch (failure.code) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return WriteFailure::Cons_ArchiveInUse;
    case SQLITE_FULL:
        return WriteFailure::Cons_ArchiveDiskFull;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return WriteFailure::Cons_ArchiveReadOnly;
    case SQLITE_IOERR:
        return WriteFailure::Cons_ArchiveDiskError;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return WriteFailure::Cons_ArchiveDamaged;
    case SQLITE_NOMEM:
        return WriteFailure::Cons_ArchiveNoMemory;
    case SQLITE_TOOBIG:
        return WriteFailure::Cons_ValueTooLarge;
    case SQLITE_CONSTRAINT:
        return refusalOf(failure.extended);
    default:
        return WriteFailure::Cons_ArchiveNotWritten;
    }
}

// Texts of our own, already in the interface's words: a step that failed
// before SQLite was asked, a write held back for the page check or refused
// on a read-only archive.
bool isOurText(const Error &failure)
{
    return failure.code == 0 || failure.code == QuickCheck::CheckUnderWayCode
        || failure.code == QuickCheck::ReadOnlyArchiveCode;
}

} // namespace

QString WriteFailure::text(const Error &failure, const QString &lang)
{
    if (isOurText(failure) && !failure.text.isEmpty())
        return failure.text;
    return Languages::text(wordsOf(failure), lang);
}

QString WriteFailure::detail(const Error &failure, const QString &lang)
{
    if (isOurText(failure) || failure.text.isEmpty())
        return {};
    return Languages::fillFirst(Languages::text(Cons_Detail, lang), u"$$", failure.text);
}

QString WriteFailure::message(const Error &failure, const QString &lang)
{
    const QString technical = detail(failure, lang);
    return technical.isEmpty() ? text(failure, lang) : text(failure, lang) + QStringLiteral("\r\r") + technical;
}

QString WriteFailure::message(const Error &failure, const Languages::Text &kept, const QString &lang)
{
    const QString technical = detail(failure, lang);
    const QString said = text(failure, lang) + u'\r' + Languages::text(kept, lang);
    return technical.isEmpty() ? said : said + QStringLiteral("\r\r") + technical;
}

Result<void> runInSavepoint(Database &db, const QString &name, const std::function<bool()> &steps)
{
    ScopedSavepoint run(db, name);
    // The result takes the cause before the rollback clears the connection's error.
    if (!run.begun() || !steps() || !run.release())
        return runError(db);
    return {};
}

Result<void> commitRun(Database &db, const Result<void> &run)
{
    if (!run.ok())
        return run;
    if (!db.Commit()) {
        const Error error = runError(db);
        rollBackAll(db);
        return error;
    }
    return {};
}

WriteRun::WriteRun(Database &db)
    : m_db(db), m_lock(db.mutex()), m_run(db, QStringLiteral("user_action"))
{
}

Result<void> WriteRun::commit(const QDateTime &stamp)
{
    if (!m_run.begun() || !LastChange::stamp(m_db, stamp))
        return runError(m_db);
    return commit();
}

Result<void> WriteRun::commit()
{
    if (!m_run.release())
        return runError(m_db);
    return commitRun(m_db);
}

Result<void> runUserAction(Database &db, const QDateTime &stamp, const std::function<bool()> &steps)
{
    if (!db.Connect())
        return runError(db);
    WriteRun run(db);
    if (!run.begun() || !steps())
        return runError(db);
    return run.commit(stamp);
}

StepRun::~StepRun() { rollbackStep(); }

Result<void> StepRun::commitStep() { return commitRun(m_db); }

void StepRun::rollbackStep()
{
    if (m_db.isConnected())
        m_db.Rollback();
}
