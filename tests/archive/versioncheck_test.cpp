/*
 * Tests the archive version check, which decides whether an archive file may be opened and
 * upgrades old files in place. The Check fixture writes archive fixtures of each kind into a
 * temporary directory. It runs VersionCheck::check with a recording progress reporter and a fixed
 * clock, and keeps each refusal that carries a title or text. Tests compare raw file bytes before
 * and after to show that refused, current or failed files are untouched. They reopen upgraded
 * files through TestSql to read the version row, schema, indexes and rebuilt search texts. An old
 * file climbs in two checks: first to 4.0.2 with progress and rebuilt search texts, then silently
 * to 4.1.
 */
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "archive/laststamp.h"
#include "archive/versioncheck.h"
#include "archivefixtures.h"
#include "archivetesting.h"
#include "common/testsql.h"
#include "kit/languages.h"

using namespace ArchiveTesting;
using ArchiveFixtures::Kind;

namespace {

// versionNumber packs up to three dot-separated parts as first*100 + second*10 + third. Each part
// is read by its leading digits, an empty or missing part counts as 0, and a fourth part is
// ignored. Worked: "4.10" gives 4*100 + 10*10 = 500, the same as "5.0", and "4.0.12" gives 400 + 0
// + 12 = 412, so a two-digit part spills into the place above it.
TEST(VersionNumber, ReadsTheFirstThreeDottedParts)
{
    const struct
    {
        const char *text;
        int v;
    } cases[] = {
        {"4.1", 410},  {"4.0.2", 402}, {"4.0.9", 409}, {"4.0.1", 401},   {"4.0", 400},     {"4", 400},
        {"3.0", 300},  {"", 0},        {"abc", 0},     {"4.2", 420},     {"5.0", 500},     {"4.10", 500},
        {"4.0.12", 412}, {"4.0.2.7", 402}, {"4.1beta", 410}, {"10", 1000}, {"4..2", 402},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VersionCheck::versionNumber(c.text), c.v) << c.text;
}

class Check : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QVector<Error> failures; // the messages the checks leave for the window
    QVector<int> progress; // counter values shown, -1 for finish
    // Each call leaves one number in order: the first callback stores max*100 + value, so step 3
    // of 5 reads 503. The second callback stores 0 and the finish stores -1.
    VersionCheck::Progress reporter{[this](int max, int value) { progress.append(max * 100 + value); },
                                    [this] { progress.append(0); }, [this] { progress.append(-1); }};
    // A fixed clock, so the stamp written for a file without one can be compared with
    // LastChange::stampText(now).
    const QDateTime now{QDate(2024, 3, 5), QTime(14, 30, 15)};

    QString fixture(Kind kind)
    {
        // The file name carries the kind's enum value, so fixtures of different kinds in one test
        // never overwrite each other.
        const QString path = dir.filePath(QStringLiteral("f%1.kartovexdb").arg(static_cast<int>(kind)));
        ArchiveFixtures::write(kind, path);
        return path;
    }
    struct Checked
    {
        bool accepted = false;
        bool searchRebuilt = false;
    };
    Checked check(const QString &path)
    {
        const Result<bool> checked = VersionCheck::check(path, reporter, {}, now);
        // A refusal whose title and text are both empty is silent and is not recorded, so tests
        // can tell a quiet refusal from one that leaves a message for the window.
        if (!checked && !(checked.error().title.isEmpty() && checked.error().text.isEmpty()))
            failures.append(checked.error());
        // searchRebuilt is true only when the check succeeded and returned true; a refused file
        // reports neither.
        return {checked.ok(), checked.ok() && checked.value()};
    }
};

TEST_F(Check, CurrentAndNewerFilesAreAcceptedUntouched)
{
    for (Kind kind : {Kind::V41, Kind::V50}) {
        const QString path = fixture(kind);
        // Raw bytes before and after show that an accepted current or newer file is not written at
        // all.
        const QByteArray before = bytes(path);
        const auto outcome = check(path);
        EXPECT_TRUE(outcome.accepted);
        EXPECT_FALSE(outcome.searchRebuilt);
        EXPECT_EQ(bytes(path), before);
    }
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_TRUE(progress.isEmpty());
}

