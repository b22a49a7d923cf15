/*
 * Runs LegacyChain::run over early-version fixture archives and checks its outcome, its hook calls
 * and the file it leaves behind. The fixture records every hook call as a string in one list, so a
 * test can compare the whole order of progress counts, window show and finish, passes and stamps
 * in a single check. Failed runs are checked for a rolled-back file, an unchanged version tag and
 * no open transaction.
 */
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "archive/indexpending.h"
#include "archive/legacychain.h"
#include "archivefixtures.h"
#include "archivetesting.h"
#include "common/testsql.h"
#include "kit/languages.h"

using namespace ArchiveTesting;
using ArchiveFixtures::Kind;

namespace {

class Chain : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QStringList calls; // progress values, "show", "finish", "pass", "stamp" in order
    LegacyChain::Hooks hooks;

    void SetUp() override
    {
        // Each counter call is stored as value/max, so value 2 of maximum 100 reads as "2/100".
        hooks.progress.counters = [this](int max, int value) { calls.append(QStringLiteral("%1/%2").arg(value).arg(max)); };
        hooks.progress.show = [this] { calls.append("show"); };
        hooks.progress.finish = [this] { calls.append("finish"); };
        hooks.maintenancePass = [this] { calls.append("pass"); };
        hooks.stamp = [this] { calls.append("stamp"); };
    }

    QString fixture(Kind kind)
    {
        const QString path = dir.filePath(QStringLiteral("f%1.kartovexdb").arg(static_cast<int>(kind)));
        ArchiveFixtures::write(kind, path);
        return path;
    }
    // Joins every Version row that carries the product tag with commas, so a second tag would show
    // up as a longer string and fail the comparison.
    QString tag(Database &db) { return column(db, "SELECT Item FROM Version WHERE Item LIKE '%KartovexDB%'").join(','); }
};

TEST_F(Chain, Version13ReachesVersion30InOneRun)
{
    TestSql::Connection db(fixture(Kind::V13));
    ASSERT_TRUE(TestSql::connect(db));
    const auto outcome = LegacyChain::run(db, hooks);
    EXPECT_TRUE(outcome.usable);
    EXPECT_TRUE(outcome.rebuildIndex);
    // The window shows after the first count and finishes after the last one, with passes and
    // stamps interleaved between the counts, so any change in hook order fails here.
    EXPECT_EQ(calls, QStringList({"1/100", "show", "pass", "stamp", "2/100", "pass", "3/100", "stamp", "4/100", "finish"}));
    EXPECT_TRUE(outcome.end.ok());

    TestSql::Connection check(TestSql::file(db));
    ASSERT_TRUE(TestSql::connect(check));
    EXPECT_EQ(tag(check), "KartovexDB V 3.0");
    // Totals are stored as numbers 1/0, never as words.
    EXPECT_EQ(column(check, "SELECT Typ||':'||typeof(Total)||ifnull(Total,'')||':'||ifnull(Color,'-') FROM Book ORDER BY ID"),
              QStringList({"IN:integer1:0", "RE:integer1:16", "WA:integer0:32", "DO:integer0:56", "US:integer0:147",
                           "01:null:-"}));
    EXPECT_EQ(column(check, "SELECT ContractTyp FROM Item ORDER BY ID"), QStringList({"0", "0"}));
    EXPECT_TRUE(TestSql::tableExists(check, "DocIndex"));
    // The rebuild the step asks for is marked with it, in the file itself.
    EXPECT_TRUE(IndexPending::isMarked(check));
    EXPECT_EQ(column(check, "SELECT Name FROM Item ORDER BY ID"), QStringList({"Garage Müller", "Assurance l'Étoile"}));
}

