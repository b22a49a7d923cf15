/*
 * Tests the helpers that wrap archive writes in transactions: ScopedSavepoint and runInSavepoint
 * for nested undoable runs, commitRun, runUserAction for one user action, and the WriteRun and
 * StepRun guards. It also tests how WriteFailure words an error. Each test gets a fresh SQLite
 * file whose table T refuses the name "refused" through a named CHECK constraint, so any chosen
 * write can be made to fail. committed() reads through a second connection, so only committed rows
 * count, while inTransaction shows whether a lock remains. Other failures come from deferred
 * foreign keys, which fail only at COMMIT, and from FaultyDisk, which fills the disk at a chosen
 * size.
 */
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "archive/laststamp.h"
#include "archive/writerun.h"
#include "archivetesting.h"
#include "common/faultydisk.h"
#include "common/testsql.h"

using namespace ArchiveTesting;

namespace {

class WriteRun : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // The archive lives in the temporary directory, so each test starts from a new, empty
    // database.
    TestSql::Connection db{dir.filePath("a.kartovexdb")};

    void SetUp() override
    {
        ASSERT_TRUE(TestSql::create(db));
        // Any write of the word "refused" fails, as a full disk or a lock would.
        ASSERT_TRUE(TestSql::exec(db, "CREATE TABLE T (Name VarChar CONSTRAINT \"row refused\" CHECK (Name <> 'refused'))"));
        ASSERT_TRUE(TestSql::commit(db));
    }
    // Inserts through the fixture's own connection, so the row joins whatever transaction that
    // connection has open.
    bool insert(const QString &name) { return TestSql::insert(db, "T", {{"Name", name}}); }
    // What another connection sees: only what was committed.
    QStringList committed()
    {
        // A new connection per call, closed on return, so it holds no lock between reads; a failed
        // connect yields a row text no expectation matches.
        TestSql::Connection other(TestSql::file(db));
        return TestSql::connect(other) ? column(other, "SELECT Name FROM T ORDER BY rowid") : QStringList({"<no connection>"});
    }
};

TEST_F(WriteRun, AnUnreleasedSavepointIsUndoneAndEndsTheTransactionItBegan)
{
    {
        // Leaving the scope without release rolls the savepoint back. Because the savepoint opened
        // the transaction itself, the rollback also ends it.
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
        // release() keeps the rows but only hands them to the enclosing transaction.
        EXPECT_TRUE(run.release());
    }
    EXPECT_TRUE(TestSql::inTransaction(db));
    EXPECT_TRUE(committed().isEmpty()) << "releasing never commits";
    ASSERT_TRUE(TestSql::commit(db));
    EXPECT_EQ(committed(), QStringList({"a"}));
}

TEST_F(WriteRun, AFailedInnerRunUndoesOnlyItselfInsideAnOuterOne)
{
    // Inserted before any savepoint, so it sits in the connection's open transaction and must
    // survive the inner run's undo.
    ASSERT_TRUE(insert("pending"));
    {
        ScopedSavepoint outer(db, "outer");
        ASSERT_TRUE(insert("outer"));
        // The chain stops at the first false insert. The body's false makes runInSavepoint roll
        // back to its own savepoint and return SQLite's message, which names the CHECK constraint.
        const Result<void> inner = runInSavepoint(db, "inner", [&] {
            return insert("inner") && insert("refused") && insert("never");
        });
        EXPECT_FALSE(inner.ok());
        EXPECT_TRUE(inner.error().text.contains("row refused")) << inner.error().text.toStdString();
        EXPECT_TRUE(TestSql::inTransaction(db)) << "the outer run goes on";
        // Only the inner run's row is gone; 'never' was never tried.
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
        // A released inner savepoint becomes part of the outer one, so the outer run's rollback
        // still removes its row.
        ASSERT_TRUE(inner.release());
    }
    EXPECT_TRUE(TestSql::inTransaction(db)) << "the transaction held work from before the run";
    ASSERT_TRUE(TestSql::commit(db));
    EXPECT_EQ(committed(), QStringList({"pending"}));
}

TEST_F(WriteRun, ASavepointThatCannotBeginRollsNothingBack)
{
    // A connection that was never connected, so the savepoint cannot begin and release has nothing
    // to act on.
    TestSql::Connection closed(dir.filePath("none.kartovexdb"));
    ScopedSavepoint run(closed, "run");
    EXPECT_FALSE(run.begun());
    EXPECT_FALSE(run.release());
    // Even a body that succeeds gives an error when the savepoint never began.
    EXPECT_EQ(runInSavepoint(closed, "run", [] { return true; }).error().text, "The database is not connected");
}

