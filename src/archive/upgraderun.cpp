#include "archive/upgraderun.h"

#include <QDateTime>

#include "archive/database.h"
#include "archive/laststamp.h"
#include "archive/openingcheck.h"
#include "archive/quickcheck.h"
#include "archive/writerun.h"

namespace UpgradeRun {
namespace {

// The run's connection: writes while the file's writes are held for the others.
void prepare(Database &db, const std::atomic<bool> *cancel)
{
    db.setHoldsWrites(true);
    if (cancel)
        db.setCancel(cancel);
}

// The page check before the upgrade, its progress window shown from the
// start at 0 of the upgrade's `steps`.
Result<void> checkPagesFirst(const QString &file, Track &track, int steps, const std::atomic<bool> *cancel)
{
    const VersionCheck::Progress progress = track.progress();
    progress.counters(steps, 0);
    progress.show();
    return OpeningCheck::pages(file, cancel);
}

} // namespace

VersionCheck::Progress Track::progress()
{
    return {[this](int max, int v) {
                maximum = max;
                value = v;
            },
            [this] { shown = true; }, [this] { finished = true; }};
}

Chained chain(const QString &file, const QMap<QString, bool> &totals, Track &track, const std::atomic<bool> *cancel,
              bool checkPages)
{
    Chained out;
    // The chain counts its steps in hundredths.
    if (checkPages && !(out.pages = checkPagesFirst(file, track, 100, cancel)))
        return out;
    Database db(file);
    prepare(db, cancel);
    if (!db.Connect()) {
        // In words, SQLite's own after them.
        const QString detail = WriteFailure::detail(runError(db));
        out.upgraded.end = Error{Languages::text(QuickCheck::Cons_ArchiveUnreadable)
                                     + (detail.isEmpty() ? QString() : QStringLiteral("\r\r") + detail),
                                 0, QStringLiteral("Open Database error:")};
        return out;
    }
    LegacyChain::Hooks hooks;
    hooks.progress = track.progress();
    hooks.totals = totals;
    hooks.maintenancePass = [&] {
        out.passes.push_back(Maintenance::runPass(db));
        if (out.passes.back().damaged)
            OpeningCheck::markDamaged(file);
    };
    hooks.stamp = [&] { LastChange::write(db, QDateTime::currentDateTime()); };
    out.upgraded = LegacyChain::run(db, hooks);
    return out;
}

Checked check(const QString &file, Track &track, const std::atomic<bool> *cancel, bool checkPages)
{
    Checked out;
    // The check counts its steps in fifths.
    if (checkPages && !(out.pages = checkPagesFirst(file, track, 5, cancel)))
        return out;
    Database db(file);
    prepare(db, cancel);
    out.checked = VersionCheck::check(db, track.progress(), [&out, cancel](Database &checked) {
        const Result<void> rebuilt = Maintenance::rebuildSearch(checked);
        if (!rebuilt)
            out.rebuildFailure = Error{rebuilt.error().text, rebuilt.error().code, Maintenance::errorTitle()};
        // A cancel that came after the last statement's look at it still
        // rolls the upgrade back: nothing of a cancelled run is committed.
        return rebuilt.ok() && !(cancel && cancel->load());
    });
    return out;
}

} // namespace UpgradeRun
