/*
 * Hands the background's paints, pointer moves, presses and size changes to Main in widget
 * coordinates, telling FirstPicture of each paint first.
 */
#include "mainwindow/mainsurface.h"

#include "mainwindow/main.h"
#include "mainwindow/firstpicture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTreeWidget>
#include <QWindow>

MainSurface::MainSurface(Main *main) : QWidget(main), m_main(main), m_firstPicture(new FirstPicture(main, this))
{
    // Tracking makes Qt deliver moves without a button held.
    setMouseTracking(true);
}

void MainSurface::paintEvent(QPaintEvent *)
{
    // FirstPicture hears of the paint before Main draws it.
    m_firstPicture->painted(m_main->controls().ListDB);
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
    // A right button press is passed to Main as a contextual press.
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
