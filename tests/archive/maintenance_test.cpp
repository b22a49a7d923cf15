/*
 * Tests Maintenance::runPass, rebuildSearch and the threaded MaintenanceRun against archives
 * created in a temporary folder. Most tests insert raw rows, commit, run a pass with the C locale
 * and read the results back, sometimes on a second connection so that only committed data is seen.
 * The write-counting tests set a global statement observer, open a fresh connection after it so
 * that connection's statements reach it, and remove the observer at the end. The threaded tests
 * check that a save on the test's own connection gets through during a run and that the end
 * callback arrives on the caller's thread.
 */
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

#include "archive/database.h"
#include "archive/maintenance.h"
#include "archive/maintenancerun.h"
#include "archive/schema.h"
#include "archivetesting.h"
#include "common/testbytes.h"
#include "common/testsql.h"

using namespace ArchiveTesting;

namespace {

// One record of the pass table: what is stored before, what must be after.
struct Row
{
    const char *name;
    // These are stored as given. QVariant lets a null, a short date or an empty string go into any
    // column. In the After strings, a NULL is written as the text NULL.
    QVariant itemDate, warrantyTime, warranty, wrDate, itemDate2, saveDate, toDel;
    QString wrAfter, itemDate2After, saveAfter, toDelAfter;
};

class Pass : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    TestSql::Connection db;
    // The locale handed to every pass; with the C locale the amounts read as .00 and -1234567.50
    // in the search texts.
    const QLocale locale{QLocale::C};

    void SetUp() override
    {
        // Each test starts from a freshly created archive with the built-in folders, so Item and
        // Scan exist with their current columns.
        ASSERT_TRUE(ArchiveSchema::createArchive(db, dir.path(), "Pass", QDateTime::currentDateTime(),
                                               ArchiveSchema::builtInFolders()).ok());
    }
};

TEST_F(Pass, BringsDatesFlagsAndWarrantyEndsUpToTheRules)
{
    const QVariant null;
    // With Warranty set, the end is ItemDate plus WarrantyTime months: 2019-01-15 + 24 gives
    // 2021-01-15, 2019-11-15 + 3 gives 2020-02-15, and 2024-01-31 + 1 clamps to 2024-02-29. A time
    // of 0 gives ItemDate itself, replacing a stored 2030-01-01. Without Warranty, a full-length
    // date is kept and a short one such as 2020-1-5 becomes NULL, as does a short or empty second
    // date. A ToDel that is null or empty becomes 0.
    const Row rows[] = {
        {"24 months", "2019-01-15", 24, true, null, null, "2019-01-15", false, "2021-01-15", "NULL", "2019-01-15", "0"},
        {"unlimited warranty", "2019-01-15", 0, true, "2030-01-01", null, null, false, "2019-01-15", "NULL", "NULL", "0"},
        {"months carry into the next year", "2019-11-15", 3, true, null, null, null, false, "2020-02-15", "NULL", "NULL", "0"},
        {"day clamped to the month", "2024-01-31", 1, true, null, null, null, false, "2024-02-29", "NULL", "NULL", "0"},
        {"document date not a date", "15.01.2019", 12, true, "x", null, null, false, "NULL", "NULL", "NULL", "0"},
        {"no warranty, short end date", "2019-01-15", 12, false, "2020-1-5", "", null, false, "NULL", "NULL", "NULL", "0"},
        {"second date kept", "2019-01-15", 0, false, "2019-02-01", "2019-03-01", "2019-01-15 10:20:30", true,
         "2019-02-01", "2019-03-01", "2019-01-15 10:20:30", "1"},
        {"trash flag missing", null, 0, false, null, "2019-3-1", "", null, "NULL", "NULL", "", "0"},
        {"trash flag empty", null, 0, false, null, null, null, "", "NULL", "NULL", "NULL", "0"},
    };
    // Rows are inserted in array order, so the IDs read back with ORDER BY ID line up with the
    // rows array.
    for (const Row &r : rows)
        ASSERT_TRUE(TestSql::insert(db, "Item", {{"Name", QString(r.name)}, {"ItemDate", r.itemDate},
                                                 {"WarrantyTime", r.warrantyTime}, {"Warranty", r.warranty},
                                                 {"WRDate", r.wrDate}, {"ItemDate2", r.itemDate2},
                                                 {"SaveDate", r.saveDate}, {"ToDel", r.toDel}}));
    ASSERT_TRUE(TestSql::commit(db));

    const Maintenance::PassResult pass = Maintenance::runPass(db, locale);
    EXPECT_TRUE(pass.connected);
    EXPECT_TRUE(pass.errors.isEmpty());

    // A second connection reads only what the pass committed, not anything left in an open
    // transaction on db.
    TestSql::Connection check(TestSql::file(db));
    ASSERT_TRUE(TestSql::connect(check));
    auto set = TestSql::select(check, "SELECT WRDate, ItemDate2, SaveDate, ToDel FROM Item ORDER BY ID");
    ASSERT_TRUE(set);
    for (const Row &r : rows) {
        ASSERT_FALSE(set->atEnd());
        // NULL is mapped to the text NULL so it can be told apart from an empty string: a SaveDate
        // of "" must stay "" while a NULL stays NULL.
        const auto text = [&](int i) { return set->value(i).isNull() ? QString("NULL") : set->text(i); };
        EXPECT_EQ(text(0), r.wrAfter) << r.name;
        EXPECT_EQ(text(1), r.itemDate2After) << r.name;
        EXPECT_EQ(text(2), r.saveAfter) << r.name;
        EXPECT_EQ(text(3), r.toDelAfter) << r.name;
        set->MoveNext();
    }
}

