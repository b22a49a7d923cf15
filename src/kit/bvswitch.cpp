/*
 * Implements the slide switch. SwitchState holds the value and the knob's position and steps the
 * knob, and paintSwitch draws a surface from that state. BVSwitch connects both to a child canvas
 * and a repeating 20 ms timer. Writing Value sets the value at once and starts the timer; each
 * tick moves the knob 10 px toward its end and repaints, until the tick that finds it there. The
 * canvas's paint, mouse and key events are handled by BVSwitch's event filter, so the canvas takes
 * the focus while the outer widget takes none.
 */
#include "kit/bvswitch.h"

#include "kit/languages.h"

#include <QKeyEvent>
#include <QPainter>

#include <cmath>

bool SwitchState::tick(qint64 width)
{
    // For example, on an 80-wide switch the end is 50. If the width changes, the next tick that
    // finds the knob at or past the new end sets it there.
    const qint64 end = width - 30;
    if (isON) {
        if (PosX < end) {
            PosX += 10;
            return true;
        }
        PosX = end;
        return false;
    }
    if (PosX > 0) {
        PosX -= 10;
        return true;
    }
    PosX = 0;
    return false;
}

std::optional<bool> SwitchState::keyValue(bool isON, int key, const QString &text)
{
    // Enter and Return toggle the switch, as does Space. Digits are matched by the typed text, not
    // by the key code.
    if (key == Qt::Key_Enter || key == Qt::Key_Return || key == Qt::Key_Space)
        return !isON;
    if (text == QLatin1String("0"))
        return false;
    if (text == QLatin1String("1"))
        return true;
    return std::nullopt;
}

// Layers, in order: the coloured track left of the knob, the grey track right of it, one label,
// the knob, and the border. inset starts the top and bottom rows 2 px in and the next ones 1 px
// in, to follow the rounded corners.
void paintSwitch(QPainter &p, const SwitchState &state, int w, int h, bool enabled)
{
    // Every shade is a step per row of a height-derived slope; a switch with
    // no height has nothing to draw.
    if (w <= 0 || h <= 0)
        return;
    const qint64 pos = state.PosX;
    p.setRenderHint(QPainter::Antialiasing, false);
    auto rowLine = [&p](qreal x0, qreal x1, int y, const QColor &c) {
        p.setPen(c);
        p.drawLine(QPointF(x0, y), QPointF(x1, y));
    };
    auto inset = [h](int y, int outer, int inner, int rest) {
        if (y == 0 || y == h - 1)
            return outer;
        if (y == 1 || y == h - 2)
            return inner;
        return rest;
    };
    if (pos > 0) {
        // Integer step per row: at h = 22, s = 3, so the last row (d = 63) is (37, 107, 183) when
        // enabled and grey 180 when disabled. Any h above 80 gives s = 0 and a flat fill.
        const int s = 80 / h;
        for (int y = 0; y < h; ++y) {
            const int d = s * y;
            const int g = std::clamp(int(std::trunc(212 - d / 2.0)), 0, 255);
            const QColor c = enabled ? QColor(std::clamp(100 - d, 0, 255), std::clamp(170 - d, 0, 255),
                                              std::clamp(246 - d, 0, 255))
                                     : QColor(g, g, g);
            rowLine(inset(y, 2, 1, 0), pos, y, c);
        }
    }
    if (pos < w - 30) {
        // At h = 22, t = 4, so the grey runs from 242 down to 158 on row 21.
        const int t = 90 / h;
        for (int y = 0; y < h; ++y) {
            const int g = std::clamp(242 - t * y, 0, 255);
            rowLine(pos + 30, inset(y, w - 2, w - 1, w), y, QColor(g, g, g));
        }
    }
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(12);
    p.setFont(font);
    const QFontMetricsF fm(font);
    auto word = [&](const QString &text, qreal offset, const QColor &colour) {
        const double tw = std::trunc(fm.horizontalAdvance(text));
        const double th = fm.boundingRect(QRectF(0, 0, 30, 1e6), Qt::TextWordWrap, text).height();
        p.setPen(colour);
        // The label is centred in the 30-narrower track and shifted by offset. On an 80-wide
        // switch with a 20-wide word, the on label starts at 15 and the off label at 45.
        p.drawText(QPointF((w - 30 - tw) / 2 + offset, std::trunc(h - th / 2) + 1), text);
    };
    const QColor edge(127, 127, 127);
    // Only the label on the side the value names is drawn, together with a divider at that side of
    // the knob.
    if (state.isON && pos > 0) {
        word(Languages::text(Languages::Cons_Yes), 0, QColor(252, 252, 252));
        p.setPen(edge);
        p.drawLine(QPointF(pos, 1), QPointF(pos, h - 2));
    }
    if (!state.isON && pos < w - 30) {
        word(Languages::text(Languages::Cons_NO), 30, QColor(92, 92, 92));
        p.setPen(edge);
        p.drawLine(QPointF(pos + 29, 1), QPointF(pos + 29, h - 2));
    }
    // At h = 22, k = 2, so the knob shades from 250 down to 212 over rows 1 to 20.
    const int k = 64 / h;
    for (int y = 1; y <= h - 2; ++y) {
        const int g = std::clamp(252 - k * y, 0, 255);
        rowLine(pos + 1, pos + 28, y, QColor(g, g, g));
    }
    p.setPen(edge);
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The half-pixel offset puts the one-pixel pen on pixel centres, so the border stays sharp and
    // inside.
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 2, 2);
}

