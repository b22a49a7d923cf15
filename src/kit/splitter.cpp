/*
 * Pane dividers are dragged through DividerState, which turns pointer positions in window
 * coordinates into left edges held within PosMin..PosMax. PaneDivider feeds it press, move and
 * release, and moves itself. VSplit also swallows keys, the wheel and context menus.
 */
#include "kit/splitter.h"

#include "kit/bvmodule_draw.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

std::optional<qint64> DividerState::drag(qint64 m, qint64 left)
{
    // Release sets PosX to zero, so moves after a release do nothing.
    if (PosX == 0)
        return std::nullopt;
    if (sts) {
        // While pinned at a limit, the divider waits until the pointer is strictly inside the
        // limits, then jumps to it: with limits 100..400, a pointer at 150 gives left 150.
        if (PosMin < m && m < PosMax) {
            PosX = m;
            sts = false;
            return m;
        }
        return std::nullopt;
    }
    // This keeps the grab offset. With left 200, a press at 210 and the pointer at 230, the new
    // left is 220. With the pointer at 450 it would be 440, which is past a max of 400, so the
    // divider goes to 400 and is pinned.
    const qint64 candidate = left + (m - PosX);
    if (candidate < PosMin) {
        sts = true;
        return PosMin;
    }
    if (candidate > PosMax) {
        sts = true;
        return PosMax;
    }
    // The next step measures from here.
    PosX = m;
    return candidate;
}

PaneDivider::PaneDivider(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // The divider's own pointer: Qt keeps it through a drag that leaves the
    // thin divider behind, since the pressed widget holds the mouse.
    setCursor(Qt::SizeHorCursor);
}

qint64 PaneDivider::pointerX(const QPointF &global) const
{
    return qint64(std::floor(window()->mapFromGlobal(global).x()));
}

void PaneDivider::mousePressEvent(QMouseEvent *event)
{
    state.press(pointerX(event->globalPosition()));
    event->accept();
}

void PaneDivider::mouseMoveEvent(QMouseEvent *event)
{
    if (const auto left = state.drag(pointerX(event->globalPosition()), x())) {
        move(int(*left), y());
        emit Moved();
    }
}

void PaneDivider::mouseReleaseEvent(QMouseEvent *)
{
    state.release();
    // Finisch is raised on every release, whether the divider moved or not.
    emit Finisch();
}

void Splitter::paintEvent(QPaintEvent *)
{
    if (m_backdrop.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    BVModule::DrawRetina(p, m_backdrop, 0, 0);
}

VSplit::VSplit(QWidget *parent) : PaneDivider(parent) { setAcceptDrops(true); }

void VSplit::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), fillColor);
}

void VSplit::keyPressEvent(QKeyEvent *event) { event->accept(); }
void VSplit::keyReleaseEvent(QKeyEvent *event) { event->accept(); }
void VSplit::wheelEvent(QWheelEvent *event) { event->accept(); }
void VSplit::contextMenuEvent(QContextMenuEvent *event) { event->accept(); }

// Drags of data stop here: entering is taken, dropping is refused.
void VSplit::dragEnterEvent(QDragEnterEvent *event) { event->accept(); }
void VSplit::dragMoveEvent(QDragMoveEvent *event) { event->ignore(); }