TEST_F(Pass, RebuildsTheTenFieldSearchText)
{
    ASSERT_TRUE(TestSql::insert(db, "Item", {{"Name", QString("Garage Müller")}}));
    ASSERT_TRUE(TestSql::insert(db, "Item", {{"Category", QString("Auto")}, {"Tags", QString("pneus</tags>hiver")},
                                             {"Name", QString("L'Été")}, {"Info", QString("F-1")},
                                             {"ItemDate", QString("2019-01-15")}, {"ItemDate2", QString("2019-2-1")},
                                             {"Amount", -1234567.5}, {"Currency", QString("CHF")},
                                             {"ContractDate", QString("2021-03-31 00:00")}, {"Detail", QString("Note")}}));
    ASSERT_TRUE(TestSql::commit(db));
    EXPECT_TRUE(Maintenance::runPass(db, locale));
    const QStringList search = column(db, "SELECT Search FROM Item ORDER BY ID");
    ASSERT_EQ(search.size(), 2);
    // Split on |, this nearly empty record's text has ten fields. The name sits in field 2,
    // lower-cased with the accent of Müller dropped, and the absent amount appears as .00 in field
    // 6.
    EXPECT_EQ(search[0], "||garage muller||||.00|||");
    const QStringList fields = search[1].split('|');
    ASSERT_EQ(fields.size(), 10);
    EXPECT_EQ(fields[1], "pneus</tags>hiver");
    EXPECT_EQ(fields[2], "lete");
    EXPECT_FALSE(fields[4].isEmpty());
    EXPECT_EQ(fields[5], "") << "a second date of another length gives an empty field";
    EXPECT_EQ(fields[6], "-1234567.50");
    EXPECT_EQ(fields[8], "") << "a contract date of another length gives an empty field";
    EXPECT_EQ(column(db, "SELECT ContractDate FROM Item WHERE ID=2"), QStringList({"2021-03-31 00:00"}));
}

