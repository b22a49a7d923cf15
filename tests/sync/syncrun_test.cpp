/*
 * Tests SyncRun::run on fixture archives. The tests cover both directions ending with equal Item,
 * Scan and DocIndex tables and the source stamp, and the keep-missing option. They cover which
 * differences count as a rewrite, how odd record values and tag texts are written, and failures
 * and refused starts that leave the destination byte-identical. The last test covers how the
 * progress maximum is read from two texts. The sync helper fixes the run's start time, so the
 * dates a run fills in can be compared exactly.
 */
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

#include "common/storedtagnames.h"
#include "sync/syncrun.h"
#include "syncfixture.h"

using SyncFixture::Archive;
using SyncFixture::bytes;
using SyncFixture::rows;
using SyncFixture::tablesOf;

namespace {

// Deletion of destination rows the source lacks is on by default; steps, when given, counts the
// rows the run visits.
Result<SyncRun::Counts> sync(const QString &from, const QString &to, bool deleteMissing = true,
                     std::atomic<qint64> *steps = nullptr)
{
    SyncRun::Options options;
    options.deleteMissing = deleteMissing;
    // The run's start; it reappears below as 2030-05-06 in an inserted empty ItemDate and as
    // 2030-05-06 07:08:09 in a missing SaveDate.
    options.started = QDateTime(QDate(2030, 5, 6), QTime(7, 8, 9));
    options.steps = steps;
    return SyncRun::run(from, to, options);
}

// Two archives changed on both sides: each holds records, pages and text
// rows the other lacks, and rows of one key that differ.
struct Pair
{
    QTemporaryDir dir;
    Archive local{dir.path(), QStringLiteral("Local"), 3800000000};
    Archive partner{dir.path(), QStringLiteral("Partner"), 3700000000};