TEST_F(WriteRun, ACommitThatFailsIsRolledBack)
{
    // A deferred foreign key is checked at the commit, which then fails.
    ASSERT_TRUE(TestSql::exec(db, "PRAGMA foreign_keys=ON"));
    ASSERT_TRUE(TestSql::exec(db, "CREATE TABLE Parent (ID INTEGER PRIMARY KEY)"));
    ASSERT_TRUE(TestSql::exec(db, "CREATE TABLE Child (ParentID INTEGER REFERENCES Parent(ID) "
                                  "DEFERRABLE INITIALLY DEFERRED)"));
    ASSERT_TRUE(TestSql::commit(db));
    // The run itself succeeds, because a deferred foreign key is checked only at COMMIT.
    const Result<void> run = runInSavepoint(db, "orphan", [&] {
        return insert("a") && TestSql::exec(db, "INSERT INTO Child VALUES (7)");
    });
    ASSERT_TRUE(run.ok());
    // commitRun commits the successful run. The COMMIT then fails on the orphan Child row, and the
    // transaction is rolled back rather than left open.
    const Result<void> done = commitRun(db, run);
    EXPECT_FALSE(done.ok());
    EXPECT_TRUE(done.error().text.contains("FOREIGN KEY")) << done.error().text.toStdString();
    EXPECT_FALSE(TestSql::inTransaction(db)) << "nothing stays pending for a later commit";
    EXPECT_TRUE(committed().isEmpty());

    // A run that already failed is not committed; commitRun returns its error unchanged.
    const Result<void> refused = commitRun(db, runInSavepoint(db, "refused", [&] { return insert("refused"); }));
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().text.contains("row refused")) << "a failed run is handed back with its own error";
}

// One user action: the write lock first, its rows and the stamp, one COMMIT;
// a failure leaves nothing, the stamp included.
TEST_F(WriteRun, AUserActionIsOneCommitWithItsStampOrNothing)
{
    ASSERT_TRUE(TestSql::exec(db, "CREATE TABLE Config (Name VarChar, Value VarChar)"));
    // The stamp row the user action rewrites; "1" is its value before any action.
    ASSERT_TRUE(TestSql::exec(db, "INSERT INTO Config VALUES ('DBLastChange', '1')"));
    ASSERT_TRUE(TestSql::commit(db));
    QStringList statements;
    // Records each SQL statement so the test can check that the action began with BEGIN IMMEDIATE
    // and committed once.
    TestSql::setStatementObserver([&statements](const QString &sql) { statements.append(sql); });
    // A second connection runs the action, so the fixture's connection can check what was
    // committed.
    TestSql::Connection action(TestSql::file(db));
    const auto insertOn = [&action](const QString &name) { return TestSql::insert(action, "T", {{"Name", name}}); };
    const QDateTime now(QDate(2024, 5, 2), QTime(8, 0));

    const Result<void> refused = runUserAction(action, now, [&] { return insertOn("a") && insertOn("refused"); });
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().text.contains("row refused")) << refused.error().text.toStdString();
    EXPECT_FALSE(TestSql::inTransaction(action));
    EXPECT_TRUE(committed().isEmpty());
    // The failed action leaves neither its rows nor the new stamp.
    EXPECT_EQ(column(db, "SELECT Value FROM Config"), QStringList({"1"}));

    statements.clear();
    const Result<void> done = runUserAction(action, now, [&] { return insertOn("a") && insertOn("b"); });
    TestSql::setStatementObserver({});
    EXPECT_TRUE(done.ok()) << done.error().text.toStdString();
    EXPECT_EQ(committed(), QStringList({"a", "b"}));
    // On success, the stamp becomes LastChange::stampText(now) in the same commit as the rows.
    EXPECT_EQ(column(db, "SELECT Value FROM Config"), QStringList({LastChange::stampText(now)}));
    ASSERT_FALSE(statements.isEmpty());
    // BEGIN IMMEDIATE takes the write lock before any row is written.
    EXPECT_EQ(statements.first(), "BEGIN IMMEDIATE");
    EXPECT_EQ(statements.filter("COMMIT").size(), 1) << statements.join(" ; ").toStdString();
}

