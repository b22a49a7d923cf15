#include "viewer/shownpicture.h"

#include "common/testbytes.h"
#include "deeppng.h"
#include "deeptiff.h"
#include "hostilepictures.h"
#include "intake/heapcount.h"

#include <QBuffer>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <functional>
#include <tuple>

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A JPEG of two halves, as cameras and scanners write them: progressive or
// not, with an EXIF orientation or none (0).
QByteArray jpegHalves(QSize size, const QColor &left, const QColor &right, bool progressive, int orientation = 0,
                      bool grey = false)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(left);
    for (int y = 0; y < size.height(); ++y)
        std::fill_n(reinterpret_cast<QRgb *>(image.scanLine(y)) + size.width() / 2, size.width() - size.width() / 2,
                    right.rgb());
    if (grey)
        image = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(92);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
        return {};
    if (orientation == 0)
        return bytes;
    // APP1 "Exif": a little-endian TIFF header and one directory of one entry, the orientation.
    QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24);
    exif += char(orientation);
    exif += QByteArray(7, '\0');
    QByteArray segment("\xff\xe1", 2);
    segment += char((exif.size() + 2) >> 8);
    segment += char((exif.size() + 2) & 0xff);
    bytes.insert(2, segment + exif);
    return bytes;
}

using HostilePictures::Field;
using HostilePictures::tiffOf;

// The tags of a picture in strips: width, height, bits, compression,
// photometric, strip offsets, samples, rows a strip, strip byte counts.
QList<Field> stripsOf(quint32 width, quint32 height, quint32 bits, quint32 compression, quint32 samples,
                      quint32 rowsPerStrip, const QList<quint32> &offsets, const QList<quint32> &counts)
{
    return {{256, 4, {width}},       {257, 4, {height}},     {258, 3, {bits}},
            {259, 3, {compression}}, {262, 3, {1}},          {273, 4, offsets},
            {277, 3, {samples}},     {278, 4, {rowsPerStrip}}, {279, 4, counts}};
}

// A PNG's chunk with its CRC.
QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    const QByteArray body = QByteArray(type, 4) + data;
    chunk += body;
    QByteArray crc(4, '\0');
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))), crc.data());
    return chunk + crc;
}

// A deflate stream (zlib's wrapping, as PNG and TIFF hold it).
QByteArray deflated(const QByteArray &bytes) { return qCompress(bytes, 9).mid(4); }

// With KARTOVEX_FUZZ_SEEDS naming a folder, the cases' pictures are
// written there: the seed corpus of the readers' fuzz target (fuzz/README.md).
void seed(const char *name, const QByteArray &bytes)
{
    const QString folder = qEnvironmentVariable("KARTOVEX_FUZZ_SEEDS");
    if (folder.isEmpty())
        return;
    QString file = QString::fromUtf8(name);
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    TestBytes::writeFile(QDir(folder).filePath(file), bytes);
}

QImage readBytes(const QByteArray &bytes, QSize box, Pictures::ReadBounds bounds = {}, Pictures::ReadCount *count = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return Pictures::readShrunk(&buffer, box, bounds, count);
}

} // namespace

TEST(ShownPicture, FitsTheBoxAndTheBound)
{
    const struct { QSize size, box; qint64 bound; QSize fitted; } cases[] = {
        {{4960, 7016}, {2000, 2000}, qint64(160) << 20, {1413, 2000}},
        {{4960, 7016}, {8000, 8000}, qint64(32) << 20, {2435, 3444}},
        {{200, 100}, {2000, 2000}, qint64(160) << 20, {200, 100}},
        // Never below a pixel a side.
        {{100000, 1}, {2000, 2000}, qint64(160) << 20, {2000, 1}},
        {{}, {2000, 2000}, qint64(160) << 20, {}},
    };
    for (const auto &c : cases) {
        const QSize got = Pictures::fitted(c.size, c.box, c.bound);
        EXPECT_EQ(got, c.fitted) << c.size.width() << 'x' << c.size.height();
        EXPECT_LE(qint64(got.width()) * got.height() * 4, c.bound);
    }
}

