#include "archive/writerun.h"

#include "archive/database.h"
#include "archive/laststamp.h"
#include "archive/quickcheck.h"

#include <sqlite3.h>

#include <mutex>
#include <optional>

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

Error runError(const Database &db) { return {db.ErrorMessage(), db.ErrorCode()}; }

namespace {

// The words of the SQLite codes that tell what befell a write; nothing for
// the others.
std::optional<Languages::Text> wordsOf(int code)
{
    switch (code) {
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
    default:
        return std::nullopt;
    }
}

// The archive's own rules speak for themselves (a trigger's RAISE text), as
// does a write held back for the page check or refused by a read-only archive.
bool keepsItsText(const Error &failure)
{
    return failure.code == 0 || failure.code == SQLITE_CONSTRAINT || failure.code == QuickCheck::CheckUnderWayCode
        || failure.code == QuickCheck::ReadOnlyArchiveCode;
}

} // namespace

QString WriteFailure::text(const Error &failure, const QString &lang)
{
    if (const auto words = wordsOf(failure.code))
        return Languages::text(*words, lang);
    return failure.text.isEmpty() ? Languages::text(Cons_ArchiveNotWritten, lang) : failure.text;
}

QString WriteFailure::detail(const Error &failure) { return keepsItsText(failure) ? QString() : failure.text; }

QString WriteFailure::message(const Error &failure, const QString &lang)
{
    const QString technical = detail(failure);
    if (technical.isEmpty())
        return text(failure, lang);
    const auto words = wordsOf(failure.code);
    return Languages::text(words ? *words : Cons_ArchiveNotWritten, lang) + QStringLiteral("\r\r") + technical;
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
