/*
 * Checks the menu button, the menu splitter, the pane divider and the close button. For each
 * control the pointer logic is first tested on its plain state struct, with no widget. The same
 * behaviour is then driven through the widget with synthetic mouse events sent by the mouse
 * helper. Menu buttons sit in a LookWindow, whose active flag and pointerOver record take part in
 * how they look and report the pointer.
 */
#include "common/lookwindow.h"
#include "kit/button.h"
#include "kit/kitwindow.h"
#include "kit/menubutton.h"
#include "kit/pictures.h"
#include "kit/splitter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

void mouse(QWidget *w, QEvent::Type type, QPoint at)
{
    const QPointF global = w->mapToGlobal(QPointF(at));
    // A press or move carries the left button as held, while a release carries no held buttons, as
    // Qt reports them after a release.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), global, Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// An opaque black square, set as the backdrop from which a menu button builds its state pictures.
QImage blackSquare(int side)
{
    QImage shape(side, side, QImage::Format_ARGB32);
    shape.fill(Qt::black);
    return shape;
}

} // namespace

TEST(MenuButton, LookTable)
{
    // The cases show the look rule. It is 0 when the window is inactive or the button disabled;
    // otherwise 3 when selected or held down, 2 when only hovered, and 1 when none of these holds.
    struct Case { bool active, enabled, selected, down, over; int look; };
    const Case cases[] = {
        {false, true, true, true, true, 0},   {true, false, true, false, true, 0},
        {true, true, true, false, true, 3},   {true, true, false, true, false, 3},
        {true, true, false, false, true, 2},  {true, true, false, false, false, 1},
    };
    for (const Case &c : cases) {
        MenuButtonState s;
        s.Selected = c.selected;
        s.Down = c.down;
        s.Over = c.over;
        EXPECT_EQ(s.look(c.active, c.enabled), c.look);
    }
    // Colour for each look. The invers variant lightens the greys and turns the pressed blue to
    // white.
    struct Colour { int look; bool invers; QColor want; };
    const Colour colours[] = {
        {0, false, QColor(127, 127, 127)}, {1, false, QColor(64, 64, 64)}, {2, false, QColor(0, 0, 0)},
        {3, false, QColor(12, 122, 254)},  {0, true, QColor(136, 136, 136)}, {1, true, QColor(232, 232, 232)},
        {2, true, QColor(255, 255, 255)},  {3, true, QColor(255, 255, 255)},
    };
    for (const Colour &c : colours)
        EXPECT_EQ(menuButtonColour(c.look, c.invers), c.want) << c.look << c.invers;
}

TEST(MenuButton, InsideIsStrict)
{
    struct Case { qint64 x, y; bool inside; };
    // With a size of 32, a coordinate is inside only from 1 to 31: 0, 32 and negative values are
    // outside. This is why releases on row or column 0 raise nothing in the widget tests.
    for (const Case c : {Case{0, 5, false}, Case{5, 0, false}, Case{31, 31, true}, Case{32, 5, false},
                         Case{1, 1, true}, Case{-1, 5, false}})
        EXPECT_EQ(Kit::strictlyInside(c.x, c.y, 32, 32), c.inside) << c.x << "," << c.y;
}

TEST(MenuButton, PressDragAndReleaseSequences)
{
    MenuButtonState s;
    // A plain button: the pressed look drops to the normal look while the drag is outside and
    // returns when it comes back. A release outside reports false and does not select the button.
    s.mouseDown(true);
    EXPECT_EQ(s.look(true, true), 3);
    s.mouseDrag(true, false);
    EXPECT_EQ(s.look(true, true), 1); // pressed look goes when the drag leaves
    s.mouseDrag(true, true);
    EXPECT_EQ(s.look(true, true), 3); // and comes back
    s.mouseDrag(true, false);
    EXPECT_FALSE(s.mouseUp(true, false));
    EXPECT_FALSE(s.Selected);

    // As a switch, a release inside reports true, selects the button and clears Over, even though
    // the pointer is still over it.
    s.isSwitch = true;
    s.mouseDown(true);
    EXPECT_TRUE(s.mouseUp(true, true));
    EXPECT_TRUE(s.Selected);
    EXPECT_FALSE(s.Over); // normal look after a release although still hovered
    s.mouseDown(true);
    EXPECT_TRUE(s.mouseUp(true, true)); // a selected switch stays selected
    EXPECT_TRUE(s.Selected);

    MenuButtonState disabled;
    // A disabled button ignores enter and press, and its release reports false.
    disabled.mouseEnter(false);
    disabled.mouseDown(false);
    EXPECT_FALSE(disabled.Over || disabled.Down);
    EXPECT_FALSE(disabled.mouseUp(false, true));

    MenuButtonState hovered;
    hovered.mouseEnter(true);
    // Set and Reset both clear the hover flag, and Reset also clears Selected.
    hovered.Set();
    EXPECT_FALSE(hovered.Over);
    hovered.mouseEnter(true);
    hovered.Reset();
    EXPECT_FALSE(hovered.Over || hovered.Selected);
}

