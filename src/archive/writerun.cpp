#include "archive/writerun.h"

#include "archive/database.h"

WriteResult runInSavepoint(Database &db, const QString &name, const std::function<bool()> &steps)
{
    if (!db.Savepoint(name))
        return {false, db.ErrorMessage()};
    if (!steps()) {
        // Rolling back clears the connection's error: keep the cause first.
        const QString error = db.ErrorMessage();
        db.RollbackToSavepoint(name);
        return {false, error};
    }
    if (!db.ReleaseSavepoint(name)) {
        const QString error = db.ErrorMessage();
        db.RollbackToSavepoint(name);
        return {false, error};
    }
    return {};
}
