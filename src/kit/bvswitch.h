#pragma once

#include <QTimer>

#include <optional>
#include <QWidget>

// State of the on/off switch: the value and the knob's left edge. The knob
// is 30 wide and rests at 0 (off) or at width - 30 (on).
struct SwitchState
{
    bool isON = false;
    qint64 PosX = 0;

    // One slide step on a switch w wide; false when this tick found the knob
    // at its end (set there) and the slide stops.
    //   off -> on on an 80-wide switch: 10, 20, 30, 40, 50, then stop at 50
    bool tick(qint64 width);

    // The value a key writes: Enter, Return and Space turn the switch over,
    // "0" sets it off, "1" on; none for any other key.
    static std::optional<bool> keyValue(bool isON, int key, const QString &text);
};

// The painting of a switch surface w x h by its state (exposed for the sheet
// and the tests).
void paintSwitch(QPainter &p, const SwitchState &state, int width, int height, bool enabled);

// A small slide switch. Value writes start the knob's slide; a click turns
// the switch, a key sets it. Its users read Value() when they need it.
class BVSwitch : public QWidget
{
    Q_OBJECT

public:
    explicit BVSwitch(QWidget *parent = nullptr);

    bool Value() const { return m_state.isON; }
    void Value(bool on);

    const SwitchState &state() const { return m_state; }
    QWidget *CanvasSwitch() const { return m_canvas; }
    QTimer *TimerSwitch() const { return m_timer; }

    // The slide step, run by the timer every 20 ms.
    void TimerSwitch_Action();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void CanvasSwitch_Paint();
    void CanvasSwitch_MouseDown();
    void CanvasSwitch_KeyDown(QKeyEvent *event);

    SwitchState m_state;
    QWidget *m_canvas;
    QTimer *m_timer;
};
