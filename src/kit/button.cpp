/*
 * Implements the close button. Mouse events update a CloseButtonState, and a repaint follows each
 * change. Painting is handed to whoever is connected to Paint, usually drawCloseButton.
 */
#include "kit/button.h"

#include "kit/bvmodule_draw.h"
#include "kit/kitwindow.h"
#include "kit/pictures.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

Button::Button(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(true);
}

bool Button::inside(const QPointF &p) const
{
    // Coordinates are floored to whole pixels before the bounds test.
    return Kit::strictlyInside(qint64(std::floor(p.x())), qint64(std::floor(p.y())), width(), height());
}

void Button::showEvent(QShowEvent *event)
{
    // The window counts as active from the first show; after that, changeEvent tracks activation.
    if (!m_opened) {
        m_opened = true;
        m_winActive = true;
    }
    QWidget::showEvent(event);
}

void Button::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && m_opened)
        m_winActive = isActiveWindow();
    QWidget::changeEvent(event);
}

void Button::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    emit Paint(&p);
}

void Button::mousePressEvent(QMouseEvent *event)
{
    m_state.mouseDown();
    update();
    event->accept();
}

void Button::mouseMoveEvent(QMouseEvent *event)
{
    // Repaints only when the pointer crosses the edge while the button is held.
    if (m_state.mouseDrag(inside(event->position())))
        update();
}

void Button::mouseReleaseEvent(QMouseEvent *event)
{
    // Action is raised only for a release inside; the pressed state is cleared either way.
    if (m_state.mouseUp(inside(event->position())))
        emit Action();
    update();
}

void Button::leaveEvent(QEvent *)
{
    m_state.mouseExit();
    update();
}

void Button::keyPressEvent(QKeyEvent *event) { event->accept(); }
void Button::keyReleaseEvent(QKeyEvent *event) { event->accept(); }
void Button::wheelEvent(QWheelEvent *event) { event->accept(); }
void Button::contextMenuEvent(QContextMenuEvent *event) { event->accept(); }
// Accepting the enter keeps the drag from reaching the parent, and ignoring each move refuses a
// drop over the button.
void Button::dragEnterEvent(QDragEnterEvent *event) { event->accept(); }
void Button::dragMoveEvent(QDragMoveEvent *event) { event->ignore(); }

void drawCloseButton(const Button &button, QPainter &painter)
{
    const bool pressed = button.isEnabled() && button.WinActive() && button.Pressed();
    const QImage picture = pressed ? Pictures::PicClosePressed() : Pictures::PicClose();
    // A missing picture leaves the button undrawn.
    if (picture.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    BVModule::DrawRetina(painter, picture, 0, 0);
}
