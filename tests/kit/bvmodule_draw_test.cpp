/*
 * Tests BVModule helpers that draw pictures at half their pixel size on 2x surfaces, and that tell
 * whether a window is maximised, by checking edge pixels of red pictures on white targets.
 */
#include "kit/bvmodule_draw.h"

#include <QColor>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Solid red, so every red pixel in a target comes from the drawn picture.
QImage solid(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    return image;
}

// 64 x 33 pixels become 32 x 16.5 points at (10, 20). Scaled by 2, they cover device pixels 20–83
// by 40–72; the pixels just outside each edge stay white.
TEST(DrawRetina, DrawsAtHalfSizeKeepingTheHalfPoint)
{
    // On a 2x surface a 64 x 33 picture at (10, 20) covers exactly 64 x 33
    // device pixels from (20, 40): 16.5 points are not cut to 16.
    QImage target(200, 200, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        painter.scale(2, 2);
        BVModule::DrawRetina(painter, solid(64, 33), 10, 20);
    }
    EXPECT_EQ(target.pixelColor(20, 40), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(83, 72), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(84, 72), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(83, 73), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(19, 40), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(20, 39), QColor(Qt::white));
}

// Sizes are halved and truncated: 33 gives 16, 34 gives 17. The source keeps its size, and a
// QPixmap is accepted too.
TEST(DrawRetinaPic, ReturnsATruncatedHalfSizeCopy)
{
    const QImage source = solid(33, 33);
    const QImage half = BVModule::DrawRetinaPic(source);
    EXPECT_EQ(half.size(), QSize(16, 16));
    EXPECT_EQ(half.pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(source.size(), QSize(33, 33));
    EXPECT_EQ(BVModule::DrawRetinaPic(QPixmap::fromImage(solid(64, 34))).size(), QSize(32, 17));
}

TEST(IsZoomed, TellsAMaximisedWindowAndAnswersFalseWithoutOne)
{
    EXPECT_FALSE(BVModule::IsZoomed(nullptr));
    QWidget window;
    window.show();
    EXPECT_FALSE(BVModule::IsZoomed(&window));
    window.showMaximized();
    EXPECT_TRUE(BVModule::IsZoomed(&window));
}

} // namespace