// Every kind of picture, whatever its depth, channels, layout and
// compression, is read into the picture shown within the bound, which is
// a quarter of what it decodes to whole: the most the reading holds at any
// time, counted by the allocation functions, stays within it.
TEST(ShownPicture, EveryKindIsReadWithinTheBound)
{
    QTemporaryDir dir;
    const QSize size(1200, 1600); // 7.7 MB at 4 bytes a pixel, 15 MB at 8
    const qint64 bound = qint64(4) << 20;
    const QColor red(200, 30, 30), blue(30, 30, 200), dark(40, 40, 40), light(220, 220, 220), black(0, 0, 0),
        white(255, 255, 255), clear(0, 0, 0, 0), halfDark(40, 40, 40, 128);
    using Write = std::function<QByteArray(QSize size, const QColor &left, const QColor &right)>;
    const auto png = [](DeepPng::Kind kind) -> Write {
        return [=](QSize size, const QColor &left, const QColor &right) { return DeepPng::halves(kind, size, left, right); };
    };
    const auto tiff = [&dir](DeepTiff::Kind kind) -> Write {
        return [=, &dir](QSize size, const QColor &left, const QColor &right) {
            const QString path = dir.filePath(QStringLiteral("kind.tif"));
            return DeepTiff::write(path, kind, size, left, right) ? fileBytes(path) : QByteArray();
        };
    };
    const auto jpeg = [](bool progressive, bool grey = false) -> Write {
        return [=](QSize size, const QColor &left, const QColor &right) {
            return jpegHalves(size, left, right, progressive, 0, grey);
        };
    };
    // As large as the bound lets it be beside what the reading holds: a band
    // of tiles, or the coefficients of a progressive JPEG, takes more.
    const struct { const char *why; Write write; QColor left, right; int tolerance; int width = 700; } cases[] = {
        {"48-bit colour PNG", png(DeepPng::Kind::Rgb48), red, blue, 0},
        {"16-bit grey PNG", png(DeepPng::Kind::Grey16), dark, light, 0},
        {"16-bit grey PNG with transparency", png(DeepPng::Kind::GreyAlpha32), dark, clear, 0},
        {"8-bit grey PNG with transparency", png(DeepPng::Kind::GreyAlpha16), halfDark, clear, 1},
        {"48-bit colour PNG, interlaced", png(DeepPng::Kind::Rgb48Interlaced), blue, red, 0},
        {"palette PNG with a transparent colour", png(DeepPng::Kind::Palette8), red, clear, 0},
        {"2-bit grey PNG", png(DeepPng::Kind::Grey2), QColor(85, 85, 85), white, 0},
        {"48-bit colour TIFF in one strip", tiff(DeepTiff::Kind::Rgb48), red, blue, 0},
        {"16-bit grey TIFF", tiff(DeepTiff::Kind::Grey16), dark, light, 0},
        {"16-bit grey TIFF with transparency", tiff(DeepTiff::Kind::GreyAlpha32), dark, clear, 0},
        {"8-bit grey TIFF with transparency", tiff(DeepTiff::Kind::GreyAlpha16), halfDark, clear, 1},
        {"CMYK TIFF", tiff(DeepTiff::Kind::Cmyk32), red, blue, 2},
        {"palette TIFF", tiff(DeepTiff::Kind::Palette8), red, blue, 0},
        {"tiled 48-bit TIFF", tiff(DeepTiff::Kind::Tiled48), red, blue, 0, 500},
        {"TIFF in separate planes", tiff(DeepTiff::Kind::Planes24), red, blue, 0},
        {"YCbCr TIFF in JPEG strips", tiff(DeepTiff::Kind::YCbCrJpeg), red, blue, 12},
        {"fax TIFF", tiff(DeepTiff::Kind::Fax), black, white, 0},
        {"uncompressed big-endian TIFF", tiff(DeepTiff::Kind::Rgb24Plain), red, blue, 0},
        {"baseline JPEG", jpeg(false), red, blue, 12},
        {"progressive JPEG", jpeg(true), red, blue, 12, 600},
        {"grey JPEG", jpeg(false, true), dark, light, 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QByteArray bytes = c.write(size, c.left, c.right);
        ASSERT_FALSE(bytes.isEmpty());
        seed(c.why, c.write(QSize(64, 48), c.left, c.right));

        Pictures::ReadBounds bounds;
        bounds.heldBytes = bound;
        HeapCount::start();
        const QImage shown = readBytes(bytes, QSize(2000, 2000), bounds);
        const HeapCount::Taken taken = HeapCount::taken();
        ASSERT_FALSE(shown.isNull());
        EXPECT_LE(taken.peakBytes, bound) << "held while it was read";
        EXPECT_GE(shown.width(), c.width);
        EXPECT_NEAR(double(shown.width()) / shown.height(), 0.75, 0.01);
        for (const auto &[x, colour] : {std::pair{shown.width() / 4, c.left}, std::pair{shown.width() * 3 / 4, c.right}}) {
            const QColor got = shown.pixelColor(x, shown.height() / 2);
            EXPECT_NEAR(got.alpha(), colour.alpha(), c.tolerance) << x;
            if (colour.alpha() == 0)
                continue;
            EXPECT_NEAR(got.red(), colour.red(), c.tolerance) << x;
            EXPECT_NEAR(got.green(), colour.green(), c.tolerance) << x;
            EXPECT_NEAR(got.blue(), colour.blue(), c.tolerance) << x;
        }
    }
}

// The same grey pixels with the same transparency are drawn alike, read
// from a PNG or from a TIFF, small or over the bound.
TEST(ShownPicture, GreyWithTransparencyIsDrawnAlikeInPngAndTiff)
{
    QTemporaryDir dir;
    const QColor halfDark(60, 60, 60, 100), opaque(200, 200, 200);
    for (const QSize size : {QSize(60, 80), QSize(1200, 1600)}) {
        SCOPED_TRACE(size.width());
        const QString tiffPath = dir.filePath(QStringLiteral("grey.tif"));
        ASSERT_TRUE(DeepTiff::write(tiffPath, DeepTiff::Kind::GreyAlpha16, size, halfDark, opaque));
        const QImage fromPng = readBytes(DeepPng::halves(DeepPng::Kind::GreyAlpha16, size, halfDark, opaque), QSize(400, 400));
        const QImage fromTiff = ShownPicture::read(tiffPath, QSize(400, 400), Pictures::PictureBytes);
        ASSERT_FALSE(fromPng.isNull());
        ASSERT_EQ(fromPng.size(), fromTiff.size());
        EXPECT_EQ(fromPng.convertToFormat(QImage::Format_ARGB32), fromTiff.convertToFormat(QImage::Format_ARGB32));
        const QColor left = fromTiff.pixelColor(fromTiff.width() / 4, fromTiff.height() / 2);
        EXPECT_NEAR(left.alpha(), 100, 1);
        EXPECT_NEAR(left.red(), 60, 2);
    }
}

// A TIFF's orientation tag and a JPEG's EXIF orientation turn the picture
// read by rows as the toolkit turns the one it decodes whole.
TEST(ShownPicture, APictureIsTurnedAsItsOrientationSays)
{
    QTemporaryDir dir;
    const QSize size(300, 200);
    for (const char *format : {"tiff", "jpeg"}) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(format);
            SCOPED_TRACE(orientation);
            const QString path = dir.filePath(QStringLiteral("o%1.%2").arg(orientation).arg(QLatin1String(format)));
            if (format == QByteArray("tiff")) {
                ASSERT_TRUE(DeepTiff::write(path, DeepTiff::Kind::Rgb48, size, Qt::red, Qt::blue, orientation));
            } else {
                ASSERT_TRUE(TestBytes::writeFile(path, jpegHalves(size, Qt::red, Qt::blue, orientation % 2 == 0, orientation)));
            }
            seed(qPrintable(QFileInfo(path).fileName()), fileBytes(path));
            QImageReader reader(path);
            reader.setAutoTransform(true);
            const QImage whole = reader.read();
            const QImage read = ShownPicture::read(path, QSize(1000, 1000), Pictures::PictureBytes);
            ASSERT_FALSE(whole.isNull());
            ASSERT_EQ(read.size(), whole.size());
            for (const auto &[fx, fy] : {std::pair{0.25, 0.25}, std::pair{0.75, 0.25}, std::pair{0.25, 0.75}, std::pair{0.75, 0.75}}) {
                const QColor a = read.pixelColor(int(fx * read.width()), int(fy * read.height()));
                const QColor b = whole.pixelColor(int(fx * whole.width()), int(fy * whole.height()));
                EXPECT_NEAR(a.red(), b.red(), 16) << fx << ' ' << fy;
                EXPECT_NEAR(a.blue(), b.blue(), 16) << fx << ' ' << fy;
            }
        }
    }
}

