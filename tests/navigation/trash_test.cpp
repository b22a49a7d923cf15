/*
 * Tests the Trash functions on the fixture archive. They parse record IDs from cell texts, set or
 * clear the ToDel flag, and delete records together with their Scan and DocIndex rows, either by
 * ID or for the whole trash. Each change goes through the archive's Database, and TestSql::commit
 * makes it visible before counts are read. A run that fails part-way must leave nothing behind.
 */
#include "navigation/trash.h"

#include "common/testsql.h"
#include "navfixture.h"

#include <gtest/gtest.h>

using NavFixture::count;

namespace {

// Adds the record's Item row to its Scan and DocIndex rows; ?1 binds the one id to all three
// subqueries, so 0 means nothing is left.
qint64 rowsOf(Database &db, qint64 id)
{
    return count(db, "SELECT (SELECT count(*) FROM Item WHERE ID=?1) + (SELECT count(*) FROM Scan WHERE ItemID=?1)"
                     " + (SELECT count(*) FROM DocIndex WHERE ItemID=?1)",
                 {id});
}

TEST(Trash, IdsFromCellTexts)
{
    // Spaces around a number are ignored, blank and non-numeric texts are dropped, and the order
    // is kept.
    EXPECT_EQ(Trash::ids({"12", " 7 ", "", "x", "3"}), QVector<qint64>({12, 7, 3}));
}

TEST(Trash, MoveAndRestoreChangeOnlyTheFlag)
{
    NavFixture::Archive a;
    Database &db = *a.db;
    // The unknown id 999 does not fail the call. The fixture's trash already holds 5 and 9, so
    // flagging 1 and 2 gives 4; restoring 1 and 5 leaves 2 and 9.
    ASSERT_TRUE(Trash::setInTrash(db, {1, 2, 999}, true).ok());
    TestSql::commit(db);
    EXPECT_EQ(count(db, "SELECT count(*) FROM Item WHERE ToDel"), 4);
    // Pages and text stay with a record in the trash.
    EXPECT_EQ(rowsOf(db, 1), 5);
    ASSERT_TRUE(Trash::setInTrash(db, {1, 5}, false).ok());
    TestSql::commit(db);
    EXPECT_EQ(NavFixture::ids(db, SqlCondition("ToDel")), QVector<qint64>({2, 9}));
}

TEST(Trash, ARecordWithoutFlagIsLeftAlone)
{
    NavFixture::Archive a;
    Database &db = *a.db;
    // A NULL flag stays NULL after setInTrash, and the call still reports success.
    TestSql::exec(db, "UPDATE Item SET ToDel=NULL WHERE ID=3");
    ASSERT_TRUE(Trash::setInTrash(db, {3}, true).ok());
    EXPECT_EQ(count(db, "SELECT count(*) FROM Item WHERE ID=3 AND ToDel IS NULL"), 1);
}

TEST(Trash, DeleteForGoodRemovesRowPagesAndText)
{
    NavFixture::Archive a;
    Database &db = *a.db;
    ASSERT_TRUE(Trash::deleteForGood(db, {5, 1}).ok());
    TestSql::commit(db);
    EXPECT_EQ(rowsOf(db, 5), 0);
    EXPECT_EQ(rowsOf(db, 1), 0);
    EXPECT_EQ(rowsOf(db, 2), 3);
    // Removing two records leaves 9 of the fixture's 11, and record 2 keeps its own rows.
    EXPECT_EQ(count(db, "SELECT count(*) FROM Item"), 9);
}

TEST(Trash, EmptyTrashRemovesEveryTrashedRecordWithItsPagesAndText)
{
    NavFixture::Archive a;
    Database &db = *a.db;
    // emptyTrash returns the IDs it removed, here the two records flagged in the fixture.
    const Result<QVector<qint64>> emptied = Trash::emptyTrash(db);
    ASSERT_TRUE(emptied.ok());
    EXPECT_EQ(emptied.value(), QVector<qint64>({5, 9}));
    TestSql::commit(db);
    EXPECT_EQ(rowsOf(db, 5), 0);
    EXPECT_EQ(rowsOf(db, 9), 0);
    EXPECT_EQ(count(db, "SELECT count(*) FROM Item"), 9);
    EXPECT_EQ(count(db, "SELECT count(*) FROM DocIndex"), 4);
    // An empty trash: nothing to do, nothing fails.
    const Result<QVector<qint64>> again = Trash::emptyTrash(db);
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(again.value().isEmpty());
}

// refuseChanges makes Item deletions fail with a message containing "kept". Both calls report it,
// and rowsOf shows records 5 and 9 intact after the commit.
TEST(Trash, AFailureRollsTheWholeRunBack)
{
    NavFixture::Archive a;
    Database &db = *a.db;
    // Records cannot be deleted: each run fails at its last statement, the
    // pages and texts deleted before it.
    ASSERT_TRUE(TestSql::refuseChanges(a.path, "Item", "kept"));

    const Result<void> del = Trash::deleteForGood(db, {5, 9});
    EXPECT_FALSE(del.ok());
    EXPECT_TRUE(del.error().text.contains("kept"));
    const Result<QVector<qint64>> empty = Trash::emptyTrash(db);
    EXPECT_FALSE(empty.ok());
    // A later commit finds nothing half-done: record 5 and its pages are back.
    TestSql::commit(db);
    EXPECT_EQ(rowsOf(db, 5), 3);
    EXPECT_EQ(rowsOf(db, 9), 2);
}

} // namespace
