#include "kit/appstyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleOption>
#include <QWidget>

namespace {

// Two chevrons pointing along the bar: right for a horizontal one, down for
// a vertical one.
QIcon extensionArrow(bool horizontal, const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (!horizontal) {
        painter.translate(16, 0);
        painter.rotate(90);
    }
    for (const qreal x : {4.0, 9.0}) {
        QPainterPath chevron;
        chevron.moveTo(x, 4.5);
        chevron.lineTo(x + 3.5, 8);
        chevron.lineTo(x, 11.5);
        painter.drawPath(chevron);
    }
    return QIcon(pixmap);
}

} // namespace

QIcon AppStyle::standardIcon(StandardPixmap which, const QStyleOption *option, const QWidget *widget) const
{
    if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton) {
        const QPalette palette = option ? option->palette : widget ? widget->palette() : QPalette();
        return extensionArrow(which == SP_ToolBarHorizontalExtensionButton, palette.color(QPalette::ButtonText));
    }
    return QProxyStyle::standardIcon(which, option, widget);
}
