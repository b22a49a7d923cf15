#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPdfDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "common/testbytes.h"
#include "common/messagelog.h"
#include "common/testwindow.h"
#include "heapcount.h"
#include "heldmemory.h"
#include "intake/docfiles.h"
#include "intake/intakecontroller.h"
#include "intake/pickedfiles.h"
#include "intake/scanfiles.h"
#include "intake/scantype.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "platform/childprogram.h"
#include "viewer/shownpicture.h"
#include <QMainWindow>

#include <unistd.h>
#include <zlib.h>

namespace {

// Marks a PDF as protected by a user password: an incremental update adds a
// standard security handler whose check values fit no password we try, so a
// reader must refuse it as it would any encrypted file it cannot open.
QByteArray withPassword(QByteArray pdf)
{
    const QRegularExpression startXref(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"));
    const QRegularExpression size(QStringLiteral("/Size\\s+(\\d+)"));
    const QRegularExpression root(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    const QString text = QString::fromLatin1(pdf);
    const auto prev = startXref.match(text);
    const auto sizeMatch = size.match(text, text.lastIndexOf(QStringLiteral("trailer")));
    const auto rootMatch = root.match(text, text.lastIndexOf(QStringLiteral("trailer")));
    if (!prev.hasMatch() || !sizeMatch.hasMatch() || !rootMatch.hasMatch())
        return {};
    const int object = sizeMatch.captured(1).toInt();
    if (!pdf.endsWith('\n'))
        pdf += '\n';
    const qint64 objectAt = pdf.size();
    const QByteArray check = QByteArray(32, '\x5a').toHex();
    pdf += QByteArray::number(object) + " 0 obj\n<< /Filter /Standard /V 1 /R 2 /O <" + check + "> /U <" + check
           + "> /P -44 >>\nendobj\n";
    const qint64 xrefAt = pdf.size();
    pdf += "xref\n" + QByteArray::number(object) + " 1\n"
           + QByteArray::number(objectAt).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(object + 1) + " /Root " + rootMatch.captured(1).toLatin1()
           + " /Prev " + prev.captured(1).toLatin1() + " /Encrypt " + QByteArray::number(object)
           + " 0 R /ID [<00112233445566778899aabbccddeeff><00112233445566778899aabbccddeeff>] >>\nstartxref\n"
           + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return pdf;
}

// The big-endian CRC-32 of a PNG chunk's type and data.
QByteArray crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    const char out[4] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    return QByteArray(out, 4);
}

QImage decoded(const QByteArray &bytes, QByteArray *format = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    if (format)
        *format = reader.format();
    return reader.read();
}

class DocFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
    }

    QString path(const QString &name) const { return dir.filePath(name); }
    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        EXPECT_TRUE(TestBytes::writeFile(path(name), bytes));
        return path(name);
    }

    QTemporaryDir dir;
    MessageLog messages;
};

} // namespace

TEST(ScanTypeTest, TypeNameFromExtensionTable)
{
    const struct { const char *path; const char *type; } cases[] = {
        {"scan.jpe", "image/jpeg"},       {"a.jfif", "image/jpeg"},  {"a.jpg", "image/jpeg"},
        {"b.jfx", "image/tiff"},          {"c.dib", "image/x-bmp"},  {"d.pct", "image/pict"},
        {"SCAN.PDF", "application/pdf"},  {"Photo.JpEg", "image/jpeg"}, {"x.tar.gif", "image/gif"},
        {"notes.txt", ""},                {"README", ""},            {"KartovexDB.kartovexdb", ""},
        {"/tmp/a.pdf/README", ""},        {"ends.with.dot.", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ScanType::typeName(QString::fromLatin1(c.path)), QString::fromLatin1(c.type)) << c.path;
        EXPECT_EQ(ScanType::accepts(QString::fromLatin1(c.path)), *c.type != '\0') << c.path;
    }
}

TEST(ScanTypeTest, AllListsTheSevenNamesAndTheFilterFollowsTableOrder)
{
    EXPECT_EQ(ScanType::All(),
              QStringLiteral("image/jpeg;image/png;image/tiff;image/pict;image/gif;image/x-bmp;application/pdf;"));
    EXPECT_EQ(ScanType::types().last().MacType, QStringLiteral("PDF "));
    const QStringList entries = ScanType::dialogFilter().split(QStringLiteral(";;"));
    ASSERT_EQ(entries.size(), 8);
    EXPECT_EQ(entries.at(0),
              QStringLiteral("Documents (*.jfif *.jpe *.jpeg *.jpg *.png *.jfx *.tif *.tiff *.pict *.pic *.pct "
                             "*.gif *.bmp *.dib *.pdf)"));
    const QStringList names = ScanType::All().split(u';', Qt::SkipEmptyParts);
    for (int i = 0; i < names.size(); ++i)
        EXPECT_TRUE(entries.at(i + 1).startsWith(names.at(i) + QStringLiteral(" ("))) << entries.at(i + 1).toStdString();
}

