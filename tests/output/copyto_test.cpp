/*
 * Tests CopyTo::run, which copies chosen records (pairs of folder code and record ID) with their
 * pages and text rows from one archive to another. SideArchive creates a real archive file through
 * the schema's creation and fills Item, Scan and DocIndex rows directly; copy() opens the source
 * read-only and the target by path, then runs a Request carrying the rows, the code-to-name book
 * and the stamp time. The tests check that a second copy updates the records it made, how tags and
 * folders arrive, and that a failed or cancelled copy leaves the target file's bytes exactly as
 * before.
 */
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>

#include "archive/laststamp.h"
#include "archive/schema.h"
#include "common/storedtagnames.h"
#include "common/testsql.h"
#include "common/writewords.h"
#include "output/copyto.h"

namespace {

// An archive file made by the schema's own creation, with the five
// built-in folders, in a folder of the test.
struct SideArchive
{
    // The creation time is fixed and failures are only expected, not asserted, since a constructor
    // cannot return from the test; path is read back from the connection's file.
    SideArchive(const QTemporaryDir &dir, const QString &name, QVector<ArchiveSchema::Folder> extra = {})
    {
        QVector<ArchiveSchema::Folder> folders = ArchiveSchema::builtInFolders();
        folders += extra;
        EXPECT_TRUE(ArchiveSchema::createArchive(db, dir.path(), name, QDateTime(QDate(2024, 1, 2), QTime(9, 0)), folders).ok());
        path = TestSql::file(db);
    }

    // A record with one page per entry of `images` (pages numbered from 1),
    // each with its text row.
    qint64 add(const QString &typ, const QString &name, const QVariant &amount, const QList<QByteArray> &images,
               const QString &itemDate = QStringLiteral("2020-01-31"))
    {
        // A null QVariant for amount stores a record without amount, which the duplicate test
        // relies on.
        TestSql::insert(db, "Item", {{"Typ", typ},
                                     {"SaveDate", QStringLiteral("2021-03-04")},
                                     {"Name", name},
                                     {"Info", QStringLiteral("A-17")},
                                     {"ItemDate", itemDate},
                                     {"Amount", amount},
                                     {"Currency", QStringLiteral("EUR")},
                                     {"ToDel", false},
                                     {"Detail", QStringLiteral("first")}});
        // Read right after the Item insert, before the Scan and DocIndex inserts change the last
        // row ID.
        const qint64 id = TestSql::lastRowID(db);
        for (int p = 0; p < images.size(); ++p) {
            // Pages are numbered from 1, and each preview differs per page by its index.
            TestSql::insert(db, "Scan", {{"ItemID", id},
                                         {"Page", qint64(p + 1)},
                                         {"Preview", QByteArray("jpeg") + QByteArray::number(p)},
                                         {"Image", images.at(p)},
                                         {"Typ", QStringLiteral("application/pdf")},
                                         {"FileName", QStringLiteral("p%1.pdf").arg(p + 1)}});
            TestSql::insert(db, "DocIndex", {{"ItemID", id}, {"OCR", QStringLiteral("texte %1").arg(p + 1)}});
        }
        // One commit per record, after all of its rows.
        TestSql::commit(db);
        return id;
    }

    // Collects the first column of every row as text; yields an empty list when the select gives
    // no result set.
    QStringList column(const QString &sql, const QVariantList &params = {})
    {
        QStringList values;
        auto rs = TestSql::select(db, sql, params);
        for (; rs && !rs->atEnd(); rs->MoveNext())
            values << rs->text(0);
        return values;
    }

