/*
 * Keeps a toolbar picture button's pointer state in MenuButtonState and paints the button as its
 * picture's shape, tinted in one of four colours chosen from that state. Pointer events update the
 * state and request a repaint. A release inside an enabled button emits Action and, for a switch,
 * leaves it selected. On first show the picture from setBackdrop becomes the shape, and each
 * tinted look is built on its first paint and then cached. MenuSplitter paints a one-pixel grey
 * gradient column.
 */
#include "kit/menubutton.h"

#include "kit/controlwindow.h"
#include "kit/kitwindow.h"
#include "kit/pictures.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

bool MenuButtonState::mouseUp(bool enabled, bool inside)
{
    const bool action = enabled && inside;
    if (action)
        Selected = isSwitch;
    Over = false;
    Down = false;
    return action;
}

int MenuButtonState::look(bool appActive, bool enabled) const
{
    if (!appActive || !enabled)
        return 0;
    // Selected or pressed wins over hover: Over with Down still gives 3.
    if (Selected || Down)
        return 3;
    return Over ? 2 : 1;
}

QColor menuButtonColour(int look, bool invers)
{
    switch (look) {
    case 0: return invers ? QColor(136, 136, 136) : QColor(127, 127, 127);
    case 1: return invers ? QColor(232, 232, 232) : QColor(64, 64, 64);
    case 2: return invers ? QColor(255, 255, 255) : QColor(0, 0, 0);
    // Covers look 3 and any value outside 0 to 2.
    default: return invers ? QColor(255, 255, 255) : QColor(12, 122, 254);
    }
}

// Row 0 gives 192, row 1 gives 191, row 2 gives 189. Row 97 gives -1, which paintEvent clamps to
// 0.
int menuSplitterGrey(int row) { return row <= 0 ? 192 : 193 - 2 * row; }

MenuButton::MenuButton(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover, false);
}

void MenuButton::Reset()
{
    m_state.Reset();
    update();
}

void MenuButton::Set()
{
    m_state.Set();
    update();
}

void MenuButton::opening()
{
    m_opened = true;
    myPic = m_backdrop;
    m_backdrop = QImage();
    // A button without a picture has no state pictures and draws nothing.
    // Most buttons show one look for long: each is drawn when first needed,
    // which keeps the first window's showing short.
    m_shape = myPic;
    // After opening, myPic is null and only m_shape holds the picture.
    myPic = QImage();
}

const QImage &MenuButton::ButPic(int look) const
{
    // look indexes the four-slot cache directly, so it must be 0 to 3, as look() returns.
    QImage &pic = m_butPic[size_t(look)];
    if (pic.isNull() && !m_shape.isNull())
        pic = Pictures::tinted(m_shape, menuButtonColour(look, isInvers), QImage(), false);
    return pic;
}

void MenuButton::showEvent(QShowEvent *event)
{
    // Runs only at the first show, so a backdrop set after that is never turned into a shape.
    if (!m_opened)
        opening();
    QWidget::showEvent(event);
}

void MenuButton::paintEvent(QPaintEvent *)
{
    const QImage &pic = ButPic(m_state.look(ControlWindow::activeLookOf(this), isEnabled()));
    if (pic.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(rect()), pic);
}

bool MenuButton::inside(const QPointF &p) const
{
    // The position is floored to whole pixels before the test, so x = -0.5 is tested as -1, not 0.
    return Kit::strictlyInside(qint64(std::floor(p.x())), qint64(std::floor(p.y())), width(), height());
}

void MenuButton::enterEvent(QEnterEvent *)
{
    m_state.mouseEnter(isEnabled());
    if (ControlWindow *window = ControlWindow::of(this))
        window->pointerOverControl(true);
    update();
}

void MenuButton::leaveEvent(QEvent *)
{
    m_state.mouseExit();
    if (ControlWindow *window = ControlWindow::of(this))
        window->pointerOverControl(false);
    update();
}

void MenuButton::mousePressEvent(QMouseEvent *event)
{
    m_state.mouseDown(isEnabled());
    update();
    // Accepting keeps the press from passing to the parent, so this widget receives the move and
    // release.
    event->accept();
}

void MenuButton::mouseMoveEvent(QMouseEvent *event)
{
    // Dragging outside clears Down and Over, so the normal look returns; dragging back in sets
    // both again.
    m_state.mouseDrag(isEnabled(), inside(event->position()));
    update();
}

void MenuButton::mouseReleaseEvent(QMouseEvent *event)
{
    const bool action = m_state.mouseUp(isEnabled(), inside(event->position()));
    if (action)
        emit Action();
    update();
}

MenuSplitter::MenuSplitter(QWidget *parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

void MenuSplitter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    for (int row = 0; row < height(); ++row) {
        const int grey = std::clamp(menuSplitterGrey(row), 0, 255);
        // Only column 0 is painted, one pixel per row.
        p.fillRect(0, row, 1, 1, QColor(grey, grey, grey));
    }
}