TEST(DocFilesSizes, FittedPreviewSizeTable)
{
    const struct { QSize in, out; } cases[] = {
        {{595, 300}, {379, 191}}, {{4000, 3000}, {380, 285}}, {{3000, 4000}, {380, 506}},
        {{200, 300}, {200, 300}}, {{380, 520}, {380, 520}},   {{595, 842}, {367, 520}},
        {{1, 10000}, {0, 520}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DocFiles::fittedPreviewSize(c.in), c.out) << c.in.width() << "x" << c.in.height();
}

TEST_F(DocFilesTest, PreviewOfPicturesIsAFittedJpeg)
{
    const QSize sizes[] = {{595, 300}, {4000, 3000}, {3000, 4000}, {200, 300}, {380, 520}};
    for (const QSize &size : sizes) {
        QImage picture(size, QImage::Format_Grayscale8);
        picture.fill(QColor(90, 90, 90));
        const QString file = path(QStringLiteral("p%1x%2.png").arg(size.width()).arg(size.height()));
        ASSERT_TRUE(picture.save(file));
        bool placeholder = true;
        QByteArray format;
        const QImage preview = decoded(DocFiles::makePreview(file, &placeholder), &format);
        EXPECT_FALSE(placeholder);
        EXPECT_EQ(format, "jpeg");
        EXPECT_EQ(preview.size(), DocFiles::fittedPreviewSize(size));
    }
}

// A page scanned at 600 dpi, or a photograph of 64 megapixels, is over the
// toolkit's picture limit when decoded whole: read at the preview's size,
// it gets a real preview, not the placeholder.
TEST_F(DocFilesTest, PicturesOverThePictureLimitGetARealPreview)
{
    const struct
    {
        QSize size;
        const char *format;
    } cases[] = {{{4960, 7016}, "JPG"}, {{4960, 7016}, "PNG"}, {{8000, 8000}, "JPG"}};
    for (const auto &c : cases) {
        const QString file = path(QStringLiteral("scan%1x%2.%3").arg(c.size.width()).arg(c.size.height()).arg(c.format));
        ASSERT_TRUE(TestBytes::writeFile(
            file, TestBytes::picture({.size = c.size, .fill = QColor(60, 60, 60), .format = c.format, .grey = true})));
        bool placeholder = true;
        QByteArray format;
        const QImage preview = decoded(DocFiles::makePreview(file, &placeholder), &format);
        SCOPED_TRACE(file.toStdString());
        EXPECT_FALSE(placeholder);
        EXPECT_EQ(format, "jpeg");
        EXPECT_EQ(preview.size(), DocFiles::fittedPreviewSize(c.size));
        EXPECT_NEAR(qGray(preview.pixel(preview.width() / 2, preview.height() / 2)), 60, 8);
    }
}

// A picture of 16 bits a channel decodes whole to twice the memory of an
// ordinary one: its preview is made a row at a time, holding a few
// megabytes, not the picture.
TEST_F(DocFilesTest, APreviewOfADeepPictureHoldsLittle)
{
    const struct { const char *why; QImage::Format format; QColor fill; } cases[] = {
        {"16-bit grey", QImage::Format_Grayscale16, QColor(70, 70, 70)},
        {"16-bit colour with transparency", QImage::Format_RGBA64, QColor(30, 160, 60)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        QImage picture(QSize(2400, 3200), c.format); // 61 MB at 8 bytes a pixel
        picture.fill(c.fill);
        const QString file = path(QStringLiteral("deep.png"));
        ASSERT_TRUE(picture.save(file));
        picture = QImage();
        bool placeholder = true;
        HeapCount::start();
        const QByteArray preview = DocFiles::makePreview(file, &placeholder);
        const HeapCount::Taken taken = HeapCount::taken();
        EXPECT_FALSE(placeholder);
        EXPECT_LT(taken.peakBytes, qint64(8) << 20);
        const QImage shown = decoded(preview);
        EXPECT_EQ(shown.size(), DocFiles::fittedPreviewSize(QSize(2400, 3200)));
        EXPECT_NEAR(shown.pixelColor(100, 100).green(), c.fill.green(), 4);
    }
}

// A zlib stream of `megabytes` MB of zeros, made without compressing them
// all: a block of a megabyte flushed whole decodes alone, so it is repeated.
QByteArray zeros(int megabytes)
{
    const QByteArray block(1 << 20, '\0');
    QByteArray first(64 * 1024, '\0'), again(64 * 1024, '\0');
    z_stream z{};
    deflateInit(&z, 9);
    const auto flush = [&](QByteArray &out) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(block.constData()));
        z.avail_in = uInt(block.size());
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, Z_FULL_FLUSH);
        out.resize(out.size() - qsizetype(z.avail_out));
    };
    flush(first); // with the stream's header
    flush(again);
    deflateEnd(&z);
    QByteArray stream = first;
    for (int i = 1; i < megabytes; ++i)
        stream += again;
    // An empty last block, then the sum of the data: for zeros, 1 and the length.
    stream += QByteArray("\x03\x00", 2);
    QByteArray sum(4, '\0');
    qToBigEndian(quint32((qint64(megabytes) << 20) % 65521) << 16 | 1u, sum.data());
    return stream + sum;
}

