#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "archive/database.h"
#include "archive/indexpending.h"
#include "archive/schema.h"
#include "archive/writerun.h"
#include "common/faultydisk.h"
#include "common/testsql.h"
#include "common/writewords.h"
#include "kit/languages.h"
#include "preferences/prefsmaintenance.h"

namespace {

// An archive of an old version's kind: without the two indexes, with
// leftover "#Tags" rows and one record.
struct OldArchive
{
    OldArchive()
    {
        EXPECT_TRUE(ArchiveSchema::createArchive(db, dir.path(), "Maintained", QDateTime::currentDateTime(),
                                     ArchiveSchema::builtInFolders()).ok());
        path = TestSql::file(db);
        TestSql::exec(db, "DROP INDEX idx_ScanItemID");
        TestSql::exec(db, "DROP INDEX idx_DocItemID");
        TestSql::insert(db, "Config", {{"Name", "#Tags"}, {"Value", "a</tags>b"}});
        TestSql::insert(db, "Config", {{"Name", "#Tags"}, {"Value", "c"}});
        TestSql::insert(db, "Item", {{"Typ", "IN"}, {"Name", "Garage"}, {"ItemDate", "2020-01-31"}, {"ToDel", false}});
        TestSql::commit(db);
    }
    QStringList indexes()
    {
        TestSql::connect(db);
        QStringList names;
        auto rs = TestSql::select(db, "SELECT name FROM sqlite_master WHERE type='index' AND name LIKE 'idx_%' ORDER BY name");
        for (; rs && !rs->atEnd(); rs->MoveNext())
            names << rs->text(0);
        return names;
    }
    int tagRows()
    {
        TestSql::connect(db);
        auto rs = TestSql::select(db, "SELECT count(*) FROM Config WHERE Name='#Tags'");
        return rs && !rs->atEnd() ? int(rs->integer(0)) : -1;
    }

    QTemporaryDir dir;
    TestSql::Connection db;
    QString path;
};

} // namespace

TEST(ArchiveMaintenance, MakesTheIndexesDropsTagRowsAndRunsAgain)
{
    OldArchive a;
    TestSql::close(a.db);
    std::atomic<int> steps{0};
    const Result<void> first = ArchiveMaintenance::run(a.path, &steps);
    ASSERT_TRUE(first.ok()) << first.error().text.toStdString();
    EXPECT_TRUE(ArchiveMaintenance::passRan(first));
    EXPECT_EQ(steps.load(), ArchiveMaintenance::kSteps);
    EXPECT_EQ(a.indexes(), QStringList({"idx_DocItemID", "idx_ScanItemID"}));
    EXPECT_EQ(a.tagRows(), 0);
    TestSql::close(a.db);

    // The indexes now exist: a second run keeps them and still succeeds.
    const Result<void> second = ArchiveMaintenance::run(a.path);
    EXPECT_TRUE(second.ok()) << second.error().text.toStdString();
    EXPECT_EQ(a.indexes(), QStringList({"idx_DocItemID", "idx_ScanItemID"}));
}

TEST(ArchiveMaintenance, AFailingStatementIsReportedAndUndone)
{
    OldArchive a;
    TestSql::close(a.db);
    // No row of Config can be deleted: the run's last statement, the one
    // that deletes the tag rows, fails after both indexes were made.
    ASSERT_TRUE(TestSql::refuseChanges(a.path, "Config", "keepTags"));
    const Result<void> result = ArchiveMaintenance::run(a.path);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, ArchiveMaintenance::Statements);
    // The sentence first, then SQLite's own words.
    EXPECT_EQ(result.error().text, Languages::text(WriteFailure::Cons_ArchiveNotWritten) + QStringLiteral("\r\r")
                                       + detailLine("unknown function: keepTags()"));
    EXPECT_FALSE(ArchiveMaintenance::passRan(result)) << "nothing after the failure ran";
    EXPECT_TRUE(a.indexes().isEmpty()) << "the indexes of the failed run are undone";
    EXPECT_EQ(a.tagRows(), 2);
}

// A disk that fills during the run: the message says so in words and what
// to do, SQLite's own words after them; the re-index it asked for is marked
// as not begun.
TEST(ArchiveMaintenance, AFullDiskIsToldInWordsThenInSQLitesOwn)
{
    OldArchive a;
    for (int i = 0; i < 200; ++i)
        TestSql::insert(a.db, "Item", {{"Typ", "IN"}, {"Name", QString(400, u'x')}, {"ToDel", false}});
    ASSERT_TRUE(TestSql::commit(a.db));
    TestSql::close(a.db);
    Result<void> result;
    {
        const FaultyDisk disk({.fullAt = QFileInfo(a.path).size()});
        result = ArchiveMaintenance::run(a.path, nullptr, true);
    }
    ASSERT_FALSE(result.ok());
    const QString words = Languages::text(WriteFailure::Cons_ArchiveDiskFull);
    EXPECT_TRUE(result.error().text.startsWith(words + "\r\r")) << result.error().text.toStdString();
    EXPECT_TRUE(result.error().text.endsWith("database or disk is full")) << result.error().text.toStdString();
}

// A run followed by a re-index marks the archive before its first write:
// whichever of its writes the program is killed at, the next opening finds
// the mark and resumes the re-index.
TEST(ArchiveMaintenance, EveryWriteOfARunBeforeAReindexFindsTheArchiveMarked)
{
    OldArchive a;
    TestSql::close(a.db);
    static const QStringList writes{"UPDATE", "INSERT", "DELETE", "CREATE", "DROP", "VACUUM", "ANALYZE"};
    QStringList unmarked;
    QStringList written;
    thread_local bool looking = false;
    Database::setStatementObserver([&](const QString &sql) {
        const QString verb = sql.section(u' ', 0, 0).toUpper();
        if (looking || !writes.contains(verb) || sql.contains(QLatin1String("IndexRebuild")))
            return;
        looking = true;
        Database other(a.path);
        const bool marked = other.Connect() && IndexPending::pending(other) == IndexPending::Origin::Asked;
        other.Close();
        looking = false;
        written << verb;
        if (!marked)
            unmarked << sql;
    });
    const Result<void> result = ArchiveMaintenance::run(a.path, nullptr, true);
    Database::setStatementObserver({});
    ASSERT_TRUE(result.ok()) << result.error().text.toStdString();
    for (const char *verb : {"CREATE", "DELETE", "UPDATE", "VACUUM", "ANALYZE"})
        EXPECT_TRUE(written.contains(QLatin1String(verb))) << verb << " was not seen";
    EXPECT_TRUE(unmarked.isEmpty()) << unmarked.join(u'\n').toStdString();
}
