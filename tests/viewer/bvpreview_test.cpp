/*
 * Tests the preview panel: its opening state and layout, the menu that switches between picture
 * and data mode and between automatic and manual height, the hide and show animations that move
 * the height 100 pixels per tick, clicks, wheel scrolling, dragging the title bar, and the painted
 * look of the content and title. The helpers record the panel's signals in the order they come,
 * answer its menus by script through the static setMenuRunner, and paint a canvas straight into an
 * image. Painting this way lets pixel colours be checked without showing any window.
 */
#include "viewer/bvpreview.h"

#include "common/lookwindow.h"
#include "kit/menubutton.h"
#include "viewer/viewlogic.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The events of a panel in the order they came ("AutoSize", "Display:false", ...).
struct Recorder
{
    // Each entry is a signal name; Display and Mode carry their flag as 0 or 1, so the tests
    // compare strings such as "Mode:1" and "Display:0".
    QStringList events;
    explicit Recorder(BVPreview &p)
    {
        // The connections have no context object, so they stay until the panel is destroyed; the
        // Recorder is declared after its panel in each test.
        QObject::connect(&p, &BVPreview::Action, [this] { events << QStringLiteral("Action"); });
        QObject::connect(&p, &BVPreview::AutoSize, [this] { events << QStringLiteral("AutoSize"); });
        QObject::connect(&p, &BVPreview::DisplayAction,
                         [this](bool shown) { events << QStringLiteral("Display:%1").arg(shown); });
        QObject::connect(&p, &BVPreview::NewPreviewMode,
                         [this](bool mode) { events << QStringLiteral("Mode:%1").arg(mode); });
    }
};

// Answers the panel's next menus with the given tags, keeping what was offered.
struct MenuAnswers
{
    // Separators are skipped; the checked state is written as 0 or 1, giving entries such as
    // "ShowData:1".
    QStringList offered;   // "tag:checked" of every entry of the last menu
    int opened = 0;
    // The answers are copied into the runner, and opened picks the next one; after the last
    // answer, QStringList::value returns an empty string.
    explicit MenuAnswers(QStringList answers)
    {
        // The runner is static, so it answers every panel's menu until it is cleared.
        BVPreview::setMenuRunner([this, answers](QMenu &menu, const QPoint &) {
            offered.clear();
            for (QAction *a : menu.actions()) {
                if (!a->isSeparator())
                    offered << QStringLiteral("%1:%2").arg(a->data().toString()).arg(a->isChecked());
            }
            return answers.value(opened++);
        });
    }
    // Clearing the runner lets a later test open the panel's real menu.
    ~MenuAnswers() { BVPreview::setMenuRunner({}); }
};

// The window of a preview that draws the active look (the application in front).
struct Active
{
    // Gives a test a LookWindow to pass as the panel's parent, so the panel can check whether the
    // application is in front.
    LookWindow window;
};