TEST(MenuButton, BuildsStatePicturesAndRaisesActionOnAStrictlyInsideRelease)
{
    LookWindow window;
    MenuButton button(&window);
    button.resize(32, 32);
    // The backdrop is twice the button's size. After show, the state pictures are built from it in
    // the look colours, as ButPic 3 (blue) and ButPic 0 (grey) show, while myPic stays null.
    button.setBackdrop(blackSquare(64));
    int actions = 0;
    bool selectedAtAction = false;
    // Selected is recorded at the moment Action fires, which checks that the switch is selected
    // before the signal goes out.
    QObject::connect(&button, &MenuButton::Action, [&] {
        ++actions;
        selectedAtAction = button.state().Selected;
    });
    button.setSwitch(true);
    window.show();
    EXPECT_TRUE(button.myPic.isNull());
    EXPECT_EQ(button.ButPic(3).pixelColor(10, 10), QColor(12, 122, 254));
    EXPECT_EQ(button.ButPic(0).pixelColor(10, 10), QColor(127, 127, 127));

    mouse(&button, QEvent::MouseButtonPress, {5, 5});
    // A release at x 0 is on the edge and outside, so no Action; the release at 31,31 is inside
    // and raises one.
    mouse(&button, QEvent::MouseButtonRelease, {0, 5});
    EXPECT_EQ(actions, 0);
    mouse(&button, QEvent::MouseButtonPress, {5, 5});
    mouse(&button, QEvent::MouseButtonRelease, {31, 31});
    EXPECT_EQ(actions, 1);
    EXPECT_TRUE(selectedAtAction);
    // The selected switch now paints its look-3 picture at the centre.
    EXPECT_EQ(button.grab().toImage().pixelColor(16, 16), QColor(12, 122, 254));

    window.active = false; // in the background every button looks inactive
    EXPECT_EQ(button.grab().toImage().pixelColor(16, 16), QColor(127, 127, 127));
}

TEST(MenuButton, PointerOverADisabledButtonStillStopsWindowMoves)
{
    LookWindow window;
    MenuButton button(&window);
    button.setBackdrop(blackSquare(32));
    button.setEnabled(false);
    window.show();
    // The enter event is sent straight to the disabled button. The window still records the
    // pointer as over a control, true and then false on leave, while the button's own Over stays
    // false.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
    EXPECT_EQ(window.pointerOver, QList<bool>({true}));
    EXPECT_FALSE(button.state().Over);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(window.pointerOver, QList<bool>({true, false}));
}

