#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include "common/testwait.h"
#include "doclist/bvrename.h"

namespace {

// A host window with the pop-over, and a way to act while PopUp waits.
struct RenameHost
{
    QWidget window;
    BVRename *rename = nullptr;
    BVRename::Pointer pointer; // what the pop-over sees of the mouse
    int probes = 0;            // how often it looked

    RenameHost()
    {
        window.resize(600, 400);
        rename = new BVRename(&window);
        rename->setPointerProbe([this] {
            ++probes;
            return pointer;
        });
        window.show();
    }

    // Runs `step` once PopUp waits and has looked at the pointer, then
    // PopUp returns; a wait that never ends fails the test within seconds.
    QString popUp(const QString &name, int x, int y, int arrow, const std::function<void()> &step)
    {
        const TestWait::LoopDeadline deadline;
        TestWait::when(rename, [this, seen = probes] {
            return rename->isVisible() && QThread::currentThread()->loopLevel() > 0 && probes > seen;
        }, step);
        return rename->PopUp(name, x, y, arrow);
    }
    // Runs `step` once the pop-over has looked at the pointer again.
    void afterALook(const std::function<void()> &step)
    {
        TestWait::when(rename, [this, seen = probes] { return probes > seen; }, step);
    }
    QPoint global(int x, int y) const { return window.mapToGlobal(QPoint(x, y)); }
    void key(Qt::Key k) { QTest::keyClick(rename->FieldName, k); }
};

TEST(BVRename, ReturnGivesTheTextAsTyped)
{
    RenameHost h;
    const QString result = h.popUp("Fournisseur", 300, 100, 0, [&] {
        EXPECT_EQ(h.rename->geometry(), QRect(170, 100, 260, 80));
        EXPECT_TRUE(h.rename->isVisible());
        h.rename->FieldName->setText("  Vendeur ");
        h.key(Qt::Key_Return);
    });
    EXPECT_EQ(result, "  Vendeur ");
    EXPECT_FALSE(h.rename->isVisible());

    EXPECT_EQ(h.popUp("Date", 300, 100, 0, [&] {
        h.rename->FieldName->clear();
        h.key(Qt::Key_Enter);
    }), "");
}

TEST(BVRename, DismissalsGiveTheNameBack)
{
    struct Case
    {
        const char *what;
        std::function<void(RenameHost &)> dismiss;
    };
    const Case cases[] = {
        {"Escape", [](RenameHost &h) { h.key(Qt::Key_Escape); }},
        {"a press outside", [](RenameHost &h) { h.pointer = {true, h.global(20, 20)}; }},
        {"a press just below", [](RenameHost &h) { h.pointer = {true, h.global(300, 181)}; }},
    };
    for (const Case &c : cases) {
        RenameHost h;
        const QString result = h.popUp("Catégorie", 300, 100, 0, [&] {
            QTest::keyClicks(h.rename->FieldName, "xyz");
            c.dismiss(h);
        });
        EXPECT_EQ(result, "Catégorie") << c.what;
        EXPECT_FALSE(h.rename->isVisible()) << c.what;
    }
}

TEST(BVRename, PressesOnItsEdgesAndTheHeldOpeningPressDoNotClose)
{
    RenameHost h;
    // The button is still held from the menu choice that opened it.
    h.pointer = {true, h.global(5, 5)};
    const QString result = h.popUp("Date 2", 300, 100, 0, [&] {
        h.pointer = {false, {}};
        h.afterALook([&] {
            // Right and bottom edges count as inside (left 170, width 260).
            h.pointer = {true, h.global(430, 180)};
            h.afterALook([&] {
                h.pointer = {false, {}};
                h.rename->FieldName->setText("Échéance");
                h.key(Qt::Key_Return);
            });
        });
    });
    EXPECT_EQ(result, "Échéance");
}

TEST(BVRename, FieldTakesAtMost24Characters)
{
    RenameHost h;
    const QString result = h.popUp("", 300, 100, 0, [&] {
        QTest::keyClicks(h.rename->FieldName, QString(30, QChar('a')));
        h.key(Qt::Key_Return);
    });
    EXPECT_EQ(result, QString(24, QChar('a')));
}

TEST(BVRename, ArrowStaysClearOfTheCorners)
{
    // The balloon of the 260 x 80 pop-over: body 6..252, arrow tip 128..130 on y 5.
    const QPolygon body = BVRename::outline(6, 18, 8, 246, 57, 0);
    EXPECT_EQ(body.point(8), QPoint(128, 5));
    EXPECT_EQ(body.point(9), QPoint(130, 5));
    EXPECT_EQ(body.boundingRect(), QRect(QPoint(6, 5), QPoint(252, 75)));
    // Far offsets stop the arrow's centre 21 pixels from either end.
    EXPECT_EQ(BVRename::outline(6, 18, 8, 246, 57, 500).point(8).x() + 1, 252 - 21);
    EXPECT_EQ(BVRename::outline(6, 18, 8, 246, 57, -500).point(8).x() + 1, 6 + 21);
    // A small pop-over still draws a body of at least 60 x 50.
    EXPECT_GE(BVRename::outline(6, 18, 8, 20, 50, 0).boundingRect().width(), 60);
}

TEST(BVRename, Picture)
{
    RenameHost h;
    h.window.setAutoFillBackground(true);
    QPalette p = h.window.palette();
    p.setColor(QPalette::Window, QColor(236, 236, 236));
    h.window.setPalette(p);
    QImage shot;
    h.popUp("Fournisseur", 300, 100, 0, [&] {
        shot = h.window.grab().toImage();
        h.key(Qt::Key_Escape);
    });
    TestWait::keepShot(shot, QStringLiteral("bvrename.png"));
    EXPECT_EQ(shot.pixelColor(170 + 129, 100 + 12).rgb(), QColor(Qt::white).rgb()); // inside the arrow
    EXPECT_EQ(shot.pixelColor(170 + 20, 100 + 8).rgb(), QColor(236, 236, 236).rgb()); // beside it
}

} // namespace
