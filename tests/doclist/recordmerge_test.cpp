/*
 * Exercises RecordMerge. plan turns the list's ID texts into a survivor and the records to fold
 * into it. apply merges those records into the survivor inside a savepoint that the test opens.
 * Archives are built fresh with TempArchive and addThree, and results are read back with plain SQL
 * or compared as whole dumps from dumpRecords. The failure test plants one refusal per statement
 * kind and checks that no transaction stays open and every record is unchanged.
 */
#include <gtest/gtest.h>

#include <functional>

#include "archive/writerun.h"
#include "common/temparchive.h"
#include "common/testsql.h"
#include "doclist/archivedump.h"
#include "doclist/recordmerge.h"
#include "common/printers.h"

namespace {

// Records 1 (two pages with text), 2 (three pages with text) and 3 (one
// picture page without a text row), stored in that order.
QVector<qint64> addThree(TempArchive &a)
{
    ArchiveRecord one;
    one.name = "Un";
    one.pages = {pdfPage("un a"), pdfPage("un b")};
    ArchiveRecord two;
    two.name = "Deux";
    two.category = "Auto";
    two.pages = {pdfPage("deux a"), pdfPage("deux b"), pdfPage("deux c")};
    ArchiveRecord three;
    three.name = "Trois";
    ArchivePage picture = jpegPage();
    picture.text = QString();
    three.pages = {picture};
    // add returns the new IDs in the order given; the SQL checks below rely on a fresh archive
    // giving 1, 2 and 3.
    return a.add({one, two, three});
}

QStringList column(Database &db, const QString &sql)
{
    QStringList values;
    auto set = TestSql::select(db, sql);
    // A null result set skips the loop, so a failed select yields an empty list.
    for (; set && !set->atEnd(); set->MoveNext())
        values << set->text(0);
    return values;
}

TEST(RecordMerge, PlanTakesTheFirstRecordInListOrder)
{
    struct Case
    {
        QStringList ids;
        // The other IDs keep list order.
        qint64 survivor; // 0: no plan
        QVector<qint64> others;
    };
    // Empty, non-numeric, zero and negative IDs are skipped and a repeat counts once. The first
    // valid ID survives, and fewer than two distinct valid IDs give no plan, so {"9", "x"} and
    // {"9", "9"} plan nothing.
    const Case cases[] = {
        {{"9", "5", "9", "2"}, 9, {5, 2}},
        {{"", "x", "3", "4"}, 3, {4}},
        {{"9", "x"}, 0, {}},
        {{"9", "9"}, 0, {}},
        {{"-1", "0", "4", "6"}, 4, {6}},
    };
    for (const Case &c : cases) {
        const auto plan = RecordMerge::plan(c.ids);
        EXPECT_EQ(plan.has_value(), c.survivor != 0) << c.ids.join(u',').toStdString();
        if (plan) {
            EXPECT_EQ(plan->survivor, c.survivor);
            EXPECT_EQ(plan->others, c.others);
        }
    }
}

TEST(RecordMerge, ThreeRecordsBecomeTheFirstListedWithPagesInStoredOrder)
{
    TempArchive a;
    const QVector<qint64> ids = addThree(a);
    ASSERT_EQ(ids.size(), 3);
    // The list shows record 2 first: it survives, not the lowest ID.
    const auto plan = RecordMerge::plan({QString::number(ids[1]), QString::number(ids[0]), QString::number(ids[2])});
    ASSERT_TRUE(plan);
    // apply runs in a savepoint named "merge" and the result is then committed; both steps must
    // succeed.
    ASSERT_TRUE(commitRun(a.db, runInSavepoint(a.db, "merge", [&] { return RecordMerge::apply(a.db, *plan); })).ok());

    // One Item row remains, keeping the survivor's own name and category.
    EXPECT_EQ(column(a.db, "SELECT ID||':'||Name||':'||Category FROM Item"), QStringList{QString::number(ids[1]) + ":Deux:Auto"});
    // Six pages, numbered 1..6 in the order their rows were stored.
    EXPECT_EQ(column(a.db, "SELECT ItemID||':'||Page FROM Scan order by rowid"),
              QStringList({"2:1", "2:2", "2:3", "2:4", "2:5", "2:6"}));
    // Five text rows, as record 3's picture has none; record 1's texts come first because they
    // were stored first, not because of list order.
    EXPECT_EQ(column(a.db, "SELECT ItemID||':'||OCR FROM DocIndex order by rowid"),
              QStringList({"2:un a", "2:un b", "2:deux a", "2:deux b", "2:deux c"}));
}

TEST(RecordMerge, AFailedStatementLeavesEveryRecordAsItWas)
{
    // Each statement kind refuses in turn: the move of pages (record 3's
    // picture, the second record merged), of text rows (record 1's), the
    // delete, the renumbering.
    struct Refusal
    {
        const char *what;
        std::function<bool(const QString &file)> plant;
    };
    // Each planted refusal fails the statement it matches with the text "refused". "Page = 6" can
    // only match after renumbering, since no record started with more than three pages.
    const Refusal refusals[] = {
        {"pages", [](const QString &file) { return TestSql::refuseRows(file, "Scan", "ItemID = 2 AND Typ = 'image/jpeg'", "refused"); }},
        {"texts", [](const QString &file) { return TestSql::refuseRows(file, "DocIndex", "ItemID = 2 AND OCR LIKE 'un %'", "refused"); }},
        {"delete", [](const QString &file) { return TestSql::refuseChanges(file, "Item", "refused"); }},
        {"renumbering", [](const QString &file) { return TestSql::refuseRows(file, "Scan", "Page = 6", "refused"); }},
    };
    for (const Refusal &refusal : refusals) {
        TempArchive a;
        addThree(a);
        ASSERT_TRUE(refusal.plant(a.path)) << refusal.what;
        // A full dump before the merge is the reference the failed run must leave intact.
        const QStringList before = dumpRecords(a.db);

        // Record 2 survives; 1 and 3 would be merged into it.
        const auto plan = RecordMerge::plan({"2", "1", "3"});
        // No commit follows: a failed run must undo its own work when its savepoint ends.
        const Result<void> run = runInSavepoint(a.db, "merge", [&] { return RecordMerge::apply(a.db, *plan); });
        EXPECT_FALSE(run.ok()) << refusal.what;
        // The planted message must reach the returned error text.
        EXPECT_TRUE(run.error().text.contains("refused")) << run.error().text.toStdString();
        EXPECT_FALSE(TestSql::inTransaction(a.db)) << refusal.what;
        EXPECT_EQ(dumpRecords(a.db), before) << refusal.what;
    }
}

} // namespace
