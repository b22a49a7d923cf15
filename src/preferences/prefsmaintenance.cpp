#include "preferences/prefsmaintenance.h"

#include "archive/database.h"
#include "archive/maintenance.h"
#include "archive/writerun.h"
#include "preferences/maintenancestore.h"

namespace ArchiveMaintenance {

Result<void> run(const QString &archivePath, std::atomic<int> *stepsDone, bool reindexFollows)
{
    const auto stepDone = [stepsDone] {
        if (stepsDone)
            ++*stepsDone;
    };
    // Each step's failure in words first, SQLite's own after them.
    const auto failed = [](const Error &error, Stage stage) { return Error{WriteFailure::message(error), stage}; };
    Database db(archivePath);
    if (!db.Connect())
        return failed(runError(db), Statements);

    if (reindexFollows) {
        const Result<void> marked = markReindex(db);
        if (!marked.ok())
            return failed(marked.error(), Statements);
    }
    const Result<void> statements = indexesAndTags(db);
    if (!statements.ok())
        return failed(statements.error(), Statements);
    stepDone();

    const Maintenance::PassResult pass = Maintenance::runPass(db);
    if (!pass.connected)
        return failed(runError(db), PassNotRun);
    if (!pass.errors.isEmpty())
        return Error{pass.errors.first(), Pass};
    stepDone();

    if (!vacuum(db))
        return failed(runError(db), Vacuum);
    stepDone();

    const Result<void> analyzed = analyze(db);
    if (!analyzed.ok())
        return failed(analyzed.error(), Analyze);
    stepDone();

    return {};
}

bool passRan(const Result<void> &run) { return run.ok() || run.error().code >= Pass; }

} // namespace ArchiveMaintenance
