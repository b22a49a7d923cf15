#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <mutex>

#include "platform/result.h"

class Database;

// A savepoint held for a scope. The constructor begins it (begun() tells
// whether it could); release() keeps its statements in the transaction
// around it; destroyed unreleased, it is rolled back to its start and
// released. A transaction the savepoint began itself is then rolled back
// too (it holds nothing else), so no lock outlives a failed run; one that
// was open before stays open with what it held.
//
//   ScopedSavepoint run(db, "save");
//   if (!run.begun() || !write(db) || !run.release())
//       return runError(db); // read before the rollback clears it
class ScopedSavepoint
{
public:
    ScopedSavepoint(Database &db, const QString &name);
    ~ScopedSavepoint();
    ScopedSavepoint(const ScopedSavepoint &) = delete;
    ScopedSavepoint &operator=(const ScopedSavepoint &) = delete;

    bool begun() const { return m_state == State::Open; }
    // False when RELEASE fails; the savepoint then stays open, to be rolled back.
    bool release();
    // Rolls back now (as the destructor would); nothing when released.
    void rollback();

private:
    enum class State { Failed, Open, Done };
    Database &m_db;
    QString m_name;
    bool m_ownsTransaction = false;
    State m_state = State::Failed;
};

// The connection's error as a run's result: its text and SQLite's code.
Error runError(const Database &db);

// Runs `steps` inside a savepoint named `name`. `steps` returns false at the
// first statement that failed; the run is then rolled back to its start, so
// nothing half-done is left for a later commit. The caller commits.
Result<void> runInSavepoint(Database &db, const QString &name, const std::function<bool()> &steps);

// Commits what the connection holds after a run that went through; a commit
// that fails is rolled back, so nothing stays pending. A failed run is
// handed back as it is.
Result<void> commitRun(Database &db, const Result<void> &run = {});

// The writes of one user action as one transaction, held for a scope: the
// connection's lock and the archive's write lock first (BEGIN IMMEDIATE, so
// nothing read inside the run can change before its end), then the writes,
// then commit() with the last-change stamp: one COMMIT. Destroyed without a
// commit, or when any statement of the commit fails, the whole run is
// rolled back. Inside a transaction already open it is a savepoint of it,
// and the commit also makes durable what was pending before.
//
//   WriteRun run(db);
//   if (!run.begun() || !write(db))
//       return runError(db);
//   return run.commit(now);
class WriteRun
{
public:
    explicit WriteRun(Database &db);
    WriteRun(const WriteRun &) = delete;
    WriteRun &operator=(const WriteRun &) = delete;

    bool begun() const { return m_run.begun(); }
    // Stamps `stamp` into every "DBLastChange" row, then commits.
    Result<void> commit(const QDateTime &stamp);
    // Commits without a stamp: writes that change no record (a new
    // archive's first tables, a conversion that keeps the file's stamp).
    Result<void> commit();

private:
    Database &m_db;
    std::unique_lock<std::recursive_mutex> m_lock;
    ScopedSavepoint m_run;
};

// runUserAction: a WriteRun around `steps`, which return false at the first
// failure; committed with the stamp when they went through. The connection's
// error text is returned (empty when `steps` stopped without a failed
// statement); not connected: the connection's error.
//
//   const Result<void> saved = runUserAction(db, now, [&] { return writeRow(db) && writePages(db); });
Result<void> runUserAction(Database &db, const QDateTime &stamp, const std::function<bool()> &steps);

// Whole-archive work that commits in steps and keeps its progress across
// them: the text-index rebuild's lists and its replaced index, a file's
// upgrades one transaction each. A step begins with its first write
// (BEGIN IMMEDIATE), so no lock is held between steps; commitStep() ends it.
// A step still open when the run ends is rolled back.
class StepRun
{
public:
    explicit StepRun(Database &db) : m_db(db) {}
    ~StepRun();
    StepRun(const StepRun &) = delete;
    StepRun &operator=(const StepRun &) = delete;

    // Commits the step under way; a commit that fails is rolled back and
    // its error returned.
    Result<void> commitStep();
    // Undoes the step under way.
    void rollbackStep();

private:
    Database &m_db;
};