// A picture of more pixels than any page has, a few hundred kilobytes of
// zeros that decode to 289 million pixels of 16 bits, is refused alike by
// the preview and by the view, before a row of it is decoded.
TEST_F(DocFilesTest, ABombIsRefusedAlikeByThePreviewAndTheView)
{
    const quint32 side = 17000;
    QByteArray header(13, '\0');
    qToBigEndian(side, header.data());
    qToBigEndian(side, header.data() + 4);
    header[8] = 16; // grey
    const auto chunk = [](const QByteArray &type, const QByteArray &data) {
        QByteArray length(4, '\0');
        qToBigEndian(quint32(data.size()), length.data());
        return length + type + data + crc32Of(type + data);
    };
    // The rows, each a filter byte and 34,000 bytes, padded with zeros to whole megabytes.
    const int megabytes = int((qint64(side) * (2 * side + 1) >> 20) + 1);
    QByteArray rows = zeros(megabytes);
    const QString file = writeFile(QStringLiteral("bomb.png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header)
                                                                   + chunk("IDAT", rows) + chunk("IEND", {}));
    QByteArray check(1 << 20, '\x7f');
    uLongf checked = uLongf(check.size());
    rows.truncate(4096);
    ASSERT_NE(uncompress(reinterpret_cast<Bytef *>(check.data()), &checked, reinterpret_cast<const Bytef *>(rows.constData()),
                         uLong(rows.size())), Z_DATA_ERROR);
    ASSERT_EQ(check.count('\0'), check.size()) << "the stream unpacks to zeros";
    bool placeholder = false;
    const QByteArray preview = DocFiles::makePreview(file, &placeholder);
    EXPECT_TRUE(placeholder);
    EXPECT_EQ(preview, DocFiles::placeholderPng());
    Pictures::ReadCount count;
    EXPECT_TRUE(ShownPicture::read(file, QSize(2000, 2000), Pictures::PictureBytes, nullptr, &count).isNull());
    EXPECT_EQ(count.whole, QSize(int(side), int(side))) << "its header was read";
    EXPECT_EQ(count.work, 0);
}

// The warning of a save names the files without a preview and says why in
// true words: a picture has no password to be protected by.
TEST_F(DocFilesTest, PlaceholderWarningSaysWhatTheFilesAre)
{
    const QString overBound = writeFile(QStringLiteral("huge.png"), QByteArray("x"));
    DocFiles::markOverBound(overBound);
    const QString overBoundPdf = writeFile(QStringLiteral("long.pdf"), QByteArray("%PDF-1.4"));
    DocFiles::markOverBound(overBoundPdf);
    const QString overBoundTitle = Languages::text(PickedFiles::Cons_OverBoundTitle);
    const QString pictures = Languages::text(PickedFiles::Cons_PictureUnreadable);
    const QString locked = Languages::text(Languages::Cons_PreviewError);
    const QString none = Languages::text(Languages::Cons_PreviewError1);
    const QString tooLarge = Languages::text(PickedFiles::Cons_OverBound);
    const struct
    {
        QStringList files;
        QString title;
        QString text;
    } cases[] = {
        {{path(QStringLiteral("scan.jpg")), path(QStringLiteral("b.PNG"))}, pictures, QStringLiteral("scan.jpg, b.PNG\r") + none},
        {{path(QStringLiteral("scan.tif")), path(QStringLiteral("lettre.pdf"))}, locked, QStringLiteral("scan.tif, lettre.pdf\r") + none},
        {{path(QStringLiteral("lettre.pdf"))}, locked, QStringLiteral("lettre.pdf\r") + none},
        {{overBound}, pictures, QStringLiteral("huge.png\r") + tooLarge},
        // A PDF over the bounds has no password to be protected by.
        {{overBoundPdf}, overBoundTitle, QStringLiteral("long.pdf\r") + tooLarge},
        {{overBoundPdf, overBound}, overBoundTitle, QStringLiteral("long.pdf, huge.png\r") + tooLarge},
        {{overBoundPdf, path(QStringLiteral("scan.jpg"))}, overBoundTitle, QStringLiteral("long.pdf, scan.jpg\r") + none},
        {{overBoundPdf, path(QStringLiteral("lettre.pdf"))}, locked, QStringLiteral("long.pdf, lettre.pdf\r") + none},
    };
    for (const auto &c : cases) {
        const PickedFiles::Warning warning = PickedFiles::placeholderWarning(c.files);
        EXPECT_EQ(warning.title, c.title) << c.files.join(u' ').toStdString();
        EXPECT_EQ(warning.text, c.text) << c.files.join(u' ').toStdString();
    }
    EXPECT_TRUE(PickedFiles::placeholderWarning({}).title.isEmpty());
    EXPECT_NE(pictures, locked);
    EXPECT_NE(overBoundTitle, locked);
}

TEST_F(DocFilesTest, TransparencyIsFlattenedOnWhite)
{
    QImage picture(100, 100, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    const QString file = path(QStringLiteral("clear.png"));
    ASSERT_TRUE(picture.save(file));
    const QImage preview = decoded(DocFiles::makePreview(file));
    ASSERT_FALSE(preview.isNull());
    EXPECT_GT(qGray(preview.pixel(50, 50)), 250);
}

TEST_F(DocFilesTest, PreviewOfAPdfIsItsFirstPageFitted)
{
    const QString file = path(QStringLiteral("two pages.PDF"));
    ASSERT_TRUE(TestBytes::writeFile(file, TestBytes::pdf({QStringLiteral("one"), QStringLiteral("two")},
                                                          {.fills = {QColor(220, 0, 0), QColor(0, 0, 220)}})));
    bool placeholder = true;
    QByteArray format;
    const QImage preview = decoded(DocFiles::makePreview(file, &placeholder), &format);
    EXPECT_FALSE(placeholder);
    EXPECT_EQ(format, "jpeg");
    EXPECT_EQ(preview.size(), QSize(367, 520));
    const QColor middle = preview.pixelColor(183, 400);
    EXPECT_GT(middle.red(), 180);
    EXPECT_LT(middle.blue(), 60);
}

TEST_F(DocFilesTest, FilesThatCannotBeDrawnGiveThePlaceholder)
{
    const QByteArray pdf = TestBytes::pdf({QStringLiteral("secret")});
    const QString encrypted = writeFile(QStringLiteral("locked.pdf"), withPassword(pdf));
    QPdfDocument probe;
    ASSERT_EQ(probe.load(encrypted), QPdfDocument::Error::IncorrectPassword) << "fixture is not password-protected";

    // A PNG whose header claims 100,000 x 100,000 pixels and holds none.
    QByteArray absurdPng = TestBytes::picture({.size = {1, 1}, .format = "PNG"});
    absurdPng.replace(16, 8, QByteArray::fromHex("000186a0000186a0"));
    absurdPng.replace(29, 4, crc32Of(absurdPng.mid(12, 17)));

    QImage thin(1, 10000, QImage::Format_RGB32);
    thin.fill(Qt::black);
    ASSERT_TRUE(thin.save(path(QStringLiteral("thin.png"))));

    const QString files[] = {
        path(QStringLiteral("missing.jpg")),
        writeFile(QStringLiteral("damaged.pdf"), QByteArray("%PDF-1.4\n1 0 obj garbage")),
        writeFile(QStringLiteral("damaged.jpg"), QByteArray("\xff\xd8\xff\xe0 not really", 16)),
        writeFile(QStringLiteral("old.pct"), QByteArray(600, '\0')),
        writeFile(QStringLiteral("absurd.png"), absurdPng),
        encrypted,
        path(QStringLiteral("thin.png")),
        dir.path(),
    };
    for (const QString &file : files) {
        bool placeholder = false;
        EXPECT_EQ(DocFiles::makePreview(file, &placeholder), DocFiles::placeholderPng()) << file.toStdString();
        EXPECT_TRUE(placeholder) << file.toStdString();
    }

    QByteArray format;
    const QImage image = decoded(DocFiles::placeholderPng(), &format);
    EXPECT_EQ(format, "png");
    EXPECT_EQ(image.size(), QSize(380, 520));
    EXPECT_TRUE(image.hasAlphaChannel());
    EXPECT_EQ(image.pixelColor(5, 5), QColor(245, 245, 245));
    EXPECT_NE(image.pixelColor(106, 300), QColor(245, 245, 245)) << "the sheet outline is drawn";
}

// A file of our own that gives no preview (a new archive's first record)
// gets the placeholder and one warning; a drawable one warns nothing.
TEST_F(DocFilesTest, AnOwnFileWithoutPreviewGetsThePlaceholderAndAWarning)
{
    TestWindow m;
    const QString missing = path(QStringLiteral("gone.pdf"));
    EXPECT_EQ(m.intake().ownFilePage(missing, {}).preview, DocFiles::placeholderPng());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.at(0).operation, QStringLiteral("Warning"));
    EXPECT_EQ(messages.shown.at(0).title, Languages::text(Languages::Cons_PreviewError));
    EXPECT_EQ(messages.shown.at(0).text, Languages::text(Languages::Cons_PreviewError1));

    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(path(QStringLiteral("ok.bmp"))));
    EXPECT_NE(m.intake().ownFilePage(path(QStringLiteral("ok.bmp")), {}).preview, DocFiles::placeholderPng());
    EXPECT_EQ(messages.shown.size(), 1) << "a drawable file warns nothing";
}