// A row already as the rules want it is not written again: a second pass
// over the archive runs no UPDATE, while a row changed since is rewritten.
TEST_F(Pass, WritesOnlyTheRowsItChanges)
{
    // Each row needs a warranty end, a search text and a cleared short second date, so the first
    // pass rewrites all three rows.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(TestSql::insert(db, "Item", {{"Name", QString("Garage %1").arg(i)}, {"Warranty", true},
                                                 {"WarrantyTime", 24}, {"ItemDate", QString("2019-01-15")},
                                                 {"ItemDate2", QString("2019-2-1")}, {"ToDel", false}}));
    ASSERT_TRUE(TestSql::commit(db));
    ASSERT_TRUE(Maintenance::runPass(db, locale).errors.isEmpty());

    // Renaming one record and clearing its WRDate gives that row two things to change.
    ASSERT_TRUE(TestSql::exec(db, "UPDATE Item SET Name='Garage Martin', WRDate=NULL WHERE ID=2"));
    ASSERT_TRUE(TestSql::commit(db));
    TestSql::close(db);

    // The statements of a connection opened once the observer is set.
    std::atomic<int> updates{0};
    Database::setStatementObserver([&updates](const QString &sql) {
        if (sql.startsWith(QLatin1String("UPDATE")))
            ++updates;
    });
    TestSql::Connection watched(TestSql::file(db));
    ASSERT_TRUE(Maintenance::runPass(watched, locale).errors.isEmpty());
    // exchange(0) reads the first pass's count and resets it in one step, so the second pass is
    // counted from zero.
    const int changed = updates.exchange(0);
    ASSERT_TRUE(Maintenance::runPass(watched, locale).errors.isEmpty());
    Database::setStatementObserver(nullptr);
    EXPECT_EQ(changed, 2) << "the changed row's search text and its warranty end";
    EXPECT_EQ(updates.load(), 0) << "nothing to change, nothing written";
    EXPECT_EQ(column(watched, "SELECT WRDate FROM Item ORDER BY ID"), QStringList({"2021-01-15", "2021-01-15", "2021-01-15"}));
    EXPECT_TRUE(column(watched, "SELECT Search FROM Item WHERE ID=2").value(0).contains("garage martin"));
}

