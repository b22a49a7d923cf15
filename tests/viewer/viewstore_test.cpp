#include "viewer/viewstore.h"

#include "archive/database.h"
#include "common/temparchive.h"
#include "common/testbytes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QByteArray pageFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Bytes of a PDF of `size` bytes that no two pieces share: a piece shifted
// or dropped shows.
QByteArray pdfOfSize(qint64 size)
{
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[qsizetype(i)] = char((i * 7 + i / 4093) % 251);
    return QByteArray("%PDF-1.4\n").left(qsizetype(size)) + bytes.mid(std::min<qsizetype>(9, bytes.size()));
}

// An archive and a caches folder beside it.
struct Caches
{
    TempArchive archive;
    QString folder = archive.dir.filePath(QStringLiteral("Caches"));
    Caches() { QDir().mkpath(folder); }
    QStringList files() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
};

} // namespace

// A page reaches its file a piece at a time: the file holds exactly the
// stored bytes, sizes around a piece's bounds and one of several pieces, in
// the document view's file and in those opened in their application; a page
// of no bytes writes nothing.
TEST(ViewStore, APageFileHoldsExactlyTheStoredBytesWhateverItsSize)
{
    Caches c;
    constexpr qint64 piece = Database::ValuePieceBytes;
    const qint64 sizes[] = {1, 2, piece - 1, piece, piece + 1, 3 * piece + 17};
    ArchiveRecord record;
    record.name = QStringLiteral("ACME");
    for (const qint64 size : sizes)
        record.pages.append({pdfOfSize(size), QStringLiteral("application/pdf"), QStringLiteral("p%1.pdf").arg(size)});
    const qint64 id = c.archive.add(record);

    for (qint64 page = 1; page <= qint64(std::size(sizes)); ++page) {
        const QByteArray stored = pdfOfSize(sizes[page - 1]);
        SCOPED_TRACE(stored.size());
        const ViewStore::PageFile file = ViewStore::writeViewPage(c.archive.db, id, page, c.folder);
        ASSERT_TRUE(file.found);
        EXPECT_FALSE(file.readError);
        EXPECT_EQ(file.errorCode, 0);
        EXPECT_EQ(file.extension, QStringLiteral(".pdf"));
        EXPECT_TRUE(pageFileBytes(file.path) == stored);
    }

    QStringList opened;
    const ViewStore::Opened all = ViewStore::openRecordPages(c.archive.db, id, c.folder, [&](const QString &path) {
        opened << path;
        return true;
    });
    EXPECT_FALSE(all.readError);
    EXPECT_EQ(all.errorCode, 0);
    ASSERT_EQ(opened.size(), qsizetype(std::size(sizes)));
    for (qsizetype i = 0; i < opened.size(); ++i)
        EXPECT_TRUE(pageFileBytes(opened[i]) == pdfOfSize(sizes[i])) << sizes[i];

    ArchiveRecord empty;
    empty.pages = {{QByteArray(""), QStringLiteral("application/pdf")}, {QByteArray(), QStringLiteral("image/jpeg")}};
    const qint64 none = c.archive.add(empty);
    const QStringList before = c.files();
    for (const qint64 page : {1, 2, 3})
        EXPECT_FALSE(ViewStore::writeViewPage(c.archive.db, none, page, c.folder).found) << page;
    EXPECT_EQ(c.files(), before);
}

// A page viewed again is shown from the copy already in the caches folder
// only when that copy holds its bytes: one of another size, or of the same
// size but another last byte (a copy cut short by a crash, or another
// archive's page of the same record number), is replaced.
TEST(ViewStore, ACopyOnDiskIsKeptOnlyWhenItHoldsThePagesBytes)
{
    Caches c;
    const QByteArray stored = pdfOfSize(2 * Database::ValuePieceBytes + 5);
    ArchiveRecord record;
    record.pages = {{stored, QStringLiteral("application/pdf")}};
    const qint64 id = c.archive.add(record);
    const QString copy = QDir(c.folder).filePath(QStringLiteral("File_v%1-1.pdf").arg(id));
    QByteArray lastByte = stored;
    lastByte[lastByte.size() - 1] = char(lastByte.back() ^ 1);
    const struct
    {
        const char *why;
        QByteArray onDisk;
        bool kept;
    } cases[] = {
        {"the same bytes", stored, true},
        {"another last byte", lastByte, false},
        {"cut short", stored.left(stored.size() - 1), false},
        {"longer", stored + 'x', false},
        {"empty", QByteArray(""), false},
    };
    const QDateTime earlier = QDateTime::currentDateTime().addDays(-3);
    for (const auto &k : cases) {
        SCOPED_TRACE(k.why);
        ASSERT_TRUE(TestBytes::writeFile(copy, k.onDisk));
        {
            QFile old(copy);
            ASSERT_TRUE(old.open(QIODevice::ReadWrite) && old.setFileTime(earlier, QFileDevice::FileModificationTime));
        }
        const ViewStore::PageFile file = ViewStore::writeViewPage(c.archive.db, id, 1, c.folder);
        ASSERT_TRUE(file.found);
        EXPECT_EQ(file.path, copy);
        EXPECT_TRUE(pageFileBytes(copy) == stored);
        EXPECT_EQ(QFileInfo(copy).lastModified() == earlier, k.kept) << "written again";
        EXPECT_EQ(c.files(), QStringList{QFileInfo(copy).fileName()});
    }
}