BVSwitch::BVSwitch(QWidget *parent) : QWidget(parent), m_canvas(new QWidget(this)), m_timer(new QTimer(this))
{
    resize(80, 22);
    setFocusPolicy(Qt::NoFocus);
    m_canvas->setGeometry(0, 0, 80, 22);
    m_canvas->setFocusPolicy(Qt::StrongFocus);
    m_canvas->installEventFilter(this);
    m_timer->setInterval(20);
    m_timer->setSingleShot(false);
    connect(m_timer, &QTimer::timeout, this, &BVSwitch::TimerSwitch_Action);
}

// Value() reports the new value at once; only the knob trails behind. Starting the timer while it
// runs restarts it.
void BVSwitch::Value(bool on)
{
    m_state.isON = on;
    m_timer->start();
}

void BVSwitch::TimerSwitch_Action()
{
    // The repaint also runs on the final tick, so the knob is drawn at its end.
    if (!m_state.tick(m_canvas->width()))
        m_timer->stop();
    m_canvas->update();
}

void BVSwitch::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_canvas->setGeometry(rect());
}

// Returning true means the canvas's own handling of the event never runs.
bool BVSwitch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_canvas)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint:
        CanvasSwitch_Paint();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        CanvasSwitch_MouseDown();
        return true;
    case QEvent::KeyPress:
        CanvasSwitch_KeyDown(static_cast<QKeyEvent *>(event));
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void BVSwitch::CanvasSwitch_Paint()
{
    QPainter p(m_canvas);
    paintSwitch(p, m_state, m_canvas->width(), m_canvas->height(), isEnabled());
}

void BVSwitch::CanvasSwitch_MouseDown()
{
    // A double-click arrives as a press and then a double-click event, so it toggles twice. Focus
    // moves to the canvas so that keys reach the switch afterwards.
    Value(!m_state.isON);
    m_canvas->setFocus(Qt::MouseFocusReason);
}

void BVSwitch::CanvasSwitch_KeyDown(QKeyEvent *event)
{
    // Modifier keys alone are not keys of the switch.
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
        return;
    default:
        break;
    }
    if (const auto value = SwitchState::keyValue(m_state.isON, event->key(), event->text()))
        Value(*value);
    // Every other key is accepted, even one that keyValue ignores.
    event->accept();
}
