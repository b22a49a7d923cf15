#include "viewer/shownpicture.h"

#include "common/testbytes.h"
#include "deeppng.h"
#include "intake/heapcount.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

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

// A PNG of 16 bits a channel decodes whole to 8 bytes a pixel: over the
// bound, it is read row by row into the picture shown, and the reading
// holds no more than the bound at any time, whatever its channels.
TEST(ShownPicture, APngOfSixteenBitsAChannelOverTheBoundIsReadWithinIt)
{
    QTemporaryDir dir;
    const QSize size(1200, 1600); // 15 MB decoded whole
    const qint64 bound = qint64(4) << 20;
    const QColor red(255, 0, 0), blue(0, 0, 255), dark(32, 32, 32), clear(0, 0, 0, 0);
    const struct { const char *why; DeepPng::Kind kind; int colourType; QColor left, right; } cases[] = {
        {"48-bit colour", DeepPng::Kind::Rgb48, 2, red, blue},
        {"16-bit grey with transparency", DeepPng::Kind::GreyAlpha32, 4, dark, clear},
        {"48-bit colour, interlaced", DeepPng::Kind::Rgb48Interlaced, 2, blue, red},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QByteArray png = DeepPng::halves(c.kind, size, c.left, c.right);
        ASSERT_EQ(DeepPng::header(png).depth, 16);
        ASSERT_EQ(DeepPng::header(png).colourType, c.colourType);
        const QString path = dir.filePath(QString::fromLatin1(c.why) + QStringLiteral(".png"));
        ASSERT_TRUE(TestBytes::writeFile(path, png));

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

TEST(ShownPicture, ADamagedOrCancelledPngIsNoPicture)
{
    const QByteArray png = DeepPng::halves(DeepPng::Kind::Rgb48, QSize(300, 400), Qt::red, Qt::blue);
    const std::atomic<bool> set{true}, unset{false};
    const struct { const char *why; QByteArray bytes; const std::atomic<bool> *cancel; bool read; } cases[] = {
        {"whole", png, &unset, true},
        {"cut short", png.left(png.size() / 2), &unset, false},
        {"no PNG", "a letter", &unset, false},
        {"cancelled", png, &set, false},
    };
    for (const auto &c : cases) {
        QBuffer buffer;
        buffer.setData(c.bytes);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_EQ(!ShownPicture::pngRows(&buffer, QSize(30, 40), c.cancel).isNull(), c.read) << c.why;
    }
}
