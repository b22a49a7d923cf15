/*
 * Tests Pictures: the named accessors read PNGs from the ":/pictures" resources and hand back the
 * same held image on each call. A Slot retries a missing file until it loads. The tests also cover
 * tinting, the folder colour codes, placeholder and curl geometry, and RetinaCanvas's stretched
 * backdrop.
 */
#include "kit/pictures.h"
#include "kit/retinacanvas.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Pictures, PicOkReadsTheCapitalKFile)
{
    // Resource lookup is case-sensitive: no "PicOk.png" exists, so PicOk() must load "PicOK.png".
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/pictures/PicOk.png")));
    const QImage ok = Pictures::PicOk();
    ASSERT_FALSE(ok.isNull());
    EXPECT_EQ(ok, QImage(QStringLiteral(":/pictures/PicOK.png")));
    // IcOk is a picture of its own.
    EXPECT_NE(Pictures::IcOk().cacheKey(), ok.cacheKey());
}

TEST(Pictures, EachCallReturnsTheSameHeldPicture)
{
    // An equal cacheKey shows both calls return one held image rather than reading it again.
    EXPECT_EQ(Pictures::PicFolder().cacheKey(), Pictures::PicFolder().cacheKey());
    EXPECT_EQ(Pictures::IcTag().cacheKey(), Pictures::IcTag().cacheKey());
    EXPECT_NE(Pictures::IcFolder().cacheKey(), Pictures::PicFolder().cacheKey());
}

TEST(Pictures, MissingFileIsTriedAgainUntilItLoads)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("IcLate.png"));
    // The Slot reads null while the file is missing, keeps trying on each get(), and keeps the
    // image once loaded, even after the file is deleted.
    Pictures::Slot slot(path);
    EXPECT_TRUE(slot.get().isNull());
    EXPECT_TRUE(slot.get().isNull());
    QImage drawn(8, 8, QImage::Format_ARGB32);
    drawn.fill(Qt::red);
    ASSERT_TRUE(drawn.save(path));
    const qint64 key = slot.get().cacheKey();
    EXPECT_EQ(slot.get().size(), QSize(8, 8));
    QFile::remove(path);
    EXPECT_EQ(slot.get().cacheKey(), key); // held for the rest of the run
}

TEST(Pictures, ArtworkProvidesTheRegionsItsUsersAddress)
{
    // The resource folder must hold exactly 74 PNGs.
    EXPECT_EQ(QDir(QStringLiteral(":/pictures")).entryList({QStringLiteral("*.png")}).size(), 74);
    struct Case { QImage picture; QSize atLeast; };
    const Case cases[] = {
        {Pictures::PicColorMask(), {32, 32}}, {Pictures::PicDragDoc(), {128, 128}},
        {Pictures::PicListMask(), {128, 512}}, {Pictures::PicShaTop(), {16, 8}},
        {Pictures::PicShaBot(), {16, 8}},      {Pictures::PicScrollBack(), {16, 5}},
        {Pictures::PicClose(), {44, 44}},      {Pictures::PicSplitter(), {24, 48}},
    };
    for (const Case &c : cases) {
        ASSERT_FALSE(c.picture.isNull());
        EXPECT_GE(c.picture.width(), c.atLeast.width());
        EXPECT_GE(c.picture.height(), c.atLeast.height());
    }
}

TEST(Pictures, TintingColoursOnlyTheDarkPartsOfTheShape)
{
    QImage shape(3, 1, QImage::Format_ARGB32);
    shape.setPixelColor(0, 0, QColor(0, 0, 0));        // dark: full colour
    shape.setPixelColor(1, 0, QColor(255, 255, 255));  // white: nothing
    shape.setPixelColor(2, 0, QColor(0, 0, 0, 0));     // transparent: nothing
    // Dark pixels take the full colour, while white and transparent ones come out fully
    // transparent. A null shape gives a null result.
    const QImage t = Pictures::tinted(shape, QColor(12, 122, 254), QImage(), false);
    EXPECT_EQ(t.pixelColor(0, 0), QColor(12, 122, 254));
    EXPECT_EQ(t.pixelColor(1, 0).alpha(), 0);
    EXPECT_EQ(t.pixelColor(2, 0).alpha(), 0);
    EXPECT_TRUE(Pictures::tinted(QImage(), Qt::red, QImage(), false).isNull());

    // With the colour mask and true, the size is kept, the corner stays transparent and the lower
    // middle comes out red.
    const QImage folder = Pictures::tinted(Pictures::PicFolder(), QColor(200, 0, 0), Pictures::PicColorMask(), true);
    EXPECT_EQ(folder.size(), Pictures::PicFolder().size());
    EXPECT_EQ(folder.pixelColor(0, 0).alpha(), 0);
    EXPECT_GT(folder.pixelColor(folder.width() / 2, folder.height() * 3 / 4).red(), 100);
}

