/*
 * Tests the about window: where it is placed over the main window, what it shows each time the
 * Help menu opens it, and when a release on its web text opens a link through a replaceable
 * opener.
 */
#include "app/app.h"
#include "common/appwindows.h"
#include "common/testwindow.h"
#include <QMainWindow>
#include "mainwindow/mainmenu.h"
#include "mainwindow/winabout.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

// The expected points match a 520×200 window centred and raised 50: y = 80 + (700-200)/2 - 50 =
// 280.
TEST(WinAbout, PlacementOverTheMainWindowIsTruncatedTowardZero)
{
    struct Case { QRect main; QPoint expected; };
    const Case cases[] = {
        {{100, 80, 1000, 700}, {340, 280}},
        {{100, 80, 1001, 700}, {340, 280}},  // 340.5
        {{0, 0, 519, 201}, {0, -49}},        // -0.5 -> 0, -49.5 -> -49
        {{-300, -10, 400, 100}, {-360, -110}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WinAbout::placement(c.main), c.expected) << c.main.x() << "," << c.main.width();
}

TEST(WinAbout, ShowsTheFullVersionAndIsMadeAnewAtEachOpening)
{
    const BVBundleVersion saved = App::BVVersion;
    App::BVVersion = BVBundleVersion::fromText(QStringLiteral(
        "<key>CFBundleShortVersionString</key><string>4.6.0</string><key>CFBundleVersion</key><string>4.6.0.3.160</string>"));
    TestWindow m;
    m.widget().setGeometry(100, 80, 1000, 700);
    m.widget().show();

    QStringList versions;
    QVector<QPoint> places;
    QVector<const WinAbout *> windows;
    for (int opening = 0; opening < 2; ++opening) {
        // Queued before choose() so it runs while the window is up and choose() has not yet
        // returned; closing it lets the call end.
        QTimer::singleShot(0, [&] {
            WinAbout *about = appWindow<WinAbout>();
            if (!about)
                return;
            versions << about->LabelVersion->text();
            places << about->pos();
            windows << about;
            EXPECT_EQ(about->size(), QSize(520, 200));
            EXPECT_EQ(about->windowTitle(), QStringLiteral("À propos de Brovik Kartovex"));
            EXPECT_EQ(about->TextSoftware->text(), QStringLiteral("Brovik Kartovex"));
            EXPECT_EQ(about->TextWeb->isVisibleTo(about), !WinAbout::webHost().isEmpty());
            // Clearing the version after the first opening makes the second show "Version ",
            // proving the text is rebuilt at each opening.
            if (opening == 0)
                App::BVVersion = BVBundleVersion::fromText(QString());
            about->close();
        });
        EXPECT_TRUE(m.menu().choose(&m.widget(), QStringLiteral("HelpAbout")));
        EXPECT_EQ(appWindow<WinAbout>(), nullptr) << "the window goes when it closes";
    }
    // Restored before the checks, so a failing expectation cannot leave the cleared version to
    // later tests.
    App::BVVersion = saved;
    EXPECT_EQ(versions, QStringList({"Version 4.6.0 (160)", "Version "}));
    EXPECT_EQ(places, QVector<QPoint>({WinAbout::placement(m.widget().geometry()), WinAbout::placement(m.widget().geometry())}));
}

TEST(WinAbout, LinkOpensOnlyOnAReleaseInsideWhileActive)
{
    QStringList opened;
    WinAbout::setUrlOpener([&opened](const QString &url) {
        opened << url;
        return true;
    });
    WinAbout about;
    about.TextWeb->setText(QStringLiteral("www.example.org"));
    about.TextWeb->resize(180, 20);
    about.TextWeb_MouseUp(10, 10);
    EXPECT_TRUE(opened.isEmpty()) << "inactive";
    about.Event_Activate();
    // Zero and the field's width or height count as outside, so the link opens only strictly
    // within 1..179 by 1..19.
    for (const QPoint p : {QPoint(0, 10), QPoint(10, 0), QPoint(180, 10), QPoint(10, 20)})
        about.TextWeb_MouseUp(p.x(), p.y());
    EXPECT_TRUE(opened.isEmpty()) << "edges";
    about.TextWeb_MouseUp(179, 19);
    EXPECT_EQ(opened, QStringList({"https://www.example.org"}));
    // Cleared so later tests get the default opener back.
    WinAbout::setUrlOpener({});
}
