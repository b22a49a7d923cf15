/*
 * Runs the maintenance steps in order on a connection of its own and returns at the first failure.
 * Each failure passes through one lambda that builds the error's text and code. It bumps the
 * optional atomic counter once after the statements, the pass, VACUUM and ANALYZE, four steps in
 * all. The re-index mark is not counted.
 */
#include "preferences/prefsmaintenance.h"

#include "archive/archivecheck.h"
#include "archive/database.h"
#include "archive/quickcheck.h"

#include <QFileInfo>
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
    // Each step's failure in words first, SQLite's own after them; from the
    // pass on, with the number of records the pass saved.
    qint64 saved = 0;
    // `saved` is captured by reference, so a later failure reports the count the pass left.
    const auto failed = [&archivePath, &saved](const Error &error, Stage stage, const QString &words = {}) {
        const bool damaged = ArchiveCheck::isDamage(error);
        // Pass failures bring their own words. After the pass (Vacuum, Analyze), the text tells
        // how many records were saved, and before it, the write failure's message.
        QString text = !words.isEmpty() ? words
                       : stage > Pass   ? Maintenance::stoppedText(error, saved)
                                        : WriteFailure::message(error);
        // Then the damage, as an opening tells it.
        if (damaged)
            text += QStringLiteral("\r\r")
                    + ArchiveCheck::damagedText(QFileInfo(archivePath).fileName(), QuickCheck::run(archivePath));
        // For example, a damaged VACUUM failure gets code 4 | 0x100 = 0x104, and stageOf gives 4
        // back.
        return Error{text, stage | (damaged ? Damaged : 0)};
    };
    Database db(archivePath);
    if (!db.Connect())
        return failed(runError(db), Statements);

    // The mark is committed before anything else is written, so an interrupted run still leaves
    // the re-index pending.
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
    // This is set before the pass's own failure check, so Vacuum and Analyze failures report how
    // many records the pass saved.
    saved = pass.saved;
    // The pass's own words follow what it committed.
    if (!pass.errors.isEmpty())
        return failed(pass.failure, Pass, pass.errors.first());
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

// Success and the codes Pass, Vacuum and Analyze (3 to 5) mean the pass went over the archive,
// while Statements and PassNotRun do not.
bool passRan(const Result<void> &run) { return run.ok() || stageOf(run.error()) >= Pass; }

} // namespace ArchiveMaintenance