TEST_F(DocFilesTest, RowPreviewFillsTheCacheOnceAndThenReusesIt)
{
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QString file = path(QStringLiteral("row.png"));
    ASSERT_TRUE(picture.save(file));

    QByteArray cache;
    EXPECT_EQ(DocFiles::rowPreview(cache, file).size(), QSize(40, 20));
    EXPECT_TRUE(cache.startsWith("\xff\xd8")) << "the cache holds the JPEG";

    // Changed on disk, the row keeps its earlier preview.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_EQ(DocFiles::rowPreview(cache, file).size(), QSize(40, 20));

    QByteArray fresh;
    EXPECT_EQ(DocFiles::rowPreview(fresh, file).size(), QSize(380, 520));
    EXPECT_EQ(fresh, DocFiles::placeholderPng());
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(DocFilesTest, WholeFileReadsGiveTheBytesOrTheFailure)
{
    QByteArray bytes;
    for (int i = 0; i < 70000; ++i)
        bytes += char(i % 251);
    const DocFiles::FileRead whole = DocFiles::readWholeFile(writeFile(QStringLiteral("data.tif"), bytes));
    ASSERT_EQ(whole.status, DocFiles::FileRead::Ok);
    EXPECT_EQ(whole.bytes, bytes);

    EXPECT_EQ(DocFiles::readWholeFile(path(QStringLiteral("missing.pdf"))).status, DocFiles::FileRead::Missing);

    // A folder exists but gives no stream: a failure, never empty bytes.
    const QString folder = path(QStringLiteral("folder.pdf"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const DocFiles::FileRead read = DocFiles::readWholeFile(folder);
    EXPECT_NE(read.status, DocFiles::FileRead::Ok);
    EXPECT_NE(read.status, DocFiles::FileRead::Missing);
    EXPECT_TRUE(read.bytes.isEmpty());
    EXPECT_EQ(DocFiles::failureText(read), QStringLiteral("OpenScanFile.Read error: 21"));
}

// Special files named like documents are refused at once, each with a
// failure text: nothing blocks on a FIFO, nothing reads /dev/zero.
TEST_F(DocFilesTest, OpenScanRefusesSpecialEmptyAndOversizeFiles)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.pdf"))).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path(QStringLiteral("zero.pdf"))));
    writeFile(QStringLiteral("empty.pdf"), {});
    for (const QString &name : {QStringLiteral("pipe.pdf"), QStringLiteral("zero.pdf"), QStringLiteral("empty.pdf")}) {
        const DocFiles::FileRead read = DocFiles::readWholeFile(path(name));
        EXPECT_NE(read.status, DocFiles::FileRead::Ok) << name.toStdString();
        EXPECT_NE(read.status, DocFiles::FileRead::Missing) << name.toStdString();
        EXPECT_FALSE(DocFiles::failureText(read).isEmpty()) << name.toStdString();
    }

    const QString doc = writeFile(QStringLiteral("doc.pdf"), QByteArray(5000, 'x'));
    const DocFiles::FileRead tooLarge = DocFiles::readWholeFile(doc, 4999);
    EXPECT_EQ(tooLarge.status, DocFiles::FileRead::TooLarge);
    EXPECT_TRUE(tooLarge.bytes.isEmpty());
    EXPECT_TRUE(DocFiles::failureText(tooLarge, 4999).contains(QStringLiteral("4999")));
    EXPECT_EQ(DocFiles::readWholeFile(doc, 5000).bytes.size(), 5000);
}

TEST_F(DocFilesTest, ExtractTextFoldsEveryPageOfAPdf)
{
    const QString file = path(QStringLiteral("a letter.PDF"));
    const QStringList pages = {QString::fromUtf8("Café Œuvre l'été"), QStringLiteral("Second PAGE")};
    ASSERT_TRUE(TestBytes::writeFile(file, TestBytes::pdf(pages)));
    const QString text = ScanFiles::SubExtractText(file);
    EXPECT_TRUE(text.contains(QStringLiteral("cafe ouvre lete"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("second page"))) << text.toStdString();
    EXPECT_LT(text.indexOf(QStringLiteral("cafe")), text.indexOf(QStringLiteral("second")));
}

TEST_F(DocFilesTest, ExtractTextGivesEmptyForOtherAndBrokenFiles)
{
    const QString pdfNamedJpg = path(QStringLiteral("page.jpg"));
    ASSERT_TRUE(TestBytes::writeFile(pdfNamedJpg, TestBytes::pdf({QStringLiteral("hidden")})));
    const QString files[] = {
        pdfNamedJpg,
        writeFile(QStringLiteral("damaged.pdf"), QByteArray("%PDF-1.4 nothing else")),
        path(QStringLiteral("missing.pdf")),
    };
    for (const QString &file : files)
        EXPECT_EQ(ScanFiles::SubExtractText(file), QString()) << file.toStdString();
}

TEST(DocFilesClearOCR, Table)
{
    const struct { const char *in, *out; } cases[] = {
        {"", ""},
        {"soeur", "sour"},
        {"  L'\xc3\x89t\xc3\xa9 \"SA\" 2024 ", "lete sa"},
        {"12 '\" 3", ""},
        {"kMDItemVersion", ""},
        {"Noe\xcc\x88l", "no\xcc\x88l"}, // a combining diaeresis stays
        {"\xc5\x92uvre \xc3\x86ther", "ouvre ather"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DocFiles::clearOCR(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

namespace {

// A pick of `names` (with their bytes) written in a folder of its own.
class PickedBoundsTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    std::atomic<bool> cancel{false};
    std::atomic<int> done{0};
    PickedFiles::Bounds bounds = [] {
        PickedFiles::Bounds b = PickedFiles::defaultBounds();
        b.fileMs = 3000;
        b.memoryBytes = qint64(768) << 20;
        return b;
    }();

    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(TestBytes::writeFile(path, bytes));
        return QDir::toNativeSeparators(path);
    }

    static long peakKilobytes()
    {
        rusage use{};
        getrusage(RUSAGE_SELF, &use);
        return use.ru_maxrss;
    }
};

} // namespace

// A PDF bomb among the picked files, first or last, gets the placeholder and
// no text and is marked as over the bounds; the files beside it are read as
// usual, and this process's memory does not grow with the bomb.
TEST_F(PickedBoundsTest, ABombGetsThePlaceholderAndNoTextWithinTheBounds)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "a sanitized build cannot cap the program's address space";
#endif
    ASSERT_FALSE(bounds.program.isEmpty());
    const QString bomb = file(QStringLiteral("bombe.pdf"), TestBytes::pdfBomb(7));
    const QString letter = file(QStringLiteral("lettre.pdf"), TestBytes::pdf({QStringLiteral("Garage Dupont")}));
    const long before = peakKilobytes();
    for (const QStringList &order : {QStringList{bomb, letter}, QStringList{letter, bomb}}) {
        SCOPED_TRACE(order.join(u' ').toStdString());
        const QVector<PickedFiles::Picked> picked = PickedFiles::read(order, {}, -1, cancel, &done, bounds);
        ASSERT_EQ(picked.size(), 2);
        const PickedFiles::Picked &b = picked.at(order.indexOf(bomb));
        const PickedFiles::Picked &l = picked.at(order.indexOf(letter));
        EXPECT_TRUE(b.overBound);
        EXPECT_EQ(b.preview, DocFiles::placeholderPng());
        EXPECT_TRUE(b.text.isEmpty());
        EXPECT_FALSE(l.overBound);
        EXPECT_NE(l.preview, DocFiles::placeholderPng());
        EXPECT_FALSE(decoded(l.preview).isNull());
        EXPECT_EQ(l.text, order.last() == letter ? QStringLiteral("garage dupont") : QString());
    }
    // Later reads in this process (the intake view, the company detection,
    // the save) give the placeholder and no text at once, until the file changes.
    EXPECT_TRUE(DocFiles::isOverBound(bomb));
    EXPECT_FALSE(DocFiles::isOverBound(letter));
    EXPECT_EQ(DocFiles::makePreview(bomb), DocFiles::placeholderPng());
    EXPECT_TRUE(ScanFiles::SubExtractText(bomb).isEmpty());
    EXPECT_LT(peakKilobytes() - before, 200 * 1024) << "the bomb was read in this process";
    ASSERT_TRUE(TestBytes::writeFile(bomb, TestBytes::pdf({QStringLiteral("Pharmacie du centre")})));
    EXPECT_FALSE(DocFiles::isOverBound(bomb));
    EXPECT_EQ(ScanFiles::SubExtractText(bomb), QStringLiteral("pharmacie du centre"));
}

// A sound PDF whose text alone goes over the bounds (200,000 pages) keeps
// its preview and is no file over the bounds for the view or the save: it
// is drawn again, and only its text is not asked again.
TEST_F(PickedBoundsTest, APdfWhoseTextAloneGoesOverTheBoundsKeepsItsPreview)
{
    const QString letter = file(QStringLiteral("long.pdf"), TestBytes::pdf({QStringLiteral("Garage Dupont")}));
    const QByteArray jpeg = TestBytes::jpeg();
    const QString drawn = file(QStringLiteral("drawn.jpg"), jpeg);
    const QString asked = dir.filePath(QStringLiteral("asked"));
    // Draws every preview asked, and never answers a text.
    bounds.program = file(QStringLiteral("reads-no-text"),
                          "#!/bin/sh\nwhile read -r what n; do\n"
                          "  dd bs=\"$n\" count=1 iflag=fullblock of=/dev/null 2>/dev/null\n"
                          "  echo \"$what\" >> '" + QFile::encodeName(asked) + "'\n"
                          "  case \"$what\" in\n"
                          "    p) printf '0 " + QByteArray::number(jpeg.size()) + " 0\\n'; cat '" + QFile::encodeName(drawn) + "' ;;\n"
                          "    *) exec sleep 600 ;;\n"
                          "  esac\n"
                          "done\n");
    QFile::setPermissions(bounds.program, QFile::permissions(bounds.program) | QFile::ExeOwner);
    bounds.fileMs = 1500;
    const QVector<PickedFiles::Picked> picked = PickedFiles::read({letter}, {}, -1, cancel, &done, bounds);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked.at(0).preview, jpeg);
    EXPECT_TRUE(picked.at(0).textOverBound);
    EXPECT_FALSE(picked.at(0).overBound);
    EXPECT_FALSE(picked.at(0).unread);
    EXPECT_TRUE(picked.at(0).text.isEmpty());
    EXPECT_FALSE(DocFiles::isOverBound(letter)) << "the view would not show it";
    EXPECT_TRUE(DocFiles::isTextOverBound(letter));
    const PickedFiles::Preview again = PickedFiles::preview(letter, cancel, bounds);
    EXPECT_EQ(again.bytes, jpeg);
    EXPECT_FALSE(again.placeholder);
    EXPECT_TRUE(PickedFiles::text(letter, cancel, bounds).isEmpty());
    QFile log(asked);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), QByteArray("p\nt\np\n"));
}

// A cancel amid one long file (a bomb without a time bound) ends the
// reading: the program is ended, the file is not listed.
TEST_F(PickedBoundsTest, ACancelActsAmidALongRead)
{
    bounds.fileMs = 24 * 3600 * 1000;
    bounds.memoryBytes = qint64(4) << 30;
    const QString letter = file(QStringLiteral("lettre.pdf"), TestBytes::pdf({QStringLiteral("Garage Dupont")}));
    const QString bomb = file(QStringLiteral("bombe.pdf"), TestBytes::pdfBomb(8));
    std::thread canceller([this] {
        while (done.load() < 1)
            std::this_thread::yield();
        cancel = true;
    });
    const QVector<PickedFiles::Picked> picked = PickedFiles::read({letter, bomb}, {}, -1, cancel, &done, bounds);
    canceller.join();
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked.at(0).path, letter);
    EXPECT_EQ(done.load(), 1);
}

