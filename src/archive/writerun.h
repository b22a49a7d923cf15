#pragma once

#include <QString>

#include <functional>

class Database;

// How a run of write statements ended: ok, or the connection's error text of
// the first statement that failed.
struct WriteResult
{
    bool ok = true;
    QString error;
};

// Runs `steps` inside a savepoint named `name`. `steps` returns false at the
// first statement that failed; the run is then rolled back to its start, so
// nothing half-done is left for a later commit. The caller commits.
WriteResult runInSavepoint(Database &db, const QString &name, const std::function<bool()> &steps);
