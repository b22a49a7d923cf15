#include "preferences/prefsmaintenance.h"

#include "archive/database.h"
#include "archive/maintenance.h"
#include "archive/writerun.h"

namespace ArchiveMaintenance {

namespace {

Result failed(Stage stage, const QString &error, bool passRan)
{
    Result result;
    result.failedAt = stage;
    result.error = error;
    result.passRan = passRan;
    return result;
}

} // namespace

Result run(const QString &archivePath, std::atomic<int> *stepsDone)
{
    const auto stepDone = [stepsDone] {
        if (stepsDone)
            ++*stepsDone;
    };
    Database db(archivePath);
    if (!db.Connect())
        return failed(Stage::Statements, db.ErrorMessage(), false);

    // Archives that already have the indexes keep them as they are.
    const ::Result<void> statements = commitRun(db, runInSavepoint(db, QStringLiteral("maintenance"), [&db] {
        return db.SQLExecute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_ScanItemID ON Scan (ItemID)"))
            && db.SQLExecute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_DocItemID ON DocIndex (ItemID)"))
            && db.SQLExecute(QStringLiteral("DELETE from Config where Name='#Tags'"));
    }));
    if (!statements.ok())
        return failed(Stage::Statements, statements.error().text, false);
    stepDone();

    const Maintenance::PassResult pass = Maintenance::runPass(db);
    if (!pass.connected)
        return failed(Stage::Pass, db.ErrorMessage(), false);
    if (!pass.errors.isEmpty())
        return failed(Stage::Pass, pass.errors.first(), true);
    stepDone();

    if (!db.SQLExecute(QStringLiteral("VACUUM")))
        return failed(Stage::Vacuum, db.ErrorMessage(), true);
    stepDone();

    const ::Result<void> analyzed = commitRun(db, runInSavepoint(db, QStringLiteral("analyze"), [&db] {
        return db.SQLExecute(QStringLiteral("ANALYZE"));
    }));
    if (!analyzed.ok())
        return failed(Stage::Analyze, analyzed.error().text, true);
    stepDone();

    Result result;
    result.ok = true;
    result.passRan = true;
    return result;
}

} // namespace ArchiveMaintenance