// A file of the scan folder (the company detection, the save) is read by the
// text program within the bounds, never in this process: a bomb there ends
// only the program and is marked, the letter beside it is read, and a set
// cancel reads nothing. Without the program nothing is read.
TEST_F(PickedBoundsTest, AFileOfTheScanFolderIsReadByTheTextProgram)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "a sanitized build cannot cap the program's address space";
#endif
    ASSERT_FALSE(bounds.program.isEmpty());
    const QString bomb = file(QStringLiteral("bombe.pdf"), TestBytes::pdfBomb(7));
    const QString letter = file(QStringLiteral("lettre.pdf"), TestBytes::pdf({QStringLiteral("Garage Dupont")}));
    const long before = peakKilobytes();
    EXPECT_TRUE(PickedFiles::text(bomb, cancel, bounds).isEmpty());
    EXPECT_TRUE(DocFiles::isTextOverBound(bomb));
    EXPECT_LT(peakKilobytes() - before, 200 * 1024) << "the bomb was read in this process";
    EXPECT_EQ(PickedFiles::text(letter, cancel, bounds), QStringLiteral("garage dupont"));
    EXPECT_EQ(ScanFiles::SubExtractTextAside(letter, cancel), QStringLiteral("garage dupont"));
    EXPECT_EQ(ScanFiles::SubExtractText(letter), QStringLiteral("garage dupont"));
    PickedFiles::Bounds none = bounds;
    none.program.clear();
    EXPECT_TRUE(PickedFiles::text(letter, cancel, none).isEmpty());
    const PickedFiles::Preview unread = PickedFiles::preview(letter, cancel, none);
    EXPECT_EQ(unread.bytes, DocFiles::placeholderPng());
    EXPECT_TRUE(unread.unread);
    EXPECT_FALSE(DocFiles::isOverBound(letter));
    cancel = true;
    EXPECT_TRUE(PickedFiles::text(letter, cancel, bounds).isEmpty());
    EXPECT_TRUE(PickedFiles::text(letter, cancel, none).isEmpty());
}