// A header that asks for more than the file's bytes can hold or the bounds
// allow is refused before any row is decoded and before anything is
// allocated for it: a null picture, no work counted, a few kilobytes held.
TEST(ShownPicture, CraftedHeadersAreRefusedBeforeAnyWork)
{
    const QByteArray zeroRows = deflated(QByteArray(30 * 4000, '\0'));
    const auto zlibSize = quint32(zeroRows.size());
    QList<quint32> shared(2000, 8), sharedCounts(2000, zlibSize);
    const QByteArray rows200 = deflated(QByteArray(200 * 201, '\0'));
    // A PNG of 200 x 200,000 grey pixels whose data holds 200 rows.
    QByteArray ihdr(13, '\0');
    qToBigEndian(quint32(200), ihdr.data());
    qToBigEndian(quint32(200000), ihdr.data() + 4);
    ihdr[8] = 8;
    const QByteArray tallPng = QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", rows200)
                               + pngChunk("IEND", {});
    // A JPEG whose frame says 65,500 x 65,500.
    QByteArray hugeJpeg = TestBytes::jpeg({16, 16}, Qt::red);
    const qsizetype frame = hugeJpeg.indexOf(QByteArray("\xff\xc0", 2));
    ASSERT_GT(frame, 0);
    qToBigEndian(quint16(65500), hugeJpeg.data() + frame + 5);
    qToBigEndian(quint16(65500), hugeJpeg.data() + frame + 7);
    using Outcome = Pictures::ReadOutcome;
    const struct { const char *why; QByteArray bytes; Outcome outcome; } cases[] = {
        {"a pixel of 65,535 samples in one uncompressed strip",
         tiffOf(stripsOf(20000, 2000, 16, 1, 65535, 2000, {8}, {100}), QByteArray(100, '\x7f')), Outcome::Unsupported},
        {"200,000 x 2,000 pixels of 65,535 samples",
         tiffOf(stripsOf(200000, 2000, 16, 1, 65535, 2000, {8}, {100}), QByteArray(100, '\x7f')), Outcome::OverBounds},
        {"2,000 strips sharing one deflate stream, 240 million pixels",
         tiffOf(stripsOf(4000, 60000, 8, 8, 1, 30, shared, sharedCounts), zeroRows), Outcome::Damaged},
        {"2,000 strips sharing one deflate stream, 8 billion pixels",
         tiffOf(stripsOf(4000, 2000000, 8, 8, 1, 1000, shared, sharedCounts), zeroRows), Outcome::OverBounds},
        {"a TIFF declaring a thousand times the rows its strip holds",
         tiffOf(stripsOf(200, 200000, 8, 8, 1, 200000, {8}, {quint32(rows200.size())}), rows200), Outcome::Damaged},
        {"sides of four billion pixels each",
         tiffOf(stripsOf(4000000000u, 4000000000u, 8, 8, 1, 1, {8}, {64}), QByteArray(64, '\0')), Outcome::Damaged},
        {"an uncompressed strip past the file's end",
         tiffOf(stripsOf(4000, 4000, 8, 1, 1, 4000, {8}, {16000000}), QByteArray(64, '\0')), Outcome::Damaged},
        {"an unknown compression", tiffOf(stripsOf(64, 64, 8, 60000, 1, 64, {8}, {4096}), QByteArray(4096, '\0')),
         Outcome::Unsupported},
        {"tiles sharing one offset",
         tiffOf({{256, 4, {4096}}, {257, 4, {4096}}, {258, 3, {8}}, {259, 3, {8}}, {262, 3, {1}}, {277, 3, {1}},
                 {322, 4, {256}}, {323, 4, {256}}, {324, 4, QList<quint32>(256, 8)},
                 {325, 4, QList<quint32>(256, quint32(deflated(QByteArray(65536, '\0')).size()))}},
                deflated(QByteArray(65536, '\0'))),
         Outcome::Damaged},
        {"a PNG declaring a thousand times the rows its data holds", tallPng, Outcome::Damaged},
        {"a JPEG of 65,500 x 65,500", hugeJpeg, Outcome::OverBounds},
        // Sound files whose inflating alone would take seconds.
        {"a 0.76 MB PNG of 16,384 x 16,384 black pixels", HostilePictures::pngOfZeros({16384, 16384}, 8, 2),
         Outcome::OverBounds},
        {"a 16-bit RGBA PNG of 16,384 x 8,192 clear pixels, 1 GB of rows",
         HostilePictures::pngOfZeros({16384, 8192}, 16, 6), Outcome::OverBounds},
        // Each scan of a progressive file passes over every block it declares.
        {"a 350-byte progressive arithmetic-coded JPEG declaring 16,384 x 16,384",
         HostilePictures::jpegDeclaring({16, 16}, {16384, 16384}, true, true), Outcome::Damaged},
        {"a progressive JPEG of 16 x 16 declaring 16,384 x 16,384",
         HostilePictures::jpegDeclaring({16, 16}, {16384, 16384}, true, false), Outcome::Damaged},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        if (c.bytes.size() < 65536)
            seed(c.why, c.bytes);
        Pictures::ReadCount count;
        HeapCount::start();
        const QImage shown = readBytes(c.bytes, QSize(2000, 2000), {}, &count);
        const HeapCount::Taken taken = HeapCount::taken();
        EXPECT_TRUE(shown.isNull());
        EXPECT_EQ(count.work, 0) << "rows decoded";
        EXPECT_EQ(count.outcome, c.outcome);
        EXPECT_LT(taken.peakBytes, qint64(1) << 20);
    }
}

