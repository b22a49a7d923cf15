/*
 * Three small widgets. Canvas draws its backdrop, then lets its host paint through the Paint
 * signal, reports pointer enter and leave, and turns wheel deltas into whole notches for the
 * MouseWheel callback. RoundRectangle paints a filled rounded box with a border. PagePanel keeps
 * pages with one visible and fits them to its size.
 */
#include "kit/canvas.h"

#include "kit/bvmodule_draw.h"

#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

Canvas::Canvas(QWidget *parent) : QWidget(parent) {}

void Canvas::setBackdrop(const QImage &picture)
{
    m_backdrop = picture;
    update();
}

void Canvas::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    if (!m_backdrop.isNull())
        BVModule::DrawRetina(g, m_backdrop, 0, 0);
    emit Paint(g);
}

void Canvas::enterEvent(QEnterEvent *) { emit MouseEnter(); }

void Canvas::leaveEvent(QEvent *) { emit MouseExit(); }

void Canvas::wheelEvent(QWheelEvent *event)
{
    // With no callback the event is ignored and goes on to the parent widget.
    if (!MouseWheel) {
        event->ignore();
        return;
    }
    // Whole notches of 120; a touchpad's small steps add up to them. Qt
    // counts a move away from the user as positive, the host downwards.
    m_wheelRest += event->angleDelta();
    // Division truncates toward zero, so the remainder keeps its sign: three touchpad steps of 40
    // make one notch on the third. A delta of -120 (toward the user) reaches the host as +1,
    // downwards.
    const QPoint delta(m_wheelRest.x() / 120, m_wheelRest.y() / 120);
    m_wheelRest -= delta * 120;
    const QPointF at = event->position();
    if (MouseWheel(int(at.x()), int(at.y()), -delta.x(), -delta.y()))
        event->accept();
    else
        event->ignore();
}

RoundRectangle::RoundRectangle(const QColor &fill, const QColor &border, QWidget *parent)
    : QWidget(parent), m_fill(fill), m_border(border)
{
}

void RoundRectangle::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // The half-pixel inset keeps the antialiased border inside the widget.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    g.fillPath(box, m_fill);
    g.setPen(QPen(m_border, 1));
    g.drawPath(box);
}

PagePanel::PagePanel(int pageCount, QWidget *parent) : QWidget(parent)
{
    for (int i = 0; i < pageCount; ++i) {
        auto *page = new QWidget(this);
        // The panel may not have its size yet, which is why fitPages must run later.
        page->setGeometry(rect());
        page->setVisible(i == 0);
        m_pages.append(page);
    }
}

void PagePanel::setValue(int page)
{
    // Out-of-range pages are ignored, including every page of an empty panel.
    if (page == m_value || page < 0 || page >= pageCount())
        return;
    m_pages[m_value]->hide();
    m_value = page;
    m_pages[m_value]->show();
    emit Change();
}

void PagePanel::fitPages()
{
    for (QWidget *page : std::as_const(m_pages))
        page->setGeometry(rect());
}

void PagePanel::resizeEvent(QResizeEvent *) { fitPages(); }