// A page of one solid colour, so any pixel of it can be recognised in the painted content.
QImage page(int w, int h, QColor c = QColor(200, 30, 30))
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Starting from transparent means any pixel the paint handler leaves untouched has alpha 0.
// Calling the handler directly also paints a panel that was never shown.
QImage paintContent(BVPreview &p)
{
    QImage img(p.CanvasPreview->size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter g(&img);
    p.CanvasPreview_Paint(g);
    return img;
}

QImage paintTitle(BVPreview &p)
{
    QImage img(p.CanvasTitle->size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter g(&img);
    p.CanvasTitle_Paint(g);
    return img;
}

// Builds a detail text of numbered label and value pairs; more entries make a taller text and a
// larger scrollHeight.
QString detailOf(int entries)
{
    QVector<ViewLogic::DetailEntry> e;
    for (int i = 0; i < entries; ++i)
        e.append({QStringLiteral("Label %1").arg(i), QStringLiteral("Value %1").arg(i)});
    return ViewLogic::joinDetail(e);
}

} // namespace

TEST(BVPreview, StartsOpenInAutomaticHeightAndDataMode)
{
    BVPreview p;
    EXPECT_TRUE(p.isShow);
    EXPECT_TRUE(p.isAutoResizing);
    EXPECT_FALSE(p.isPreviewMode);
    p.resize(279, 226);
    p.show();
    // The title bar is 18 pixels high at the top, and the content takes the rest: 226 - 18 = 208.
    EXPECT_EQ(p.CanvasTitle->geometry(), QRect(0, 0, 279, 18));
    EXPECT_EQ(p.CanvasPreview->geometry(), QRect(0, 18, 279, 208));
    EXPECT_EQ(p.MenuList->geometry(), QRect(5, 1, 16, 16));
}

TEST(BVPreview, MenuModesAndHeightModes)
{
    Active active;
    BVPreview p(&active.window);
    p.resize(300, 400);
    Recorder r(p);
    MenuAnswers menu({"ShowPreview", "ShowPreview", "Manual", "Auto"});

    // The menu reflects the state before the choice: data mode and automatic height checked, and
    // Hide offered because the panel is open.
    p.MenuList_Action();
    EXPECT_EQ(menu.offered, QStringList({"ShowPreview:0", "ShowData:1", "Auto:1", "Manual:0", "Hide:0"}));
    EXPECT_TRUE(p.isPreviewMode);
    // Picking the mode already checked raises the event again.
    p.MenuList_Action();
    EXPECT_EQ(r.events, QStringList({"Mode:1", "Mode:1"}));

    p.MenuList_Action();   // Manual: no event, no change of height
    EXPECT_FALSE(p.isAutoResizing);
    EXPECT_EQ(p.height(), 400);
    EXPECT_EQ(r.events.size(), 2);
    p.MenuList_Action();   // Auto: AutoSize at once
    EXPECT_TRUE(p.isAutoResizing);
    EXPECT_EQ(r.events.last(), QStringLiteral("AutoSize"));

    // The host's setter raises nothing and scrolls the details back to the top.
    p.scrollPos = -40;
    p.setPreviewMode(false);
    EXPECT_FALSE(p.isPreviewMode);
    EXPECT_EQ(p.scrollPos, 0);
    EXPECT_EQ(r.events.size(), 3);
}

TEST(BVPreview, MenuModeEntryKeepsScrollButSetDetailResetsIt)
{
    Active active;
    BVPreview p(&active.window);
    MenuAnswers menu({"ShowData"});
    p.scrollPos = -50;
    // Choosing the data mode it is already in keeps the scroll, and so does Reset; only a new
    // detail text puts it back at the top.
    p.MenuList_Action();
    EXPECT_EQ(p.scrollPos, -50);
    p.Reset();
    EXPECT_EQ(p.scrollPos, -50);
    p.SetDetail(detailOf(2));
    EXPECT_EQ(p.scrollPos, 0);
}

TEST(BVPreview, NoMenuWhileTheApplicationIsInTheBackground)
{
    LookWindow window;
    window.active = false;
    BVPreview p(&window);
    MenuAnswers menu({"ShowPreview"});
    // With the window inactive, the runner is never called, so no answer is taken and the mode
    // stays unchanged.
    p.MenuList_Action();
    EXPECT_EQ(menu.opened, 0);
    EXPECT_FALSE(p.isPreviewMode);
}

TEST(BVPreview, RealMenuOpensUnderItsButtonAndCarriesTheChoice)
{
    Active active;
    BVPreview p(&active.window);
    p.resize(300, 300);
    active.window.resize(300, 300);
    active.window.show();
    // The single shot runs inside the menu's own event loop once the popup is up; it picks
    // ShowPreview with Return, as a user would.
    QTimer::singleShot(0, [] {
        auto *m = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(m, nullptr);
        for (QAction *a : m->actions()) {
            if (a->data().toString() == QLatin1String("ShowPreview")) {
                m->setActiveAction(a);
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(m, &enter);
            }
        }
    });
    QSignalSpy mode(&p, &BVPreview::NewPreviewMode);
    p.MenuList_Action();
    ASSERT_EQ(mode.count(), 1);
    EXPECT_TRUE(mode.at(0).at(0).toBool());
}

// From 418 each tick takes off 100 pixels, 318, 218, 118, and the last step stops at the title's
// 18. Automatic height is saved in lastMode, held at manual while the animation runs, and restored
// after it.
TEST(BVPreview, HideAnimationFrom418)
{
    Active active;
    BVPreview p(&active.window);
    p.resize(300, 418);
    MenuAnswers menu({"Hide", "Show"});
    p.MenuList_Action();
    EXPECT_TRUE(p.TimerHide->isActive());
    EXPECT_FALSE(p.isAutoResizing) << "held at manual while the animation runs";
    EXPECT_TRUE(p.lastMode);

    Recorder r(p);
    QVector<int> heights;
    for (int tick = 0; tick < 4; ++tick) {
        EXPECT_TRUE(p.isShow) << "open until the last step";
        p.TimerHide_Action();
        heights << p.height();
    }
    EXPECT_EQ(heights, QVector<int>({318, 218, 118, 18}));
    // One AutoSize per step; on the last step Display:0 comes before the AutoSize.
    EXPECT_EQ(r.events, QStringList({"AutoSize", "AutoSize", "AutoSize", "Display:0", "AutoSize"}));
    EXPECT_FALSE(p.TimerHide->isActive());
    EXPECT_FALSE(p.isShow);
    EXPECT_TRUE(p.isAutoResizing) << "the height mode comes back";

    // Closed: the menu offers Show.
    p.MenuList_Action();
    EXPECT_TRUE(menu.offered.contains(QStringLiteral("Show:0")));
    EXPECT_TRUE(p.TimerShow->isActive());
}

// Opening from 18 adds 100 per tick, and the width decides where it ends. At 300 wide it stops at
// 318, at 220 wide it is cut to 301, and at 180 wide it stops after two steps at 218. With zero
// width the first tick ends at 18.
TEST(BVPreview, ShowAnimationEndsAtEachWidth)
{
    const struct { int width; QVector<int> heights; } cases[] = {
        {300, {118, 218, 318}},
        {220, {118, 218, 301}},
        {180, {118, 218}},
        {0, {18}},
    };
    for (const auto &c : cases) {
        BVPreview p;
        p.resize(c.width, 18);
        p.isShow = false;
        p.isAutoResizing = false;
        p.menuChosen(QStringLiteral("Show"));
        QSignalSpy shown(&p, &BVPreview::DisplayAction);
        QVector<int> heights;
        // The loop cap of 10 ticks stops the test if the timer never stops.
        for (int tick = 0; tick < 10 && p.TimerShow->isActive(); ++tick) {
            p.TimerShow_Action();
            heights << p.height();
        }
        EXPECT_EQ(heights, c.heights) << "width " << c.width;
        ASSERT_EQ(shown.count(), 1) << "width " << c.width;
        EXPECT_TRUE(shown.at(0).at(0).toBool());
        EXPECT_TRUE(p.isShow);
        EXPECT_FALSE(p.isAutoResizing) << "manual before, manual after";
    }
}

// The second SubHide comes while the height is held at manual. It must not overwrite the saved
// automatic mode, or the panel would end in manual height.
TEST(BVPreview, SecondStartDuringAnAnimationKeepsTheSavedHeightMode)
{
    BVPreview p;
    p.resize(300, 418);
    p.SubHide();
    p.TimerHide_Action();
    p.SubHide();   // again while closing
    while (p.TimerHide->isActive())
        p.TimerHide_Action();
    EXPECT_TRUE(p.isAutoResizing);
    EXPECT_FALSE(p.TimerShow->isActive());
}

TEST(BVPreview, ClickOnTheContentNeedsAPictureAndARelease)
{
    BVPreview p;
    p.resize(300, 300);
    p.show();
    QSignalSpy action(&p, &BVPreview::Action);
    // Without a picture the press is refused: no Action and no magnifier cursor.
    QTest::mouseClick(p.CanvasPreview, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(action.count(), 0) << "no picture: the press is refused";
    EXPECT_NE(p.CanvasPreview->cursor().shape(), Qt::BitmapCursor);
    p.CanvasPreview_MouseEnter();
    EXPECT_NE(p.CanvasPreview->cursor().shape(), Qt::BitmapCursor) << "no magnifier without a picture";

    p.SetPicture(page(100, 140));
    p.setPreviewMode(false);   // data mode still opens the document
    p.CanvasPreview_MouseEnter();
    EXPECT_EQ(p.CanvasPreview->cursor().shape(), Qt::BitmapCursor) << "the magnifier";
    QTest::mouseClick(p.CanvasPreview, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(action.count(), 1);
    // After the release the cursor goes back to the arrow.
    EXPECT_EQ(p.CanvasPreview->cursor().shape(), Qt::ArrowCursor);

    // Releases on the edges raise nothing.
    const int w = p.CanvasPreview->width();
    const int h = p.CanvasPreview->height();
    // The points at x = 0, y = 0, x = width and y = height all count as off the canvas, so none of
    // these releases raises Action.
    for (const QPoint at : {QPoint(0, 5), QPoint(5, 0), QPoint(w, 5), QPoint(5, h)})
        p.CanvasPreview_MouseUp(at.x(), at.y());
    EXPECT_EQ(action.count(), 1);

    p.CanvasPreview->setEnabled(false);
    EXPECT_FALSE(p.CanvasPreview_MouseDown());
}

TEST(BVPreview, WheelKeepsTheDetailsInsideTheArea)
{
    BVPreview p;
    p.resize(300, 200);
    p.SetPicture(page(10, 10));
    p.SetDetail(detailOf(2));
    // scrollHeight is measured while painting, so the content is painted before it is read.
    paintContent(p);
    // How tall two entries are depends on the font in use: give the area a few pixels more than that.
    p.resize(300, int(p.scrollHeight) + 18 + 8);
    paintContent(p);
    // The details area is the panel's height less the 18-pixel title bar.
    ASSERT_LT(p.scrollHeight, p.height() - 18);
    p.CanvasPreview_MouseWheel(60);
    EXPECT_EQ(p.scrollPos, 0) << "a short text stays at the top";

    p.SetDetail(detailOf(20));
    paintContent(p);
    // bottom is the lowest scroll offset. With 20 entries it is negative, and wheel steps are
    // clamped between it and 0.
    const qint64 bottom = (p.height() - 18) - p.scrollHeight;
    ASSERT_LT(bottom, 0);
    p.CanvasPreview_MouseWheel(60);
    EXPECT_EQ(p.scrollPos, -60);
    p.CanvasPreview_MouseWheel(100000);
    EXPECT_EQ(p.scrollPos, bottom);
    p.CanvasPreview_MouseWheel(-100000);
    EXPECT_EQ(p.scrollPos, 0);

    // A real wheel notch down scrolls the text up by 15 pixels.
    p.show();
    const auto notch = [&] {
        // A delta of -120, one notch down, moves scrollPos by -15.
        QWheelEvent wheel(QPointF(20, 20), p.CanvasPreview->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(p.CanvasPreview, &wheel);
    };
    notch();
    EXPECT_EQ(p.scrollPos, -15);
    // On the document page the canvas is disabled against clicks; the details
    // still scroll to their end.
    p.CanvasPreview->setEnabled(false);
    notch();
    EXPECT_EQ(p.scrollPos, -30);
}

TEST(BVPreview, TitleDragOnlyInManualModeBetween18AndTheMaximum)
{
    BVPreview p;
    p.resize(300, 200);
    p.maxPreviewHeight = 600;
    QSignalSpy autoSize(&p, &BVPreview::AutoSize);

    // The second argument is the press's vertical position; a drag then adds the distance moved up
    // to the height. From 500 to 450 is 50 up, so 200 becomes 250.
    EXPECT_FALSE(p.CanvasTitle_MouseDown(100, 500)) << "automatic height: no drag";
    p.CanvasTitle_MouseMove(100);
    EXPECT_NE(p.CanvasTitle->cursor().shape(), Qt::OpenHandCursor);
    p.CanvasTitle_MouseDrag(300);
    EXPECT_EQ(p.height(), 200);

    p.isAutoResizing = false;
    p.CanvasTitle_MouseMove(100);
    EXPECT_EQ(p.CanvasTitle->cursor().shape(), Qt::OpenHandCursor);
    // x = 20 falls on the menu button, which spans x = 5 to 20, so no hand cursor shows there.
    p.CanvasTitle_MouseMove(20);
    EXPECT_EQ(p.CanvasTitle->cursor().shape(), Qt::ArrowCursor) << "over the menu button";

    ASSERT_TRUE(p.CanvasTitle_MouseDown(100, 500));
    EXPECT_EQ(p.CanvasTitle->cursor().shape(), Qt::ClosedHandCursor);
    p.CanvasTitle_MouseDrag(450);   // 50 up: 50 taller
    EXPECT_EQ(p.height(), 250);
    // Heights are clamped between the title's 18 and maxPreviewHeight; each of the three drags
    // that changed the height raised AutoSize once.
    p.CanvasTitle_MouseDrag(-2000);
    EXPECT_EQ(p.height(), 600);
    p.CanvasTitle_MouseDrag(5000);
    EXPECT_EQ(p.height(), 18);
    EXPECT_EQ(autoSize.count(), 3);
    p.CanvasTitle_MouseUp(100, 5);
    p.CanvasTitle_MouseDrag(100);
    EXPECT_EQ(p.height(), 18) << "no drag after the release";

    p.isShow = false;
    EXPECT_FALSE(p.CanvasTitle_MouseDown(100, 500)) << "closed: no drag";
}

TEST(BVPreview, ContentLooks)
{
    BVPreview p;
    p.resize(300, 418);

    // No picture: the logo on light grey, in both modes.
    for (bool mode : {true, false}) {
        p.setPreviewMode(mode);
        const QImage none = paintContent(p);
        // The light grey 248 is the background when there is no picture; the logo covers the
        // middle.
        EXPECT_EQ(none.pixelColor(2, 2), QColor(248, 248, 248));
        EXPECT_NE(none.pixelColor(150, 200), QColor(248, 248, 248)) << "the logo in the middle";
    }

    // A small picture keeps its size, centred, with a grey frame.
    p.SetPicture(page(100, 140));
    p.setPreviewMode(true);
    const QImage pic = paintContent(p);
    // The content area is 300 by 400 (418 - 18), so a 100 by 140 picture starts at x = 100, y =
    // 130; its frame is grey 132.
    const int left = (300 - 100) / 2;
    const int top = (400 - 140) / 2;
    EXPECT_EQ(pic.pixelColor(2, 2), QColor(255, 255, 255));
    EXPECT_EQ(pic.pixelColor(left, top + 50), QColor(132, 132, 132)) << "frame";
    EXPECT_EQ(pic.pixelColor(left + 50, top + 50), QColor(200, 30, 30));
    EXPECT_EQ(pic.pixelColor(left - 1, top + 50), QColor(255, 255, 255));

    // A larger one is shrunk to the area's width, keeping its proportions.
    p.SetPicture(page(600, 600));
    // A 600 by 600 picture shrinks to 300 by 300, centred from y = 50 to 350, so y = 10 is still
    // white.
    const QImage big = paintContent(p);
    EXPECT_EQ(big.pixelColor(150, 200), QColor(200, 30, 30));
    EXPECT_EQ(big.pixelColor(150, 10), QColor(255, 255, 255)) << "above the square";
    // The shrunk picture is made again for another picture of the same size,
    // and for another area.
    p.SetPicture(page(600, 600, QColor(30, 30, 200)));
    EXPECT_EQ(paintContent(p).pixelColor(150, 200), QColor(30, 30, 200));
    p.resize(200, 400);
    const QImage narrower = paintContent(p);
    EXPECT_EQ(narrower.pixelColor(100, 200), QColor(30, 30, 200));
    // At 200 wide the square is 200 high, from y = 100 to 300, so y = 60 is white.
    EXPECT_EQ(narrower.pixelColor(100, 60), QColor(255, 255, 255)) << "the square is 200 pixels high now";
    p.resize(300, 400);

    // Details: header in blue, the label box in slate, text ends set scrollHeight.
    p.setPreviewMode(false);
    p.myTitle = QStringLiteral("ACME SA");
    p.reference = QStringLiteral("R-1");
    p.SetDetail(detailOf(3));
    const QImage details = paintContent(p);
    EXPECT_EQ(details.pixelColor(295, 5), QColor(248, 248, 248));
    EXPECT_GT(p.scrollHeight, 100);
    bool slate = false;
    for (int y = 0; y < details.height() && !slate; ++y)
        slate = details.pixelColor(6, y) == QColor(113, 126, 142);
    EXPECT_TRUE(slate) << "a label box";
    // The rule under the header runs to W - 5 without an icon.
    EXPECT_EQ(details.pixelColor(290, 26), QColor(2, 108, 182));
    p.icon = page(24, 24, QColor(10, 200, 10));
    const QImage withIcon = paintContent(p);
    EXPECT_EQ(withIcon.pixelColor(280, 26), QColor(10, 200, 10)) << "the icon at the top right";
    EXPECT_EQ(withIcon.pixelColor(266, 26), QColor(2, 108, 182));
    // With a 24-pixel icon at the top right, the rule stops at 300 - 32 = 268: x = 266 is blue and
    // x = 269 is not.
    EXPECT_NE(withIcon.pixelColor(269, 26), QColor(2, 108, 182)) << "the rule stops at W - 32";

    // Everything moves with the scroll offset: the rule and the icon are
    // 100 pixels higher.
    const qint64 height = p.scrollHeight;
    p.scrollPos = -100;
    const QImage scrolled = paintContent(p);
    for (int y = 0; y < 30; ++y)
        EXPECT_EQ(scrolled.pixelColor(280, y), QColor(248, 248, 248)) << y;
    // Measured from the unscrolled top; the truncations toward zero of the
    // negative positions may move it by a pixel or two.
    EXPECT_NEAR(double(p.scrollHeight), double(height), 3);
}

TEST(BVPreview, TitleBarOpenAndClosed)
{
    LookWindow window;
    BVPreview p(&window);
    p.resize(300, 300);
    const QImage open = paintTitle(p);
    // Open title bar: grey 182 on the top row, 132 on the bottom row, 212 in between.
    EXPECT_EQ(open.pixelColor(5, 0), QColor(182, 182, 182));
    EXPECT_EQ(open.pixelColor(5, 17), QColor(132, 132, 132));
    EXPECT_EQ(open.pixelColor(5, 8), QColor(212, 212, 212));

    p.isShow = false;
    window.active = true;
    const QImage closed = paintTitle(p);
    // Closed, it paints only x = 0 to 21, in blue-grey when the window is active and in grey 226
    // when it is not; further right, the transparent start shows through.
    EXPECT_EQ(closed.pixelColor(10, 8), QColor(209, 215, 226));
    EXPECT_EQ(closed.pixelColor(21, 8), QColor(209, 215, 226));
    EXPECT_EQ(closed.pixelColor(22, 8).alpha(), 0) << "the rest is left unpainted";
    window.active = false;
    EXPECT_EQ(paintTitle(p).pixelColor(10, 8), QColor(226, 226, 226));
}