// Each slice is read before anything is locked: over an archive that needs
// nothing the pass opens no write transaction (another program may go on
// writing) and names no record; a row that needs work is rewritten in one
// transaction of its own slice of 500, and only its record is named.
TEST_F(Pass, TakesTheWriteLockOnlyForASliceWithARowToRewrite)
{
    // 1200 records at 500 per slice make three slices: record 3 falls in the first and record 1100
    // in the third, so the last case needs two transactions.
    for (int i = 1; i <= 1200; ++i)
        ASSERT_TRUE(TestSql::insert(db, "Item", {{"Name", QString("Garage %1").arg(i)}, {"Warranty", true},
                                                 {"WarrantyTime", 24}, {"ItemDate", QString("2019-01-15")},
                                                 {"ToDel", false}}));
    // Record 1100's page is a PDF with its type set, so clearing Typ later gives the pass one page
    // to fill from the bytes.
    ASSERT_TRUE(TestSql::insert(db, "Scan", {{"ItemID", qint64(1100)}, {"Image", TestBytes::pdf()},
                                             {"Typ", QString("application/pdf")}}));
    ASSERT_TRUE(TestSql::commit(db));
    // This first pass brings every row up to the rules, so each case below starts from an archive
    // that needs nothing but its own change.
    ASSERT_TRUE(Maintenance::runPass(db, locale).errors.isEmpty());

    // change is run and committed on db before the pass. records and transactions are what that
    // pass must name and open. check is then run on db and must return after.
    struct Case
    {
        const char *name;
        const char *change;
        QList<qint64> records;
        int transactions;
        const char *check;
        const char *after;
    };
    const Case cases[] = {
        {"nothing to change", "", {}, 0, "SELECT count(*) FROM Item", "1200"},
        {"a company renamed: its search text", "UPDATE Item SET Name='Garage Martin' WHERE ID=1100", {1100}, 1,
         "SELECT instr(Search, 'garage martin')>0 FROM Item WHERE ID=1100", "1"},
        {"a warranty end lost", "UPDATE Item SET WRDate=NULL WHERE ID=1100", {1100}, 1,
         "SELECT WRDate FROM Item WHERE ID=1100", "2021-01-15"},
        {"a trash flag lost", "UPDATE Item SET ToDel=NULL WHERE ID=1100", {1100}, 1,
         "SELECT ToDel FROM Item WHERE ID=1100", "0"},
        {"a page type lost", "UPDATE Scan SET Typ='' WHERE ItemID=1100", {1100}, 1, "SELECT Typ FROM Scan",
         "application/pdf"},
        {"two records in two slices", "UPDATE Item SET Name=Name||' SA' WHERE ID IN (3, 1100)", {3, 1100}, 2,
         "SELECT count(*) FROM Item WHERE instr(Search, ' sa|')>0", "2"},
    };
    // The statements of a connection opened once the observer is set.
    std::atomic<int> begins{0}, updates{0};
    Database::setStatementObserver([&](const QString &sql) {
        if (sql.startsWith(QLatin1String("BEGIN"), Qt::CaseInsensitive))
            ++begins;
        if (sql.startsWith(QLatin1String("UPDATE")))
            ++updates;
    });
    TestSql::Connection watched(TestSql::file(db));
    ASSERT_TRUE(TestSql::connect(watched));
    for (const Case &c : cases) {
        if (*c.change) {
            ASSERT_TRUE(TestSql::exec(db, c.change)) << c.name;
            ASSERT_TRUE(TestSql::commit(db)) << c.name;
        }
        // The previous case's second pass left its counts in these counters, so they are reset
        // before this case's pass.
        begins = 0;
        updates = 0;
        const Maintenance::PassResult pass = Maintenance::runPass(watched, locale);
        // Both counts are taken and zeroed before the second pass, so begins afterwards reflects
        // only that second pass.
        const int passBegins = begins.exchange(0), passUpdates = updates.exchange(0);
        const Maintenance::PassResult again = Maintenance::runPass(watched, locale);

        EXPECT_TRUE(pass.errors.isEmpty()) << c.name;
        EXPECT_EQ(passBegins, c.transactions) << c.name;
        // Each named record costs exactly one UPDATE statement, whether its change was in Item or
        // in its Scan page.
        EXPECT_EQ(passUpdates, c.records.size()) << c.name;
        EXPECT_EQ(pass.records, c.records) << c.name;
        EXPECT_EQ(pass.saved, c.records.size()) << c.name;
        EXPECT_EQ(column(db, c.check), QStringList({c.after})) << c.name;
        EXPECT_EQ(begins.load(), 0) << c.name << ": once up to the rules, nothing is locked";
        EXPECT_TRUE(again.records.isEmpty()) << c.name;
        EXPECT_FALSE(TestSql::inTransaction(watched)) << c.name;
    }
    Database::setStatementObserver(nullptr);
}

TEST_F(Pass, FillsEmptyPageTypesAndLeavesNullOnes)
{
    const QByteArray pdf = TestBytes::pdf();
    const QByteArray jpeg = TestBytes::jpeg();
    ASSERT_TRUE(TestSql::insert(db, "Scan", {{"ItemID", qint64(1)}, {"Image", pdf}, {"Typ", QString("")}}));
    ASSERT_TRUE(TestSql::insert(db, "Scan", {{"ItemID", qint64(1)}, {"Image", jpeg}, {"Typ", QString("")}}));
    // A NULL type stays NULL while an empty one is filled from the image bytes, and a type already
    // set (image/png over PDF bytes) is left unchanged.
    ASSERT_TRUE(TestSql::insert(db, "Scan", {{"ItemID", qint64(1)}, {"Image", pdf}, {"Typ", QVariant()}}));
    ASSERT_TRUE(TestSql::insert(db, "Scan", {{"ItemID", qint64(1)}, {"Image", pdf}, {"Typ", QString("image/png")}}));
    ASSERT_TRUE(TestSql::commit(db));
    EXPECT_TRUE(Maintenance::runPass(db, locale));
    EXPECT_EQ(column(db, "SELECT Typ FROM Scan ORDER BY rowid"),
              QStringList({"application/pdf", "image/jpeg", "NULL", "image/png"}));
}

