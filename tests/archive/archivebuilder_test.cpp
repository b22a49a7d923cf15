/*
 * Tests ArchiveBuilder, which writes archive files for tests, against the application's own code.
 * A built archive must have the same schema objects, Config rows and Book rows as one made by
 * ArchiveSchema::createArchive, plus the rows added to the builder, and VersionCheck must leave it
 * byte for byte unchanged. Every record field, page blob and DocIndex row must be stored as given,
 * including columns asked to be NULL. A failed write must leave no new file and must not touch an
 * existing one. TempArchive::add must return the IDs of committed records, or 0 while the test's
 * own connection holds uncommitted changes.
 */
#include <QBuffer>
#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/forms.h"
#include "app/itemsearch.h"
#include "archive/schema.h"
#include "archive/versioncheck.h"
#include "archivetesting.h"
#include "common/temparchive.h"
#include "common/testbytes.h"
#include "common/testsql.h"

// The builder every test folder and the benchmarks make their archives with:
// what it writes must be what the application itself would hold.
using namespace ArchiveTesting;

namespace {

// Reads the bytes as a PDF from memory and returns the trimmed text of its only page. A document
// that did not load, or that has more than one page, gives an empty string, so the caller's
// comparison fails instead of reading some other page.
QString pdfText(const QByteArray &bytes)
{
    // QBuffer needs a non-const array, so the input is copied. The copy and the buffer stay alive
    // until the text has been read, because the document reads from the device.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    return document.pageCount() == 1 ? document.getAllText(0).text().trimmed() : QString();
}

} // namespace

// The reference file and the built file share one creation time, so nothing derived from it can
// make them differ.
TEST(TestArchiveBuilder, MakesTheFileTheApplicationCreatesAndTakesAsCurrent)
{
    QTemporaryDir dir;
    const QDateTime created(QDate(2023, 7, 1), QTime(12, 0));
    TestSql::Connection made;
    // The reference archive comes from the application's own creation path with the built-in
    // folders. Every expectation below is that file's rows plus exactly what the builder was
    // given.
    ASSERT_TRUE(ArchiveSchema::createArchive(made, dir.path(), "Made", created, ArchiveSchema::builtInFolders()).ok());
    const QString path = dir.filePath("Built.kartovexdb");
    ASSERT_TRUE(ArchiveBuilder()
                    .createdAt(created)
                    .folder({6, "Voiture", "01", 3, true, 80})
                    .config("#LabelCategory", "Rubrique")
                    .write(path));

    TestSql::Connection db(path);
    ASSERT_TRUE(TestSql::connect(db));
    // The schema objects of both files must match exactly, not only the tables the test reads.
    EXPECT_EQ(schemaObjects(db), schemaObjects(made));
    const QString config = "SELECT Name||'='||Value FROM Config ORDER BY rowid";
    // ORDER BY rowid makes insertion order part of the check: the application's config rows come
    // first, in their order, and the builder's extra row follows them.
    EXPECT_EQ(column(db, config), column(made, config) + QStringList{"#LabelCategory=Rubrique"});
    const QString folders = "SELECT ID||' '||Name||' '||Typ||' '||Option||' '||Total||' '||Color FROM Book ORDER BY ID";
    // The folder tuple comes out as ID, Name, Typ, Option, Total and Color, with the boolean Total
    // stored as 1, giving "6 Voiture 01 3 1 80" after the built-in folders.
    EXPECT_EQ(column(db, folders), column(made, folders) + QStringList{"6 Voiture 01 3 1 80"});
    TestSql::close(db);

    // The bytes taken before the version check are compared after it. An unchanged file proves no
    // upgrade step wrote to it.
    const QByteArray before = bytes(path);
    EXPECT_TRUE(VersionCheck::check(path).ok());
    EXPECT_EQ(bytes(path), before) << "a current file: nothing to upgrade";
}