TEST(MenuButton, WithoutAPictureDrawsNothing)
{
    LookWindow window;
    MenuButton button(&window);
    button.resize(20, 20);
    window.show();
    QImage shot(20, 20, QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    {
        QPainter p(&shot);
        button.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    // No backdrop was set, so the button has no picture, and rendering leaves the centre
    // transparent.
    EXPECT_EQ(shot.pixelColor(10, 10).alpha(), 0);
}

TEST(MenuSplitter, GreyRampInTheFirstColumn)
{
    struct Case { int row, grey; };
    // Grey of each row in the splitter's first column: 192 at row 0, then 191, 189, 187, down to
    // 131 at row 31.
    for (const Case c : {Case{0, 192}, Case{1, 191}, Case{2, 189}, Case{3, 187}, Case{31, 131}})
        EXPECT_EQ(menuSplitterGrey(c.row), c.grey) << c.row;
    MenuSplitter splitter;
    splitter.resize(4, 32);
    QImage shot(4, 32, QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    {
        QPainter p(&shot);
        splitter.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(192, 192, 192));
    EXPECT_EQ(shot.pixelColor(0, 31), QColor(131, 131, 131));
    // Only the first column is painted; column 1 stays transparent.
    EXPECT_EQ(shot.pixelColor(1, 10).alpha(), 0);
}

TEST(PaneDivider, DragSequences)
{
    // Each step: pointer m and the left edge expected after it (-1: no Moved).
    struct Step { qint64 m; qint64 left; };
    // Each sequence gives the limits, the divider's left edge before the press and the pointer x
    // at the press. In the first, the divider trails the pointer by 10 (310 gives 300) until it is
    // clamped at 420. While held past the limit, moves give no Moved, and once back inside, the
    // left edge is the pointer itself (419). Pressing at x 0 makes every later drag do nothing.
    struct Sequence { const char *name; qint64 min, max, left, pressAt; std::vector<Step> steps; };
    const Sequence sequences[] = {
        {"free, then held past max, resumed at the pointer", 180, 420, 290, 300,
         {{310, 300}, {440, 420}, {450, -1}, {420, -1}, {419, 419}, {425, 420}, {430, -1}}},
        {"limit reached exactly is not held", 180, 420, 290, 300, {{190, 180}, {195, 185}, {185, 180}, {180, -1}, {200, 200}}},
        {"no horizontal movement still moves", 180, 420, 290, 300, {{300, 290}, {300, 290}}},
        {"past min, held, then back inside", 180, 420, 200, 210, {{100, 180}, {180, -1}, {181, 181}}},
        {"limits at zero put the divider at zero", 0, 0, 290, 300, {{350, 0}, {250, -1}}},
        {"press at the window's left edge does nothing", 180, 420, 290, 0, {{10, -1}, {300, -1}}},
    };
    for (const Sequence &seq : sequences) {
        DividerState s;
        s.PosMin = seq.min;
        s.PosMax = seq.max;
        qint64 left = seq.left;
        s.press(seq.pressAt);
        for (const Step &step : seq.steps) {
            // drag is handed the pointer and the current left edge, and returns the new left edge,
            // or nothing when no Moved should be raised.
            const auto moved = s.drag(step.m, left);
            if (step.left < 0) {
                EXPECT_FALSE(moved.has_value()) << seq.name << " m=" << step.m;
            } else {
                ASSERT_TRUE(moved.has_value()) << seq.name << " m=" << step.m;
                EXPECT_EQ(*moved, step.left) << seq.name << " m=" << step.m;
                // The returned edge is fed back as the next current edge, as the widget would move
                // itself.
                left = *moved;
            }
        }
        s.release();
        // After release, PosX is back to 0 and sts is false, whatever the sequence did.
        EXPECT_EQ(s.PosX, 0);
        EXPECT_FALSE(s.sts);
    }
}

TEST(PaneDivider, ReleaseAlwaysFinishesAndMovesFollowThePointer)
{
    QWidget window;
    window.resize(600, 200);
    Splitter grip(&window);
    // The grip starts at x 285, inside the 180 to 420 limits of its 600-wide parent.
    grip.setGeometry(285, 100, 12, 24);
    grip.setLimits(180, 420);
    window.show();
    int moved = 0;
    int finished = 0;
    QObject::connect(&grip, &Splitter::Moved, [&] { ++moved; });
    QObject::connect(&grip, &Splitter::Finisch, [&] { ++finished; });
    mouse(&grip, QEvent::MouseButtonPress, {5, 5});
    // The resize pointer is the divider's own, never the application's.
    EXPECT_EQ(grip.cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    mouse(&grip, QEvent::MouseButtonRelease, {5, 5});
    // A press and release without a move raises Finisch once and no Moved.
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    mouse(&grip, QEvent::MouseButtonPress, {5, 5});
    mouse(&grip, QEvent::MouseMove, {25, 5}); // 20 to the right
    // The grip follows the pointer's 20 pixels, 285 to 305. A jump to 500 is then clamped at the
    // 420 limit.
    EXPECT_EQ(grip.x(), 305);
    mouse(&grip, QEvent::MouseMove, {500, 5});
    EXPECT_EQ(grip.x(), 420);
    mouse(&grip, QEvent::MouseButtonRelease, {5, 5});
    // Both moves raised Moved, and every release raised Finisch.
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(finished, 2);
}

TEST(CloseButton, PressedStateAndStrictRelease)
{
    CloseButtonState s;
    s.mouseDown();
    EXPECT_TRUE(s.Pressed);
    // mouseDrag reports whether Pressed changed, meaning a repaint is needed. Leaving clears it
    // and coming back sets it again; repeated moves on the same side report false.
    EXPECT_FALSE(s.mouseDrag(true)); // staying inside repaints nothing
    EXPECT_TRUE(s.mouseDrag(false));
    EXPECT_FALSE(s.Pressed);
    EXPECT_FALSE(s.mouseDrag(false));
    EXPECT_TRUE(s.mouseDrag(true));
    // A release inside reports true and clears Pressed.
    EXPECT_TRUE(s.mouseUp(true));
    EXPECT_FALSE(s.Pressed);

    Button button;
    button.resize(22, 22);
    // Button draws nothing itself; its Paint signal is wired here to drawCloseButton, which paints
    // it.
    QObject::connect(&button, &Button::Paint, &button, [&button](QPainter *p) { drawCloseButton(button, *p); });
    button.show();
    EXPECT_TRUE(button.WinActive());
    int actions = 0;
    QObject::connect(&button, &Button::Action, [&] { ++actions; });
    mouse(&button, QEvent::MouseButtonPress, {5, 5});
    EXPECT_TRUE(button.Pressed());
    // As with menu buttons, a release on row 0 is outside the 22-pixel square, while 21,21 is
    // inside.
    mouse(&button, QEvent::MouseButtonRelease, {5, 0});
    EXPECT_EQ(actions, 0);
    mouse(&button, QEvent::MouseButtonPress, {5, 5});
    mouse(&button, QEvent::MouseButtonRelease, {21, 21});
    EXPECT_EQ(actions, 1);
}

TEST(CloseButton, PressedPictureOnlyWhileEnabledAndPressed)
{
    Button button;
    button.resize(22, 22);
    QObject::connect(&button, &Button::Paint, &button, [&button](QPainter *p) { drawCloseButton(button, *p); });
    button.show();
    const QColor up = button.grab().toImage().pixelColor(4, 11);
    mouse(&button, QEvent::MouseButtonPress, {5, 5});
    const QColor down = button.grab().toImage().pixelColor(4, 11);
    EXPECT_NE(up, down);
    button.setEnabled(false);
    // Disabling while still pressed, with no release sent, already brings back the up picture.
    EXPECT_EQ(button.grab().toImage().pixelColor(4, 11), up);
}
