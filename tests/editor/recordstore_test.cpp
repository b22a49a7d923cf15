/*
 * Exercises RecordStore on a temporary archive database: saving a new record with its pages and
 * page texts, reading and saving an edited record, writing pages to a cache folder and copying
 * them back to the scan folder, the tag dictionary, and batch changes of folder, category and
 * tags. Store supplies the archive, a scan folder, a caches folder and small SQL helpers. Edit
 * adds a stored two-page record whose source files are then deleted, so its pages live only in the
 * archive. Many tests force a failure (a refused row, a full disk, a renamed table) and check that
 * each write is one transaction, committed once or rolled back whole, with no record, page, stamp
 * or file left behind.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <QRegularExpression>

#include <atomic>
#include <mutex>
#include <random>

#include <sys/stat.h>

#include "archive/archivesession.h"
#include "archive/laststamp.h"
#include "common/faultydisk.h"
#include "common/sessionwrites.h"
#include "common/temparchive.h"
#include "common/testbytes.h"
#include "common/testsql.h"
#include "app/itemsearch.h"
#include "editor/recordstore.h"
#include "editor/tagrunsstore.h"
#include "intake/docfiles.h"
#include "common/printers.h"
#include "common/locales.h"

namespace {

// Tags added and removed as the tag window asks: one write run of the
// session, stamped with `now` when it wrote a record.
Result<void> changeTagsInRun(ArchiveSession &session, const QVector<qint64> &ids, const TagRuns::Change &change,
                             const QDateTime &now)
{
    // writeFound runs the lambda as one write run over the Records and Tags parts of the session,
    // stamped with now; the id list it returns is dropped and only its error is passed on.
    const Result<QList<qint64>> run =
        SessionWrites::writeFound(session, ArchiveSession::Records | ArchiveSession::Tags, now,
                           [&](Database &db) { return TagRuns::changeTags(db, ids, change, kUS); });
    if (!run)
        return run.error();
    return {};
}

QByteArray fileBytes(const QString &path)
{
    // A file that cannot be opened reads as empty bytes, so a comparison with a stored blob fails
    // instead of stopping the test.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // An ASSERT in a void helper returns only from the helper; the calling test carries on with
    // the failure recorded.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A temporary archive and a scan folder beside it.
class Store : public ::testing::Test
{
protected:
    // scan() and caches() return the two folders made here inside the archive's temporary
    // directory.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("scan")));
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("caches")));
        ASSERT_TRUE(TestSql::isConnected(db));
    }

    QString scan() const { return dir.filePath(QStringLiteral("scan")); }
    QString caches() const { return dir.filePath(QStringLiteral("caches")); }

    // A two-page PDF whose pages carry words that its text shows.
    QString makePdf(const QString &name)
    {
        const QString path = QDir(scan()).filePath(name);
        // The accented word comes back in the stored page text folded, as "premiere page", which
        // the first test checks.
        const QStringList pages = {QStringLiteral("Première page"), QStringLiteral("Second sheet")};
        EXPECT_TRUE(TestBytes::writeFile(path, TestBytes::pdf(pages, {.fontSize = 24})));
        return path;
    }

    // The default size is above the 380 by 520 preview bound that the first test checks, so the
    // preview must be scaled down.
    QString makePicture(const QString &name, const QSize &size = QSize(600, 400))
    {
        const QString path = QDir(scan()).filePath(name);
        EXPECT_TRUE(TestBytes::writeFile(path, TestBytes::picture({.size = size, .format = "PNG"})));
        return path;
    }

    // The row carries no text, so addRecord extracts one from the file; a test that wants
    // detection's text sets it afterwards.
    static IntakeRow row(const QString &path, const QString &type, bool checked,
                         QLatin1String source = IntakeSource::Scan)
    {
        IntakeRow r;
        r.checked = checked;
        r.name = QFileInfo(path).fileName();
        r.path = path;
        r.source = source;
        r.type = type;
        return r;
    }

    // No amount is typed, which is why the search texts stored from this row show ".00" in the
    // amount field.
    ItemRow itemRow(const QString &company = QStringLiteral("Garage"))
    {
        RecordForm form;
        form.docType = QStringLiteral("IN");
        form.company = company;
        form.reference = QStringLiteral("F-1");
        form.dateText = QStringLiteral("3/15/24");
        form.invoiceDate = QDate(2024, 3, 15);
        form.currency = QStringLiteral("CHF");
        return RecordRules::itemRow(form, QDateTime(QDate(2024, 5, 2), QTime(8, 0)), kUS);
    }

    // Reads the first column of the first row; -1 stands for a failed query or no row, a value no
    // count can take.
    qint64 count(const QString &sql, const QVariantList &params = {})
    {
        auto set = TestSql::select(db, sql, params);
        return set && set->RowCount() ? set->integer(0) : -1;
    }

    // "NULL" and "none" keep a null column and an absent row apart from any stored text, so a test
    // can tell a cleared column from a record that is gone.
    QString text(const QString &sql, const QVariantList &params = {})
    {
        auto set = TestSql::select(db, sql, params);
        return set && set->RowCount() ? (set->value(0).isNull() ? QStringLiteral("NULL") : set->text(0)) : QStringLiteral("none");
    }

    // The inserts, updates and deletes on the page tables from now on, as
    // the connection starts them (it is opened again, so that it reports).
    void logPageStatements()
    {
        TestSql::setStatementObserver([this](const QString &sql) {
            // Matches a statement that starts with INSERT INTO, DELETE FROM or UPDATE on Scan or
            // DocIndex, quoted or not and in any case; the \b keeps a table such as ScanGone out.
            static const QRegularExpression pageWrite(
                QStringLiteral("^\\s*(INSERT\\s+INTO|DELETE\\s+FROM|UPDATE)\\s+\"?(Scan|DocIndex)\\b"),
                QRegularExpression::CaseInsensitiveOption);
            if (pageWrite.match(sql).hasMatch())
                pageStatements.append(sql);
        });
        TestSql::close(db);
        ASSERT_TRUE(TestSql::connect(db));
    }
    // The observer captures this, so it is cleared before the fixture goes; otherwise a later
    // connection would call into a destroyed fixture.
    void TearDown() override { TestSql::setStatementObserver({}); }
    QStringList pageStatements;

    // dir and db are references into archive, so archive must be declared first, because members
    // are built in declaration order.
    TempArchive archive;
    QTemporaryDir &dir = archive.dir;
    Database &db = archive.db;
};

TEST_F(Store, NewRecordStoresEveryCheckedFileAsAPageWithItsText)
{
    const QString pdf = makePdf(QStringLiteral("invoice.pdf"));
    const QString skipped = makePicture(QStringLiteral("skipped.png"));
    const QString picture = makePicture(QStringLiteral("photo.png"));
    const QString known = makePdf(QStringLiteral("known.pdf"));
    // Row 1 is unchecked and row 2 came by drag; rows 0, 2 and 3 are expected to become pages 1 to
    // 3.
    QVector<IntakeRow> rows = {row(pdf, QStringLiteral("application/pdf"), true),
                               row(skipped, QStringLiteral("image/png"), false),
                               row(picture, QStringLiteral("image/png"), true, IntakeSource::Drag),
                               row(known, QStringLiteral("application/pdf"), true)};
    // This row already holds detection's text, so the save must store it as given and not extract
    // text again.
    rows[3].text = QStringLiteral("text found by company detection");

    RecordStore::PageSources sources;
    QStringList extracted;
    // The default extractor is kept and wrapped, so real text is still produced while the name of
    // each file it is asked for is recorded.
    const auto extract = sources.extractText;
    sources.extractText = [&](const QString &path) {
        extracted.append(QFileInfo(path).fileName());
        return extract(path);
    };

    const RecordStore::NewRecord saved = RecordStore::addRecord(db, itemRow(), rows, sources);
    ASSERT_EQ(saved.stage, RecordStore::NewRecord::Done) << saved.error.toStdString();
    EXPECT_FALSE(TestSql::inTransaction(db));
    // storedRows holds indexes into the rows passed in; the unchecked row 1 is left out.
    EXPECT_EQ(saved.pages.storedRows, (QVector<int>{0, 2, 3}));

    // Pages are numbered from 1 in row order; Image holds the file's bytes as read, and Preview is
    // a JPEG kept within 380 by 520.
    auto pages = TestSql::select(db, QStringLiteral("SELECT Page,Typ,FileName,Image,Preview FROM Scan WHERE ItemID=? ORDER BY Page"),
                                     {saved.id});
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->RowCount(), 3);
    const QStringList names = {QStringLiteral("invoice.pdf"), QStringLiteral("photo.png"), QStringLiteral("known.pdf")};
    const QStringList paths = {pdf, picture, known};
    for (int i = 0; i < 3; ++i, pages->MoveNext()) {
        EXPECT_EQ(pages->integer(QStringLiteral("Page")), i + 1);
        EXPECT_EQ(pages->text(QStringLiteral("FileName")), names.at(i));
        EXPECT_EQ(pages->blob(QStringLiteral("Image")), fileBytes(paths.at(i)));
        const QImage preview = QImage::fromData(pages->blob(QStringLiteral("Preview")), "JPEG");
        ASSERT_FALSE(preview.isNull()) << i;
        EXPECT_LE(preview.width(), 380);
        EXPECT_LE(preview.height(), 520);
    }
    // The picture file itself keeps its 600-pixel width, so the preview is scaled apart from it.
    EXPECT_EQ(QImage::fromData(fileBytes(picture)).width(), 600);
    EXPECT_EQ(text(QStringLiteral("SELECT Typ FROM Scan WHERE ItemID=? AND Page=2"), {saved.id}),
              QStringLiteral("image/png"));

    // DocIndex rows, in insert order, hold one text per page: the PDF's text lower-cased with
    // accents folded, an empty text for the picture, and the given text for the last row.
    auto texts = TestSql::select(db, QStringLiteral("SELECT OCR FROM DocIndex WHERE ItemID=? ORDER BY rowid"), {saved.id});
    ASSERT_TRUE(texts);
    ASSERT_EQ(texts->RowCount(), 3);
    EXPECT_TRUE(texts->text(0).contains(QStringLiteral("premiere page"))) << texts->text(0).toStdString();
    EXPECT_TRUE(texts->text(0).contains(QStringLiteral("second sheet")));
    texts->MoveNext();
    EXPECT_EQ(texts->text(0), QString());
    texts->MoveNext();
    EXPECT_EQ(texts->text(0), QStringLiteral("text found by company detection"));
    // The text detection already found is not extracted again.
    EXPECT_EQ(extracted, (QStringList{QStringLiteral("invoice.pdf"), QStringLiteral("photo.png")}));

    // The record gets the search text of its row, a null second date and ToDel 0, so it is out of
    // the trash.
    EXPECT_EQ(text(QStringLiteral("SELECT Search FROM Item WHERE ID=?"), {saved.id}),
              QStringLiteral("||garage|f-1|3/15/24||.00|chf||"));
    EXPECT_EQ(text(QStringLiteral("SELECT ItemDate2 FROM Item WHERE ID=?"), {saved.id}), QStringLiteral("NULL"));
    EXPECT_EQ(count(QStringLiteral("SELECT ToDel FROM Item WHERE ID=?"), {saved.id}), 0);
}

TEST_F(Store, OnlySavedScanFilesAreDeletedAndOnlyWithTheSetting)
{
    struct Case
    {
        QLatin1String source;
        bool setting;
        bool deleted;
    };
    // Only a file that came from the scan folder, with the setting on, is deleted; dragged and
    // cached files stay whatever the setting.
    const Case cases[] = {
        {IntakeSource::Scan, true, true},
        {IntakeSource::Scan, false, false},
        {IntakeSource::Drag, true, false},
        {IntakeSource::Cache, true, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString path = makePicture(QStringLiteral("f%1.png").arg(n++));
        // deleteScanFile returns 0 in every case here, deletions included.
        EXPECT_EQ(RecordStore::deleteScanFile(row(path, QStringLiteral("image/png"), true, c.source), c.setting), 0);
        EXPECT_EQ(QFileInfo::exists(path), !c.deleted) << c.source.data() << ' ' << c.setting;
    }
}

TEST_F(Store, AnEmptyStoredPageIsKeptButNotOfferedForDeletion)
{
    // A page that an older version stored without bytes comes back as a
    // 0-byte page file when its record is edited; it stays a page.
    const QString empty = QDir(caches()).filePath(QStringLiteral("File_1-1.png"));
    // A 0-byte page file in the caches folder, of the kind an edit writes for a page stored
    // without bytes.
    writeBytes(empty, QByteArray());
    const QString picture = makePicture(QStringLiteral("photo.png"));
    const RecordStore::NewRecord saved = RecordStore::addRecord(
        db, itemRow(),
        {row(empty, QStringLiteral("image/png"), true, IntakeSource::Cache), row(picture, QStringLiteral("image/png"), true)},
        RecordStore::PageSources());
    ASSERT_EQ(saved.stage, RecordStore::NewRecord::Done);
    // The empty page is stored like any other, but nonEmptyRows, the rows a caller may offer to
    // delete, leaves it out.
    EXPECT_EQ(saved.pages.storedRows, (QVector<int>{0, 1}));
    EXPECT_EQ(saved.pages.nonEmptyRows, (QVector<int>{1}));
}

TEST_F(Store, AnIntakeFileThatCannotBeStoredLeavesNoRecordAndKeepsEveryFile)
{
    const QString picture = makePicture(QStringLiteral("photo.png"));
    const auto path = [&](const char *name) { return QDir(scan()).filePath(QLatin1String(name)); };
    // A folder named like a picture cannot be opened as a file, which gives OpenFailed.
    ASSERT_TRUE(QDir().mkdir(path("folder.png")));
    // A named pipe here and a link to /dev/zero next are both reported as NotRegular.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.pdf")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("zero.pdf")));
    writeBytes(path("empty.pdf"), QByteArray());
    // One byte more than SQLite stores (sparse: it takes no room on the
    // disk), refused before a byte of it is read.
    const qint64 limit = TestSql::lengthLimit(db);
    ASSERT_GT(limit, 0);
    const QString big = path("big.png");
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(limit + 1));
    }
    const struct
    {
        QString file;
        DocFiles::FileRead::Status status;
    } cases[] = {{path("folder.png"), DocFiles::FileRead::OpenFailed},
                 {path("gone.png"), DocFiles::FileRead::Missing},
                 {path("pipe.pdf"), DocFiles::FileRead::NotRegular},
                 {path("zero.pdf"), DocFiles::FileRead::NotRegular},
                 {path("empty.pdf"), DocFiles::FileRead::Empty},
                 {big, DocFiles::FileRead::TooLarge}};
    // Each save pairs a good picture, as row 0, with the bad file as row 1, so the failure must
    // name row 1 and come after a page that could have been stored.
    for (const auto &c : cases) {
        const RecordStore::NewRecord saved = RecordStore::addRecord(
            db, itemRow(), {row(picture, QStringLiteral("image/png"), true), row(c.file, QStringLiteral("image/png"), true)},
            RecordStore::PageSources());
        EXPECT_EQ(saved.stage, RecordStore::NewRecord::PagesFailed) << c.file.toStdString();
        EXPECT_EQ(saved.pages.file.row, 1);
        EXPECT_EQ(saved.pages.file.path, c.file);
        EXPECT_EQ(saved.pages.file.status, c.status) << c.file.toStdString();
        if (c.status == DocFiles::FileRead::Missing) {
            // A missing file also carries a numeric code, 101 here.
            EXPECT_EQ(saved.pages.file.code, 101);
        }
        if (c.status == DocFiles::FileRead::TooLarge) {
            // A file that is too large carries the limit it was measured against.
            EXPECT_EQ(saved.pages.file.limit, limit);
        }
        // Nothing for the caller to delete, nothing stored, nothing pending.
        EXPECT_EQ(saved.id, 0);
        EXPECT_TRUE(saved.pages.storedRows.isEmpty());
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Item")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Scan")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DocIndex")), 0);
        EXPECT_FALSE(TestSql::inTransaction(db));
    }
    // The good picture is still there: a failed save deletes no source file.
    EXPECT_TRUE(QFileInfo(picture).isFile());
}

TEST_F(Store, AFailedItemInsertWritesNothing)
{
    // refuseNewRows makes every insert into Item fail with the given message, so the save stops at
    // its first write.
    ASSERT_TRUE(TestSql::refuseNewRows(archive.path, QStringLiteral("Item"), QStringLiteral("item refused")));
    const QString picture = makePicture(QStringLiteral("photo.png"));
    const RecordStore::NewRecord saved = RecordStore::addRecord(
        db, itemRow(), {row(picture, QStringLiteral("image/png"), true)}, RecordStore::PageSources());
    // The stage is ItemFailed, the error carries the database's message, and no page is written.
    EXPECT_EQ(saved.stage, RecordStore::NewRecord::ItemFailed);
    EXPECT_TRUE(saved.error.contains(QStringLiteral("item refused")));
    EXPECT_TRUE(saved.pages.storedRows.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Scan")), 0);
    EXPECT_FALSE(TestSql::inTransaction(db));
}

TEST_F(Store, AFailedPageStatementRollsTheWholeRunBack)
{
    // The second page's text row is refused after the first page went in
    // (the table is empty: its rows are numbered from 1).
    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DocIndex")), 0);
    ASSERT_TRUE(TestSql::refuseRows(archive.path, QStringLiteral("DocIndex"), QStringLiteral("rowid > 1"),
                                    QStringLiteral("text refused")));
    const QString a = makePicture(QStringLiteral("a.png"));
    const QString b = makePicture(QStringLiteral("b.png"));
    const RecordStore::NewRecord saved = RecordStore::addRecord(
        db, itemRow(), {row(a, QStringLiteral("image/png"), true), row(b, QStringLiteral("image/png"), true)},
        RecordStore::PageSources());
    EXPECT_EQ(saved.stage, RecordStore::NewRecord::PagesFailed);
    EXPECT_TRUE(saved.error.contains(QStringLiteral("text refused")));
    // failedPath names the file whose page failed, here the second one.
    EXPECT_EQ(saved.pages.failedPath, b);
    EXPECT_TRUE(saved.pages.storedRows.isEmpty());
    // The record goes with its pages: no record without pages is left to be
    // saved again as a duplicate, and no half run for a later commit.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Item")), 0);
    EXPECT_FALSE(TestSql::inTransaction(db));
    // The first page's Scan and DocIndex rows were written before the refusal; the rollback
    // removed them with the record.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Scan")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DocIndex")), 0);
}

// Bytes of a PDF of several megabytes that no two parts share, so a part
// dropped or shifted shows.
QByteArray largePdf()
{
    // 5 << 20 is 5,242,880 bytes, and 17 more make a size that is no round multiple; the fixed
    // seed gives the same bytes on every run.
    QByteArray bytes(qsizetype(5 << 20) + 17, Qt::Uninitialized);
    std::mt19937 random(115);
    for (char &b : bytes)
        b = char(random());
    // The header overwrites the first nine bytes in place, so the size stays the same and the rest
    // stays random.
    return bytes.replace(0, 9, "%PDF-1.4\n");
}

// Preview and text stood in for: the text program makes them from the path.
RecordStore::PageSources quickSources()
{
    RecordStore::PageSources sources;
    // Each page gets the blob "preview" and the text "texte"; the large-file test checks the
    // preview.
    sources.preview = [](const QString &) { return QByteArray("preview"); };
    sources.extractText = [](const QString &) { return QStringLiteral("texte"); };
    return sources;
}

// A file of megabytes, read once and bound where it lies, is stored as its
// page byte for byte, beside a small one.
TEST_F(Store, ALargeFileIsStoredAsExactlyItsBytes)
{
    const QByteArray large = largePdf();
    const QString big = QDir(scan()).filePath(QStringLiteral("big.pdf"));
    ASSERT_TRUE(TestBytes::writeFile(big, large));
    const QString picture = makePicture(QStringLiteral("photo.png"));
    // The large file is row 0, so it is read and stored before the small picture.
    const RecordStore::NewRecord saved = RecordStore::addRecord(
        db, itemRow(), {row(big, QStringLiteral("application/pdf"), true), row(picture, QStringLiteral("image/png"), true)},
        quickSources(), QDateTime(QDate(2024, 5, 2), QTime(8, 0)));
    ASSERT_EQ(saved.stage, RecordStore::NewRecord::Done) << saved.error.toStdString();
    const auto pages = TestSql::select(db, QStringLiteral("SELECT Image, Preview FROM Scan WHERE ItemID=? ORDER BY Page"), {saved.id});
    ASSERT_TRUE(pages && pages->RowCount() == 2);
    // Comparing with == inside EXPECT_TRUE keeps a failure from printing both five-megabyte
    // arrays, as EXPECT_EQ would.
    EXPECT_TRUE(pages->blob(QStringLiteral("Image")) == large);
    EXPECT_EQ(pages->blob(QStringLiteral("Preview")), QByteArray("preview"));
    pages->MoveNext();
    EXPECT_EQ(pages->blob(QStringLiteral("Image")), fileBytes(picture));
}

// The disk fills while a large page is written: the whole record goes,
// nothing of it is left half written in the file, and every file stays.
TEST_F(Store, ADiskThatFillsAmidALargePageLeavesNothing)
{
    const QByteArray large = largePdf();
    const QString big = QDir(scan()).filePath(QStringLiteral("big.pdf"));
    ASSERT_TRUE(TestBytes::writeFile(big, large));
    const QString picture = makePicture(QStringLiteral("photo.png"));
    // This is the archive's size before the save; after the failure it must be exactly this again.
    const qint64 before = QFileInfo(archive.path).size();
    {
        // The disk fills once the archive grows by half the large page's size, so the picture, row
        // 0, can go in first and the failure comes amid the large page.
        const FaultyDisk disk({.fullAt = before + large.size() / 2});
        // The save runs on its own connection, opened while the faulty disk is in effect and
        // closed with this scope.
        TestSql::Connection saving(archive.path);
        const RecordStore::NewRecord saved = RecordStore::addRecord(
            saving, itemRow(), {row(picture, QStringLiteral("image/png"), true), row(big, QStringLiteral("application/pdf"), true)},
            quickSources(), QDateTime(QDate(2024, 5, 2), QTime(8, 0)));
        EXPECT_NE(saved.stage, RecordStore::NewRecord::Done);
        EXPECT_EQ(saved.id, 0);
        EXPECT_TRUE(saved.pages.storedRows.isEmpty()) << "no file may be deleted";
        // The error carries the localized disk-full text.
        EXPECT_TRUE(saved.error.contains(Languages::text(WriteFailure::Cons_ArchiveDiskFull))) << saved.error.toStdString();
        EXPECT_FALSE(TestSql::inTransaction(saving));
    }
    // The size is unchanged and no journal file is left, so the rollback undid every page byte
    // written.
    EXPECT_EQ(QFileInfo(archive.path).size(), before);
    EXPECT_FALSE(QFileInfo::exists(archive.path + QStringLiteral("-journal")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Item")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Scan")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DocIndex")), 0);
    // Both source files remain, as the empty storedRows promised.
    EXPECT_TRUE(QFileInfo(big).isFile() && QFileInfo(picture).isFile());
}

// A stored record with a PDF page and a picture page, as a new save makes it.
class Edit : public Store
{
protected:
    void SetUp() override
    {
        Store::SetUp();
        const QString pdf = makePdf(QStringLiteral("contract.pdf"));
        const QString picture = makePicture(QStringLiteral("receipt.png"));
        const RecordStore::NewRecord saved = RecordStore::addRecord(
            db, itemRow(), {row(pdf, QStringLiteral("application/pdf"), true),
                            row(picture, QStringLiteral("image/png"), true)},
            RecordStore::PageSources());
        ASSERT_EQ(saved.stage, RecordStore::NewRecord::Done);
        id = QString::number(saved.id);
        // The source files are removed after the save, so every later load of the pages must come
        // from the archive.
        ASSERT_TRUE(QFile::remove(pdf));
        ASSERT_TRUE(QFile::remove(picture));
    }

    // writeCachedPages writes each stored page into the caches folder and returns one intake row
    // per page; on failure the test gets an empty list along with a recorded failure.
    QVector<IntakeRow> load()
    {
        const Result<QVector<IntakeRow>> pages = RecordStore::writeCachedPages(db, id, caches());
        EXPECT_TRUE(pages.ok()) << pages.error().text.toStdString();
        return pages.ok() ? pages.value() : QVector<IntakeRow>();
    }

    // Builds an edit that renames the company to "Garage Neuf"; changed decides whether the pages
    // are rewritten, and scanFolder is where unchecked pages are copied back.
    RecordStore::EditSave edit(const QVector<IntakeRow> &rows, bool changed)
    {
        RecordStore::EditSave save;
        save.recordId = id;
        save.row = itemRow(QStringLiteral("Garage Neuf"));
        save.pageSetChanged = changed;
        save.rows = rows;
        save.scanFolder = scan();
        return save;
    }

    QString id;
};

TEST_F(Edit, MetadataOnlyRunsNoPageStatement)
{
    // The observer is set before the load, but a load only reads, so any logged page write must
    // come from the save.
    logPageStatements();
    const QVector<IntakeRow> pages = load();
    const Result<RecordStore::EditSaved> saved =
        RecordStore::saveEdited(db, edit(pages, false), RecordStore::PageSources(), kUS);
    ASSERT_TRUE(saved.ok()) << saved.error().text.toStdString();
    // With pageSetChanged false the pages are left alone, with no write on Scan or DocIndex, while
    // Name and the search text take the new company.
    EXPECT_FALSE(saved->pagesRewritten);
    EXPECT_EQ(pageStatements, QStringList());
    EXPECT_EQ(text(QStringLiteral("SELECT Name FROM Item WHERE ID=?"), {id}), QStringLiteral("Garage Neuf"));
    EXPECT_EQ(text(QStringLiteral("SELECT Search FROM Item WHERE ID=?"), {id}),
              QStringLiteral("||garage neuf|f-1|3/15/24||.00|chf||"));
    EXPECT_FALSE(TestSql::inTransaction(db));
}

TEST_F(Edit, TheEditedRowClearsOrKeepsEachColumnByItsRule)
{
    // Columns are set directly in the archive so the save has something to clear or keep; the row
    // itself has no second date, no contract date and the warranty box clear.
    ASSERT_TRUE(TestSql::exec(db, QStringLiteral("UPDATE Item SET ItemDate2='2024-04-01', WRDate='2026-03-15', "
                                                 "ContractDate='2025-01-01', ToDel=1 WHERE ID=?"),
                                  {id}));
    ASSERT_TRUE(TestSql::commit(db));
    RecordStore::EditSave save = edit({}, false);
    // Contract state 1 is the state that stores no contract date.
    save.row.contractTyp = 1;
    const Result<RecordStore::EditSaved> saved = RecordStore::saveEdited(db, save, RecordStore::PageSources(), kUS);
    ASSERT_TRUE(saved.ok());
    // The second date and the contract date are cleared, the warranty end of
    // a cleared box stays, and the record stays in the trash.
    EXPECT_EQ(text(QStringLiteral("SELECT ItemDate2 FROM Item WHERE ID=?"), {id}), QStringLiteral("NULL"));
    EXPECT_EQ(text(QStringLiteral("SELECT ContractDate FROM Item WHERE ID=?"), {id}), QStringLiteral("NULL"));
    EXPECT_EQ(text(QStringLiteral("SELECT WRDate FROM Item WHERE ID=?"), {id}), QStringLiteral("2026-03-15"));
    EXPECT_EQ(count(QStringLiteral("SELECT ToDel FROM Item WHERE ID=?"), {id}), 1);
    EXPECT_EQ(text(QStringLiteral("SELECT Search FROM Item WHERE ID=?"), {id}),
              QStringLiteral("||garage neuf|f-1|3/15/24||.00|chf||"));

    // The box set without a document date: the warranty end is cleared.
    save.row.warranty = true;
    // The row now has the box set but neither a document date nor a warranty end.
    save.row.itemDate = QDate();
    save.row.wrDate = QDate();
    ASSERT_TRUE(RecordStore::saveEdited(db, save, RecordStore::PageSources(), kUS).ok());
    EXPECT_EQ(text(QStringLiteral("SELECT WRDate FROM Item WHERE ID=?"), {id}), QStringLiteral("NULL"));
    // The stored document date survives the row's null itemDate.
    EXPECT_EQ(text(QStringLiteral("SELECT ItemDate FROM Item WHERE ID=?"), {id}), QStringLiteral("2024-03-15"));
}

// A save tells that the categories changed when the saved record's
// category is one no other record carries or was the last of one, and, for
// a record out of the trash, when only records in the trash carry it (the
// navigation lists the categories of the records out of the trash).
TEST_F(Edit, ASaveTellsACategoryThatCameOrWentInOrOutOfTheTrash)
{
    const struct
    {
        const char *what;
        bool inTrash;      // the saved record
        const char *other; // the category of another record; "" none
        bool otherInTrash;
        const char *before;
        const char *after;
        bool changed;
    } cases[] = {
        {"a new category", false, "", false, "", "Cave", true},
        {"carried by another record", false, "Cave", false, "", "Cave", false},
        {"carried only in the trash", false, "Cave", true, "", "Cave", true},
        {"saved in the trash, carried there", true, "Cave", true, "", "Cave", false},
        {"the last of one out of the trash", false, "Home", true, "Home", "", true},
        {"another one out of the trash keeps it", false, "Home", false, "Home", "", false},
        {"unchanged", false, "", false, "Home", "Home", false},
    };
    // Each case rebuilds the archive: every record but the edited one is deleted, the edited one
    // gets its before category and trash flag, and another record is added when the case names
    // one.
    for (const auto &c : cases) {
        ASSERT_TRUE(TestSql::exec(db, QStringLiteral("DELETE FROM Item WHERE ID<>?"), {id}));
        ASSERT_TRUE(TestSql::exec(db, QStringLiteral("UPDATE Item SET Category=?, ToDel=? WHERE ID=?"),
                                  {QString::fromLatin1(c.before), c.inTrash, id}));
        // The first character of other is non-zero only when the case names another category; ""
        // means none.
        if (*c.other) {
            ASSERT_TRUE(TestSql::insert(db, QStringLiteral("Item"),
                                        {{"Category", QString::fromLatin1(c.other)}, {"ToDel", c.otherInTrash}}));
        }
        ASSERT_TRUE(TestSql::commit(db));
        RecordStore::EditSave save = edit({}, false);
        // Only the category differs between the stored record and the save.
        save.row.category = QString::fromLatin1(c.after);
        const Result<RecordStore::EditSaved> saved = RecordStore::saveEdited(db, save, RecordStore::PageSources(), kUS);
        ASSERT_TRUE(saved.ok()) << c.what;
        EXPECT_EQ(saved->categoriesChanged, c.changed) << c.what;
    }
}

// A company, a reference and a note longer than the form edits (an
// archive is a file from outside) are read cut, and a save of the form
// leaves them whole with their part of the search text; the other fields
// are written. A stored search text that is not ten fields is built anew.
TEST_F(Edit, TextsTooLongToEditAreReadCutAndSavedWhole)
{
    // Twelve characters repeated 2000 times give a 24,000-character name, and info has 20,003
    // characters, both far above 255.
    const QString name = QStringLiteral("Société Äbc ").repeated(2000);
    const QString info = QStringLiteral("réf-").repeated(5000) + QStringLiteral("fin");
    // Six-character lines, one more than EditChars / 6, make the detail longer than EditChars,
    // with a word at its end that a cut would lose.
    const QString detail = QStringLiteral("ligne\n").repeated(RecordStore::EditChars / 6 + 1) + QStringLiteral("aiguille");
    ASSERT_GT(detail.size(), RecordStore::EditChars);
    // The search text ItemSearch builds from the stored values carries the whole texts, not the
    // cut ones.
    const auto searchOf = [&](const QString &category, double amount) {
        return ItemSearch::build(ItemSearch::fromStored(category, {}, name, info, QStringLiteral("2024-03-15"), {},
                                                        amount, QStringLiteral("CHF"), {}, detail),
                                 kUS);
    };
    ASSERT_TRUE(TestSql::exec(db, QStringLiteral("UPDATE Item SET Name=?, Info=?, Detail=?, Search=? WHERE ID=?"),
                              {name, info, detail, searchOf({}, 0), id}));
    ASSERT_TRUE(TestSql::commit(db));

    // By default readRecord cuts name and info at 255 characters and the detail at EditChars, and
    // names the cut columns in held.
    const std::optional<RecordStore::StoredRecord> record = RecordStore::readRecord(db, id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->held, QStringList({QStringLiteral("Name"), QStringLiteral("Info"), QStringLiteral("Detail")}));
    EXPECT_EQ(record->name, name.left(255));
    EXPECT_EQ(record->info, info.left(255));
    EXPECT_EQ(record->detail, detail.left(RecordStore::EditChars));
    // At the bound, a text is whole and editable.
    const std::optional<RecordStore::StoredRecord> wide =
        RecordStore::readRecord(db, id, {.name = name.size(), .info = info.size(), .detail = detail.size()});
    ASSERT_TRUE(wide);
    EXPECT_TRUE(wide->held.isEmpty());
    EXPECT_EQ(wide->detail, detail);

    // The save must give the same search text whether the stored one is valid or is not ten
    // fields.
    for (const QString &storedSearch : {searchOf({}, 0), QStringLiteral("not ten fields")}) {
        ASSERT_TRUE(TestSql::exec(db, QStringLiteral("UPDATE Item SET Search=? WHERE ID=?"), {storedSearch, id}));
        ASSERT_TRUE(TestSql::commit(db));
        RecordStore::EditSave save = edit({}, false);
        // The form holds the cut texts, and held tells saveEdited to keep those stored columns
        // whole instead of writing the cut ones.
        save.row.name = record->name;
        save.row.info = record->info;
        save.row.detail = record->detail;
        save.row.category = QStringLiteral("Auto");
        save.row.amount = 12.5;
        save.held = record->held;
        const Result<RecordStore::EditSaved> saved = RecordStore::saveEdited(db, save, RecordStore::PageSources(), kUS);
        ASSERT_TRUE(saved.ok()) << saved.error().text.toStdString();
        // Comparing with == keeps texts of tens of thousands of characters out of a failure
        // message.
        EXPECT_TRUE(text(QStringLiteral("SELECT Name FROM Item WHERE ID=?"), {id}) == name);
        EXPECT_TRUE(text(QStringLiteral("SELECT Info FROM Item WHERE ID=?"), {id}) == info);
        EXPECT_TRUE(text(QStringLiteral("SELECT Detail FROM Item WHERE ID=?"), {id}) == detail);
        EXPECT_EQ(text(QStringLiteral("SELECT Category FROM Item WHERE ID=?"), {id}), QStringLiteral("Auto"));
        // The search text is rebuilt from the whole stored texts, with the new category and
        // amount.
        EXPECT_TRUE(text(QStringLiteral("SELECT Search FROM Item WHERE ID=?"), {id}) == searchOf(QStringLiteral("Auto"), 12.5))
            << storedSearch.left(20).toStdString();
    }
}

TEST_F(Edit, LoadingListsEveryPageAlsoAfterAnEmptyFirstPage)
{
    // Page 1 loses its bytes and type and has a name of blanks only; page 2 loses only its type.
    ASSERT_TRUE(TestSql::exec(db, QStringLiteral("UPDATE Scan SET Image=X'', Typ='', FileName='  ' WHERE ItemID=? AND Page=1"),
                                  {id}));
    ASSERT_TRUE(TestSql::exec(db, QStringLiteral("UPDATE Scan SET Typ='' WHERE ItemID=? AND Page=2"), {id}));
    ASSERT_TRUE(TestSql::commit(db));
    const Result<QVector<IntakeRow>> pages =
        RecordStore::writeCachedPages(db, id, caches(), [] { return qint64(81234567); });
    ASSERT_TRUE(pages.ok());
    ASSERT_EQ(pages->size(), 2);
    const IntakeRow &first = pages->at(0);
    // The empty page is still listed, checked and from the cache; with a blank stored name it is
    // named after its cache file and typed image/jpeg.
    EXPECT_TRUE(first.checked);
    EXPECT_EQ(first.source, QStringLiteral("CACHE"));
    EXPECT_EQ(first.name, QStringLiteral("File_81234567-1.jpg"));
    EXPECT_EQ(first.storedName, QString());
    EXPECT_EQ(first.type, QStringLiteral("image/jpeg"));
    EXPECT_EQ(QFileInfo(first.path).size(), 0);
    // A blank type is found from the bytes; every page gets a fresh counter.
    const IntakeRow &second = pages->at(1);
    // The shown name is the stored FileName, kept too in storedName, while the file on disk has
    // its cache name.
    EXPECT_EQ(second.name, QStringLiteral("receipt.png"));
    EXPECT_EQ(QFileInfo(second.path).fileName(), QStringLiteral("File_81234568-2.png"));
    EXPECT_EQ(second.type, QStringLiteral("image/png"));
    EXPECT_EQ(second.storedName, QStringLiteral("receipt.png"));
    // The cache file holds exactly the page's stored bytes.
    EXPECT_EQ(fileBytes(second.path),
              TestSql::select(db, QStringLiteral("SELECT Image FROM Scan WHERE ItemID=? AND Page=2"), {id})->blob(
                  QStringLiteral("Image")));
}

TEST_F(Edit, AnUnwritableCachesFolderIsReported)
{
    // A plain file stands where a folder is expected, so no caches folder can be made beneath it.
    const QString notAFolder = dir.filePath(QStringLiteral("plain"));
    writeBytes(notAFolder, "x");
    const Result<QVector<IntakeRow>> pages =
        RecordStore::writeCachedPages(db, id, QDir(notAFolder).filePath(QStringLiteral("caches")));
    ASSERT_FALSE(pages.ok());
    EXPECT_NE(pages.error().code, 0);
    // The message is a fixed prefix followed by the error code.
    EXPECT_EQ(pages.error().text, QStringLiteral("IOException in class RecordEdit: ") + QString::number(pages.error().code));
}

// The save of an edit replaces the record's pages by the listed ones: a
// listing the archive cut short came back as a shorter list, whose save
// would have dropped the pages left out. It is now a failure.
TEST_F(Edit, APageListingTheArchiveCutsShortIsAFailureNotAShorterList)
{
    // With Scan renamed, the page listing fails outright.
    ASSERT_TRUE(TestSql::exec(db, QStringLiteral("ALTER TABLE Scan RENAME TO ScanGone")));
    ASSERT_TRUE(TestSql::commit(db));
    const Result<QVector<IntakeRow>> pages = RecordStore::writeCachedPages(db, id, dir.filePath(QStringLiteral("caches")));
    ASSERT_FALSE(pages.ok()) << pages->size() << " pages listed";
    // The error carries the database's message for the absent table.
    EXPECT_TRUE(pages.error().text.contains(QStringLiteral("no such table: Scan"))) << pages.error().text.toStdString();
}

TEST_F(Edit, AnUncheckedPageGoesBackToTheScanFolderUnderAFreeName)
{
    QVector<IntakeRow> rows = load();
    ASSERT_EQ(rows.size(), 2);
    // A small dragged picture is inserted between the two stored pages, so the new order is
    // added.png, then receipt.png.
    const QString added = makePicture(QStringLiteral("added.png"), QSize(30, 20));
    rows.insert(1, row(added, QStringLiteral("image/png"), true, IntakeSource::Drag));
    rows[0].checked = false;  // contract.pdf leaves the record
    // contract.pdf and 01_contract.pdf are both taken, so the copy back must move on to the prefix
    // 02_.
    writeBytes(QDir(scan()).filePath(QStringLiteral("contract.pdf")), "taken");
    writeBytes(QDir(scan()).filePath(QStringLiteral("01_contract.pdf")), "taken");

    const Result<RecordStore::EditSaved> saved =
        RecordStore::saveEdited(db, edit(rows, true), RecordStore::PageSources(), kUS);
    ASSERT_TRUE(saved.ok()) << saved.error().text.toStdString();
    ASSERT_TRUE(saved->pagesRewritten);
    EXPECT_EQ(saved->copiedBack, QStringList{QDir(scan()).filePath(QStringLiteral("02_contract.pdf"))});
    // The copy holds the bytes of the page's cache file.
    EXPECT_EQ(fileBytes(saved->copiedBack.value(0)), fileBytes(rows.at(0).path));
    // Rows 1 and 2 are stored; row 0 is the unchecked page.
    EXPECT_EQ(saved->pages.storedRows, (QVector<int>{1, 2}));

    auto pages = TestSql::select(db, QStringLiteral("SELECT Page,FileName FROM Scan WHERE ItemID=? ORDER BY Page"), {id});
    ASSERT_EQ(pages->RowCount(), 2);
    EXPECT_EQ(pages->text(QStringLiteral("FileName")), QStringLiteral("added.png"));
    pages->MoveNext();
    // Pages are numbered anew from 1: added.png is page 1 and receipt.png page 2.
    EXPECT_EQ(pages->integer(QStringLiteral("Page")), 2);
    EXPECT_EQ(pages->text(QStringLiteral("FileName")), QStringLiteral("receipt.png"));
    // The record's page texts are replaced as well: two rows, one per page.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DocIndex WHERE ItemID=?"), {id}), 2);
}

TEST_F(Edit, CopiedBackNamesStayInsideTheScanFolder)
{
    QVector<IntakeRow> rows = load();
    const struct
    {
        QString shown;
        QString written;
    } cases[] = {
        {QStringLiteral("../x"), QStringLiteral("x")},
        {QStringLiteral("a/../../y.pdf"), QStringLiteral("y.pdf")},
        // Nothing safe left: the page keeps its cached file's name.
        {QStringLiteral(".."), QFileInfo(rows.at(0).path).fileName()},
    };
    for (const auto &c : cases) {
        // Each case copies back the first loaded page, unchecked and under the shown name.
        IntakeRow page = rows.at(0);
        page.checked = false;
        page.name = c.shown;
        // Only the last part of the shown name is kept, so "../x" writes "x" and "a/../../y.pdf"
        // writes "y.pdf" inside the scan folder.
        const QStringList written = RecordStore::copyBackUnchecked({page}, scan());
        EXPECT_EQ(written, QStringList{QDir(scan()).filePath(c.written)}) << c.shown.toStdString();
    }
    // Nothing was written beside the scan folder or one level above it.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("x"))));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(dir.path()).dir().filePath(QStringLiteral("y.pdf"))));
}

TEST_F(Edit, AFailedPageRunKeepsTheOldPages)
{
    QVector<IntakeRow> rows = load();
    // With contract.pdf unchecked, receipt.png would become page 1.
    rows[0].checked = false;
    // The picture, which becomes the first page, is refused there.
    ASSERT_TRUE(TestSql::refuseRows(archive.path, QStringLiteral("Scan"),
                                    QStringLiteral("Page = 1 AND FileName = 'receipt.png'"), QStringLiteral("page refused")));
    const Result<RecordStore::EditSaved> saved =
        RecordStore::saveEdited(db, edit(rows, true), RecordStore::PageSources(), kUS);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().code, RecordStore::PagesFailed);
    EXPECT_TRUE(saved.error().text.contains(QStringLiteral("page refused")));
    // The two old pages and their two texts are still there.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Scan WHERE ItemID=?"), {id}), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DocIndex WHERE ItemID=?"), {id}), 2);
    // The row goes with its pages: one save, one commit or none. The page
    // copied back to the scan folder goes too: the record keeps it.
    EXPECT_EQ(QDir(scan()).entryList(QDir::Files), QStringList());
    // The company is still "Garage": the row change was rolled back with the pages.
    EXPECT_EQ(text(QStringLiteral("SELECT Name FROM Item WHERE ID=?"), {id}), QStringLiteral("Garage"));
    EXPECT_FALSE(TestSql::inTransaction(db));
}

TEST_F(Edit, ARecordThatIsGoneGetsNothingWritten)
{
    // An unchecked stored page would be copied back to the scan folder.
    QVector<IntakeRow> rows = load();
    rows[0].checked = false;
    // The record and its pages are deleted from the archive while the edit still holds their
    // cached rows.
    ASSERT_TRUE(TestSql::exec(db, QStringLiteral("DELETE FROM Scan WHERE ItemID=?"), {id}));
    ASSERT_TRUE(TestSql::exec(db, QStringLiteral("DELETE FROM DocIndex WHERE ItemID=?"), {id}));
    ASSERT_TRUE(TestSql::exec(db, QStringLiteral("DELETE FROM Item WHERE ID=?"), {id}));
    ASSERT_TRUE(TestSql::commit(db));
    RecordStore::EditSave save = edit(rows, true);
    bool merged = false;
    // The merge records that it ran; the save must stop before reaching it.
    save.merge = [&merged](Database &) { return merged = true; };
    const Result<RecordStore::EditSaved> saved = RecordStore::saveEdited(db, save, RecordStore::PageSources(), kUS);
    ASSERT_FALSE(saved.ok());
    // The save ends as RecordGone with no merge, nothing copied back and nothing inserted.
    EXPECT_EQ(saved.error().code, RecordStore::RecordGone);
    EXPECT_FALSE(merged);
    EXPECT_EQ(QDir(scan()).entryList(QDir::Files), QStringList());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Scan")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Item")), 0);
    EXPECT_FALSE(TestSql::inTransaction(db));
    // The cached page files stay in place.
    for (const IntakeRow &r : rows)
        EXPECT_TRUE(QFileInfo(r.path).isFile()) << r.path.toStdString();
}

TEST_F(Edit, AMergePlanIsCommittedWithTheRowOrNotAtAll)
{
    const RecordStore::NewRecord other = RecordStore::addRecord(
        db, itemRow(QStringLiteral("Other")), {row(makePicture(QStringLiteral("o.png")), QStringLiteral("image/png"), true)},
        RecordStore::PageSources());
    ASSERT_EQ(other.stage, RecordStore::NewRecord::Done);
    const qint64 keep = id.toLongLong();
    // Builds the merge: the other record's pages move to the kept record after its two pages
    // (Page+2), its texts follow, and it is deleted; the failing variant ends with a DELETE on a
    // table that does not exist.
    auto merge = [&](bool fail) {
        return [=](Database &d) {
            return TestSql::exec(d, QStringLiteral("UPDATE Scan SET ItemID=?, Page=Page+2 WHERE ItemID=?"), {keep, other.id})
                && TestSql::exec(d, QStringLiteral("UPDATE DocIndex SET ItemID=? WHERE ItemID=?"), {keep, other.id})
                && TestSql::exec(d, fail ? QStringLiteral("DELETE FROM NoSuchTable") : QStringLiteral("DELETE FROM Item WHERE ID=?"),
                                    fail ? QVariantList() : QVariantList{other.id});
        };
    };

    RecordStore::EditSave failing = edit({}, false);
    failing.merge = merge(true);
    const Result<RecordStore::EditSaved> refused = RecordStore::saveEdited(db, failing, RecordStore::PageSources(), kUS);
    ASSERT_FALSE(refused.ok());
    // MergeFailed, and the other record still owns its page while the kept one keeps its old name,
    // so the merge steps that went through were undone.
    EXPECT_EQ(refused.error().code, RecordStore::MergeFailed);
    EXPECT_FALSE(refused.error().text.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Scan WHERE ItemID=?"), {other.id}), 1);
    EXPECT_EQ(text(QStringLiteral("SELECT Name FROM Item WHERE ID=?"), {id}), QStringLiteral("Garage"));
    EXPECT_FALSE(TestSql::inTransaction(db));

    RecordStore::EditSave merging = edit({}, false);
    merging.merge = merge(false);
    const Result<RecordStore::EditSaved> merged = RecordStore::saveEdited(db, merging, RecordStore::PageSources(), kUS);
    EXPECT_TRUE(merged.ok()) << merged.error().text.toStdString();
    // The kept record's two pages plus the merged one make 3, and only the kept record remains.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Scan WHERE ItemID=?"), {keep}), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Item")), 1);
    EXPECT_EQ(text(QStringLiteral("SELECT Name FROM Item WHERE ID=?"), {id}), QStringLiteral("Garage Neuf"));
    EXPECT_FALSE(TestSql::inTransaction(db));
}

// The merge goes through, then the edited row is refused: the merge must go
// with it, or the other record would be gone with its fields unsaved.
TEST_F(Edit, AMergeIsNotCommittedWhenItsRowIsRefused)
{
    const RecordStore::NewRecord other = RecordStore::addRecord(
        db, itemRow(QStringLiteral("Other")), {row(makePicture(QStringLiteral("o.png")), QStringLiteral("image/png"), true)},
        RecordStore::PageSources());
    ASSERT_EQ(other.stage, RecordStore::NewRecord::Done);
    // The edited row's new name is refused.
    ASSERT_TRUE(TestSql::refuseRows(archive.path, QStringLiteral("Item"), QStringLiteral("Name = 'Garage Neuf'"),
                                    QStringLiteral("row refused")));
    // Snapshots of every record id, every page's owner and number, and every text row's owner,
    // compared after the refused save.
    const QStringList before = {text(QStringLiteral("SELECT group_concat(ID) FROM Item")),
                                text(QStringLiteral("SELECT group_concat(ItemID||':'||Page) FROM Scan")),
                                text(QStringLiteral("SELECT group_concat(ItemID) FROM DocIndex"))};

    RecordStore::EditSave save = edit({}, false);
    // keep and gone are captured by value, so the lambda needs nothing from the test's scope when
    // saveEdited runs it.
    save.merge = [keep = id.toLongLong(), gone = other.id](Database &d) {
        return TestSql::exec(d, QStringLiteral("UPDATE Scan SET ItemID=? WHERE ItemID=?"), {keep, gone})
            && TestSql::exec(d, QStringLiteral("UPDATE DocIndex SET ItemID=? WHERE ItemID=?"), {keep, gone})
            && TestSql::exec(d, QStringLiteral("DELETE FROM Item WHERE ID=?"), {gone});
    };
    const Result<RecordStore::EditSaved> saved = RecordStore::saveEdited(db, save, RecordStore::PageSources(), kUS);
    ASSERT_FALSE(saved.ok());
    // RowFailed: the merge ran, then the row was refused.
    EXPECT_EQ(saved.error().code, RecordStore::RowFailed);
    EXPECT_TRUE(saved.error().text.contains(QStringLiteral("row refused")));
    // All three snapshots match, so the merge's moves and delete went with the refused row.
    EXPECT_EQ((QStringList{text(QStringLiteral("SELECT group_concat(ID) FROM Item")),
                           text(QStringLiteral("SELECT group_concat(ItemID||':'||Page) FROM Scan")),
                           text(QStringLiteral("SELECT group_concat(ItemID) FROM DocIndex"))}),
              before);
    EXPECT_FALSE(TestSql::inTransaction(db));
}

// Two copies of the program on one archive file: each loaded the record,
// copy A saves first; copy B's save is refused until B chooses to overwrite.
TEST_F(Edit, ASaveOverAChangeMadeElsewhereIsRefusedUntilOverwriteIsChosen)
{
    // The save dates read when the record was loaded; both copies are checked against the same
    // ones.
    const SaveDates::Loaded loaded = SaveDates::read(db, {id.toLongLong()});
    ASSERT_EQ(loaded.size(), 1);
    const QString stamp = QStringLiteral("SELECT Value FROM Config WHERE Name='DBLastChange'");

    // A second connection to the same file plays copy A.
    TestSql::Connection copyA(archive.path);
    RecordStore::EditSave first = edit(load(), true);
    first.row = itemRow(QStringLiteral("Garage A"));
    // A's save sets the record's save date to 9:00, away from the one loaded.
    first.row.saveDate = QDateTime(QDate(2024, 5, 2), QTime(9, 0));
    first.loaded = loaded;
    ASSERT_TRUE(RecordStore::saveEdited(copyA, first, RecordStore::PageSources(), kUS).ok());
    // The stamp after A's save; B's refused save must leave it as it is.
    const QString stampOfA = text(stamp);

    RecordStore::EditSave second = edit(load(), true);
    second.rows[0].checked = false;  // B also drops a page
    second.row.saveDate = QDateTime(QDate(2024, 5, 2), QTime(9, 5));
    second.loaded = loaded;
    // B's save over the same loaded dates is refused as ChangedElsewhere: A's name and both pages
    // stay, and nothing is copied back.
    const Result<RecordStore::EditSaved> refused = RecordStore::saveEdited(db, second, RecordStore::PageSources(), kUS);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, RecordStore::ChangedElsewhere);
    EXPECT_EQ(text(QStringLiteral("SELECT Name FROM Item WHERE ID=?"), {id}), QStringLiteral("Garage A"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Scan WHERE ItemID=?"), {id}), 2);
    EXPECT_EQ(text(stamp), stampOfA);
    EXPECT_EQ(QDir(scan()).entryList(QDir::Files), QStringList()) << "a refused save copies no page back";
    EXPECT_FALSE(TestSql::inTransaction(db));

    // With overwrite set, the same save goes through: B's name and its single page are written,
    // and the dropped page is copied back.
    second.overwrite = true;
    const Result<RecordStore::EditSaved> overwritten = RecordStore::saveEdited(db, second, RecordStore::PageSources(), kUS);
    ASSERT_TRUE(overwritten.ok());
    EXPECT_EQ(text(QStringLiteral("SELECT Name FROM Item WHERE ID=?"), {id}), QStringLiteral("Garage Neuf"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Scan WHERE ItemID=?"), {id}), 1);
    EXPECT_EQ(overwritten->copiedBack.size(), 1);
}

// A record merged into the form and saved elsewhere meanwhile stops the
// merge too: it is neither deleted nor its pages moved.
TEST_F(Edit, AMergeOverARecordChangedElsewhereIsRefused)
{
    const RecordStore::NewRecord other = RecordStore::addRecord(
        db, itemRow(QStringLiteral("Other")), {row(makePicture(QStringLiteral("o.png")), QStringLiteral("image/png"), true)},
        RecordStore::PageSources());
    ASSERT_EQ(other.stage, RecordStore::NewRecord::Done);
    RecordStore::EditSave save = edit({}, false);
    // The loaded dates cover both the edited record and the merged one.
    save.loaded = SaveDates::read(db, {id.toLongLong(), other.id});
    save.merge = [keep = id.toLongLong(), gone = other.id](Database &d) {
        return TestSql::exec(d, QStringLiteral("UPDATE Scan SET ItemID=? WHERE ItemID=?"), {keep, gone})
            && TestSql::exec(d, QStringLiteral("DELETE FROM Item WHERE ID=?"), {gone});
    };
    TestSql::Connection copyA(archive.path);
    ASSERT_TRUE(TestSql::connect(copyA));
    // Only the merged record gets a later save date.
    ASSERT_TRUE(TestSql::exec(copyA, QStringLiteral("UPDATE Item SET Name='Other A', SaveDate='2024-05-02 09:00:00' "
                                                    "WHERE ID=?"),
                                     {other.id}));
    ASSERT_TRUE(TestSql::commit(copyA));

    // Only the merged record was saved elsewhere: the refusal is its.
    const Result<RecordStore::EditSaved> refused = RecordStore::saveEdited(db, save, RecordStore::PageSources(), kUS);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, RecordStore::ChangedElsewhere);
    EXPECT_EQ(text(QStringLiteral("SELECT Name FROM Item WHERE ID=?"), {other.id}), QStringLiteral("Other A"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Scan WHERE ItemID=?"), {other.id}), 1);
    // The merge did not run: the other record keeps A's name and its page, and the edited record
    // keeps its old name.
    EXPECT_EQ(text(QStringLiteral("SELECT Name FROM Item WHERE ID=?"), {id}), QStringLiteral("Garage"));
}

// The whole save, pages and stamp included, is one transaction: the write
// lock taken first and one COMMIT.
TEST_F(Edit, ASaveIsOneTransactionWithOneCommit)
{
    QVector<IntakeRow> rows = load();
    rows[1].checked = false;
    QStringList statements;
    // The observer sees only connections opened after it is set, so the saver connection is opened
    // next.
    TestSql::setStatementObserver([&statements](const QString &sql) { statements.append(sql); });
    TestSql::Connection saver(archive.path);
    RecordStore::EditSave save = edit(rows, true);
    save.loaded = SaveDates::read(saver, {id.toLongLong()});
    // The statements of the date read are dropped, so only the save's own are counted.
    statements.clear();
    const Result<RecordStore::EditSaved> saved = RecordStore::saveEdited(saver, save, RecordStore::PageSources(), kUS);
    TestSql::setStatementObserver({});
    ASSERT_TRUE(saved.ok());
    // There is one BEGIN IMMEDIATE, which takes the write lock at the start, and one COMMIT.
    EXPECT_EQ(statements.filter(QStringLiteral("BEGIN")), QStringList{QStringLiteral("BEGIN IMMEDIATE")});
    EXPECT_EQ(statements.filter(QStringLiteral("COMMIT")).size(), 1);
    EXPECT_EQ(statements.filter(QStringLiteral("UPDATE Config")).size(), 1) << "the stamp is in the run";
    // The stamp written in the run is the text of the row's save date.
    EXPECT_EQ(text(QStringLiteral("SELECT Value FROM Config WHERE Name='DBLastChange'")),
              LastChange::stampText(save.row.saveDate));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Scan WHERE ItemID=?"), {id}), 1);
}

TEST_F(Store, TheTagDictionaryHoldsEachTagOnceInNameOrder)
{
    // The stored tags mix order, surrounding blanks, empty and blank parts, and two spellings of
    // "auto".
    const char *stored[] = {"b</tags>a", "a", " a </tags>b", "a</tags></tags>b", "a</tags>", "Auto",
                            "auto",      "cherry</tags>Banana</tags>apple", "</tags> </tags>"};
    for (const char *tags : stored) {
        ASSERT_TRUE(TestSql::insert(db, QStringLiteral("Item"), {{QStringLiteral("Tags"), QString::fromUtf8(tags)},
                                                                 {QStringLiteral("ToDel"), false}}));
    }
    // A record in the trash still gives its tag, "old"; a record with null tags gives none.
    ASSERT_TRUE(TestSql::insert(db, QStringLiteral("Item"), {{QStringLiteral("Tags"), QStringLiteral("old")},
                                                             {QStringLiteral("ToDel"), true}}));
    ASSERT_TRUE(TestSql::insert(db, QStringLiteral("Item"), {{QStringLiteral("Tags"), QVariant()}}));
    ASSERT_TRUE(TestSql::commit(db));

    const TagDictionary tags = RecordStore::readTagDictionary(db);
    QStringList folded;
    for (const QString &key : tags.keys())
        folded.append(key.toLower());
    // There is one key per name regardless of case, in sorted order; blank parts give no key and "
    // a " counts as "a".
    EXPECT_EQ(folded, (QStringList{QStringLiteral("a"), QStringLiteral("apple"), QStringLiteral("auto"),
                                   QStringLiteral("b"), QStringLiteral("banana"), QStringLiteral("cherry"),
                                   QStringLiteral("old")}));
    // Lookup ignores case and surrounding blanks.
    EXPECT_TRUE(tags.contains(QStringLiteral("AUTO")));
    EXPECT_TRUE(tags.contains(QStringLiteral(" banana ")));
    EXPECT_FALSE(tags.contains(QStringLiteral("car")));

    // A connection to a file that does not exist yields an empty dictionary.
    TestSql::Connection closed(dir.filePath(QStringLiteral("missing.kartovexdb")));
    EXPECT_TRUE(RecordStore::readTagDictionary(closed).isEmpty());
}

// Over many rows of mixed spellings the dictionary holds what sorting every
// name of every row and adding them in that order gives: the same keys, the
// same spellings, the same order.
TEST_F(Store, TheTagDictionaryMatchesSortingEveryNameOfEveryRow)
{
    const char *pool[] = {"a", "A", "auto", "Auto", "AUTO", "été", "Été", "b", "zèbre", "Zebre", "x y", "X Y", "ü", "Ü"};
    // The fixed seed gives the same 400 rows on every run.
    std::mt19937 random(11);
    std::vector<QString> stored;
    for (int row = 0; row < 400; ++row) {
        QStringList names;
        // Each row gets 0 to 3 names, so some rows store an empty tag text.
        const int count = int(random() % 4);
        for (int i = 0; i < count; ++i)
            names << QString::fromUtf8(pool[random() % std::size(pool)]);
        stored.push_back(names.join(Tags::separator()));
        ASSERT_TRUE(TestSql::insert(db, QStringLiteral("Item"), {{QStringLiteral("Tags"), stored.back()},
                                                                 {QStringLiteral("ToDel"), false}}));
    }
    ASSERT_TRUE(TestSql::commit(db));

    QStringList every;
    for (const QString &text : stored)
        every.append(Tags::names(text));
    // The sort is stable and ignores case, so names that compare equal keep their row order and
    // add sees them in the order the rows hold them.
    std::stable_sort(every.begin(), every.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    TagDictionary expected;
    for (const QString &name : every)
        expected.add(name);

    EXPECT_EQ(RecordStore::readTagDictionary(db).keys(), expected.keys());
}

// A batch change over records that another copy of the program saved since
// the list read them leaves those records as they are and names them; the
// others are written and stamped.
TEST_F(Store, BatchChangesLeaveRecordsChangedElsewhere)
{
    using Batch = std::function<Result<void>(const SaveDates::Loaded &, QVector<qint64> *, const QDateTime &)>;
    const struct
    {
        const char *name;
        Batch run;
        // column and value are what the batch writes, checked on both records.
        const char *column;
        const char *value;
    } cases[] = {
        {"folder",
         [&](const SaveDates::Loaded &loaded, QVector<qint64> *changed, const QDateTime &now) {
             // The loaded dates and the list for ids that were changed elsewhere go in as the last
             // argument.
             return RecordStore::updateTypeAll(archive.path, {1, 2}, "DO", now, nullptr, nullptr,
                                               {loaded, changed});
         },
         "Typ", "DO"},
        {"category",
         [&](const SaveDates::Loaded &loaded, QVector<qint64> *changed, const QDateTime &now) {
             return RecordStore::updateCategory(db, {1, 2}, "Auto", now, {loaded, changed});
         },
         "Category", "Auto"},
    };
    const QDateTime now(QDate(2024, 6, 1), QTime(9, 30));
    const auto stamp = [&] { return text(QStringLiteral("SELECT Value FROM Config WHERE Name='DBLastChange'")); };
    for (const auto &c : cases) {
        ASSERT_TRUE(TestSql::exec(db, QStringLiteral("DELETE FROM Item")));
        // The stamp is reset so the batch's own stamp shows.
        ASSERT_TRUE(TestSql::exec(db, QStringLiteral("UPDATE Config SET Value='100' WHERE Name='DBLastChange'")));
        for (const qint64 id : {1, 2}) {
            ASSERT_TRUE(TestSql::insert(db, QStringLiteral("Item"), {{QStringLiteral("ID"), id},
                                                                     {QStringLiteral("Typ"), QStringLiteral("IN")},
                                                                     {QStringLiteral("SaveDate"), QStringLiteral("2024-05-02 08:00:00")},
                                                                     {QStringLiteral("Tags"), QString()},
                                                                     {QStringLiteral("Category"), QString()},
                                                                     {QStringLiteral("WarrantyTime"), 0}}));
        }
        ASSERT_TRUE(TestSql::commit(db));
        // The save dates of both records, as a list would have read them.
        const SaveDates::Loaded loaded = SaveDates::read(db, {1, 2});
        TestSql::Connection elsewhere(archive.path);
        ASSERT_TRUE(TestSql::connect(elsewhere));
        // Another connection saves record 2 with a later save date.
        ASSERT_TRUE(TestSql::exec(elsewhere, QStringLiteral("UPDATE Item SET Name='A', SaveDate='2024-05-02 09:00:00' "
                                                            "WHERE ID=2")));
        ASSERT_TRUE(TestSql::commit(elsewhere));

        QVector<qint64> changed;
        const Result<void> done = c.run(loaded, &changed, now);
        EXPECT_TRUE(done.ok()) << c.name << ' ' << done.error().text.toStdString();
        // Only record 2 is named; record 1 is written and the run is stamped with now.
        EXPECT_EQ(changed, QVector<qint64>{2}) << c.name;
        EXPECT_EQ(stamp(), LastChange::stampText(now)) << c.name;
        const QString column = QString::fromLatin1(c.column);
        EXPECT_EQ(text(QStringLiteral("SELECT %1 FROM Item WHERE ID=1").arg(column)), QLatin1String(c.value)) << c.name;
        EXPECT_NE(text(QStringLiteral("SELECT %1 FROM Item WHERE ID=2").arg(column)), QLatin1String(c.value)) << c.name;
        EXPECT_FALSE(TestSql::inTransaction(db)) << c.name;

        // Chosen anyway: the record is written without the check.
        changed.clear();
        // With empty loaded dates no record is checked, so record 2 is written and the stamp moves
        // to the next day.
        EXPECT_TRUE(c.run({}, &changed, now.addDays(1)).ok()) << c.name;
        EXPECT_TRUE(changed.isEmpty()) << c.name;
        EXPECT_EQ(text(QStringLiteral("SELECT %1 FROM Item WHERE ID=2").arg(column)), QLatin1String(c.value)) << c.name;
        EXPECT_EQ(stamp(), LastChange::stampText(now.addDays(1))) << c.name;
    }
}

TEST_F(Store, MovingRecordsKeepsTheWarrantyFlagConsistentWithTheFolder)
{
    struct Case
    {
        const char *code;
        qint64 months;
        bool before;
        bool after;
    };
    // A move to WA sets the flag whatever the months; a move to IN keeps it only with a duration
    // (24) and clears it at 0; a move to RE leaves a clear flag clear. WarrantyTime stays as it
    // was in each case.
    const Case cases[] = {
        {"WA", 0, false, true}, {"WA", 24, false, true}, {"IN", 0, true, false},
        {"IN", 24, true, true}, {"RE", 24, false, false},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(TestSql::insert(db, QStringLiteral("Item"), {{QStringLiteral("Typ"), QStringLiteral("DO")},
                                                                 {QStringLiteral("Warranty"), c.before},
                                                                 {QStringLiteral("WarrantyTime"), c.months}}));
        ASSERT_TRUE(TestSql::commit(db));
        // The id of the row just inserted.
        const qint64 recordId = TestSql::lastRowID(db);
        const Result<void> moved =
            RecordStore::updateTypeAll(archive.path, {recordId}, QString::fromLatin1(c.code), QDateTime::currentDateTime());
        EXPECT_TRUE(moved.ok()) << qPrintable(moved.error().text);
        EXPECT_EQ(text(QStringLiteral("SELECT Typ FROM Item WHERE ID=?"), {recordId}), QString::fromLatin1(c.code));
        EXPECT_EQ(count(QStringLiteral("SELECT Warranty FROM Item WHERE ID=?"), {recordId}), c.after ? 1 : 0)
            << c.code << ' ' << c.months << ' ' << c.before;
        EXPECT_EQ(count(QStringLiteral("SELECT WarrantyTime FROM Item WHERE ID=?"), {recordId}), c.months);
    }
}

TEST_F(Store, AMoveOfManyRecordsIsOneRunCommittedOnceOrNotAtAll)
{
    // 40 records sit in IN with the stamp at 100, so any move or new stamp shows.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(TestSql::insert(db, QStringLiteral("Item"), {{QStringLiteral("Typ"), QStringLiteral("IN")}}));
    ASSERT_TRUE(TestSql::exec(db, QStringLiteral("UPDATE Config SET Value='100' WHERE Name='DBLastChange'")));
    ASSERT_TRUE(TestSql::commit(db));
    // The 30th row refuses: the 29 before it must not stay moved.
    ASSERT_TRUE(TestSql::refuseRows(archive.path, QStringLiteral("Item"), QStringLiteral("ID = 30 AND Typ = 'RE'"),
                                    QStringLiteral("record refused")));
    QVector<qint64> ids;
    for (int id = 1; id <= 40; ++id)
        ids << id;
    // 999 names no record, and the run must take it without failing.
    ids << 999;

    QStringList statements;
    // Every access to statements, in the observer and in commits, takes this lock.
    std::mutex statementsMutex;
    TestSql::setStatementObserver([&](const QString &sql) {
        std::lock_guard lock(statementsMutex);
        statements << sql;
    });
    const auto commits = [&] {
        std::lock_guard lock(statementsMutex);
        return statements.filter(QRegularExpression(QStringLiteral("^\\s*COMMIT"),
                                                    QRegularExpression::CaseInsensitiveOption))
            .size();
    };
    const QDateTime now(QDate(2024, 6, 1), QTime(9, 30));
    // done counts the ids the move has gone through.
    std::atomic<int> done{0};
    const Result<void> failed = RecordStore::updateTypeAll(archive.path, ids, QStringLiteral("RE"), now, &done);
    EXPECT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().text.contains(QStringLiteral("record refused"))) << qPrintable(failed.error().text);
    // All 40 are still in IN, the stamp is unchanged and nothing was committed, so the rows moved
    // before the refusal were rolled back.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Item WHERE Typ='IN'")), 40);
    EXPECT_EQ(text(QStringLiteral("SELECT Value FROM Config WHERE Name='DBLastChange'")), QStringLiteral("100"));
    EXPECT_EQ(commits(), 0);
    EXPECT_EQ(done.load(), 0) << "the slice of the refused record is not counted as gone through";

    // The refusal is lifted for the second run.
    ASSERT_TRUE(TestSql::allowRows(archive.path, QStringLiteral("Item"), QStringLiteral("record refused")));
    {
        std::lock_guard lock(statementsMutex);
        statements.clear();
    }
    const Result<void> moved = RecordStore::updateTypeAll(archive.path, ids, QStringLiteral("RE"), now, &done);
    TestSql::setStatementObserver({});
    EXPECT_TRUE(moved.ok()) << qPrintable(moved.error().text);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Item WHERE Typ='RE'")), 40);
    EXPECT_EQ(text(QStringLiteral("SELECT Value FROM Config WHERE Name='DBLastChange'")), LastChange::stampText(now));
    EXPECT_EQ(commits(), 1) << statements.join(u'\n').toStdString();
    EXPECT_TRUE(statements.contains(QStringLiteral("BEGIN IMMEDIATE"))) << statements.join(u'\n').toStdString();
    // done reaches every id given, 999 included.
    EXPECT_EQ(done.load(), int(ids.size()));
}

// A change of the category or the tags of many records is one run: one
// COMMIT with the stamp, or, at the first failure, nothing at all.
TEST_F(Store, ABatchChangeIsOneRunCommittedOnceOrNotAtAll)
{
    // The observer sees the connections opened after it is set.
    QStringList statements;
    TestSql::setStatementObserver([&statements](const QString &sql) { statements.append(sql); });
    TestSql::Connection batch(archive.path);
    // The session works on the archive file for the tags run.
    ArchiveSession session;
    session.setFile(archive.path);
    using Batch = std::function<Result<void>(const QDateTime &)>;
    const struct
    {
        const char *name;
        Batch run;
        const char *column;
        const char *value;
    } cases[] = {
        {"category", [&](const QDateTime &now) {
             // 999 names no record, and the batch must pass over it.
             return RecordStore::updateCategory(batch, {1, 2, 3, 999}, QStringLiteral("Été"), now);
         }, "Category", "Été"},
        {"tags", [&](const QDateTime &now) {
             // Each record's tags go from "t" to "Été", as the count at the end of the case
             // checks.
             return changeTagsInRun(session, {1, 2, 3, 999}, {{QStringLiteral("Été")}, {QStringLiteral("t")}}, now);
         }, "Tags", "Été"},
    };
    const QDateTime now(QDate(2024, 6, 1), QTime(9, 30));
    const auto commits = [&] { return statements.filter(QStringLiteral("COMMIT")).size(); };
    const auto stamp = [&] { return text(QStringLiteral("SELECT Value FROM Config WHERE Name='DBLastChange'")); };
    for (const auto &c : cases) {
        const QString column = QString::fromLatin1(c.column);
        ASSERT_TRUE(TestSql::exec(db, QStringLiteral("DELETE FROM Item")));
        ASSERT_TRUE(TestSql::exec(db, QStringLiteral("UPDATE Config SET Value='100' WHERE Name='DBLastChange'")));
        for (const qint64 id : {1, 2, 3}) {
            ASSERT_TRUE(TestSql::insert(db, QStringLiteral("Item"), {{QStringLiteral("ID"), id},
                                                                     {QStringLiteral("Category"), QStringLiteral("Old")},
                                                                     {QStringLiteral("Tags"), QStringLiteral("t")},
                                                                     {QStringLiteral("Name"), QStringLiteral("n")}}));
        }
        ASSERT_TRUE(TestSql::commit(db));
        // The second record refuses: the first must not stay changed.
        ASSERT_TRUE(TestSql::refuseRows(archive.path, QStringLiteral("Item"),
                                        QStringLiteral("ID = 2 AND %1 = '%2'").arg(column, QString::fromUtf8(c.value)),
                                        QStringLiteral("record refused")));

        statements.clear();
        const Result<void> failed = c.run(now);
        EXPECT_FALSE(failed.ok()) << c.name;
        EXPECT_TRUE(failed.error().text.contains(QStringLiteral("record refused"))) << c.name;
        EXPECT_EQ(commits(), 0) << c.name;
        // Nothing of the batch is left, the stamp stays at 100 and there was no COMMIT.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Item WHERE %1=?").arg(column), {QString::fromUtf8(c.value)}), 0)
            << c.name << ": nothing of the batch is written";
        EXPECT_EQ(stamp(), QStringLiteral("100")) << c.name;
        EXPECT_FALSE(TestSql::inTransaction(db)) << c.name;

        ASSERT_TRUE(TestSql::allowRows(archive.path, QStringLiteral("Item"), QStringLiteral("record refused")));
        statements.clear();
        const Result<void> done = c.run(now);
        EXPECT_TRUE(done.ok()) << c.name << ' ' << done.error().text.toStdString();
        // With the refusal lifted, the run is one BEGIN IMMEDIATE and one COMMIT, writes all three
        // records and stamps now.
        EXPECT_EQ(commits(), 1) << c.name << '\n' << statements.join(u'\n').toStdString();
        EXPECT_EQ(statements.filter(QStringLiteral("BEGIN")), QStringList{QStringLiteral("BEGIN IMMEDIATE")}) << c.name;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Item WHERE %1=?").arg(column), {QString::fromUtf8(c.value)}), 3)
            << c.name;
        EXPECT_EQ(stamp(), LastChange::stampText(now)) << c.name;
    }
    TestSql::setStatementObserver({});
    // Record 3's search text starts with its category "Old", its tags "Été" and its name, all
    // folded.
    EXPECT_EQ(text(QStringLiteral("SELECT Search FROM Item WHERE ID=3")).split(u'|').mid(0, 3),
              QStringList({"old", "ete", "n"}));
}

TEST_F(Store, ANewCategoryKeepsTheTenFieldsOfTheSearchText)
{
    // Values holding "|" once shifted every field after them.
    ASSERT_TRUE(TestSql::insert(db, QStringLiteral("Item"), {{QStringLiteral("Category"), QStringLiteral("a|b")},
                                                             {QStringLiteral("Tags"), QStringLiteral("x|y</tags>z")},
                                                             {QStringLiteral("Name"), QStringLiteral("Garage")},
                                                             {QStringLiteral("Detail"), QStringLiteral("Note")},
                                                             {QStringLiteral("Search"), QStringLiteral("a|b|x|y</tags>z|garage")}}));
    ASSERT_TRUE(TestSql::commit(db));
    // Each value goes through updateCategory, which rebuilds the search text from the record's
    // fields.
    for (const QString &category : {QStringLiteral("Café|Été"), QString()}) {
        EXPECT_TRUE(RecordStore::updateCategory(db, {1}, category, QDateTime::currentDateTime()).ok());
        const QStringList fields = text(QStringLiteral("SELECT Search FROM Item")).split(u'|');
        // There are ten fields even though the stored text had five and the values hold "|": each
        // "|" in a value becomes a blank, as "cafe ete" and "x y</tags>z" show.
        ASSERT_EQ(fields.size(), 10) << category.toStdString();
        EXPECT_EQ(fields.at(0), category.isEmpty() ? QString() : QStringLiteral("cafe ete"));
        EXPECT_EQ(fields.at(1), QStringLiteral("x y</tags>z"));
        EXPECT_EQ(fields.at(2), QStringLiteral("garage"));
        // The detail lands in the tenth field.
        EXPECT_EQ(fields.at(9), QStringLiteral("note"));
    }
}

} // namespace