TEST_F(Check, ForeignDamagedAndPreConfigFilesAreRefusedWithoutAByteWritten)
{
    QFile damaged(dir.filePath("damaged.kartovexdb"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The file starts with SQLite's 16-byte header but holds only filler after it, so it looks
    // like a database until its pages are read.
    damaged.write(QByteArray("SQLite format 3\0", 16) + QByteArray(3000, '\x5a'));
    damaged.close();
    QStringList paths = {fixture(Kind::Empty), fixture(Kind::Text), fixture(Kind::V13), fixture(Kind::V14),
                         damaged.fileName()};
    for (const QString &path : paths) {
        const QByteArray before = bytes(path);
        EXPECT_FALSE(check(path).accepted) << path.toStdString();
        EXPECT_EQ(bytes(path), before) << path.toStdString();
    }
    // A missing path is refused, and the check must not create the file while trying to open it.
    EXPECT_FALSE(check(dir.filePath("missing.kartovexdb")).accepted);
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.kartovexdb")));
    EXPECT_FALSE(check(QString()).accepted);
    // Every refusal in this test is silent: none left a message.
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(Check, OldFileReachesTheCurrentVersionWithIndexesAndSearchTexts)
{
    const QString path = fixture(Kind::V401);
    auto outcome = check(path);
    EXPECT_TRUE(outcome.accepted);
    EXPECT_TRUE(outcome.searchRebuilt);
    // In the reporter's encoding: max 5 with value 1, one call of the second callback, values 2, 3
    // and 5 of 5, then the finish.
    EXPECT_EQ(progress, QVector<int>({501, 0, 502, 503, 505, -1}));
    {
        TestSql::Connection db(path);
        ASSERT_TRUE(TestSql::connect(db));
        EXPECT_EQ(configValue(db, "DBVersion"), "4.0.2");
        EXPECT_TRUE(TestSql::fieldSchema(db, "Item").contains("ItemDate2"));
        EXPECT_TRUE(schemaObjects(db).contains("index idx_ScanItemID"));
        EXPECT_TRUE(schemaObjects(db).contains("index idx_DocItemID"));
        const QStringList search = column(db, "SELECT Search FROM Item ORDER BY ID");
        ASSERT_EQ(search.size(), 2);
        // The search text holds fields lower-cased and without accents ('Garage Müller' becomes
        // 'garage muller'), joined by bars; nine bars mean ten fields.
        EXPECT_TRUE(search[0].startsWith("auto|pneus</tags>hiver|garage muller|f-1001|")) << search[0].toStdString();
        EXPECT_EQ(search[0].count('|'), 9);
        // The names themselves keep their case and accents; only the search text is folded.
        EXPECT_EQ(column(db, "SELECT Name FROM Item ORDER BY ID"), QStringList({"Garage Müller", "Assurance l'Étoile"}));
        EXPECT_EQ(column(db, "SELECT count(*) FROM Scan"), QStringList({"2"}));
    }
    progress.clear();
    // The second check takes the 4.0.2 file to 4.1, without progress and without rebuilding search
    // texts.
    outcome = check(path);
    EXPECT_TRUE(outcome.accepted);
    EXPECT_FALSE(outcome.searchRebuilt);
    EXPECT_TRUE(progress.isEmpty()) << "the intermediate step shows no progress";
    {
        TestSql::Connection db(path);
        ASSERT_TRUE(TestSql::connect(db));
        EXPECT_EQ(configValue(db, "DBVersion"), "4.1");
    }
    // A third check of the 4.1 file is accepted and leaves it byte for byte as it was.
    const QByteArray settled = bytes(path);
    EXPECT_TRUE(check(path).accepted);
    EXPECT_EQ(bytes(path), settled);
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(Check, IntermediateFileIsRaisedWithoutAMessageThoughItHasTheColumn)
{
    const QString path = fixture(Kind::V402);
    EXPECT_TRUE(check(path).accepted);
    TestSql::Connection db(path);
    ASSERT_TRUE(TestSql::connect(db));
    EXPECT_EQ(configValue(db, "DBVersion"), "4.1");
    // Raising to 4.1 must not add ItemDate2 a second time when the file already has it.
    EXPECT_EQ(TestSql::fieldSchema(db, "Item").filter("ItemDate2").size(), 1);
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(Check, ConfigWithoutVersionRowCountsAsOldAndGetsTheRow)
{
    const QString path = fixture(Kind::V401);
    {
        TestSql::Connection db(path);
        ASSERT_TRUE(TestSql::connect(db));
        // With the version row gone, the check treats the file as old, upgrades it, and writes
        // exactly one new DBVersion row.
        ASSERT_TRUE(TestSql::exec(db, "DELETE FROM Config WHERE Name='DBVersion'") && TestSql::commit(db));
    }
    EXPECT_TRUE(check(path).accepted);
    TestSql::Connection db(path);
    ASSERT_TRUE(TestSql::connect(db));
    EXPECT_EQ(column(db, "SELECT Value FROM Config WHERE Name='DBVersion'"), QStringList({"4.0.2"}));
}

TEST_F(Check, LegacyV30FileIsConvertedWithItsStamp)
{
    const struct
    {
        Kind kind;
        QString stamp;
    } cases[] = {
        {Kind::V30, QString::number(ArchiveFixtures::kLegacyStamp)},
        {Kind::V30NoStamp, LastChange::stampText(now)},
        {Kind::V30EmptyStamp, "0"},
    };
    for (const auto &c : cases) {
        const QString path = fixture(c.kind);
        const auto outcome = check(path);
        EXPECT_TRUE(outcome.accepted);
        EXPECT_TRUE(outcome.searchRebuilt);
        TestSql::Connection db(path);
        ASSERT_TRUE(TestSql::connect(db));
        // Config ends with exactly these two rows, the version first and the stamp after it.
        EXPECT_EQ(column(db, "SELECT Name||'='||Value FROM Config ORDER BY rowid"),
                  QStringList({"DBVersion=4.0.2", "DBLastChange=" + c.stamp}));
        const QStringList item = TestSql::fieldSchema(db, "Item");
        EXPECT_TRUE(item.contains("Tags") && item.contains("ItemDate2"));
        EXPECT_TRUE(schemaObjects(db).contains("index idx_DocItemID"));
        // The old Version table keeps its first row through the conversion.
        EXPECT_EQ(column(db, "SELECT Item FROM Version ORDER BY rowid").first(), "KartovexDB V 3.0");
        EXPECT_EQ(column(db, "SELECT Search FROM Item ORDER BY ID").first().count('|'), 9);
    }
    EXPECT_TRUE(progress.isEmpty()) << "the conversion shows no progress window";
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(Check, FailedUpgradeLeavesTheFileAsItWas)
{
    // A search text that cannot be written fails the upgrade at its end.
    for (Kind kind : {Kind::V401, Kind::V30}) {
        const QString path = fixture(kind);
        // The search texts rebuilt, fields between bars, are refused.
        ASSERT_TRUE(TestSql::refuseRows(path, "Item", "Search LIKE '%|%'", "search refused"));
        const QByteArray before = bytes(path);
        failures.clear();
        EXPECT_FALSE(check(path).accepted);
        // The earlier upgrade steps are undone along with the refused search write. Exactly one
        // message reaches the window, under the index-update title, with SQLite's refusal text in
        // it.
        EXPECT_EQ(bytes(path), before);
        ASSERT_EQ(failures.size(), 1);
        EXPECT_EQ(failures[0].title, "Update Index error:");
        EXPECT_TRUE(failures[0].text.contains("search refused"));
    }
}

TEST_F(Check, FailedSchemaStatementIsShownUnderTheErrorTitle)
{
    const QString path = fixture(Kind::V402);
    // Config keeps the values it holds (the version and the stamp): a new
    // version number is refused.
    ASSERT_TRUE(TestSql::refuseRows(path, "Config", "Value NOT IN ('4.0.2', '3600000000')", "version refused"));
    const QByteArray before = bytes(path);
    EXPECT_FALSE(check(path).accepted);
    EXPECT_EQ(bytes(path), before);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0].title, Languages::text(Languages::Cons_Error));
    EXPECT_TRUE(failures[0].text.contains("version refused"));
}

} // namespace