TEST(Pictures, FolderColourCodes)
{
    struct Case { int code; QColor want; };
    // As the cases show, codes 0–99 give hue code/100 at full saturation and 0.85 value, and 100
    // matches 0. From 127 on, a grey runs from black up to white at 227, with 177 being mid-grey.
    const Case cases[] = {
        {0, QColor::fromHsvF(0, 1, 0.85)}, {33, QColor::fromHsvF(0.33f, 1, 0.85)},
        {100, QColor::fromHsvF(0, 1, 0.85)}, {127, QColor(0, 0, 0)},
        {177, QColor::fromRgbF(0.5f, 0.5f, 0.5f)}, {227, QColor(255, 255, 255)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Pictures::folderColor(c.code).rgb(), c.want.rgb()) << c.code;
    EXPECT_EQ(Pictures::paleFolderColor(140), QColor(Qt::white));
    EXPECT_EQ(Pictures::colorSwatch(Qt::blue).size(), QSize(32, 18));
}

TEST(Pictures, PlaceholderShrinksButNeverGrows)
{
    struct Case { QSize canvas; QSize picture; QRectF want; };
    // The picture's sides are halved with truncation, shrunk to fit while keeping its shape, then
    // centred. For example, 300x300 becomes 150x150, which needs shrinking to 100x100 in a 100x200
    // canvas, placed at y 50.
    const Case cases[] = {
        {{400, 400}, {300, 300}, {125, 125, 150, 150}},
        {{100, 200}, {300, 300}, {0, 50, 100, 100}},
        {{400, 100}, {301, 200}, {125, 0, 150, 100}}, // halves truncated: 150 x 100
    };
    for (const Case &c : cases)
        EXPECT_EQ(Pictures::placeholderRect(c.canvas, c.picture), c.want);
    // The curl is size times factor, truncated, in the bottom-right corner. For example, 48*0.5 =
    // 24 gives 110-24 = 86 and 150-24 = 126, and 33*0.5 = 16.5 gives 16 at 50-16 = 34.
    EXPECT_EQ(Pictures::curlRect(QRectF(10, 10, 100, 140), 48, 0.5), QRectF(86, 126, 24, 24));
    EXPECT_EQ(Pictures::curlRect(QRectF(0, 0, 50, 50), 33, 0.5), QRectF(34, 34, 16, 16));
}

TEST(RetinaCanvas, StretchesItsPictureAndDrawsNothingWithout)
{
    QImage wide(40, 10, QImage::Format_ARGB32);
    wide.fill(QColor(0, 200, 0));
    RetinaCanvas canvas;
    canvas.resize(16, 16);
    canvas.setBackdrop(wide);
    canvas.show();
    // Once shown, backdrop() reads null while myPic holds the 40x10 picture, and it still does
    // after hiding and showing again.
    EXPECT_TRUE(canvas.backdrop().isNull());
    EXPECT_EQ(canvas.myPic.size(), QSize(40, 10));
    QImage shot = canvas.grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(0, 200, 0));
    EXPECT_EQ(shot.pixelColor(15, 15), QColor(0, 200, 0)); // stretched, not letter-boxed
    canvas.hide();
    canvas.show();
    EXPECT_EQ(canvas.myPic.size(), QSize(40, 10));

    RetinaCanvas empty;
    empty.resize(16, 16);
    empty.show();
    QImage blank(16, 16, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    {
        QPainter p(&blank);
        // A canvas with no picture must leave the transparent image untouched.
        empty.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    EXPECT_EQ(blank.pixelColor(8, 8).alpha(), 0);
}
