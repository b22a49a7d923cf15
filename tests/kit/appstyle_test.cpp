#include "kit/appstyle.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QTransform>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

QImage picture(const QIcon &icon, QIcon::Mode mode = QIcon::Normal)
{
    return icon.pixmap(QSize(16, 16), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The pixels whose coverage differs by more than a sixth.
int differingPixels(const QImage &a, const QImage &b)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))) > 42;
    return differing;
}

} // namespace

// The bar's extension arrow, drawn when first asked for: its size without
// drawing it, its chevrons along the bar, and a disabled look of its own.
TEST(AppStyle, ExtensionArrowsPointAlongTheirBar)
{
    AppStyle style;
    const QIcon across = style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    const QIcon down = style.standardIcon(QStyle::SP_ToolBarVerticalExtensionButton);
    EXPECT_EQ(across.actualSize(QSize(32, 32)), QSize(16, 16));
    EXPECT_EQ(across.actualSize(QSize(8, 8)), QSize(8, 8));

    const QImage right = picture(across);
    const QImage under = picture(down);
    ASSERT_EQ(right.size(), QSize(16, 16));
    // The downward arrow is the rightward one turned a quarter clockwise.
    EXPECT_LE(differingPixels(under, right.transformed(QTransform().rotate(90))), 2);
    EXPECT_GT(differingPixels(under, right), 20);
    const QPoint rightStart(4, 4);
    EXPECT_GT(qAlpha(right.pixel(rightStart)), 128);
    EXPECT_EQ(qAlpha(right.pixel(0, 15)), 0);

    const QColor text = QApplication::palette().color(QPalette::ButtonText);
    EXPECT_EQ(QColor(right.pixel(rightStart)).rgb() & 0xffffff, text.rgb() & 0xffffff);
    EXPECT_NE(picture(across, QIcon::Disabled), right);
    // Other pictures are the platform style's.
    EXPECT_FALSE(style.standardIcon(QStyle::SP_DialogOkButton).isNull());
}