TEST_F(Pass, FailingStepIsUndoneAndTheOthersAreKept)
{
    ASSERT_TRUE(TestSql::insert(db, "Item", {{"ItemDate", QString("2019-01-15")}, {"WarrantyTime", qint64(6)},
                                             {"Warranty", true}, {"ToDel", QVariant()}}));
    ASSERT_TRUE(TestSql::insert(db, "Scan", {{"ItemID", qint64(1)}, {"Image", QByteArray("%PDF")}, {"Typ", QString("")}}));
    ASSERT_TRUE(TestSql::commit(db));
    // The page's type the pass finds is refused.
    ASSERT_TRUE(TestSql::refuseRows(TestSql::file(db), "Scan", "Typ <> ''", "pages locked"));

    const Maintenance::PassResult pass = Maintenance::runPass(db, locale);
    EXPECT_TRUE(pass.connected);
    ASSERT_EQ(pass.errors.size(), 1);
    EXPECT_TRUE(pass.errors[0].contains("pages locked"));
    EXPECT_FALSE(TestSql::inTransaction(db)) << "nothing of the failed step stays pending";

    TestSql::Connection check(TestSql::file(db));
    ASSERT_TRUE(TestSql::connect(check));
    // The Item step still committed: 2019-01-15 plus 6 months gives 2019-07-15, and the null ToDel
    // became 0.
    EXPECT_EQ(column(check, "SELECT WRDate||'/'||ToDel FROM Item"), QStringList({"2019-07-15/0"}));
    // The failed page step left Typ empty, and its rollback did not reach the Item changes.
    EXPECT_EQ(column(check, "SELECT Typ FROM Scan"), QStringList({""}));
}

TEST_F(Pass, UnconnectableArchiveIsSkippedSilently)
{
    TestSql::Connection none(dir.filePath("missing.kartovexdb"));
    const Maintenance::PassResult pass = Maintenance::runPass(none, locale);
    EXPECT_FALSE(pass.connected);
    EXPECT_TRUE(pass.errors.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.kartovexdb")));
}

// A file the system lets read but not write (read-only file, folder or
// medium): the pass tries nothing and has nothing to say, so opening such an
// archive brings no index error that nobody asked for.
TEST_F(Pass, AnArchiveThatCanOnlyBeReadIsLeftAsItIsWithoutWords)
{
    ASSERT_TRUE(TestSql::insert(db, "Item", {{"ItemDate", QString("2019-01-15")}, {"WarrantyTime", qint64(6)},
                                             {"Warranty", true}, {"ToDel", QVariant()}}));
    ASSERT_TRUE(TestSql::commit(db));

    TestSql::Connection reader(TestSql::file(db));
    // Only the second connection is made read-only; db stays writable for the later pass over the
    // same file.
    TestSql::setReadOnly(reader, true);
    const Maintenance::PassResult pass = Maintenance::runPass(*reader, locale);
    EXPECT_TRUE(pass.connected);
    EXPECT_TRUE(pass.readOnly);
    EXPECT_TRUE(pass.errors.isEmpty()) << pass.errors.join(" | ").toStdString();
    EXPECT_EQ(pass.saved, 0);
    // Read through db, the row still holds NULL in both columns, so nothing was written through
    // the reader.
    EXPECT_EQ(column(db, "SELECT ifnull(WRDate, 'NULL')||'/'||ifnull(ToDel, 'NULL') FROM Item"),
              QStringList({"NULL/NULL"}));

    // The same file on a connection that may write is brought up to the rules.
    const Maintenance::PassResult writable = Maintenance::runPass(db, locale);
    EXPECT_FALSE(writable.readOnly);
    // The same row then gets 2019-07-15 and ToDel 0, so the reader's pass was skipped because of
    // the connection's mode, not because of the data.
    EXPECT_EQ(column(db, "SELECT WRDate||'/'||ToDel FROM Item"), QStringList({"2019-07-15/0"}));
}

TEST_F(Pass, EarlyLayoutWithoutSecondDateOrTagsIsRebuilt)
{
    TestSql::Connection early(dir.filePath("early.kartovexdb"));
    ASSERT_TRUE(TestSql::create(early));
    // This layout lacks Tags, ItemDate2 and other current columns, yet the rebuilt text below
    // still has ten fields.
    ASSERT_TRUE(TestSql::exec(early, "CREATE TABLE Item (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name VarChar, "
                                     "ItemDate Date, WRDate Date, Amount Double, Search VarChar)"));
    ASSERT_TRUE(TestSql::insert(early, "Item", {{"Name", QString("Alpha")}, {"WRDate", QString("")}}));
    ASSERT_TRUE(TestSql::commit(early));
    const Result<void> rebuilt = Maintenance::rebuildSearch(early, locale);
    EXPECT_TRUE(rebuilt.ok()) << rebuilt.error().text.toStdString();
    ASSERT_TRUE(TestSql::commit(early));
    EXPECT_EQ(column(early, "SELECT Search FROM Item"), QStringList({"||alpha||||.00|||"}));
    EXPECT_EQ(column(early, "SELECT WRDate FROM Item"), QStringList({"NULL"}));
}

} // namespace