// Past its last row a stream may hold gigabytes of zeros, which libpng
// inflates to check the stream's end: the reading stops at the last row,
// reading no more of the file than the rows and a buffer, and the picture
// is whole, its last row too.
TEST(ShownPicture, AReadingStopsAtThePicturesLastRow)
{
    const QColor red(200, 30, 30), blue(30, 30, 200), green(30, 200, 30);
    const QSize size(1000, 1000);
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "in one pass");
        // 256 MB of zeros past the rows: a 270 kB file.
        const QByteArray bytes = HostilePictures::pngWithSurplus(size, red, blue, green, 256, interlaced);
        seed(interlaced ? "interlaced PNG with zeros past its rows" : "PNG with zeros past its rows",
             HostilePictures::pngWithSurplus({64, 48}, red, blue, green, 16, interlaced));
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        Pictures::ReadCount count;
        const QImage shown = Pictures::readShrunk(&buffer, size, {}, &count);
        ASSERT_EQ(shown.size(), size);
        EXPECT_EQ(count.outcome, Pictures::ReadOutcome::Read);
        EXPECT_LT(buffer.pos(), 64 * 1024) << "of " << bytes.size() << " bytes";
        for (const auto &[x, y, colour] : {std::tuple{10, 500, red}, std::tuple{990, 500, blue}, std::tuple{500, 999, green}})
            EXPECT_EQ(shown.pixelColor(x, y), colour) << x << ',' << y;
    }
}