TEST(TestArchiveBuilder, StoresEveryFieldPageAndTextRowAsGiven)
{
    // The values are chosen to catch quoting and type slips: an apostrophe and accents in the
    // name, tag-like markup inside tags, a negative amount and a line break in the detail.
    ArchiveRecord full;
    full.typ = "WA";
    full.saveDate = "2023-01-02 03:04:05";
    full.name = "Garage d'Été";
    full.info = "F-1";
    full.category = "Auto";
    full.tags = "pneus</tags>hiver";
    full.itemDate = "2023-01-02";
    // An empty date is expected to come back as NULL, not as empty text.
    full.itemDate2 = "";
    full.amount = -12.5;
    full.currency = "CHF";
    full.warranty = true;
    full.warrantyTime = 24;
    full.wrDate = "2025-01-02";
    full.contractTyp = 3;
    full.contractDate = "2024-06-30";
    full.toDel = true;
    full.detail = "ligne 1\nligne 2";
    full.pages = {pdfPage("Vidange et Pneus", "a.pdf"), jpegPage(Qt::red, "b.jpg")};
    // Only the second page gets a preview, so the first page's Preview must stay NULL.
    full.pages[1].preview = TestBytes::jpeg();
    // A row of an older version: no folder code, no search text, a page without bytes or text row.
    ArchiveRecord old;
    // nullColumns names columns to be written as NULL. The record given second is queried below as
    // ID 2.
    old.nullColumns = {"Typ", "Search"};
    old.pages = {ArchivePage{{}, "", "old.pdf", {}, {}}};
    TempArchive a(ArchiveBuilder().record(full).record(old));

    auto item = TestSql::select(a.db, "SELECT * FROM Item WHERE ID=1");
    ASSERT_TRUE(item && item->RowCount() == 1);
    const QStringList texts = {"Typ", "SaveDate", "Name", "Info", "Category", "Tags", "ItemDate", "Currency",
                               "WRDate", "ContractDate", "Detail"};
    const QStringList given = {full.typ,  full.saveDate, full.name,     full.info,         full.category, full.tags,
                               full.itemDate, full.currency, full.wrDate, full.contractDate, full.detail};
    // texts and given are parallel lists: each column name is compared with the value at the same
    // position, so the two lists must keep the same order.
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(item->text(texts[i]).toStdString(), given[i].toStdString()) << texts[i].toStdString();
    EXPECT_TRUE(item->isNull("ItemDate2")) << "an empty date is stored as NULL";
    EXPECT_DOUBLE_EQ(item->real("Amount"), -12.5);
    EXPECT_EQ(item->integer("Warranty"), 1);
    EXPECT_EQ(item->integer("WarrantyTime"), 24);
    EXPECT_EQ(item->integer("ContractTyp"), 3);
    EXPECT_EQ(item->integer("ToDel"), 1);
    // The search text is the one the application builds from the stored row.
    EXPECT_EQ(item->text("Search"),
              ItemSearch::build(ItemSearch::fromStored(item->text("Category"), item->text("Tags"), item->text("Name"),
                                                       item->text("Info"), item->text("ItemDate"),
                                                       item->text("ItemDate2"), item->real("Amount"),
                                                       item->text("Currency"), item->text("ContractDate"),
                                                       item->text("Detail"))));
    // "Garage d'Été" shows up as "garage dete": lower case, accents removed and the apostrophe
    // dropped.
    EXPECT_TRUE(item->text("Search").contains("garage dete"));

    auto pages = TestSql::select(a.db, "SELECT Page, Typ, FileName, Image, Preview FROM Scan WHERE ItemID=1 ORDER BY Page");
    ASSERT_TRUE(pages && pages->RowCount() == 2);
    EXPECT_EQ(pages->integer("Page"), 1);
    EXPECT_EQ(pages->text("Typ"), "application/pdf");
    EXPECT_EQ(pages->text("FileName"), "a.pdf");
    EXPECT_EQ(pdfText(pages->blob("Image")), "Vidange et Pneus") << "a real PDF with its words";
    EXPECT_TRUE(pages->isNull("Preview"));
    pages->MoveNext();
    EXPECT_EQ(pages->integer("Page"), 2);
    EXPECT_EQ(pages->text("Typ"), "image/jpeg");
    EXPECT_EQ(pages->text("FileName"), "b.jpg");
    const QImage picture = QImage::fromData(pages->blob("Image"), "JPEG");
    // The JPEG page decodes to 38×52. Its centre pixel (19, 26) only has to be clearly red (red
    // above 200), which allows for JPEG loss.
    EXPECT_EQ(picture.size(), QSize(38, 52));
    EXPECT_GT(picture.pixelColor(19, 26).red(), 200);
    EXPECT_FALSE(QImage::fromData(pages->blob("Preview"), "JPEG").isNull());
    // There is one text row per page, in page order. The PDF's words are lower-cased, and the JPEG
    // page has an empty OCR string rather than NULL, because a NULL would make the whole
    // concatenation NULL instead of "1:".
    EXPECT_EQ(column(a.db, "SELECT ItemID||':'||OCR FROM DocIndex ORDER BY rowid"),
              (QStringList{"1:vidange et pneus", "1:"}));

    // The column helper shows the SQL NULL asked for in nullColumns as the text "NULL".
    EXPECT_EQ(column(a.db, "SELECT Typ FROM Item WHERE ID=2"), QStringList{"NULL"});
    EXPECT_EQ(column(a.db, "SELECT Search FROM Item WHERE ID=2"), QStringList{"NULL"});
    EXPECT_EQ(column(a.db, "SELECT Image FROM Scan WHERE ItemID=2"), QStringList{"NULL"});
}

TEST(TestArchiveBuilder, AFailedWriteLeavesNoFileAndAnExistingOneUntouched)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.kartovexdb");
    // A valid record comes first and a record naming a column the table lacks comes second. The
    // whole write must fail and leave no file, so nothing of the first record survives.
    ArchiveRecord wrong;
    wrong.nullColumns = {"NoSuchColumn"};
    EXPECT_FALSE(ArchiveBuilder().record(ArchiveRecord()).record(wrong).write(path));
    EXPECT_FALSE(QFile::exists(path));

    // A file that already exists, even one that is not an archive, is refused and keeps its bytes.
    ASSERT_TRUE(TestBytes::writeFile(path, "not an archive"));
    EXPECT_FALSE(ArchiveBuilder().write(path));
    EXPECT_EQ(bytes(path), "not an archive");
}

TEST(TestArchiveBuilder, RecordsAddedLaterAreCommittedUnlessTheTestsConnectionHasPendingChanges)
{
    TempArchive a;
    ArchiveRecord r;
    r.name = "Un";
    // add returns the new record IDs in order: 1 for the first call, then 2 and 3 for the list.
    EXPECT_EQ(a.add(r), 1);
    EXPECT_EQ(a.add(QVector<ArchiveRecord>{r, r}), (QVector<qint64>{2, 3}));
    EXPECT_EQ(column(a.db, "SELECT count(*) FROM Item"), QStringList{"3"});

    // The UPDATE is not committed, so the test's connection now holds an open write transaction.
    ASSERT_TRUE(TestSql::exec(a.db, "UPDATE Item SET Name='Deux' WHERE ID=1"));
    // add gives 0 instead of blocking behind that transaction.
    EXPECT_EQ(a.add(r), 0) << "it would wait for the test's own transaction";
    ASSERT_TRUE(TestSql::commit(a.db));
    // After the commit there are still three items, so the refused add left nothing behind.
    EXPECT_EQ(column(a.db, "SELECT count(*) FROM Item"), QStringList{"3"});
}
