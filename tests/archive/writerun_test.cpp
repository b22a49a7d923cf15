#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "archive/laststamp.h"
#include "archive/writerun.h"
#include "archivetesting.h"
#include "common/testsql.h"

using namespace ArchiveTesting;

namespace {

class WriteRun : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    TestSql::Connection db{dir.filePath("a.kartovexdb")};

    void SetUp() override
    {
        ASSERT_TRUE(TestSql::create(db));
        // Any write of the word "refused" fails, as a full disk or a lock would.
        ASSERT_TRUE(TestSql::exec(db, "CREATE TABLE T (Name VarChar)"));
        ASSERT_TRUE(TestSql::exec(db, "CREATE TRIGGER refuse BEFORE INSERT ON T WHEN NEW.Name='refused' "
                                      "BEGIN SELECT RAISE(ABORT, 'row refused'); END"));
        ASSERT_TRUE(TestSql::commit(db));
    }
    bool insert(const QString &name) { return TestSql::insert(db, "T", {{"Name", name}}); }
    // What another connection sees: only what was committed.
    QStringList committed()
    {
        TestSql::Connection other(TestSql::file(db));
        return TestSql::connect(other) ? column(other, "SELECT Name FROM T ORDER BY rowid") : QStringList({"<no connection>"});
    }
};

TEST_F(WriteRun, AnUnreleasedSavepointIsUndoneAndEndsTheTransactionItBegan)
{
    {
        ScopedSavepoint run(db, "run");
        ASSERT_TRUE(run.begun());
        ASSERT_TRUE(insert("a"));
        ASSERT_TRUE(TestSql::inTransaction(db));
    }
    EXPECT_FALSE(TestSql::inTransaction(db)) << "no lock outlives the failed run";
    EXPECT_TRUE(column(db, "SELECT Name FROM T").isEmpty());
}

TEST_F(WriteRun, AReleasedSavepointLeavesItsRowsForTheCallersCommit)
{
    {
        ScopedSavepoint run(db, "run");
        ASSERT_TRUE(insert("a"));
        EXPECT_TRUE(run.release());
    }
    EXPECT_TRUE(TestSql::inTransaction(db));
    EXPECT_TRUE(committed().isEmpty()) << "releasing never commits";
    ASSERT_TRUE(TestSql::commit(db));
    EXPECT_EQ(committed(), QStringList({"a"}));
}

TEST_F(WriteRun, AFailedInnerRunUndoesOnlyItselfInsideAnOuterOne)
{
    ASSERT_TRUE(insert("pending"));
    {
        ScopedSavepoint outer(db, "outer");
        ASSERT_TRUE(insert("outer"));
        const WriteResult inner = runInSavepoint(db, "inner", [&] {
            return insert("inner") && insert("refused") && insert("never");
        });
        EXPECT_FALSE(inner.ok);
        EXPECT_TRUE(inner.error.contains("row refused")) << inner.error.toStdString();
        EXPECT_TRUE(TestSql::inTransaction(db)) << "the outer run goes on";
        EXPECT_EQ(column(db, "SELECT Name FROM T ORDER BY rowid"), QStringList({"pending", "outer"}));
        ASSERT_TRUE(outer.release());
    }
    ASSERT_TRUE(TestSql::commit(db));
    EXPECT_EQ(committed(), QStringList({"pending", "outer"}));
}

TEST_F(WriteRun, AnOuterRunDestroyedAfterItsInnerOneWasReleasedUndoesBoth)
{
    ASSERT_TRUE(insert("pending"));
    {
        ScopedSavepoint outer(db, "outer");
        ASSERT_TRUE(insert("outer"));
        ScopedSavepoint inner(db, "inner");
        ASSERT_TRUE(insert("inner"));
        ASSERT_TRUE(inner.release());
    }
    EXPECT_TRUE(TestSql::inTransaction(db)) << "the transaction held work from before the run";
    ASSERT_TRUE(TestSql::commit(db));
    EXPECT_EQ(committed(), QStringList({"pending"}));
}

