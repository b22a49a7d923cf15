/*
 * Draws pictures made at double resolution at half their pixel size, either straight onto a
 * painter or into a half-size copy.
 */
#include "kit/bvmodule_draw.h"

#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

namespace BVModule {

void DrawRetina(QPainter &painter, const QImage &picture, int x, int y)
{
    // Half sizes stay real numbers, so the whole source picture maps onto the target even when a
    // size is odd.
    const QRectF target(x, y, picture.width() / 2.0, picture.height() / 2.0);
    painter.drawImage(target, picture, QRectF(0, 0, picture.width(), picture.height()));
}

void DrawRetina(QPainter &painter, const QPixmap &picture, int x, int y)
{
    const QRectF target(x, y, picture.width() / 2.0, picture.height() / 2.0);
    painter.drawPixmap(target, picture, QRectF(0, 0, picture.width(), picture.height()));
}

QImage DrawRetinaPic(const QImage &picture)
{
    // Integer halving truncates, so a picture under 2 pixels wide or high gives a null image,
    // which is returned as it is.
    QImage half(picture.width() / 2, picture.height() / 2, QImage::Format_ARGB32_Premultiplied);
    half.fill(Qt::transparent);
    if (half.isNull())
        return half;
    QPainter painter(&half);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, half.width(), half.height()), picture,
                      QRectF(0, 0, picture.width(), picture.height()));
    return half;
}

QPixmap DrawRetinaPic(const QPixmap &picture)
{
    return QPixmap::fromImage(DrawRetinaPic(picture.toImage()));
}

bool IsZoomed(const QWidget *window)
{
    // window() climbs to the top-level widget, so any child widget can be passed in.
    return window && window->window()->isMaximized();
}

} // namespace BVModule