// The program's answers are outside input: a program that is missing, ends
// of itself or answers out of its protocol (a line without end, counts over
// their caps or past any number, bytes nobody asked for, a flood of error
// output, nonsense, a preview that is no picture) gives the picked file the
// placeholder and no text, marked for the words that say why; the file is
// never read in this process, and what the program sent costs this process
// no memory.
TEST_F(PickedBoundsTest, AProgramOutOfItsProtocolGivesThePlaceholderAndWords)
{
    const auto script = [this](const QString &name, const QByteArray &body) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(TestBytes::writeFile(path, "#!/bin/sh\n" + body + '\n'));
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        return path;
    };
    struct Case
    {
        const char *name;
        QString program;
    };
    const Case cases[] = {
        {"missing", dir.filePath(QStringLiteral("no-such-program"))},
        {"ends at once", script("ends", "exit 0")},
        {"no line end", script("no-line-end", "head -c 100000 /dev/zero | tr '\\0' 7\nexec sleep 600")},
        {"huge count", script("huge", "printf '0 1000000000000 0\\n'\nhead -c 100000000 /dev/zero\nexec sleep 600")},
        {"overflow count", script("overflow", "printf '0 9223372036854775807 9223372036854775807\\n'\n"
                                              "head -c 100000000 /dev/zero\nexec sleep 600")},
        {"bytes nobody asked for", script("endless", "printf '1 0 0\\n'\nexec head -c 100000000 /dev/zero")},
        {"error flood", script("errors", "head -c 20000000 /dev/zero >&2\nexit 0")},
        {"nonsense", script("nonsense", "printf 'garage dupont\\n'\nexec sleep 600")},
        {"no picture", script("no-picture", "printf '0 10 0\\n0123456789'\nexec sleep 600")},
    };
    const QString first = file(QStringLiteral("premier.pdf"), TestBytes::pdf({QStringLiteral("Pharmacie")}));
    const QString letter = file(QStringLiteral("lettre.pdf"), TestBytes::pdf({QStringLiteral("Garage Dupont")}));
    const HeldMemory memory;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PickedFiles::Bounds fake = bounds;
        fake.program = c.program;
        const QVector<PickedFiles::Picked> picked = PickedFiles::read({first, letter}, {}, -1, cancel, &done, fake);
        ASSERT_EQ(picked.size(), 2);
        const PickedFiles::Picked &last = picked.at(1);
        EXPECT_TRUE(last.unread);
        EXPECT_FALSE(last.overBound);
        EXPECT_EQ(last.preview, DocFiles::placeholderPng());
        EXPECT_TRUE(last.text.isEmpty());
        EXPECT_TRUE(PickedFiles::text(letter, cancel, fake).isEmpty());
        const PickedFiles::Preview preview = PickedFiles::preview(letter, cancel, fake);
        EXPECT_EQ(preview.bytes, DocFiles::placeholderPng());
        EXPECT_TRUE(preview.unread || c.program.endsWith(QStringLiteral("endless")));
    }
    EXPECT_FALSE(DocFiles::isOverBound(letter));
    memory.expectLittleMore();
}