    TestSql::Connection db;
    QString path;
};

// The source connection is read-only, so any write the copy tried there would fail; the target
// connection opens the file at its path.
Result<CopyTo::Copied> copy(const SideArchive &source, const SideArchive &target, const QVector<CopyTo::Row> &rows,
                    const QMap<QString, QString> &book, const QDateTime &now)
{
    TestSql::Connection from(source.path);
    TestSql::setReadOnly(from, true);
    TestSql::Connection to(target.path);
    CopyTo::Request request;
    request.rows = rows;
    request.book = book;
    request.now = now;
    return CopyTo::run(from, to, request);
}

// The names the five built-in codes go by in the source, passed as the request's book.
const QMap<QString, QString> kBook = {{"IN", "Factures"}, {"RE", "Quittances"}, {"WA", "Bons de garantie"},
                                      {"DO", "Documents"}, {"US", "Options"}};

// Returns an empty array when the file cannot be opened, so callers assert that it is not empty.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The duplicate test binds the company with its apostrophe and finds a
// record without amount again, so the second run updates what the first
// inserted; pages and text follow the source, bytes as stored.
TEST(CopyTo, ACopyAgainUpdatesTheSameTargetRecordsAndReplacesTheirPages)
{
    QTemporaryDir dir;
    SideArchive source(dir, "Source");
    SideArchive target(dir, "Target");
    // Sizes are given explicitly so the bytes after the embedded NUL are kept, and the stored blob
    // must match them byte for byte.
    const QList<QByteArray> images = {QByteArray("%PDF\0one", 8), QByteArray("%PDF\0two", 8),
                                      QByteArray("%PDF\0three", 10)};
    const qint64 a = source.add("IN", "Café de l'Est", QVariant(), images);
    const qint64 b = source.add("DO", "Poste", 12.5, {QByteArray("img")});
    const QDateTime first(QDate(2024, 5, 6), QTime(7, 8, 9));
    const QStringList sourceStamp = source.column("SELECT Value FROM Config WHERE Name='DBLastChange'");

    const Result<CopyTo::Copied> run1 =
        copy(source, target, {{"IN", QString::number(a)}, {"DO", QString::number(b)}}, kBook, first);
    ASSERT_TRUE(run1.ok()) << run1.error().text.toStdString();
    EXPECT_EQ(run1->inserted, 2);
    // Three pages of the first record plus one of the second make 4.
    EXPECT_EQ(run1->pages, 4);
    const QString targetA = target.column("SELECT ID FROM Item WHERE Name=?", {"Café de l'Est"}).value(0);
    ASSERT_FALSE(targetA.isEmpty());
    EXPECT_EQ(target.column("SELECT Page FROM Scan WHERE ItemID=? ORDER BY Page", {targetA}),
              QStringList({"1", "2", "3"}));
    auto stored = TestSql::select(target.db, "SELECT Image FROM Scan WHERE ItemID=? AND Page=3", {targetA});
    ASSERT_TRUE(stored && !stored->atEnd());
    EXPECT_EQ(stored->blob("Image"), images.at(2));
    // The source's date-only SaveDate arrives with a zero time.
    EXPECT_EQ(target.column("SELECT SaveDate FROM Item WHERE ID=?", {targetA}),
              QStringList({"2021-03-04 00:00:00"}));
    // The target's last-change stamp is set from the request's time.
    EXPECT_EQ(target.column("SELECT Value FROM Config WHERE Name='DBLastChange'"),
              QStringList({LastChange::stampText(first)}));

    // The source record now has its first page only and another note.
    ASSERT_TRUE(TestSql::exec(source.db, "DELETE FROM Scan WHERE ItemID=? AND Page>1", {a}));
    ASSERT_TRUE(TestSql::exec(source.db, "DELETE FROM DocIndex WHERE ItemID=? AND OCR<>'texte 1'", {a}));
    ASSERT_TRUE(TestSql::exec(source.db, "UPDATE Item SET Detail='second' WHERE ID=?", {a}));
    ASSERT_TRUE(TestSql::commit(source.db));

    // The same rows a day later, with the source record now holding one page, one text row and
    // another Detail.
    const Result<CopyTo::Copied> run2 =
        copy(source, target, {{"IN", QString::number(a)}, {"DO", QString::number(b)}}, kBook, first.addDays(1));
    ASSERT_TRUE(run2.ok()) << run2.error().text.toStdString();
    EXPECT_EQ(run2->inserted, 0);
    EXPECT_EQ(run2->updated, 2);
    EXPECT_EQ(target.column("SELECT count(*) FROM Item"), QStringList({"2"}));
    // The record keeps the target ID it got on the first run rather than being inserted anew.
    EXPECT_EQ(target.column("SELECT ID FROM Item WHERE Name=?", {"Café de l'Est"}), QStringList({targetA}));
    EXPECT_EQ(target.column("SELECT Detail FROM Item WHERE ID=?", {targetA}), QStringList({"second"}));
    stored = TestSql::select(target.db, "SELECT Page, Image FROM Scan WHERE ItemID=?", {targetA});
    // Pages that no longer exist in the source are removed from the target, not kept beside the
    // new one.
    ASSERT_TRUE(stored && stored->RowCount() == 1);
    EXPECT_EQ(stored->integer("Page"), 1);
    EXPECT_EQ(stored->blob("Image"), images.at(0));
    EXPECT_EQ(target.column("SELECT OCR FROM DocIndex WHERE ItemID=?", {targetA}), QStringList({"texte 1"}));
    // The source's stamp is compared with the value read before the first run.
    EXPECT_EQ(source.column("SELECT Value FROM Config WHERE Name='DBLastChange'"), sourceStamp)
        << "the source is only read";
}

// A record's tags arrive as the names their text reads as in the source,
// stored as this program stores names.
TEST(CopyTo, TagsArriveAsTheNamesTheirTextReadsAsInTheSource)
{
    const auto &cases = StoredTagNames::Cases;
    QTemporaryDir dir;
    SideArchive source(dir, "Source");
    SideArchive target(dir, "Target");
    QVector<CopyTo::Row> rows;
    for (const auto &c : cases) {
        // Each case's source text serves both as the record's name, used below to find it in the
        // target, and as its tags.
        const qint64 id = source.add("IN", QString::fromUtf8(c.source), 1.0, {});
        ASSERT_TRUE(TestSql::exec(source.db, "UPDATE Item SET Tags=? WHERE ID=?", {QString::fromUtf8(c.source), id}));
        rows.append({"IN", QString::number(id)});
    }
    ASSERT_TRUE(TestSql::commit(source.db));

    const Result<CopyTo::Copied> run = copy(source, target, rows, kBook, QDateTime(QDate(2024, 5, 6), QTime(7, 8)));
    ASSERT_TRUE(run.ok()) << run.error().text.toStdString();
    for (const auto &c : cases)
        EXPECT_EQ(target.column("SELECT Tags FROM Item WHERE Name=?", {QString::fromUtf8(c.source)}),
                  QStringList({QString::fromUtf8(c.stored)}))
            << c.source;
}

// Folders map by name, the built-in ones too; a missing one is made with the
// first free user code and the source's settings; with every code taken the
// record keeps no folder.
TEST(CopyTo, FoldersMapByNameOrTakeTheFirstFreeCode)
{
    QTemporaryDir dir;
    // The extra source folder "Banque" under code 05 has option 2, total set and colour 80, which
    // the folder made in the target must copy.
    SideArchive source(dir, "Source", {{10, "Banque", "05", 2, true, 80}});
    const qint64 invoice = source.add("IN", "Garage", 1.0, {});
    const qint64 bank1 = source.add("05", "Banque A", 2.0, {});
    const qint64 bank2 = source.add("05", "Banque B", 3.0, {});
    QMap<QString, QString> book = kBook;
    // Without this entry the copy would not know the source name of code 05.
    book.insert("05", "Banque");

    // The target calls its "IN" folder otherwise and keeps "Factures" under 07;
    // the codes 01 and 02 are in use.
    SideArchive named(dir, "Named",
                  {{6, "Projets", "01", 0, false, 0}, {7, "Maison", "02", 0, false, 0}, {12, "Factures", "07", 0, false, 3}});
    // With its "IN" folder renamed, the target's only folder called "Factures" is the one under
    // 07.
    ASSERT_TRUE(TestSql::exec(named.db, "UPDATE Book SET Name='Achats' WHERE Typ='IN'"));
    ASSERT_TRUE(TestSql::commit(named.db));
    const Result<CopyTo::Copied> mapped = copy(source, named,
                                       {{"IN", QString::number(invoice)},
                                        {"05", QString::number(bank1)},
                                        {"05", QString::number(bank2)}},
                                       book, QDateTime::currentDateTime());
    ASSERT_TRUE(mapped.ok()) << mapped.error().text.toStdString();
    EXPECT_EQ(mapped->folders, 1) << "the second record of the new folder finds it";
    // The invoice is placed by folder name, so it lands in 07 rather than in the target's own IN
    // folder.
    EXPECT_EQ(named.column("SELECT Typ FROM Item WHERE Name='Garage'"), QStringList({"07"}));
    EXPECT_EQ(named.column("SELECT Typ FROM Item WHERE Name LIKE 'Banque%' ORDER BY Name"),
              QStringList({"03", "03"}));
    auto made = TestSql::select(named.db, "SELECT ID, Name, Option, Total, Color FROM Book WHERE Typ='03'");
    ASSERT_TRUE(made && made->RowCount() == 1);
    // The target already holds IDs 6, 7 and 12 next to the built-in folders, and the new folder is
    // expected to get ID 8.
    EXPECT_EQ(made->integer("ID"), 8);
    EXPECT_EQ(made->text("Name"), "Banque");
    EXPECT_EQ(made->integer("Option"), 2);
    EXPECT_TRUE(made->boolean("Total"));
    EXPECT_EQ(made->integer("Color"), 80);

    QVector<ArchiveSchema::Folder> full;
    // Sixty-three user folders with codes 01 to 63 and IDs 6 to 68 fill the crowded target.
    for (int code = 1; code <= 63; ++code)
        full.append({code + 5, QStringLiteral("Dossier %1").arg(code), QStringLiteral("%1").arg(code, 2, 10, QChar('0')),
                     0, false, 0});
    SideArchive crowded(dir, "Crowded", full);
    // Code "ZZ" is absent from the book, so the invoice finds no folder either.
    const Result<CopyTo::Copied> none = copy(source, crowded, {{"05", QString::number(bank1)}, {"ZZ", QString::number(invoice)}},
                                     book, QDateTime::currentDateTime());
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(crowded.column("SELECT Typ FROM Item"), QStringList({"", ""}));
    // Both records arrive with an empty folder code, and the folder count stays at 5 built-in plus
    // 63.
    EXPECT_EQ(crowded.column("SELECT count(*) FROM Book"), QStringList({"68"}));
}

// A page that cannot be written ends the copy with that error; the folder
// and the record written before it are undone, so the file is unchanged.
TEST(CopyTo, AFailedWriteLeavesTheTargetFileAsItWas)
{
    QTemporaryDir dir;
    SideArchive source(dir, "Source", {{10, "Banque", "05", 0, true, 80}});
    const qint64 first = source.add("05", "Banque", 1.0, {QByteArray("a")});
    const qint64 second = source.add("IN", "Garage", 2.0, {QByteArray("b"), QByteArray("c")});
    QMap<QString, QString> book = kBook;
    book.insert("05", "Banque");
    // A temporary: the archive file stays in the directory after the object is gone.
    SideArchive(dir, "Target");
    const QString targetPath = dir.filePath("Target.kartovexdb");
    // The second record's second page is refused.
    ASSERT_TRUE(TestSql::refuseRows(targetPath, "Scan", "Page = 2", "page refused"));
    const QByteArray before = bytesOf(targetPath);
    ASSERT_FALSE(before.isEmpty());

    TestSql::Connection from(source.path);
    TestSql::Connection to(targetPath);
    CopyTo::Request request;
    request.rows = {{"05", QString::number(first)}, {"IN", QString::number(second)}};
    request.book = book;
    const Result<CopyTo::Copied> result = CopyTo::run(from, to, request);
    EXPECT_FALSE(result.ok());
    // The error joins the refused-check text, the target-kept text and the detail line, separated
    // by carriage returns.
    EXPECT_EQ(result.error().text.toStdString(), (Languages::text(WriteFailure::Cons_RefusedCheck) + u'\r'
                                       + Languages::text(CopyTo::Cons_TargetKept) + QStringLiteral("\r\r")
                                       + detailLine("CHECK constraint failed: page refused")).toStdString());
    // The connection is closed before the bytes are read again, so the comparison sees the file as
    // the copy left it.
    TestSql::close(to);
    EXPECT_EQ(bytesOf(targetPath), before);

    // Nor is a target that cannot be connected ever reported as copied.
    TestSql::Connection missing(dir.filePath("Missing.kartovexdb"));
    // The same request against a file that does not exist must fail with some error text.
    const Result<CopyTo::Copied> gone = CopyTo::run(from, missing, request);
    EXPECT_FALSE(gone.ok());
    EXPECT_FALSE(gone.error().text.isEmpty());
}

TEST(CopyTo, ACancelledCopyLeavesTheTargetFileAsItWas)
{
    QTemporaryDir dir;
    SideArchive source(dir, "Source");
    const qint64 first = source.add("IN", "Garage", 1.0, {QByteArray("a")});
    const qint64 second = source.add("RE", "Banque", 2.0, {QByteArray("b")});
    const QString targetPath = dir.filePath("Target.kartovexdb");
    SideArchive(dir, "Target");
    const QByteArray before = bytesOf(targetPath);
    ASSERT_FALSE(before.isEmpty());

    // Cancelled while the first record is being written into the target.
    std::atomic<bool> cancel{false};
    // Cancel is requested as soon as the copy issues its first insert into the target's Item
    // table, while that record is being written.
    TestSql::setStatementObserver([&cancel](const QString &sql) {
        if (sql.startsWith(QLatin1String("INSERT INTO \"Item\"")))
            cancel = true;
    });
    CopyTo::Request request;
    request.rows = {{"IN", QString::number(first)}, {"RE", QString::number(second)}};
    request.book = kBook;
    request.cancel = &cancel;
    // This overload takes the two paths and opens the connections itself.
    const Result<CopyTo::Copied> result = CopyTo::run(source.path, targetPath, request);
    // The observer is cleared right away so no later statement in the test process fires it.
    TestSql::setStatementObserver({});
    // Proves the observer fired, so the failure below comes from the cancel.
    EXPECT_TRUE(cancel.load());
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(bytesOf(targetPath), before);
}