// A disk that fills up during a user action: at a statement (the pages the
// cache gives up go to the file) or at the commit. Once the run returns,
// the file is its size before the run, no journal is left beside it, the
// rows before it are there, and the user is told in words.
TEST_F(WriteRun, ARunTheFullDiskRefusedLeavesTheFileAsItWas)
{
    struct Case
    {
        const char *name;
        int bytes;
    };
    // An 8,000,000-byte row makes the cache give pages to the file during the statement, which
    // hits the full disk there. 400,000 bytes stay in the cache until COMMIT writes them.
    const Case cases[] = {{"a statement", 8'000'000}, {"the commit", 400'000}};
    ASSERT_TRUE(TestSql::exec(db, "CREATE TABLE Config (Name VarChar, Value VarChar)"));
    ASSERT_TRUE(TestSql::exec(db, "INSERT INTO Config VALUES ('DBLastChange', '1')"));
    ASSERT_TRUE(insert("kept"));
    ASSERT_TRUE(TestSql::commit(db));
    const QString file = TestSql::file(db);
    // The fixture's connection is closed, so the size taken is the file at rest and no lock is
    // held during the cases.
    TestSql::close(db);
    const qint64 before = QFileInfo(file).size();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The disk accepts writes only up to 64 KiB past the file's size, far less than either
        // row.
        const FaultyDisk disk({.fullAt = before + 64 * 1024});
        TestSql::Connection action(file);
        const Result<void> run = runUserAction(action, QDateTime::currentDateTime(), [&] {
            return TestSql::insert(action, "T", {{"Name", QByteArray(c.bytes, 'x')}});
        });
        EXPECT_FALSE(run.ok());
        EXPECT_EQ(WriteFailure::text(run.error()).toStdString(),
                  Languages::text(WriteFailure::Cons_ArchiveDiskFull).toStdString());
        // The rollback brings the file back to its earlier size and removes the rollback journal.
        EXPECT_EQ(QFileInfo(file).size(), before);
        EXPECT_FALSE(QFileInfo::exists(file + "-journal"));
        EXPECT_FALSE(TestSql::inTransaction(action));
        TestSql::close(action);
    }
    EXPECT_EQ(committed(), QStringList({"kept"}));
}

// A run left without its commit (an early return at a failure) undoes
// everything and holds no lock.
TEST_F(WriteRun, ARunLeftWithoutItsCommitWritesNothing)
{
    {
        ::WriteRun run(db);
        ASSERT_TRUE(run.begun());
        ASSERT_TRUE(insert("a"));
    }
    // A WriteRun that goes out of scope without commit() rolls back and holds no lock.
    EXPECT_FALSE(TestSql::inTransaction(db));
    EXPECT_TRUE(committed().isEmpty());

    ::WriteRun run(db);
    ASSERT_TRUE(insert("b"));
    // commit() ends the run's transaction and returns the error of a failed COMMIT, if any.
    const Result<void> done = run.commit();
    EXPECT_TRUE(done.ok()) << done.error().text.toStdString();
    EXPECT_EQ(committed(), QStringList({"b"}));
}

// Whole-archive work keeps each committed step; the step still open when
// the run ends is undone, and a failed commit hands back its error.
TEST_F(WriteRun, EachStepIsCommittedOnItsOwnAndAnOpenOneGoesAtTheEnd)
{
    {
        // Each commitStep commits what was written since the last one, and no transaction is held
        // between steps. The row written after the last commitStep is rolled back when steps goes
        // out of scope.
        StepRun steps(db);
        ASSERT_TRUE(insert("first"));
        ASSERT_TRUE(steps.commitStep().ok());
        EXPECT_FALSE(TestSql::inTransaction(db)) << "no lock is held between steps";
        ASSERT_TRUE(insert("second"));
        ASSERT_TRUE(steps.commitStep().ok());
        ASSERT_TRUE(insert("left open"));
    }
    EXPECT_FALSE(TestSql::inTransaction(db));
    EXPECT_EQ(committed(), QStringList({"first", "second"}));

    ASSERT_TRUE(TestSql::exec(db, "PRAGMA foreign_keys=ON"));
    ASSERT_TRUE(TestSql::exec(db, "CREATE TABLE Parent (ID INTEGER PRIMARY KEY)"));
    ASSERT_TRUE(TestSql::exec(db, "CREATE TABLE Child (ParentID INTEGER REFERENCES Parent(ID) "
                                  "DEFERRABLE INITIALLY DEFERRED)"));
    ASSERT_TRUE(TestSql::commit(db));
    StepRun steps(db);
    ASSERT_TRUE(insert("third") && TestSql::exec(db, "INSERT INTO Child VALUES (7)"));
    // The deferred foreign key fails this step's COMMIT. The step is rolled back, so 'third' is
    // gone while the earlier steps stay.
    const Result<void> orphan = steps.commitStep();
    EXPECT_FALSE(orphan.ok());
    EXPECT_TRUE(orphan.error().text.contains("FOREIGN KEY")) << orphan.error().text.toStdString();
    EXPECT_FALSE(TestSql::inTransaction(db));
    EXPECT_EQ(committed(), QStringList({"first", "second"}));
}


// A row the archive's own rules refuse is told by the kind of rule, in the
// interface's words that say nothing was saved; SQLite's English sentence
// follows only as the technical detail, never alone. So is a failure
// SQLite gives no words of ours to (a table the file lacks).
TEST_F(WriteRun, ARefusedRowIsToldInWordsWithSQLitesSentenceAsTheDetail)
{
    ASSERT_TRUE(TestSql::exec(db, "CREATE TABLE Parent (ID INTEGER PRIMARY KEY)"));
    ASSERT_TRUE(TestSql::exec(db, "CREATE TABLE Ruled (Name VarChar NOT NULL CONSTRAINT short_name "
                                  "CHECK (length(Name) <= 5), Code VarChar UNIQUE, "
                                  "ParentID Integer REFERENCES Parent (ID))"));
    ASSERT_TRUE(TestSql::exec(db, "INSERT INTO Ruled (Name, Code) VALUES ('a', 'X1')"));
    ASSERT_TRUE(TestSql::exec(db, "CREATE TABLE Config (Name VarChar, Value VarChar)"));
    ASSERT_TRUE(TestSql::commit(db));
    struct Case
    {
        const char *name;
        const char *sql;
        Languages::Text told;
        const char *sqliteWords;
    };
    // Each kind of refusal maps to its own interface text; a failure of no such kind, like a
    // missing table, gets the general not-written text.
    const Case cases[] = {
        {"a CHECK constraint", "INSERT INTO Ruled (Name) VALUES ('Garage du Nord')", WriteFailure::Cons_RefusedCheck,
         "CHECK constraint failed: short_name"},
        {"a UNIQUE constraint", "INSERT INTO Ruled (Name, Code) VALUES ('b', 'X1')", WriteFailure::Cons_RefusedUnique,
         "UNIQUE constraint failed: Ruled.Code"},
        {"a NOT NULL constraint", "INSERT INTO Ruled (Name) VALUES (NULL)", WriteFailure::Cons_RefusedNotNull,
         "NOT NULL constraint failed: Ruled.Name"},
        {"a FOREIGN KEY constraint", "INSERT INTO Ruled (Name, ParentID) VALUES ('c', 9)",
         WriteFailure::Cons_RefusedForeignKey, "FOREIGN KEY constraint failed"},
        {"a table the file lacks", "INSERT INTO Missing VALUES (1)", WriteFailure::Cons_ArchiveNotWritten,
         "no such table: Missing"},
    };
    ASSERT_TRUE(TestSql::exec(db, "PRAGMA foreign_keys = ON"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result<void> run =
            runUserAction(db, QDateTime::currentDateTime(), [&] { return TestSql::exec(db, QString::fromUtf8(c.sql)); });
        ASSERT_FALSE(run.ok());
        const QString words = Languages::text(c.told);
        // The detail is the Cons_Detail text with its first $$ replaced by SQLite's sentence.
        const QString detail = Languages::fillFirst(Languages::text(WriteFailure::Cons_Detail), u"$$",
                                                    QString::fromUtf8(c.sqliteWords));
        EXPECT_EQ(WriteFailure::text(run.error()).toStdString(), words.toStdString());
        EXPECT_EQ(WriteFailure::detail(run.error()).toStdString(), detail.toStdString());
        // message() puts the words first and the detail after two carriage returns.
        EXPECT_EQ(WriteFailure::message(run.error()).toStdString(), (words + "\r\r" + detail).toStdString());
        // What the user still has comes between the two.
        EXPECT_EQ(WriteFailure::message(run.error(), WriteFailure::Cons_FormKept).toStdString(),
                  (words + "\r" + Languages::text(WriteFailure::Cons_FormKept) + "\r\r" + detail).toStdString());
        EXPECT_EQ(column(db, "SELECT count(*) FROM Ruled"), QStringList({"1"})) << "nothing was saved";
    }
}

// Texts of our own, with no SQLite words behind them, are shown as they are.
TEST(WriteFailureWords, AFailureWithoutSQLitesWordsIsShownAlone)
{
    struct Case
    {
        const char *name;
        Error failure;
        QString shown;
    };
    // A failure with its own text is shown as is. Without text, its code picks the message: 0
    // gives the general not-written text and 13 the disk-full text. None of them has a detail.
    const Case cases[] = {
        {"our own words", Error{QStringLiteral("Nom trop long"), 0}, QStringLiteral("Nom trop long")},
        {"no words at all", Error{QString(), 0}, Languages::text(WriteFailure::Cons_ArchiveNotWritten)},
        {"a code without SQLite's words", Error{QString(), 13}, Languages::text(WriteFailure::Cons_ArchiveDiskFull)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WriteFailure::message(c.failure).toStdString(), c.shown.toStdString());
        EXPECT_TRUE(WriteFailure::detail(c.failure).isEmpty());
    }
}

} // namespace
