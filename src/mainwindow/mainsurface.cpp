#include "mainwindow/mainsurface.h"

#include "mainwindow/main.h"
#include "platform/displayqueue.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

MainSurface::MainSurface(Main *main) : QWidget(main), m_main(main)
{
    setMouseTracking(true);
}

void MainSurface::paintEvent(QPaintEvent *)
{
    // The window's first paint has just asked the display server for the
    // window's off-screen copy, and that request would go out only with the
    // finished picture: the server would then make the copy, take in the
    // picture, and keep every round trip of the window waiting for both.
    // Sent now, the copy is made while the window paints. The paints after
    // this one wait, off this thread, until the display has taken it in.
    if (!m_painted) {
        m_painted = true;
        DisplayQueue::send();
        m_main->firstFramePainted();
    }
    QPainter g(this);
    m_main->Event_Paint(g);
}

void MainSurface::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    m_main->Event_MouseMove(at.x(), at.y());
}

void MainSurface::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const bool contextual = event->button() == Qt::RightButton;
    m_main->Event_MouseDown(at.x(), at.y(), contextual);
    // The platform moves the window while the button is held, where the
    // background was last found movable.
    if (event->button() == Qt::LeftButton && m_main->MovableBackground && window()->windowHandle())
        window()->windowHandle()->startSystemMove();
}

void MainSurface::resizeEvent(QResizeEvent *)
{
    m_main->Event_Resizing();
}
