#include "doclist/bvlistbox_gfx.h"

#include "kit/bvmodule_draw.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>

namespace {

QString oneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

BVGfx::BVGfx(QPainter &painter, qint64 width, qint64 height)
    : m_painter(painter), m_width(width), m_height(height)
{
}

BVGfx::BVGfx(QPainter &painter, qint64 width, qint64 height, const BVGfx &parent)
    : m_painter(painter), m_width(width), m_height(height), m_restore(true), m_color(parent.m_color),
      m_fontName(parent.m_fontName), m_size(parent.m_size), m_bold(parent.m_bold)
{
}

BVGfx::~BVGfx()
{
    if (m_restore)
        m_painter.restore();
}

void BVGfx::setForeColor(int red, int green, int blue, int transparency)
{
    m_color = QColor(red, green, blue, 255 - qBound(0, transparency, 255));
}

void BVGfx::setTextFont(const QString &name)
{
    m_fontName = name;
}

void BVGfx::setTextSize(double size)
{
    m_size = size;
}

void BVGfx::setBold(bool bold)
{
    m_bold = bold;
}

QFont BVGfx::font() const
{
    QFont f = QApplication::font();
    const double defaultSize = m_fontName == QLatin1String("SmallSystem") ? 11 : 13;
    f.setPixelSize(qMax(1, qRound(m_size > 0 ? m_size : defaultSize)));
    f.setBold(m_bold);
    return f;
}

void BVGfx::FillRect(double x, double y, double width, double height)
{
    if (width <= 0 || height <= 0)
        return;
    m_painter.fillRect(QRectF(x, y, width, height), m_color);
}

void BVGfx::DrawRect(double x, double y, double width, double height)
{
    if (width <= 0 || height <= 0)
        return;
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setPen(QPen(m_color, 0));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(QRectF(x, y, width - 1, height - 1));
    m_painter.restore();
}

void BVGfx::FillRoundRect(double x, double y, double width, double height, double arcWidth, double arcHeight)
{
    if (width <= 0 || height <= 0)
        return;
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(m_color);
    m_painter.drawRoundedRect(QRectF(x, y, width, height), arcWidth / 2, arcHeight / 2);
    m_painter.restore();
}

void BVGfx::DrawLine(double x1, double y1, double x2, double y2)
{
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setPen(QPen(m_color, 0));
    m_painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    m_painter.restore();
}

void BVGfx::DrawPicture(const QImage &picture, double x, double y, double width, double height, double sourceX,
                        double sourceY, double sourceWidth, double sourceHeight)
{
    if (picture.isNull() || width <= 0 || height <= 0)
        return;
    m_painter.save();
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    m_painter.drawImage(QRectF(x, y, width, height), picture, QRectF(sourceX, sourceY, sourceWidth, sourceHeight));
    m_painter.restore();
}

void BVGfx::DrawPicture(const QImage &picture, double x, double y)
{
    if (!picture.isNull())
        m_painter.drawImage(QPointF(x, y), picture);
}

void BVGfx::DrawRetina(const QImage &picture, double x, double y)
{
    if (picture.isNull())
        return;
    m_painter.save();
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    BVModule::DrawRetina(m_painter, picture, int(x), int(y));
    m_painter.restore();
}

double BVGfx::StringWidth(const QString &text) const
{
    return QFontMetricsF(font()).horizontalAdvance(oneLine(text));
}

double BVGfx::StringHeight(const QString &text, double wrapWidth) const
{
    const QFontMetricsF metrics(font());
    if (wrapWidth <= 0)
        return metrics.height();
    return metrics.boundingRect(QRectF(0, 0, wrapWidth, 1e6), Qt::TextWordWrap, text).height();
}

void BVGfx::DrawString(const QString &text, double x, double y, double wrapWidth, bool shorten)
{
    if (text.isEmpty())
        return;
    const QFont f = font();
    m_painter.save();
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    m_painter.setFont(f);
    m_painter.setPen(m_color);
    const QFontMetricsF metrics(f);
    if (shorten) {
        if (wrapWidth > 0)
            m_painter.drawText(QPointF(x, y), metrics.elidedText(oneLine(text), Qt::ElideRight, wrapWidth));
    } else if (wrapWidth <= 0) {
        m_painter.drawText(QPointF(x, y), oneLine(text));
    } else {
        QString wrapped = text;
        wrapped.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        wrapped.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        m_painter.drawText(QRectF(x, y - metrics.ascent(), wrapWidth, 1e6), Qt::TextWordWrap | Qt::AlignLeft,
                           wrapped);
    }
    m_painter.restore();
}

std::unique_ptr<BVGfx> BVGfx::Clip(double x, double y, double width, double height)
{
    m_painter.save();
    m_painter.translate(x, y);
    m_painter.setClipRect(QRectF(0, 0, qMax(0.0, width), qMax(0.0, height)), Qt::IntersectClip);
    return std::unique_ptr<BVGfx>(new BVGfx(m_painter, qint64(width), qint64(height), *this));
}
