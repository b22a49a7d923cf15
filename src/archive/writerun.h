#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

class Database;

// How a run of write statements ended: ok, or the connection's error text of
// the first statement that failed.
struct WriteResult
{
    bool ok = true;
    QString error;

    explicit operator bool() const { return ok; }
};

// A message a failed archive step leaves for the window that started it:
// archive and store code shows nothing itself. Empty when there is nothing
// to show (the step went through, or fails without a message).
struct Failure
{
    QString title;
    QString text;

    bool isEmpty() const { return title.isEmpty() && text.isEmpty(); }
};

// A savepoint held for a scope. The constructor begins it (begun() tells
// whether it could); release() keeps its statements in the transaction
// around it; destroyed unreleased, it is rolled back to its start and
// released. A transaction the savepoint began itself is then rolled back
// too (it holds nothing else), so no lock outlives a failed run; one that
// was open before stays open with what it held.
//
//   ScopedSavepoint run(db, "save");
//   if (!run.begun() || !write(db) || !run.release())
//       return {false, db.ErrorMessage()}; // read before the rollback clears it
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

// Runs `steps` inside a savepoint named `name`. `steps` returns false at the
// first statement that failed; the run is then rolled back to its start, so
// nothing half-done is left for a later commit. The caller commits.
WriteResult runInSavepoint(Database &db, const QString &name, const std::function<bool()> &steps);

// Commits after a run that went through; a commit that fails is rolled back,
// so nothing stays pending. A failed run is handed back as it is.
WriteResult commitRun(Database &db, const WriteResult &run);

// The writes of one user action as one transaction: the write lock first
// (BEGIN IMMEDIATE, so nothing `steps` reads can change before the end),
// then `steps`, then the archive's last-change stamp `stamp`, then one
// COMMIT. When `steps` returns false or any statement fails, the whole run is
// rolled back and the connection's error text returned (empty when `steps`
// stopped without a failed statement). Not connected: the connection's error.
//
//   const WriteResult saved = runUserAction(db, now, [&] { return writeRow(db) && writePages(db); });
WriteResult runUserAction(Database &db, const QDateTime &stamp, const std::function<bool()> &steps);
