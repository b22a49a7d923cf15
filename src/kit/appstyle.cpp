#include "kit/appstyle.h"

#include <QIconEngine>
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

// The arrow drawn when it is first shown, not when its menu bar is made:
// the bar makes its extension button at once, and shows it only when it is
// too narrow for its entries.
class ExtensionArrowEngine : public QIconEngine
{
public:
    ExtensionArrowEngine(bool horizontal, const QColor &colour) : m_horizontal(horizontal), m_colour(colour) {}

    QIconEngine *clone() const override { return new ExtensionArrowEngine(m_horizontal, m_colour); }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        drawn().paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return drawn().pixmap(size, mode, state);
    }

    // As the drawn 16 x 16 picture's, without drawing it.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        QSize actual(16, 16);
        if (actual.width() > size.width() || actual.height() > size.height())
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }

private:
    const QIcon &drawn()
    {
        if (m_drawn.isNull())
            m_drawn = extensionArrow(m_horizontal, m_colour);
        return m_drawn;
    }

    bool m_horizontal;
    QColor m_colour;
    QIcon m_drawn;
};

} // namespace

QIcon AppStyle::standardIcon(StandardPixmap which, const QStyleOption *option, const QWidget *widget) const
{
    if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton) {
        const QPalette palette = option ? option->palette : widget ? widget->palette() : QPalette();
        return QIcon(new ExtensionArrowEngine(which == SP_ToolBarHorizontalExtensionButton,
                                              palette.color(QPalette::ButtonText)));
    }
    return QProxyStyle::standardIcon(which, option, widget);
}
