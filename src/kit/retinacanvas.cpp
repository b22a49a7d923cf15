/*
 * Draws the picture in myPic stretched and smoothed over the whole widget; the host's backdrop
 * moves into myPic on the first show.
 */
#include "kit/retinacanvas.h"

#include <QPainter>

RetinaCanvas::RetinaCanvas(QWidget *parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

void RetinaCanvas::showEvent(QShowEvent *event)
{
    // Later shows leave myPic as it is.
    if (!m_opened) {
        m_opened = true;
        myPic = m_backdrop;
        m_backdrop = QImage();
    }
    QWidget::showEvent(event);
}

void RetinaCanvas::paintEvent(QPaintEvent *)
{
    if (myPic.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(rect()), myPic);
}