    // Records: 1 equal, 2 differing only in Tags, 3 local only, 4 partner only. Pages: 1 equal, 2
    // differing in name and bytes, 5 and 7 one-sided. Texts: 1 equal, 2 differing in ItemID and
    // OCR, 3 and 6 one-sided.
    Pair()
    {
        local.record(1, QStringLiteral("Garage"));
        partner.record(1, QStringLiteral("Garage"));
        local.record(2, QStringLiteral("Banque"), QStringLiteral("x"));
        partner.record(2, QStringLiteral("Banque"), QStringLiteral("y"));
        local.record(3, QStringLiteral("Only local"));
        partner.record(4, QStringLiteral("Only partner"));

        local.page(1, 1, QStringLiteral("a.pdf"), "%PDF a");
        partner.page(1, 1, QStringLiteral("a.pdf"), "%PDF a");
        local.page(2, 2, QStringLiteral("b.pdf"), "%PDF b");
        partner.page(2, 2, QStringLiteral("b-old.pdf"), "%PDF old");
        local.page(5, 3, QStringLiteral("c.pdf"), "%PDF c");
        partner.page(7, 4, QStringLiteral("d.pdf"), "%PDF d");

        local.text(1, 1, QStringLiteral("garage"));
        partner.text(1, 1, QStringLiteral("garage"));
        local.text(2, 2, QStringLiteral("banque"));
        partner.text(2, 9, QStringLiteral("autre"));
        local.text(3, 3, QStringLiteral("local"));
        partner.text(6, 4, QStringLiteral("partner"));

        // Folders: the partner renamed folder 1 and coloured it; each side has one of its own.
        partner.exec(QStringLiteral("UPDATE Book SET Name='Renamed', Color='99' WHERE ID=1"));
        local.exec(QStringLiteral("INSERT INTO Book (ID,Name,Typ,Option,Total,Color) VALUES (6,'Local only','01',1,1,'50')"));
        partner.exec(QStringLiteral("INSERT INTO Book (ID,Name,Typ,Option,Total,Color) VALUES (9,'Partner only','02',0,0,'77')"));
        partner.exec(QStringLiteral("INSERT INTO Config (Name,Value) VALUES ('Caption.Company','Fournisseur')"));
    }
};

TEST(SyncRun, BothDirectionsEndWithEqualTablesAndTheSourceStamp)
{
    // Each direction starts from a fresh Pair, because a run changes the destination.
    for (const bool toPartner : {true, false}) {
        Pair p;
        const QString from = toPartner ? p.local.path : p.partner.path;
        const QString to = toPartner ? p.partner.path : p.local.path;
        // The destination's folders before the run; the size check below expects exactly one more
        // afterwards.
        const QStringList toFolders = rows(to, "SELECT ID,Name,Typ,Option,Total,Color FROM Book ORDER BY ID");
        std::atomic<qint64> steps{0};

        const Result<SyncRun::Counts> r = sync(from, to, true, &steps);
        ASSERT_TRUE(r.ok()) << r.error().text;
        EXPECT_EQ(tablesOf(to), tablesOf(from));
        // Records and pages: one step per source row, and per destination row
        // of the delete pass (the inserted row counted).
        EXPECT_EQ(steps.load(), 3 + 4 + 3 + 4);
        // The one-sided record is inserted, record 2 (its Tags) is rewritten, and the
        // destination's own record is deleted.
        EXPECT_EQ(r->items.inserted, 1);
        EXPECT_EQ(r->items.rewritten, 1);
        EXPECT_EQ(r->items.deleted, 1);
        EXPECT_EQ(r->pages.rewritten, 1);
        EXPECT_EQ(r->texts.rewritten, 1);

        // Folders: none deleted, colours kept, a new one without colour.
        const QStringList folders = rows(to, "SELECT ID,Name,Typ,Option,Total,Color FROM Book ORDER BY ID");
        const QString renamed = toPartner ? QStringLiteral("Factures") : QStringLiteral("Renamed");
        // Folder 1 takes the source's name ("Factures" from local, "Renamed" from partner), but
        // the destination keeps its own colour.
        EXPECT_EQ(folders.first(), "1|" + renamed + "|IN|1|1|" + (toPartner ? "99" : "0"));
        if (toPartner) {
            // A folder new to the destination arrives without colour; the destination's own folder
            // stays with its colour.
            EXPECT_TRUE(folders.contains("6|Local only|01|1|1|NULL"));
            EXPECT_TRUE(folders.contains("9|Partner only|02|0|0|77"));
        } else {
            EXPECT_TRUE(folders.contains("6|Local only|01|1|1|50"));
            EXPECT_TRUE(folders.contains("9|Partner only|02|0|0|NULL"));
        }
        EXPECT_EQ(folders.size(), toFolders.size() + 1);

        // The stamp travels; no other Config row does.
        EXPECT_EQ(rows(to, "SELECT Value FROM Config WHERE Name='DBLastChange'"),
                  rows(from, "SELECT Value FROM Config WHERE Name='DBLastChange'"));
        // Caption.Company exists only in the partner: it stays there and is never copied to local.
        EXPECT_EQ(rows(to, "SELECT Value FROM Config WHERE Name='Caption.Company'").size(), toPartner ? 1 : 0);

        // A second run finds nothing to write.
        const Result<SyncRun::Counts> again = sync(from, to);
        ASSERT_TRUE(again.ok()) << again.error().text;
        // All nine counters summed must be zero, so any write on the second run shows up.
        EXPECT_EQ(again->items.inserted + again->items.rewritten + again->items.deleted + again->pages.inserted
                      + again->pages.rewritten + again->pages.deleted + again->texts.inserted + again->texts.rewritten
                      + again->texts.deleted,
                  0);
    }
}

TEST(SyncRun, WithoutDeleteTheDestinationKeepsWhatTheSourceLacks)
{
    Pair p;
    const Result<SyncRun::Counts> r = sync(p.local.path, p.partner.path, false);
    ASSERT_TRUE(r.ok()) << r.error().text;
    // Without deletion the partner keeps record 4, page 7 and text 6 while gaining 3, 5 and 3.
    EXPECT_EQ(rows(p.partner.path, "SELECT ID FROM Item ORDER BY ID"), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(rows(p.partner.path, "SELECT rowid FROM Scan ORDER BY rowid"), QStringList({"1", "2", "5", "7"}));
    EXPECT_EQ(rows(p.partner.path, "SELECT rowid FROM DocIndex ORDER BY rowid"), QStringList({"1", "2", "3", "6"}));
}

TEST(SyncRun, APageThatDiffersOnlyInItsBytesIsNotRewritten)
{
    QTemporaryDir dir;
    Archive from(dir.path(), "From", 3800000000);
    Archive to(dir.path(), "To", 3700000000);
    from.page(1, 1, "same.pdf", "new bytes");
    to.page(1, 1, "same.pdf", "old bytes");
    from.page(2, 1, "renamed.pdf", "new bytes 2");
    to.page(2, 1, "old.pdf", "old bytes 2");

    const Result<SyncRun::Counts> r = sync(from.path, to.path);
    ASSERT_TRUE(r.ok()) << r.error().text;
    EXPECT_EQ(r->pages.rewritten, 1);
    // Page 1 keeps its old bytes because only the Image differs; page 2 differs in FileName, so it
    // is rewritten with both the new name and the new bytes.
    EXPECT_EQ(rows(to.path, "SELECT rowid,FileName,CAST(Image AS TEXT) FROM Scan ORDER BY rowid"),
              QStringList({"1|same.pdf|old bytes", "2|renamed.pdf|new bytes 2"}));
}

TEST(SyncRun, RecordColumnsFollowTheInsertAndRewriteRules)
{
    QTemporaryDir dir;
    Archive from(dir.path(), "From", 3800000000);
    Archive to(dir.path(), "To", 3700000000);
    // Record 1 is rewritten (its Tags differ), record 2 inserted; both carry
    // odd values: NULL texts, no save date, an empty document date, dates of
    // other lengths, a date and time, and a ten-character non-date.
    const QString odd = QStringLiteral(
        "INSERT INTO Item (ID,Typ,SaveDate,Name,Info,ItemDate,Amount,Warranty,WRDate,ContractDate,ItemDate2,Tags) "
        "VALUES (?,'IN',?,'N',NULL,'',NULL,'True','2024-1-5','2024-02-01 10:00','31.12.2024',?)");
    // QVariant() binds NULL, so record 1 has no save date on either side.
    from.exec(odd, {1, QVariant(), "new"});
    to.exec(odd, {1, QVariant(), "old"});
    from.exec(odd, {2, "2024-02-03", "t"});

    const Result<SyncRun::Counts> r = sync(from.path, to.path, false);
    ASSERT_TRUE(r.ok()) << r.error().text;
    const QString columns = "SELECT ID,SaveDate,Info,ItemDate,Amount,Warranty,WRDate,ContractDate,ItemDate2 FROM Item "
                            "ORDER BY ID";
    // The same odd input gives: NULL Info as '', Amount 0, 'True' as 1, and '2024-1-5' and the
    // date with a time as NULL, while '31.12.2024' is kept. An empty ItemDate stays NULL on
    // rewrite but takes the run's date on insert, and '2024-02-03' gains " 00:00:00".
    EXPECT_EQ(rows(to.path, columns),
              QStringList({"1|NULL||NULL|0|1|NULL|NULL|31.12.2024",
                           "2|2024-02-03 00:00:00||2030-05-06|0|1|NULL|NULL|31.12.2024"}));

    // An inserted record with no save date takes the run's start.
    from.exec("UPDATE Item SET SaveDate=NULL WHERE ID=2");
    to.exec("DELETE FROM Item WHERE ID=2");
    ASSERT_TRUE(sync(from.path, to.path, false).ok());
    EXPECT_EQ(rows(to.path, "SELECT SaveDate FROM Item WHERE ID=2"), QStringList({"2030-05-06 07:08:09"}));
}

// A record's tags arrive as the names their text reads as in the source,
// stored as this program stores names, whether the record is inserted or
// rewritten; a second run finds the records equal and writes nothing.
TEST(SyncRun, TagsArriveAsTheNamesTheirTextReadsAsInTheSource)
{
    const auto &cases = StoredTagNames::Cases;
    // Each case gets a fresh pair of files: record 1 differs ("old"), so it is rewritten, and
    // record 2 is inserted.
    for (const auto &c : cases) {
        QTemporaryDir dir;
        Archive from(dir.path(), "From", 3800000000);
        Archive to(dir.path(), "To", 3700000000);
        from.record(1, QStringLiteral("Garage"), QString::fromUtf8(c.source));
        from.record(2, QStringLiteral("Banque"), QString::fromUtf8(c.source));
        to.record(1, QStringLiteral("Garage"), QStringLiteral("old"));

        const Result<SyncRun::Counts> first = sync(from.path, to.path);
        ASSERT_TRUE(first.ok()) << first.error().text;
        EXPECT_EQ(first.value().items.rewritten, 1) << c.source;
        EXPECT_EQ(first.value().items.inserted, 1) << c.source;
        EXPECT_EQ(rows(to.path, "SELECT Tags FROM Item ORDER BY ID"),
                  QStringList({QString::fromUtf8(c.stored), QString::fromUtf8(c.stored)}))
            << c.source;

        const Result<SyncRun::Counts> again = sync(from.path, to.path);
        ASSERT_TRUE(again.ok()) << again.error().text;
        // No rewrite on the second run means the stored form compares equal to the source text.
        EXPECT_EQ(again.value().items.rewritten, 0) << c.source;
    }
}

// Whatever stops a run, the destination file stays as it was, byte for byte.
TEST(SyncRun, EveryFailureLeavesTheDestinationByteIdentical)
{
    struct Case
    {
        const char *name;
        // Damages the pair before the run; error is matched as a prefix of the run's error text.
        std::function<void(Archive &from, Archive &to)> spoil;
        const char *error; // the start of the error text
    };
    const std::vector<Case> cases = {
        // A write refused in the page phase, after records were written.
        {"refused page", [](Archive &, Archive &to) {
             // The pages the local file brings.
             ASSERT_TRUE(TestSql::refuseRows(to.path, "Scan", "FileName IN ('b.pdf', 'c.pdf')", "pages are read-only"));
         }, "CHECK constraint failed: pages are read-only"},
        // A source that cannot be read is never taken for an empty one: no page is deleted.
        {"source without Scan", [](Archive &from, Archive &) { from.exec("DROP TABLE Scan"); }, "no such table: Scan"},
        {"source without DocIndex", [](Archive &from, Archive &) { from.exec("DROP TABLE DocIndex"); },
         "no such table: DocIndex"},
        // Keys from the other file reach SQL only as integers.
        {"crafted folder key", [](Archive &from, Archive &) {
             // Text keys must be rejected before any SQL uses them, whether they hold a condition
             // or a second statement.
             from.exec("INSERT INTO Book (ID,Name,Typ) VALUES ('0 OR 1=1','x','zz')");
         }, "Book.ID is not a whole number: 0 OR 1=1"},
        {"crafted folder key with a statement", [](Archive &from, Archive &) {
             from.exec("INSERT INTO Book (ID,Name,Typ) VALUES ('1; DELETE FROM Item','x','zz')");
         }, "Book.ID is not a whole number"},
        {"destination without Book", [](Archive &, Archive &to) { to.exec("DROP TABLE Book"); }, "no such table: Book"},
    };
    for (const Case &c : cases) {
        Pair p;
        c.spoil(p.local, p.partner);
        // Taken after spoil, since a spoil may itself change the destination file.
        const QByteArray before = bytes(p.partner.path);
        const Result<SyncRun::Counts> r = sync(p.local.path, p.partner.path);
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_TRUE(r.error().text.startsWith(QLatin1String(c.error))) << c.name << ": " << r.error().text;
        EXPECT_EQ(bytes(p.partner.path), before) << c.name;
        // No -journal file may be left beside the destination.
        EXPECT_FALSE(QFileInfo::exists(p.partner.path + "-journal")) << c.name;
    }
}

TEST(SyncRun, RunsThatCannotStartFailWithTheConnectionsError)
{
    QTemporaryDir dir;
    Archive a(dir.path(), "A", 3800000000);
    const QByteArray before = bytes(a.path);
    QFile text(dir.filePath("notes.kartovexdb"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an archive at all");
    text.close();

    EXPECT_TRUE(sync(dir.filePath("missing.kartovexdb"), a.path).error().text.startsWith("Unable to open the database file"));
    EXPECT_TRUE(sync(a.path, dir.filePath("missing.kartovexdb")).error().text.startsWith("Unable to open the database file"));
    EXPECT_EQ(sync(text.fileName(), a.path).error().text, "file is not a database");
    // "/./A.kartovexdb" names A through another path; the run still sees one file and refuses.
    EXPECT_EQ(sync(a.path, dir.path() + "/./A.kartovexdb").error().text, "The source and the destination are the same file");
    EXPECT_EQ(bytes(a.path), before);

    // Cancel is already set when the run starts, and B holds a record to write, so the unchanged
    // bytes come from the cancel.
    std::atomic<bool> cancel{true};
    Archive b(dir.path(), "B", 3700000000);
    b.record(1, "x");
    SyncRun::Options options;
    options.cancel = &cancel;
    const Result<SyncRun::Counts> cancelled = SyncRun::run(b.path, a.path, options);
    EXPECT_FALSE(cancelled.ok());
    EXPECT_EQ(bytes(a.path), before);
}

TEST(SyncRun, ProgressMaximumComesFromTheSourcePanelsCounts)
{
    // Reads the number after ": " in each text and adds them (12 + 30 = 42); true doubles the sum
    // (84); a missing number counts as 0.
    EXPECT_EQ(SyncRun::progressMaximum(": 12", ": 30", false), 42);
    EXPECT_EQ(SyncRun::progressMaximum(": 12", ": 30", true), 84);
    EXPECT_EQ(SyncRun::progressMaximum(": ", ": 3", false), 3);
    EXPECT_EQ(SyncRun::progressMaximum(": ", ": ", true), 0);
}

} // namespace
