#include "viewer/shownpicture.h"

#include "common/testbytes.h"
#include "deeppng.h"
#include "deeptiff.h"
#include "intake/heapcount.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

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
        const QSize got = ShownPicture::fitted(c.size, c.box, c.bound);
        EXPECT_EQ(got, c.fitted) << c.size.width() << 'x' << c.size.height();
        EXPECT_LE(qint64(got.width()) * got.height() * 4, c.bound);
    }
}

// A picture of 16 bits a channel decodes whole to 8 bytes a pixel: over the
// bound, a PNG or a TIFF is read row by row into the picture shown, and the
// reading holds no more than the bound at any time, whatever its channels.
TEST(ShownPicture, APictureOfSixteenBitsAChannelOverTheBoundIsReadWithinIt)
{
    QTemporaryDir dir;
    const QSize size(1200, 1600); // 15 MB decoded whole
    const qint64 bound = qint64(4) << 20;
    const QColor red(255, 0, 0), blue(0, 0, 255), dark(32, 32, 32), clear(0, 0, 0, 0);
    using Write = std::function<bool(const QString &path, const QColor &left, const QColor &right)>;
    const auto png = [size](DeepPng::Kind kind, int colourType) -> Write {
        return [=](const QString &path, const QColor &left, const QColor &right) {
            const QByteArray bytes = DeepPng::halves(kind, size, left, right);
            return DeepPng::header(bytes).depth == 16 && DeepPng::header(bytes).colourType == colourType
                   && TestBytes::writeFile(path, bytes);
        };
    };
    const auto tiff = [size](DeepTiff::Kind kind) -> Write {
        return [=](const QString &path, const QColor &left, const QColor &right) {
            return DeepTiff::write(path, kind, size, left, right);
        };
    };
    const struct { const char *why; const char *suffix; Write write; QColor left, right; } cases[] = {
        {"48-bit colour", ".png", png(DeepPng::Kind::Rgb48, 2), red, blue},
        {"16-bit grey with transparency", ".png", png(DeepPng::Kind::GreyAlpha32, 4), dark, clear},
        {"48-bit colour, interlaced", ".png", png(DeepPng::Kind::Rgb48Interlaced, 2), blue, red},
        {"48-bit colour TIFF, one strip", ".tif", tiff(DeepTiff::Kind::Rgb48), red, blue},
        {"16-bit grey TIFF with transparency", ".tif", tiff(DeepTiff::Kind::GreyAlpha32), dark, clear},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QString path = dir.filePath(QString::fromLatin1(c.why) + QString::fromLatin1(c.suffix));
        ASSERT_TRUE(c.write(path, c.left, c.right));

        HeapCount::start();
        const QImage shown = ShownPicture::read(path, QSize(2000, 2000), bound);
        const HeapCount::Taken taken = HeapCount::taken();
        ASSERT_FALSE(shown.isNull());
        EXPECT_LE(taken.peakBytes, bound) << "held while it was read";
        EXPECT_LE(shown.sizeInBytes(), bound);
        // As large as the bound lets it be, its aspect kept.
        EXPECT_GE(shown.width(), 700);
        EXPECT_NEAR(double(shown.width()) / shown.height(), 0.75, 0.01);
        for (const auto &[x, colour] : {std::pair{shown.width() / 4, c.left}, std::pair{shown.width() * 3 / 4, c.right}}) {
            const QColor got = shown.pixelColor(x, shown.height() / 2);
            EXPECT_EQ(got.alpha(), colour.alpha()) << x;
            if (colour.alpha() == 255) {
                EXPECT_EQ(got.rgb(), colour.rgb()) << x;
            }
        }
    }
}

// A scan's orientation tag turns the picture read row by row as it turns
// the one the toolkit decodes whole.
TEST(ShownPicture, ATiffReadByRowsIsTurnedAsItsOrientationSays)
{
    QTemporaryDir dir;
    const QSize size(1200, 1600);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QString path = dir.filePath(QStringLiteral("o%1.tif").arg(orientation));
        ASSERT_TRUE(DeepTiff::write(path, DeepTiff::Kind::Rgb48, size, Qt::red, Qt::blue, orientation));
        const QImage byRows = ShownPicture::read(path, QSize(400, 400), qint64(4) << 20);
        const QImage whole = ShownPicture::read(path, QSize(400, 400), qint64(64) << 20);
        ASSERT_FALSE(byRows.isNull());
        ASSERT_FALSE(whole.isNull());
        EXPECT_EQ(byRows.width() > byRows.height(), whole.width() > whole.height());
        for (const auto &[fx, fy] : {std::pair{0.25, 0.25}, std::pair{0.75, 0.25}, std::pair{0.25, 0.75}, std::pair{0.75, 0.75}}) {
            EXPECT_EQ(byRows.pixelColor(int(fx * byRows.width()), int(fy * byRows.height())).rgb(),
                      whole.pixelColor(int(fx * whole.width()), int(fy * whole.height())).rgb())
                << fx << ' ' << fy;
        }
    }
}

TEST(ShownPicture, ADamagedOrCancelledPictureIsNoPicture)
{
    QTemporaryDir dir;
    const QByteArray png = DeepPng::halves(DeepPng::Kind::Rgb48, QSize(300, 400), Qt::red, Qt::blue);
    ASSERT_TRUE(DeepTiff::write(dir.filePath("strips.tif"), DeepTiff::Kind::GreyAlpha32, QSize(300, 400), Qt::red, Qt::blue));
    QFile file(dir.filePath("strips.tif"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray tiff = file.readAll();
    // The file's first strip damaged: its compressed bytes start after the 8-byte header.
    QByteArray damaged = tiff;
    damaged.replace(8, 64, QByteArray(64, '\xff'));
    const auto pngRows = &ShownPicture::pngRows;
    const auto tiffRows = &ShownPicture::tiffRows;
    const std::atomic<bool> set{true}, unset{false};
    const struct {
        const char *why;
        QByteArray bytes;
        QImage (*rows)(QIODevice *, QSize, const std::atomic<bool> *);
        const std::atomic<bool> *cancel;
        bool read;
    } cases[] = {
        {"whole", png, pngRows, &unset, true},
        {"cut short", png.left(png.size() / 2), pngRows, &unset, false},
        {"no PNG", "a letter", pngRows, &unset, false},
        {"cancelled", png, pngRows, &set, false},
        {"whole TIFF", tiff, tiffRows, &unset, true},
        {"TIFF damaged in its first strip", damaged, tiffRows, &unset, false},
        {"no TIFF", "a letter", tiffRows, &unset, false},
        {"a PNG as a TIFF", png, tiffRows, &unset, false},
        {"cancelled TIFF", tiff, tiffRows, &set, false},
    };
    for (const auto &c : cases) {
        QBuffer buffer;
        buffer.setData(c.bytes);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_EQ(!c.rows(&buffer, QSize(30, 40), c.cancel).isNull(), c.read) << c.why;
    }
}
