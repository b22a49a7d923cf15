/*
 * Checks the slide switch at three levels: the stepping and key mapping of the plain SwitchState,
 * the BVSwitch widget's value, timer and input path, and the pixel colours paintSwitch draws. The
 * helpers send synthetic events straight to a widget with QApplication::sendEvent, so no event
 * loop has to run. The paint helper draws a bare state into an image, with no widget involved.
 */
#include "kit/bvswitch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Sends a single KeyPress with no modifiers. The text is passed as well because keyValue is handed
// both the key code and its text.
void key(QWidget *w, int k, const QString &text = {})
{
    QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &event);
}

void click(QWidget *w)
{
    // Only a press is sent, never a release; the widget test expects this press alone to turn the
    // switch.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

QImage paint(const SwitchState &state, int w, int h, bool enabled)
{
    // The image starts fully transparent, so any pixel paintSwitch leaves untouched reads back
    // with alpha 0.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintSwitch(p, state, w, h, enabled);
    return image;
}

} // namespace

TEST(BVSwitch, SlideTicks)
{
    // Each case gives the starting state, the switch width and PosX after each tick. In these
    // cases the knob ends at width minus 30 when on (80 gives 50, 75 gives 45, 20 gives -10) and
    // at 0 when off, moving 10 per tick.
    struct Case { bool on; qint64 start; qint64 width; std::vector<qint64> positions; };
    const Case cases[] = {
        {true, 0, 80, {10, 20, 30, 40, 50, 50}},
        {false, 50, 80, {40, 30, 20, 10, 0, 0}},
        {true, 0, 75, {10, 20, 30, 40, 50, 45}}, // passes its end once, set back next tick
        {true, 50, 80, {50}},                    // already there: one tick, nothing visible
        {true, 0, 20, {-10}},                    // narrower than the knob
    };
    for (const Case &c : cases) {
        SwitchState s;
        s.isON = c.on;
        s.PosX = c.start;
        for (size_t i = 0; i < c.positions.size(); ++i) {
            const bool goesOn = s.tick(c.width);
            EXPECT_EQ(s.PosX, c.positions[i]) << "tick " << i + 1;
            // tick reports true while the slide goes on and false on the tick that finishes it, so
            // only the last listed position expects false.
            EXPECT_EQ(goesOn, i + 1 < c.positions.size()) << "tick " << i + 1;
        }
    }
}

TEST(BVSwitch, KeyTable)
{
    struct Case { bool on; int key; const char *text; std::optional<bool> value; };
    // Return, Enter and Space invert the current value, 0 always gives off, 1 always gives on, and
    // any other key gives nullopt, meaning no change.
    const Case cases[] = {
        {false, Qt::Key_Return, "\r", true}, {true, Qt::Key_Enter, "\r", false},
        {false, Qt::Key_Space, " ", true},   {true, Qt::Key_0, "0", false},
        {false, Qt::Key_0, "0", false},      {false, Qt::Key_1, "1", true},
        {true, Qt::Key_1, "1", true},        {true, Qt::Key_A, "a", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SwitchState::keyValue(c.on, c.key, QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(BVSwitch, ValueWritesSlideAndUserInputTurnsTheSwitch)
{
    BVSwitch sw;
    sw.show();

    // Writing the value starts the slide timer. Calling the timer slot six times by hand then
    // walks PosX to 50 and stops the timer, as in the first SlideTicks case.
    sw.Value(true);
    EXPECT_TRUE(sw.Value());
    EXPECT_TRUE(sw.TimerSwitch()->isActive());
    for (int i = 0; i < 6; ++i)
        sw.TimerSwitch_Action();
    EXPECT_EQ(sw.state().PosX, 50);
    EXPECT_FALSE(sw.TimerSwitch()->isActive());

    // Each press on the canvas inverts the value: on goes to off, then back to on.
    click(sw.CanvasSwitch());
    EXPECT_FALSE(sw.Value());
    click(sw.CanvasSwitch());
    EXPECT_TRUE(sw.Value());

    key(sw.CanvasSwitch(), Qt::Key_1, QStringLiteral("1"));
    EXPECT_TRUE(sw.Value());
    // x has no mapping in keyValue, so the value stays as it was.
    key(sw.CanvasSwitch(), Qt::Key_X, QStringLiteral("x"));
    EXPECT_TRUE(sw.Value());
    key(sw.CanvasSwitch(), Qt::Key_Space, QStringLiteral(" "));
    EXPECT_FALSE(sw.Value());
}

TEST(BVSwitch, SlideTurnsBackFromWhereTheKnobIs)
{
    BVSwitch sw;
    sw.Value(true);
    // Two ticks leave the knob part way at 20. Turning the switch off there makes the next tick
    // start from 20 and give 10, not restart from an end.
    sw.TimerSwitch_Action();
    sw.TimerSwitch_Action();
    EXPECT_EQ(sw.state().PosX, 20);
    sw.Value(false);
    sw.TimerSwitch_Action();
    EXPECT_EQ(sw.state().PosX, 10);
}

TEST(BVSwitch, PaintedShades)
{
    SwitchState on;
    on.isON = true;
    on.PosX = 50;
    // An on switch, 80 by 22, with the knob at 50: x 10 lies in the coloured part and x 60 on the
    // knob, and both are sampled near the top and the bottom rows to check the vertical shading.
    const QImage enabled = paint(on, 80, 22, true);
    EXPECT_EQ(enabled.pixelColor(10, 1), QColor(97, 167, 243));   // row 1: s = 3
    EXPECT_EQ(enabled.pixelColor(10, 20), QColor(40, 110, 186));
    EXPECT_EQ(enabled.pixelColor(60, 1), QColor(250, 250, 250));  // knob, k = 2
    EXPECT_EQ(enabled.pixelColor(60, 20), QColor(212, 212, 212));
    const QImage disabled = paint(on, 80, 22, false);
    EXPECT_EQ(disabled.pixelColor(10, 2), QColor(209, 209, 209)); // trunc(212 - 6 / 2)
    EXPECT_EQ(disabled.pixelColor(60, 1), QColor(250, 250, 250));

    SwitchState off;
    // A default SwitchState is off with the knob at the left, so x 40 falls in the grey part.
    const QImage offImage = paint(off, 80, 22, true);
    EXPECT_EQ(offImage.pixelColor(40, 1), QColor(238, 238, 238)); // grey part, t = 4
    EXPECT_EQ(offImage.pixelColor(40, 20), QColor(162, 162, 162));
    EXPECT_EQ(offImage.pixelColor(29, 5), QColor(127, 127, 127)); // knob's right edge

    // A switch without height or width has no slope to draw and draws nothing.
    QImage one(80, 1, QImage::Format_ARGB32_Premultiplied);
    one.fill(Qt::transparent);
    QPainter p(&one);
    paintSwitch(p, on, 80, 0, true);
    paintSwitch(p, on, 0, 22, true);
    p.end();
    // Neither call with a zero size touched the image, so its pixel is still transparent.
    EXPECT_EQ(one.pixelColor(10, 0).alpha(), 0);
}
