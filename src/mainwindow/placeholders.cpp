#include "mainwindow/placeholders.h"

#include <QPainter>

namespace {

void outline(QWidget *w, const QColor &fill, const QColor &border, qreal radius)
{
    QPainter g(w);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(border);
    g.setBrush(fill);
    g.drawRoundedRect(QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace

PlaceholderPreview::PlaceholderPreview(QWidget *parent) : QWidget(parent)
{
    CanvasPreview = new QWidget(this);
    CanvasPreview->setGeometry(0, 18, 279, 208);
}

void PlaceholderPreview::paintEvent(QPaintEvent *) { outline(this, QColor(236, 236, 236), QColor(200, 200, 200), 0); }

void PlaceholderTags::paintEvent(QPaintEvent *) { outline(this, Qt::white, QColor(170, 170, 170), 3); }

void PlaceholderSearchResult::Hide()
{
    hide();
    emit LostFocus();
}
