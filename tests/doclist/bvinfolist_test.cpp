#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTimer>
#include <QTest>

#include "doclist/bvinfolist.h"
#include "doclist/bvlistbox_test_support.h"
#include "common/testwait.h"

namespace {

TEST(BVInfoList, HeightFollowsTheRowsUpTo420)
{
    EXPECT_EQ(BVInfoList::heightFor(1), 100);
    EXPECT_EQ(BVInfoList::heightFor(2), 120);
    EXPECT_EQ(BVInfoList::heightFor(17), 420);
    EXPECT_EQ(BVInfoList::heightFor(18), 420);
}

TEST(BVInfoList, PopUpHangsAboveThePointWithTheArrowOnIt)
{
    QWidget host;
    host.resize(800, 600);
    BVInfoList info(&host);
    info.PopUp("Valeur", "EUR|1,00\nUSD|2,00", 400, 500, 0);
    EXPECT_FALSE(info.isHidden());
    EXPECT_EQ(info.geometry(), QRect(250, 380, 300, 120));
    EXPECT_EQ(info.CanvasInfo->geometry(), QRect(20, 16, 260, 80));

    // The arrow's flat tip spans window x - 2 to x and ends 4 pixels above y.
    const QPolygon body = BVInfoList::balloon(300, 120, 0);
    EXPECT_EQ(body.point(20) + info.pos(), QPoint(400, 496));
    EXPECT_EQ(body.point(21) + info.pos(), QPoint(398, 496));
    // Beyond 122 pixels of offset the tip no longer follows.
    EXPECT_EQ(BVInfoList::balloon(300, 120, 122).point(20).x(), 150 + 122);
    EXPECT_EQ(BVInfoList::balloon(300, 120, 500).point(20).x(), BVInfoList::balloon(300, 120, 123).point(20).x());
    // The outermost shadow layer reaches past the control's right edge.
    EXPECT_GT(BVInfoList::shadowLayer(8, 300, 120, 0).boundingRect().right(), 300);
}

TEST(BVInfoList, HideWaitsAndPopUpCancelsIt)
{
    QWidget host;
    host.resize(800, 600);
    host.show();
    BVInfoList info(&host);
    info.PopUp("Valeur", "EUR|1,00", 400, 500, 0);
    info.Hide();
    EXPECT_TRUE(info.isVisible());
    EXPECT_TRUE(info.TimerClose->isActive());
    EXPECT_TRUE(info.TimerClose->isSingleShot());
    EXPECT_EQ(info.TimerClose->interval(), 450);
    // A pop-up before the countdown ends stops it: nothing is left to hide it.
    info.PopUp("Valeur", "CHF|3,00", 400, 500, 0);
    EXPECT_FALSE(info.TimerClose->isActive());
    QCoreApplication::processEvents();
    EXPECT_TRUE(info.isVisible());
    EXPECT_EQ(info.myInfo, "CHF|3,00");
    info.Hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !info.isVisible(); }, 10000));
}

TEST(BVInfoList, PressesAreConsumed)
{
    BVInfoList info;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), QPointF(50, 50), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    press.ignore();
    QApplication::sendEvent(&info, &press);
    EXPECT_TRUE(press.isAccepted());
}

TEST(BVInfoList, Picture)
{
    QWidget host;
    host.resize(420, 360);
    host.setAutoFillBackground(true);
    QPalette p = host.palette();
    p.setColor(QPalette::Window, QColor(236, 236, 236));
    host.setPalette(p);
    BVInfoList info(&host);
    host.show();
    info.PopUp("Valeur dans les différentes devises", "EUR|1 234,50\nUSD|7,00\nCHF|-12,00", 210, 330, 0);
    const QImage shot = host.grab().toImage();
    TestWait::keepShot(shot, QStringLiteral("bvinfolist.png"));
    // White body, the shaded second row, and the grey of the host outside.
    EXPECT_EQ(shot.pixelColor(info.x() + 150, info.y() + 10).rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(shot.pixelColor(5, 5).rgb(), QColor(236, 236, 236).rgb());
}

} // namespace