// A progressive JPEG whose scans go on and on (its last scan repeated 300
// times) stops at a bound of scans: each one passes over the whole picture.
TEST(ShownPicture, AJpegOfEndlessScansStops)
{
    const QSize size(400, 400);
    QByteArray bytes = jpegHalves(size, Qt::red, Qt::blue, true);
    const qsizetype lastScan = bytes.lastIndexOf(QByteArray("\xff\xda", 2));
    ASSERT_GT(lastScan, 0);
    ASSERT_TRUE(bytes.endsWith(QByteArray("\xff\xd9", 2)));
    const QByteArray scan = bytes.mid(lastScan, bytes.size() - 2 - lastScan);
    QByteArray endless = bytes.left(bytes.size() - 2);
    for (int i = 0; i < 300; ++i)
        endless += scan;
    endless += QByteArray("\xff\xd9", 2);

    Pictures::ReadCount sound, count;
    ASSERT_FALSE(readBytes(bytes, size, {}, &sound).isNull());
    EXPECT_TRUE(readBytes(endless, size, {}, &count).isNull());
    const qint64 pixels = qint64(size.width()) * size.height();
    EXPECT_GT(count.work, sound.work);
    EXPECT_LT(count.work, 120 * pixels) << "it stopped after a bounded number of scans";
}

