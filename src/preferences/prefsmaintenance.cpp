#include "preferences/prefsmaintenance.h"

#include "archive/database.h"
#include "archive/maintenance.h"
#include "preferences/maintenancestore.h"

namespace ArchiveMaintenance {

Result<void> run(const QString &archivePath, std::atomic<int> *stepsDone, bool reindexFollows)
{
    const auto stepDone = [stepsDone] {
        if (stepsDone)
            ++*stepsDone;
    };
    Database db(archivePath);
    if (!db.Connect())
        return Error{db.ErrorMessage(), Statements};

    if (reindexFollows) {
        const Result<void> marked = markReindex(db);
        if (!marked.ok())
            return Error{marked.error().text, Statements};
    }
    const Result<void> statements = indexesAndTags(db);
    if (!statements.ok())
        return Error{statements.error().text, Statements};
    stepDone();

    const Maintenance::PassResult pass = Maintenance::runPass(db);
    if (!pass.connected)
        return Error{db.ErrorMessage(), PassNotRun};
    if (!pass.errors.isEmpty())
        return Error{pass.errors.first(), Pass};
    stepDone();

    if (!vacuum(db))
        return Error{db.ErrorMessage(), Vacuum};
    stepDone();

    const Result<void> analyzed = analyze(db);
    if (!analyzed.ok())
        return Error{analyzed.error().text, Analyze};
    stepDone();

    return {};
}

bool passRan(const Result<void> &run) { return run.ok() || run.error().code >= Pass; }

} // namespace ArchiveMaintenance
