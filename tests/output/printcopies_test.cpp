/*
 * Checks PrintCopies: chooseName, which picks a copy's file name from the naming mode, stored name
 * and type, a counter shared across calls and a test for names already taken; and copyRecords,
 * which runs over a list of record ids and writes each page's bytes into a folder. A Run carries
 * the folder, the naming, a beforeRecord hook that is asked with each id's index and can cancel,
 * and a copied hook that is called with each finished path. PrintAlone supplies the session and
 * the records added to it.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "archive/archivesession.h"
#include "common/testbytes.h"
#include "output/printcopies.h"
#include "output/printfixture.h"

using PrintCopies::Naming;

TEST(PrintCopies, CopyNamesByCounterClashAndType)
{
    // With Numbered the counter is raised first and gives File_ plus six digits, so 2 gives
    // File_000003.pdf and leaves 3; with StoredFirst a free stored name is kept but still costs a
    // number, and a taken one keeps its part before the first dot, so report.final.pdf at 3
    // becomes report_000004.pdf.
    const struct
    {
        Naming naming;
        const char *stored;
        const char *typ;
        qint64 counter;       // before the call
        QStringList existing; // names already in the folder
        const char *expected;
        qint64 counterAfter;
    } cases[] = {
        {Naming::Numbered, "scan.pdf", "application/pdf", 2, {}, "File_000003.pdf", 3},
        // A clash costs a number that is not used again.
        {Naming::Numbered, "", "image/png", 0, {"File_000001.png"}, "File_000002.png", 2},
        {Naming::StoredFirst, "", "image/png", 2, {}, "File_000003.png", 3},
        {Naming::StoredFirst, "scan.pdf", "application/pdf", 0, {}, "scan.pdf", 1},
        {Naming::StoredFirst, "scan.pdf", "application/pdf", 1, {"scan.pdf"}, "scan_000002.pdf", 2},
        {Naming::StoredFirst, "report.final.pdf", "application/pdf", 3, {"report.final.pdf"}, "report_000004.pdf", 4},
        {Naming::StoredFirst, ".scan.pdf", "application/pdf", 4, {".scan.pdf"}, "_000005.pdf", 5},
        // The numbered name takes its extension from the type.
        {Naming::StoredFirst, "photo.jpeg", "image/jpeg", 4, {"photo.jpeg"}, "photo_000005.jpg", 5},
        {Naming::StoredFirst, "scan.pdf", "application/pdf", 0, {"scan.pdf", "scan_000001.pdf"}, "scan_000002.pdf", 2},
        // A type nobody knows gives no extension.
        {Naming::StoredFirst, "", "application/x-unknown", 0, {}, "File_000001", 1},
        {Naming::Numbered, "", "", 6, {}, "File_000007", 7},
        // Stored names never leave their folder.
        {Naming::StoredFirst, "../x", "application/pdf", 0, {}, "x", 1},
        {Naming::StoredFirst, "../../etc/x.pdf", "application/pdf", 0, {"x.pdf"}, "x_000001.pdf", 1},
        {Naming::StoredFirst, "..", "application/pdf", 0, {}, "File_000001.pdf", 1},
        // Past 1000 the first candidate is taken, free or not.
        {Naming::Numbered, "", "application/pdf", 1000, {"File_001001.pdf"}, "File_001001.pdf", 1001},
        {Naming::StoredFirst, "a.pdf", "application/pdf", 1000, {"a.pdf", "a_001001.pdf"}, "a_001001.pdf", 1001},
    };
    for (const auto &c : cases) {
        // The names already taken become a set, which the callback below looks up.
        const QSet<QString> existing(c.existing.begin(), c.existing.end());
        qint64 counter = c.counter;
        // The counter is passed by pointer, so the test can see how far each call advanced it.
        const QString name = PrintCopies::chooseName(c.naming, c.stored, c.typ, &counter,
                                                     [&](const QString &n) { return existing.contains(n); });
        EXPECT_EQ(name.toStdString(), c.expected) << c.stored << " " << c.counter;
        EXPECT_EQ(counter, c.counterAfter) << c.stored;
    }
}

TEST(PrintCopies, RecordsAreCopiedInOrderSkippingThoseWithoutFirstBytes)
{
    PrintAlone f;
    const QByteArray pdf1 = TestBytes::pdf({"one"});
    const QByteArray pdf2 = TestBytes::pdf({"two"});
    const QByteArray png = TestBytes::picture({.format = "PNG"});
    // Both pages carry the stored name scan.pdf, so under StoredFirst the second one clashes and
    // gets scan_000002.pdf, its number being the counter after the first page.
    const qint64 a = f.addRecord({page(pdf1, "application/pdf", "scan.pdf"), page(pdf2, "application/pdf", "scan.pdf")});
    // Its first page has no bytes: none of its pages is copied.
    const qint64 b = f.addRecord({page(QByteArray(), "application/pdf"), page(pdf1, "application/pdf")});
    // A later page without bytes gives an empty copy.
    const qint64 c = f.addRecord({page(png, "image/png"), page(QByteArray(), "image/png", "empty.png")});
    // Five ids: two real records, a text that is not a number, a third record, and a number with
    // no record; beforeRecord is still called for all five, by their index 0 to 4, while only the
    // three records give copies.
    const QStringList ids{QString::number(a), QString::number(b), QStringLiteral("1 OR 1=1"), QString::number(c),
                          QStringLiteral("999")};

    for (const Naming naming : {Naming::Numbered, Naming::StoredFirst}) {
        // Each naming writes into its own folder, so names from the first pass cannot clash with
        // the second.
        const QString folder = f.dir.filePath(naming == Naming::Numbered ? "numbered" : "stored");
        QDir().mkpath(folder);
        QStringList handed;
        QVector<qint64> records;
        PrintCopies::Run run;
        run.folder = folder;
        run.naming = naming;
        run.beforeRecord = [&](qint64 i) {
            records << i;
            return true;
        };
        run.copied = [&](const QString &path) {
            // Each copy is whole on disk before it is handed on.
            EXPECT_TRUE(QFileInfo::exists(path));
            handed << QFileInfo(path).fileName();
        };
        const Result<PrintCopies::Copies> out = PrintCopies::copyRecords(f.m.session().connection(), ids, run);
        ASSERT_TRUE(out.ok());
        EXPECT_FALSE(out->cancelled);
        EXPECT_EQ(records, (QVector<qint64>{0, 1, 2, 3, 4}));
        // Record b adds no copy and takes no number: record c's first page is File_000003.png
        // under both namings, and under StoredFirst its empty page keeps its stored name
        // empty.png.
        const QStringList expected = naming == Naming::Numbered
            ? QStringList{"File_000001.pdf", "File_000002.pdf", "File_000003.png", "File_000004.png"}
            : QStringList{"scan.pdf", "scan_000002.pdf", "File_000003.png", "empty.png"};
        EXPECT_EQ(handed, expected);
        // The four paths are in copy order, so their bytes line up with the pages as they were
        // added.
        ASSERT_EQ(out->paths.size(), 4);
        EXPECT_EQ(PrintFixture::bytesOf(out->paths[0]), pdf1);
        EXPECT_EQ(PrintFixture::bytesOf(out->paths[1]), pdf2);
        EXPECT_EQ(PrintFixture::bytesOf(out->paths[2]), png);
        EXPECT_TRUE(QFileInfo::exists(out->paths[3]));
        EXPECT_EQ(QFileInfo(out->paths[3]).size(), 0);
    }
}

TEST(PrintCopies, AStoredNameWithFoldersStaysInsideTheFolder)
{
    PrintAlone f;
    const QString folder = f.dir.filePath("inner/Print");
    QDir().mkpath(folder);
    const QByteArray pdf = TestBytes::pdf();
    const qint64 id = f.addRecord({page(pdf, "application/pdf", "../../escape.pdf"), page(pdf, "application/pdf", "/tmp/abs.pdf")});
    PrintCopies::Run run;
    run.folder = folder;
    run.naming = Naming::StoredFirst;
    const Result<PrintCopies::Copies> out = PrintCopies::copyRecords(f.m.session().connection(), {QString::number(id)}, run);
    // The leading folder parts are dropped: ../../escape.pdf lands as escape.pdf and /tmp/abs.pdf
    // lands as abs.pdf, and neither reaches a folder above.
    EXPECT_EQ(PrintFixture::namesIn(folder), (QStringList{"abs.pdf", "escape.pdf"}));
    EXPECT_FALSE(QFileInfo::exists(f.dir.filePath("escape.pdf")));
    EXPECT_FALSE(QFileInfo::exists(f.dir.filePath("inner/escape.pdf")));
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out->paths.size(), 2);
}

TEST(PrintCopies, AFailedWriteOrACancelEndsTheRun)
{
    PrintAlone f;
    const QByteArray pdf = TestBytes::pdf();
    const qint64 a = f.addRecord({page(pdf, "application/pdf")});
    const qint64 b = f.addRecord({page(pdf, "application/pdf")});
    const QStringList ids{QString::number(a), QString::number(b)};

    // The folder is missing: the first copy fails, nothing is handed on.
    int handed = 0;
    PrintCopies::Run run;
    run.folder = f.dir.filePath("missing");
    run.copied = [&](const QString &) { ++handed; };
    // The run stops at its first failed write and reports code 100, with the path it tried as the
    // error text.
    const Result<PrintCopies::Copies> failed = PrintCopies::copyRecords(f.m.session().connection(), ids, run);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().code, 100);
    EXPECT_EQ(QFileInfo(failed.error().text).fileName(), "File_000001.pdf");
    EXPECT_EQ(handed, 0);

    // A cancel before the second record keeps the first record's copies.
    run.folder = f.print();
    // beforeRecord lets index 0 through and refuses index 1, so the run ends before the second
    // record; it keeps one copy and reports cancelled rather than an error.
    run.beforeRecord = [](qint64 i) { return i < 1; };
    const Result<PrintCopies::Copies> cancelled = PrintCopies::copyRecords(f.m.session().connection(), ids, run);
    ASSERT_TRUE(cancelled.ok());
    EXPECT_TRUE(cancelled->cancelled);
    EXPECT_EQ(cancelled->paths.size(), 1);
    // The same copied hook is reused, so its count of one comes from this run alone, since the
    // failed run handed on nothing.
    EXPECT_EQ(handed, 1);
}
