#include "preferences/prefsmaintenance.h"

#include "archive/database.h"
#include "archive/maintenance.h"
#include "preferences/maintenancestore.h"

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

    const ::Result<void> statements = indexesAndTags(db);
    if (!statements.ok())
        return failed(Stage::Statements, statements.error().text, false);
    stepDone();

    const Maintenance::PassResult pass = Maintenance::runPass(db);
    if (!pass.connected)
        return failed(Stage::Pass, db.ErrorMessage(), false);
    if (!pass.errors.isEmpty())
        return failed(Stage::Pass, pass.errors.first(), true);
    stepDone();

    if (!vacuum(db))
        return failed(Stage::Vacuum, db.ErrorMessage(), true);
    stepDone();

    const ::Result<void> analyzed = analyze(db);
    if (!analyzed.ok())
        return failed(Stage::Analyze, analyzed.error().text, true);
    stepDone();

    Result result;
    result.ok = true;
    result.passRan = true;
    return result;
}

} // namespace ArchiveMaintenance
