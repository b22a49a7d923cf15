#include "archive/writerun.h"

#include "archive/database.h"
#include "archive/laststamp.h"

#include <mutex>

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
    if (m_state == State::Open)
        m_db.RollbackToSavepoint(m_name);
    if (m_ownsTransaction)
        m_db.Rollback();
    m_state = State::Done;
}

WriteResult runInSavepoint(Database &db, const QString &name, const std::function<bool()> &steps)
{
    ScopedSavepoint run(db, name);
    // The result takes the cause before the rollback clears the connection's error.
    if (!run.begun() || !steps() || !run.release())
        return {false, db.ErrorMessage()};
    return {};
}

WriteResult commitRun(Database &db, const WriteResult &run)
{
    if (!run.ok)
        return run;
    if (!db.Commit()) {
        const QString error = db.ErrorMessage();
        db.Rollback();
        return {false, error};
    }
    return {};
}

WriteResult runUserAction(Database &db, const QDateTime &stamp, const std::function<bool()> &steps)
{
    if (!db.Connect())
        return {false, db.ErrorMessage()};
    std::lock_guard lock(db.mutex());
    {
        ScopedSavepoint run(db, QStringLiteral("user_action"));
        if (!run.begun() || !steps() || !LastChange::stamp(db, stamp) || !run.release())
            return {false, db.ErrorMessage()};
    }
    return commitRun(db, {});
}
