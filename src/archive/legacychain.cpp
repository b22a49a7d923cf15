/*
 * Upgrades archives whose version is a tag in the Version table, one step per version, each step's
 * statements and its new tag committed together through a StepRun. run reads the tag, then tries
 * the step from 1.3 and the step from 1.4 in that order. A step that goes through moves the tag,
 * so a 1.3 file passes both steps in one call, while a failed step leaves the tag and stops the
 * chain. The hooks supply the progress display, the Total flags and the calls made after each
 * committed step.
 */
#include "archive/legacychain.h"

#include "archive/indexpending.h"

#include <QStringList>

#include "archive/database.h"
#include "archive/writerun.h"
#include "kit/languages.h"

namespace LegacyChain {
namespace {

const QStringList &builtInCodes()
{
    // This order must match the colors array in updateTo30, which pairs the two by index.
    static const QStringList codes = {QStringLiteral("IN"), QStringLiteral("RE"), QStringLiteral("WA"),
                                      QStringLiteral("DO"), QStringLiteral("US")};
    return codes;
}

} // namespace

bool updateTo14(Database &db, const QMap<QString, bool> &totals)
{
    static const QMap<QString, bool> defaults = {{QStringLiteral("IN"), true}, {QStringLiteral("RE"), true}};
    if (!db.SQLExecute(QStringLiteral("ALTER TABLE Book ADD COLUMN Total Boolean")))
        return false;
    // Stored as 1/0 like every Boolean column; readers also accept the words
    // True/False that early upgrades wrote.
    for (const QString &code : builtInCodes()) {
        // The flag comes from totals first, then from the defaults: IN and RE get 1, and WA, DO
        // and US get 0 unless totals names them.
        const bool total = totals.value(code, defaults.value(code, false));
        if (!db.SQLExecute(QStringLiteral("UPDATE Book SET Total=? where Typ=?"), {total ? 1 : 0, code}))
            return false;
    }
    return db.SQLExecute(QStringLiteral("ALTER TABLE Item ADD COLUMN ContractTyp Integer"))
        && db.SQLExecute(QStringLiteral("ALTER TABLE Item ADD COLUMN ContractDate Date"))
        && db.SQLExecute(QStringLiteral("UPDATE Item SET ContractTyp=0"));
}

bool updateTo30(Database &db)
{
    // Paired by position with builtInCodes: IN 0, RE 16, WA 32, DO 56, US 147.
    static const int colors[] = {0, 16, 32, 56, 147};
    if (!db.SQLExecute(QStringLiteral("CREATE TABLE DocIndex (ItemID Integer, OCR VarChar)"))
        || !db.SQLExecute(QStringLiteral("ALTER TABLE Book ADD COLUMN Color VarChar")))
        return false;
    for (int i = 0; i < builtInCodes().size(); ++i)
        if (!db.SQLExecute(QStringLiteral("UPDATE Book SET Color=? where Typ=?"), {colors[i], builtInCodes().at(i)}))
            return false;
    return true;
}

Upgraded run(Database &db, const Hooks &hooks)
{
    auto tagSet = db.SQLSelect(QStringLiteral("SELECT rowid AS Row, Item FROM Version where Item like '%KartovexDB%'"));
    if (!tagSet || tagSet->RowCount() == 0) {
        Upgraded refused;
        refused.end = Error{Languages::text(Languages::Cons_RestoreError1), 0, QStringLiteral("Open Database error:")};
        return refused;
    }
    QString tag = tagSet->text(QStringLiteral("Item"));
    const qint64 tagRow = tagSet->integer(QStringLiteral("Row"));
    // A file already at 3.0 needs nothing and shows no progress.
    if (tag == QLatin1String("KartovexDB V 3.0"))
        return {};

    int value = 1;
    const auto counters = [&] {
        if (hooks.progress.counters)
            hooks.progress.counters(100, value);
    };
    const auto call = [](const std::function<void()> &f) {
        if (f)
            f();
    };
    counters();
    call(hooks.progress.show);

    Upgraded outcome;
    StepRun steps(db);
    // One step and its new tag are committed together, or not at all.
    const auto step = [&](const std::function<bool()> &statements, const QString &newTag, const QString &failure) {
        if (statements()
            && db.SQLExecute(QStringLiteral("UPDATE Version SET Item=? WHERE rowid=?"), {newTag, tagRow})
            && steps.commitStep()) {
            tag = newTag;
            return true;
        }
        // The rollback undoes the step's statements together with the tag update, so the file
        // keeps its old tag.
        steps.rollbackStep();
        outcome.end = Error{failure, 0, QStringLiteral("Update Database error:")};
        return false;
    };

    if (tag == QLatin1String("KartovexDB V 1.3")
        && step([&] { return updateTo14(db, hooks.totals); }, QStringLiteral("KartovexDB V 1.4"),
                QStringLiteral("Error updating table: Item - please try again"))) {
        // usable stays set even if the next step fails, so the window can open the file and still
        // show end.
        outcome.usable = true;
        call(hooks.maintenancePass);
        call(hooks.stamp);
    }
    // A 1.3 file whose first step just went through reaches this test with its tag now at 1.4.
    if (tag == QLatin1String("KartovexDB V 1.4")
        && step([&] { return updateTo30(db) && IndexPending::mark(db); }, QStringLiteral("KartovexDB V 3.0"),
                QStringLiteral("Error updating to V 3.0 - please try again"))) {
        outcome.usable = true;
        // value climbs from 1 to 4 as the maintenance pass, the stamp and the step's end go by.
        ++value;
        counters();
        call(hooks.maintenancePass);
        ++value;
        counters();
        call(hooks.stamp);
        ++value;
        counters();
        outcome.rebuildIndex = true;
    }
    call(hooks.progress.finish);
    return outcome;
}

} // namespace LegacyChain