TEST_F(Pass, OnItsOwnThreadItLetsASaveThroughAndEndsOnTheCallersThread)
{
    // 3000 rows without a search text give the threaded pass enough slices for the save below to
    // land between two of them.
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(TestSql::insert(db, "Item", {{"Name", QString("Record %1").arg(i)}, {"Search", QVariant()}}));
    ASSERT_TRUE(TestSql::commit(db));

    QObject receiver;
    bool ended = false;
    Maintenance::PassResult result;
    Qt::HANDLE endedOn = nullptr;
    MaintenanceRun run;
    // receiver ties the callback to this thread; endedOn is compared with this thread's id below.
    ASSERT_TRUE(run.start(TestSql::file(db), locale, &receiver, [&](const Maintenance::PassResult &pass) {
        result = pass;
        ended = true;
        endedOn = QThread::currentThreadId();
    }));
    EXPECT_FALSE(run.start(TestSql::file(db), locale, &receiver, {})) << "one pass at a time";
    // The save takes its turn between two slices of the pass.
    ASSERT_TRUE(TestSql::insert(db, "Item", {{"Name", QString("Saved meanwhile")}}));
    EXPECT_TRUE(TestSql::commit(db)) << qPrintable(TestSql::error(db));

    // qWaitFor processes events while it waits, and the end callback is delivered during this
    // wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 60000));
    EXPECT_EQ(endedOn, QThread::currentThreadId());
    EXPECT_TRUE(result.connected);
    EXPECT_TRUE(result.errors.isEmpty()) << qPrintable(result.errors.join('\n'));
    // done() is at least the 3000 rows inserted before the start; the row saved meanwhile may or
    // may not be counted.
    EXPECT_GE(run.done(), 3000);
    // Every row present at the start has a search text, while the row saved meanwhile is excluded
    // because it may have come after its slice.
    EXPECT_EQ(column(db, "SELECT count(*) FROM Item WHERE Search IS NULL AND Name<>'Saved meanwhile'"),
              QStringList({"0"}));
    EXPECT_EQ(column(db, "SELECT count(*) FROM Item WHERE Name='Saved meanwhile'"), QStringList({"1"}));
}

TEST_F(Pass, AStoppedPassEndsWithoutItsEndStep)
{
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(TestSql::insert(db, "Item", {{"Name", QString("Record %1").arg(i)}}));
    ASSERT_TRUE(TestSql::commit(db));
    QObject receiver;
    bool ended = false;
    MaintenanceRun run;
    ASSERT_TRUE(run.start(TestSql::file(db), locale, &receiver, [&](const Maintenance::PassResult &) { ended = true; }));
    // Stopping at once: running() is false when stop() returns, and events processed afterwards
    // still bring no end callback.
    run.stop();
    EXPECT_FALSE(run.running());
    QCoreApplication::processEvents();
    EXPECT_FALSE(ended);
    EXPECT_FALSE(TestSql::inTransaction(db));
    // What the pass committed before it stopped is whole: the file reads well.
    EXPECT_EQ(column(db, "PRAGMA integrity_check"), QStringList({"ok"}));
}
