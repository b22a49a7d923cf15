/*
 * Builds the labels, push buttons and warning bands of the small windows. Each function creates
 * its widget under the given parent, which then owns it in Qt's parent-child scheme. It sets the
 * widget's font, colour or behaviour, places it when given a geometry, and returns it so calls can
 * be chained, as messageLabel does with label() and inked().
 */
#include "kit/dialogparts.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

class WarningBand : public QWidget
{
public:
    WarningBand(QWidget *parent, const QColor &rim, const QColor &fill) : QWidget(parent), m_rim(rim), m_fill(fill) {}

protected:
    // The rectangle starts half a pixel in and is one pixel smaller, so the one-pixel antialiased
    // rim falls on whole pixels and is not clipped at the right and bottom edges. 8 is the corner
    // radius on both axes.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_rim, 1));
        p.setBrush(m_fill);
        p.drawRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), 8, 8);
    }

private:
    QColor m_rim;
    QColor m_fill;
};

} // namespace

namespace DialogParts {

QLabel *label(QWidget *parent, const QString &text, const QFont &font, Qt::Alignment align, QRect geometry)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setAlignment(align);
    // A null QRect, the default, leaves placement to the caller.
    if (!geometry.isNull())
        l->setGeometry(geometry);
    return l;
}

QLabel *inked(QLabel *label, const QColor &colour)
{
    // A style sheet, not the palette: it holds on a dark or drawn backdrop too.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    return label;
}

QLabel *messageLabel(QWidget *parent, const QString &text, const QFont &font, QRect geometry)
{
    // Built on label(), so the text is still plain and a null geometry still leaves the label
    // unplaced.
    QLabel *l = inked(label(parent, text, font, Qt::AlignLeft | Qt::AlignTop, geometry), Qt::black);
    l->setWordWrap(true);
    return l;
}

QPushButton *button(QWidget *parent, const QString &caption, QRect geometry)
{
    auto *b = new QPushButton(caption, parent);
    b->setGeometry(geometry);
    b->setAutoDefault(false);
    return b;
}

QWidget *warningBand(QWidget *parent, const QColor &rim, const QColor &fill, QRect geometry)
{
    auto *band = new WarningBand(parent, rim, fill);
    band->setGeometry(geometry);
    return band;
}

} // namespace DialogParts