TEST_F(Chain, TotalsFollowTheArchiveReadLast)
{
    // hooks.totals overrides the fixture's Total per folder type; unlisted types keep their
    // values. IN goes from 1 to 0 and DO from 0 to 1, giving 0,1,0,1,0.
    hooks.totals = {{"IN", false}, {"DO", true}};
    TestSql::Connection db(fixture(Kind::V13));
    ASSERT_TRUE(TestSql::connect(db));
    LegacyChain::run(db, hooks);
    EXPECT_EQ(column(db, "SELECT Total FROM Book WHERE ID<=5 ORDER BY ID"), QStringList({"0", "1", "0", "1", "0"}));
}

TEST_F(Chain, FailedStepTo14IsUndoneAndTheTagStays)
{
    const QString path = fixture(Kind::V13);
    {
        TestSql::Connection db(path);
        ASSERT_TRUE(TestSql::connect(db));
        // Adding ContractTyp beforehand makes the chain fail when it adds that column to Item.
        ASSERT_TRUE(TestSql::exec(db, "ALTER TABLE Item ADD COLUMN ContractTyp Integer") && TestSql::commit(db));
    }
    // The bytes are taken after the extra column is committed, so the comparison below shows that
    // everything the failed run wrote was rolled back.
    const QByteArray before = bytes(path);
    TestSql::Connection db(path);
    ASSERT_TRUE(TestSql::connect(db));
    const auto outcome = LegacyChain::run(db, hooks);
    EXPECT_FALSE(outcome.usable);
    EXPECT_FALSE(outcome.rebuildIndex);
    // On failure the window still finishes, and no pass or stamp is called.
    EXPECT_EQ(calls, QStringList({"1/100", "show", "finish"}));
    EXPECT_EQ(outcome.end.error().title, "Update Database error:");
    EXPECT_EQ(outcome.end.error().text, "Error updating table: Item - please try again");
    EXPECT_FALSE(TestSql::inTransaction(db));
    TestSql::close(db);
    EXPECT_EQ(bytes(path), before) << "the Total column added before the failure is gone too";
}

TEST_F(Chain, FailedStepTo30IsUndoneAndTheTagStays)
{
    const QString path = fixture(Kind::V14);
    {
        TestSql::Connection db(path);
        ASSERT_TRUE(TestSql::connect(db));
        // A DocIndex table that already exists makes the step to 3.0 fail when it creates that
        // table.
        ASSERT_TRUE(TestSql::exec(db, "CREATE TABLE DocIndex (ItemID Integer, OCR VarChar)") && TestSql::commit(db));
    }
    TestSql::Connection db(path);
    ASSERT_TRUE(TestSql::connect(db));
    const auto outcome = LegacyChain::run(db, hooks);
    EXPECT_FALSE(outcome.usable);
    EXPECT_EQ(calls, QStringList({"1/100", "show", "finish"}));
    EXPECT_EQ(outcome.end.error().text, "Error updating to V 3.0 - please try again");
    EXPECT_EQ(tag(db), "KartovexDB V 1.4");
    // Checking Book for Color shows that the step's other changes did not stay either.
    EXPECT_FALSE(TestSql::fieldSchema(db, "Book").contains("Color"));
}

TEST_F(Chain, Version30AndForeignFilesRunNoStep)
{
    TestSql::Connection v30(fixture(Kind::V30));
    ASSERT_TRUE(TestSql::connect(v30));
    const auto outcome = LegacyChain::run(v30, hooks);
    // For a 3.0 file, usable is false while end is ok, so a false usable alone does not mean
    // failure.
    EXPECT_FALSE(outcome.usable);
    EXPECT_TRUE(calls.isEmpty()) << "no progress window for a V 3.0 file";
    EXPECT_TRUE(outcome.end.ok());

    TestSql::Connection empty(fixture(Kind::Empty));
    ASSERT_TRUE(TestSql::connect(empty));
    // An empty file is refused with an open error and no hook call.
    const auto refused = LegacyChain::run(empty, hooks);
    EXPECT_FALSE(refused.usable);
    EXPECT_EQ(refused.end.error().title, "Open Database error:");
    EXPECT_EQ(refused.end.error().text, Languages::text(Languages::Cons_RestoreError1));
    EXPECT_TRUE(calls.isEmpty());
}

} // namespace
