#include "mainwindow/placeholders.h"

#include <QPainter>

namespace {

void outline(QWidget *w, const QColor &fill, const QColor &border, qreal radius)
{
    QPainter g(w);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(border);
    g.setBrush(fill);
    // The half-pixel inset keeps the one-pixel border inside the widget's rectangle.
    g.drawRoundedRect(QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace

void PlaceholderTags::paintEvent(QPaintEvent *) { outline(this, Qt::white, QColor(170, 170, 170), 3); }

void PlaceholderSearchResult::Hide()
{
    hide();
    emit LostFocus();
}
