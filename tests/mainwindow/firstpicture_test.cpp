#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QPalette>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "archive/worker.h"
#include "mainwindow/firstpicture.h"

namespace {

// The first picture's memory is asked for on a worker from the window's
// showing on, not on the window's thread at the first exposure; the call
// leaves the picture as the window painted it, even when it ends after
// that paint.
TEST(FirstPicture, TheMemoryIsAskedForAsideFromTheShowingAndKeepsThePicture)
{
    const QColor colour(200, 30, 40);
    QWidget window;
    window.resize(640, 480);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, colour);
    window.setPalette(palette);
    auto *first = new FirstPicture(&window, &window);

    window.show();
    EXPECT_NE(first->findChild<Worker *>(), nullptr) << "the memory was asked for on the window's thread";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor([] { return Worker::running() == 0; }, 10000));

    // What the first paint left in the picture, read once the call ended.
    const QPaintDevice *device = window.backingStore()->paintDevice();
    ASSERT_TRUE(device && device->devType() == QInternal::Image);
    const auto *picture = static_cast<const QImage *>(device);
    const qreal ratio = picture->devicePixelRatio();
    for (const QPoint at : {QPoint(1, 1), QPoint(320, 240), QPoint(638, 478)})
        EXPECT_EQ(picture->pixelColor(int(at.x() * ratio), int(at.y() * ratio)), colour) << at.x() << "," << at.y();
}

} // namespace
