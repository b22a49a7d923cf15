/*
 * Checks RowDataQuery::read, which answers a record ID with its page count, preview picture and
 * note text from the archive at the given path. Records of each kind are added to one TempArchive,
 * then a single query reads them in turn. IDs that match nothing, and a path to an archive that
 * does not exist, must answer empty values rather than fail.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "archive/shownfield.h"
#include "common/temparchive.h"
#include "common/testbytes.h"
#include "doclist/rowdataquery.h"

TEST(RowDataQuery, AnswersPageCountPreviewAndNoteOfEachKindOfRecord)
{
    TempArchive a;
    ArchiveRecord r;
    r.detail = "Note du dossier";
    r.pages = {pdfPage("a"), pdfPage("b"), pdfPage("c")};
    for (ArchivePage &page : r.pages)
        page.preview = TestBytes::jpeg();
    const qint64 three = a.add(r);
    r = {};
    r.pages = {pdfPage("a"), pdfPage("b")};
    // Only the second page has a preview; the table expects this record to answer zero pages and
    // no picture.
    r.pages[1].preview = TestBytes::jpeg();
    const qint64 emptyFirst = a.add(r);
    r = {};
    // A record with no pages and no note.
    const qint64 none = a.add(r);
    // A note of any size (an archive is a file from outside) comes cut to
    // what a row shows, and says it goes on.
    const QString full = QString(ShownField::Chars, u'é');
    r.detail = full;
    const qint64 atBound = a.add(r);
    r.detail = full + QString(300000, u'x');
    const qint64 huge = a.add(r);

    struct Case
    {
        QString id;
        qint64 pages;
        bool picture;
        QString detail;
    };
    // "1 OR 1=1" and the empty text are not plain numbers and must match nothing. A note exactly
    // ShownField::Chars long comes whole, while a longer one comes cut to that length with an
    // ellipsis U+2026 appended.
    const Case cases[] = {
        {QString::number(three), 3, true, "Note du dossier"},
        {QString::number(emptyFirst), 0, false, ""},
        {QString::number(none), 0, false, ""},
        {"999", 0, false, ""},
        {"1 OR 1=1", 0, false, ""},
        {"", 0, false, ""},
        {QString::number(atBound), 0, false, full},
        {QString::number(huge), 0, false, full + QChar(0x2026)},
    };
    // go is held false for every read.
    const std::atomic<bool> go{false};
    RowDataQuery query(a.path);
    for (const Case &c : cases) {
        const BVRowData row = query.read(c.id, go);
        EXPECT_EQ(row.pages, c.pages) << c.id.toStdString();
        EXPECT_EQ(!row.picture.isNull(), c.picture) << c.id.toStdString();
        EXPECT_EQ(row.detail, c.detail) << c.id.toStdString();
    }
    // The first record's picture comes at 38 by 52.
    EXPECT_EQ(query.read(QString::number(three), go).picture.size(), QSize(38, 52));

    // An archive that cannot be reached answers the empty values.
    RowDataQuery gone(QDir(a.dir.path()).filePath("gone.kartovexdb"));
    const BVRowData row = gone.read(QString::number(three), go);
    EXPECT_EQ(row.pages, 0);
    EXPECT_TRUE(row.picture.isNull());
    EXPECT_EQ(row.detail, "");
}
