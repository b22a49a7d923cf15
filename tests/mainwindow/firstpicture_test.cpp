#include <QApplication>
#include <QBackingStore>
#include <QExposeEvent>
#include <QImage>
#include <QPalette>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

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

// Mapping a window brings two exposures of the whole window in the same
// batch of the display's events; the second would send the whole first
// picture to the display again. It does not reach the window; an exposure
// of more than the first, or one in a later batch, does.
TEST(FirstPicture, AnExposureInTheFirstOnesBatchIsDroppedWhenTheFirstPictureCoversIt)
{
    class Exposures : public QObject
    {
    public:
        int count = 0;
        std::function<void()> atFirst;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Expose && ++count == 1 && atFirst)
                atFirst();
            return false;
        }
    };
    QWidget window;
    window.resize(320, 240);
    new FirstPicture(&window, &window);
    window.winId();
    QWindow *handle = window.windowHandle();
    ASSERT_NE(handle, nullptr);
    const auto expose = [handle](const QRect &area) {
        QExposeEvent event{QRegion(area)};
        QCoreApplication::sendEvent(handle, &event);
    };
    // Installed before the picture's own filter: sees what passes it.
    Exposures reached;
    handle->installEventFilter(&reached);
    window.show();
    // Installed after: sees every exposure first, and has the next ones come
    // before the window's thread is back in its event loop.
    Exposures shown;
    int inBatch = -1;
    int larger = -1;
    shown.atFirst = [&] {
        QMetaObject::invokeMethod(&window, [&] {
            expose(QRect(0, 0, 320, 240));
            expose(QRect(10, 10, 50, 50));
            inBatch = reached.count;
            expose(QRect(0, 0, 400, 300));
            larger = reached.count;
        }, Qt::QueuedConnection);
    };
    handle->installEventFilter(&shown);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return larger >= 0; }));
    EXPECT_EQ(inBatch, 1) << "an exposure the first picture covers reached the window";
    EXPECT_EQ(larger, 2) << "an exposure of more than the first picture was dropped";

    QCoreApplication::processEvents();
    expose(QRect(0, 0, 320, 240));
    EXPECT_EQ(reached.count, 3) << "an exposure after the first batch was dropped";
    EXPECT_EQ(shown.count, 5);
}

} // namespace