TEST_F(WriteRun, ASavepointThatCannotBeginRollsNothingBack)
{
    TestSql::Connection closed(dir.filePath("none.kartovexdb"));
    ScopedSavepoint run(closed, "run");
    EXPECT_FALSE(run.begun());
    EXPECT_FALSE(run.release());
    EXPECT_EQ(runInSavepoint(closed, "run", [] { return true; }).error, "The database is not connected");
}

TEST_F(WriteRun, ACommitThatFailsIsRolledBack)
{
    // A deferred foreign key is checked at the commit, which then fails.
    ASSERT_TRUE(TestSql::exec(db, "PRAGMA foreign_keys=ON"));
    ASSERT_TRUE(TestSql::exec(db, "CREATE TABLE Parent (ID INTEGER PRIMARY KEY)"));
    ASSERT_TRUE(TestSql::exec(db, "CREATE TABLE Child (ParentID INTEGER REFERENCES Parent(ID) "
                                  "DEFERRABLE INITIALLY DEFERRED)"));
    ASSERT_TRUE(TestSql::commit(db));
    const WriteResult run = runInSavepoint(db, "orphan", [&] {
        return insert("a") && TestSql::exec(db, "INSERT INTO Child VALUES (7)");
    });
    ASSERT_TRUE(run.ok);
    const WriteResult done = commitRun(db, run);
    EXPECT_FALSE(done.ok);
    EXPECT_TRUE(done.error.contains("FOREIGN KEY")) << done.error.toStdString();
    EXPECT_FALSE(TestSql::inTransaction(db)) << "nothing stays pending for a later commit";
    EXPECT_TRUE(committed().isEmpty());

    const WriteResult refused = commitRun(db, runInSavepoint(db, "refused", [&] { return insert("refused"); }));
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error.contains("row refused")) << "a failed run is handed back with its own error";
}

// One user action: the write lock first, its rows and the stamp, one COMMIT;
// a failure leaves nothing, the stamp included.
TEST_F(WriteRun, AUserActionIsOneCommitWithItsStampOrNothing)
{
    ASSERT_TRUE(TestSql::exec(db, "CREATE TABLE Config (Name VarChar, Value VarChar)"));
    ASSERT_TRUE(TestSql::exec(db, "INSERT INTO Config VALUES ('DBLastChange', '1')"));
    ASSERT_TRUE(TestSql::commit(db));
    QStringList statements;
    TestSql::setStatementObserver([&statements](const QString &sql) { statements.append(sql); });
    TestSql::Connection action(TestSql::file(db));
    const auto insertOn = [&action](const QString &name) { return TestSql::insert(action, "T", {{"Name", name}}); };
    const QDateTime now(QDate(2024, 5, 2), QTime(8, 0));

    const WriteResult refused = runUserAction(action, now, [&] { return insertOn("a") && insertOn("refused"); });
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error.contains("row refused")) << refused.error.toStdString();
    EXPECT_FALSE(TestSql::inTransaction(action));
    EXPECT_TRUE(committed().isEmpty());
    EXPECT_EQ(column(db, "SELECT Value FROM Config"), QStringList({"1"}));

    statements.clear();
    const WriteResult done = runUserAction(action, now, [&] { return insertOn("a") && insertOn("b"); });
    TestSql::setStatementObserver({});
    EXPECT_TRUE(done.ok) << done.error.toStdString();
    EXPECT_EQ(committed(), QStringList({"a", "b"}));
    EXPECT_EQ(column(db, "SELECT Value FROM Config"), QStringList({LastChange::stampText(now)}));
    ASSERT_FALSE(statements.isEmpty());
    EXPECT_EQ(statements.first(), "BEGIN IMMEDIATE");
    EXPECT_EQ(statements.filter("COMMIT").size(), 1) << statements.join(" ; ").toStdString();
}

} // namespace