// The work a reading may do is bounded too: over it, the reading stops.
// A PNG's counts its pixels and the bytes its rows inflate to (6 a pixel
// and a filter byte a row), three units each.
TEST(ShownPicture, AReadingStopsAtItsBoundOfWork)
{
    const QSize size(500, 400);
    const QByteArray png = DeepPng::halves(DeepPng::Kind::Rgb48, size, Qt::red, Qt::blue);
    Pictures::ReadBounds bounds;
    Pictures::ReadCount count;
    ASSERT_FALSE(readBytes(png, size, bounds, &count).isNull());
    const qint64 pixels = qint64(size.width()) * size.height();
    const qint64 inflated = qint64(size.height()) * (size.width() * 6 + 1);
    EXPECT_EQ(count.work, 3 * (pixels + inflated));
    bounds.work = count.work / 2;
    EXPECT_TRUE(readBytes(png, size, bounds, &count).isNull());
    EXPECT_EQ(count.outcome, Pictures::ReadOutcome::OverBounds);
    EXPECT_EQ(count.work, 0) << "refused from its header, before any row";
}

// What the picture libraries say of a file they read (a value out of its
// range, bytes out of place, a chunk's bad check sum) stays off the error
// output: the picture shows or its placeholder does.
TEST(ShownPicture, TheLibrariesWarningsStayOffTheErrorOutput)
{
    QTemporaryDir dir;
    // An orientation of 9, which no picture has.
    QList<Field> oriented = stripsOf(16, 16, 8, 1, 1, 16, {8}, {256});
    oriented.append({274, 3, {9}});
    QByteArray png = DeepPng::halves(DeepPng::Kind::Grey16, QSize(16, 16), Qt::red, Qt::blue);
    // A text chunk whose check sum is wrong, after the header.
    QByteArray text = pngChunk("tEXt", QByteArray("Comment\0bad", 11));
    text[text.size() - 1] = char(text.at(text.size() - 1) ^ 0x55);
    png.insert(33, text);
    // Bytes out of place between two markers.
    QByteArray jpeg = TestBytes::jpeg({16, 16}, Qt::red);
    jpeg.insert(jpeg.indexOf(QByteArray("\xff\xdb", 2)), QByteArray(58, '\x11'));
    const struct { const char *why; QByteArray bytes; } cases[] = {
        {"TIFF", tiffOf(oriented, QByteArray(256, '\x40'))},
        {"PNG", png},
        {"JPEG", jpeg},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QString path = dir.filePath(QStringLiteral("warned"));
        ASSERT_TRUE(TestBytes::writeFile(path, c.bytes));
        const QString said = dir.filePath(QStringLiteral("said"));
        std::fflush(stderr);
        const int saved = ::dup(2);
        const int into = ::open(QFile::encodeName(said).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(into, 0);
        ::dup2(into, 2);
        const QImage shown = ShownPicture::read(path, QSize(64, 64), Pictures::PictureBytes);
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        ::close(into);
        EXPECT_FALSE(shown.isNull());
        EXPECT_EQ(fileBytes(said), QByteArray());
    }
}

// A reading that gives no picture says why: the view says it in words.
TEST(ShownPicture, AReadingThatGivesNoPictureSaysWhy)
{
    QTemporaryDir dir;
    const QByteArray png = DeepPng::halves(DeepPng::Kind::Rgb48, QSize(300, 400), Qt::red, Qt::blue);
    ASSERT_TRUE(DeepTiff::write(dir.filePath("strips.tif"), DeepTiff::Kind::GreyAlpha32, QSize(300, 400), Qt::red, Qt::blue));
    const QByteArray tiff = fileBytes(dir.filePath("strips.tif"));
    // The file's first strip damaged: its compressed bytes start after the 8-byte header.
    QByteArray damaged = tiff;
    damaged.replace(8, 64, QByteArray(64, '\xff'));
    const QByteArray bmp = TestBytes::picture({.size = {60, 40}, .fill = Qt::red, .format = "BMP"});
    const std::atomic<bool> set{true}, unset{false};
    using Outcome = Pictures::ReadOutcome;
    const struct {
        const char *why;
        QByteArray bytes;
        const std::atomic<bool> *cancel;
        Outcome outcome;
    } cases[] = {
        {"whole", png, &unset, Outcome::Read},
        {"cut short", png.left(png.size() / 2), &unset, Outcome::Damaged},
        {"no picture", "a letter", &unset, Outcome::Unsupported},
        {"cancelled", png, &set, Outcome::Cancelled},
        {"whole TIFF", tiff, &unset, Outcome::Read},
        {"TIFF damaged in its first strip", damaged, &unset, Outcome::Damaged},
        {"a PNG behind a TIFF's first bytes", QByteArrayLiteral("II*\0") + png, &unset, Outcome::Damaged},
        {"cancelled TIFF", tiff, &set, Outcome::Cancelled},
        {"cancelled JPEG", jpegHalves(QSize(300, 400), Qt::red, Qt::blue, true), &set, Outcome::Cancelled},
        {"a sound TIFF of 32-bit floating-point samples", HostilePictures::floatTiff({64, 48}), &unset,
         Outcome::Unsupported},
        {"a JPEG cut after its header", TestBytes::jpeg({16, 16}, Qt::red).left(160), &unset, Outcome::Damaged},
        {"whole BMP", bmp, &unset, Outcome::Read},
        {"BMP cut in its header", bmp.left(20), &unset, Outcome::Damaged},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        seed(c.why, c.bytes);
        Pictures::ReadBounds bounds;
        bounds.cancel = c.cancel;
        Pictures::ReadCount count;
        EXPECT_EQ(!readBytes(c.bytes, QSize(30, 40), bounds, &count).isNull(), c.outcome == Outcome::Read);
        EXPECT_EQ(count.outcome, c.outcome);
    }
}
