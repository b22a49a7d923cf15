/*
 * Draws the list's cells over a QPainter: a colour whose transparency becomes Qt alpha, a font
 * built on demand from the application font, rectangles, lines, pictures and texts placed by their
 * baseline. One-line texts go through one shared TextCache, so repeated paints reuse measured
 * widths and prepared QStaticText layouts. The cache is keyed by pixel size, weight, text and cut
 * width. It is emptied when the application font changes, which each top-level context checks as
 * it is built, or when a table reaches Limit entries. Clip saves the painter state and returns a
 * child context whose destructor restores it, so nested clips must be destroyed in reverse order
 * of creation.
 */
#include "doclist/bvlistbox_gfx.h"

#include "kit/bvmodule_draw.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QStaticText>

#include <cmath>

namespace {

// Turns every line break into one space so the text lays out on a single line.
QString oneLine(QString text)
{
    // The CR LF pair goes first; replacing the single characters first would turn it into two
    // spaces.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// A one-line text in one of the list's fonts (the application's font at a
// pixel size and weight), cut to `width` with an ellipsis when width > 0.
struct TextKey
{
    int pixelSize = 0;
    bool bold = false;
    QString text;
    // -1 for a StringWidth measurement, 0 for a line drawn whole, the cut width otherwise. Width
    // is compared, so the same text cut to two widths is stored twice.
    double width = 0;

    bool operator==(const TextKey &other) const
    {
        return pixelSize == other.pixelSize && bold == other.bold && width == other.width && text == other.text;
    }
};

// Combines the same four fields that operator== compares, so equal keys always hash alike.
size_t qHash(const TextKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.pixelSize, key.bold, key.text, key.width);
}

// The texts laid out and measured for the lists, on the window's thread.
// Everything goes when the application's font changes; past Limit entries
// the cache starts again rather than growing with the rows scrolled past.
class TextCache
{
public:
    // Reaching this size clears a whole table before the next insert; there is no per-entry
    // eviction.
    static constexpr qsizetype Limit = 4096;

    // Both the font and the set of properties it sets explicitly must match for the cache to stay.
    // Otherwise both tables go, because their texts were measured and laid out in the old font.
    void follow(const QFont &appFont)
    {
        if (appFont == m_appFont && appFont.resolveMask() == m_appFont.resolveMask())
            return;
        m_appFont = appFont;
        m_lines.clear();
        m_widths.clear();
    }

    // make() runs only on a miss. The reference points into the hash, so it must be used before
    // the next call that can insert or clear.
    template <typename Make>
    const QStaticText &line(const TextKey &key, Make make)
    {
        auto found = m_lines.constFind(key);
        if (found != m_lines.constEnd())
            return *found;
        if (m_lines.size() >= Limit)
            m_lines.clear();
        return *m_lines.insert(key, make());
    }

    // Same scheme as line(), over the table of measured widths.
    template <typename Measure>
    double width(const TextKey &key, Measure measure)
    {
        auto found = m_widths.constFind(key);
        if (found != m_widths.constEnd())
            return *found;
        if (m_widths.size() >= Limit)
            m_widths.clear();
        return *m_widths.insert(key, measure());
    }

private:
    QFont m_appFont;
    QHash<TextKey, QStaticText> m_lines;
    QHash<TextKey, double> m_widths;
};

// Built on first use and shared by every BVGfx; nothing locks it, so it is used from the window's
// thread only.
TextCache &textCache()
{
    static TextCache cache;
    return cache;
}

} // namespace

// Only the top-level context checks the application font, once per paint. m_restore stays false,
// so the caller's painter state is left as it is.
BVGfx::BVGfx(QPainter &painter, qint64 width, qint64 height)
    : m_painter(painter), m_width(width), m_height(height)
{
    textCache().follow(QApplication::font());
}

// Takes the parent's colour, font name, size and weight but not its built m_font, which is rebuilt
// on first use. m_restore pairs this context with the save() made in Clip.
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

// Transparency is clamped to 0..255 and inverted: 0 gives alpha 255, 255 gives 0, and 300 is
// treated as 255.
void BVGfx::setForeColor(int red, int green, int blue, int transparency)
{
    m_color = QColor(red, green, blue, 255 - qBound(0, transparency, 255));
}

void BVGfx::setTextFont(const QString &name)
{
    // Only a real change drops the built font and the painter's font; setting the same name again
    // keeps both.
    if (name != m_fontName)
        fontChanged();
    m_fontName = name;
}

void BVGfx::setTextSize(double size)
{
    if (size != m_size)
        fontChanged();
    m_size = size;
}

void BVGfx::setBold(bool bold)
{
    if (bold != m_bold)
        fontChanged();
    m_bold = bold;
}

QFont BVGfx::font() const
{
    return currentFont();
}

const QFont &BVGfx::currentFont() const
{
    // The font name only picks the default pixel size, 11 for "SmallSystem" and 13 otherwise. The
    // family is always the application's. Sizes are rounded and kept at least 1, so 0.4 gives 1.
    // The ascent measured here places DrawString's baseline.
    if (!m_fontMade) {
        m_font = QApplication::font();
        const double defaultSize = m_fontName == QLatin1String("SmallSystem") ? 11 : 13;
        m_font.setPixelSize(qMax(1, qRound(m_size > 0 ? m_size : defaultSize)));
        m_font.setBold(m_bold);
        m_ascent = QFontMetricsF(m_font).ascent();
        m_fontMade = true;
    }
    return m_font;
}

void BVGfx::FillRect(double x, double y, double width, double height)
{
    // An empty or negative rectangle draws nothing.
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
    // With a cosmetic pen and the size less one, a 10 by 10 rectangle at (0,0) outlines pixels 0
    // to 9 and stays inside its area.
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
    // Qt takes radii, so the arc sizes are halved.
    m_painter.drawRoundedRect(QRectF(x, y, width, height), arcWidth / 2, arcHeight / 2);
    m_painter.restore();
}

void BVGfx::DrawLine(double x1, double y1, double x2, double y2)
{
    // A level or upright line between whole points covers exactly the
    // pixels of the rectangle between them, ends included; filling it
    // spares the pen's stroker, which the table's grid lines made costly.
    const bool whole = x1 == std::trunc(x1) && y1 == std::trunc(y1) && x2 == std::trunc(x2) && y2 == std::trunc(y2);
    // Only an identity or pure translation keeps the fill the same as a one-pixel line. For
    // example, (0,5) to (9,5) fills QRectF(0,5,10,1). Scaled, rotated or fractional lines use the
    // pen.
    if (whole && (x1 == x2 || y1 == y2) && m_painter.transform().type() <= QTransform::TxTranslate) {
        m_painter.fillRect(QRectF(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1),
                           m_color);
        return;
    }
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setPen(QPen(m_color, 0));
    m_painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    m_painter.restore();
}

void BVGfx::DrawPicture(const QImage &picture, double x, double y, double width, double height, double sourceX,
                        double sourceY, double sourceWidth, double sourceHeight)
{
    // A null picture or empty destination draws nothing; the source rectangle is passed on
    // unchecked.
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
    // The coordinates are truncated to whole pixels before the module draws the picture.
    BVModule::DrawRetina(m_painter, picture, int(x), int(y));
    m_painter.restore();
}

double BVGfx::StringWidth(const QString &text) const
{
    const QFont &f = currentFont();
    // Measures the one-line form, so line breaks count as spaces, the same text DrawString shows.
    return textCache().width({f.pixelSize(), m_bold, text, -1},
                             [&] { return QFontMetricsF(f).horizontalAdvance(oneLine(text)); });
}

double BVGfx::StringHeight(const QString &text, double wrapWidth) const
{
    const QFontMetricsF metrics(currentFont());
    // A non-positive wrap width gives one line's height; otherwise the word-wrapped height inside
    // a box tall enough never to cut it.
    if (wrapWidth <= 0)
        return metrics.height();
    return metrics.boundingRect(QRectF(0, 0, wrapWidth, 1e6), Qt::TextWordWrap, text).height();
}

void BVGfx::DrawString(const QString &text, double x, double y, double wrapWidth, bool shorten)
{
    // An empty text, or a cut to no width, draws nothing and leaves the painter untouched.
    if (text.isEmpty() || (shorten && wrapWidth <= 0))
        return;
    const QFont &f = currentFont();
    // The painter's font is set once per font change, and fontChanged clears the flag. A child
    // from Clip starts with it clear, so it sets the font again under its own save.
    if (!m_painterHasFont) {
        m_painter.setRenderHint(QPainter::TextAntialiasing, true);
        m_painter.setFont(f);
        m_painterHasFont = true;
    }
    m_painter.setPen(m_color);
    if (shorten || wrapWidth <= 0) {
        const double cut = shorten ? wrapWidth : 0;
        // Shortening first keeps the cache key small even for a very long cell text.
        const QString shown = shorten ? shownPart(text, cut) : text;
        // Laid out in the painter's own font, so that drawing it takes the
        // glyphs as they are.
        const QStaticText &line = textCache().line({f.pixelSize(), m_bold, shown, cut}, [&] {
            QString one = oneLine(shown);
            if (cut > 0)
                one = QFontMetricsF(f).elidedText(one, Qt::ElideRight, cut);
            QStaticText laidOut(one);
            laidOut.setTextFormat(Qt::PlainText);
            laidOut.prepare(QTransform(), m_painter.font());
            return laidOut;
        });
        // A static text is placed by its top left, so moving up by the ascent puts the baseline at
        // y. m_ascent is current because currentFont ran above.
        m_painter.drawStaticText(QPointF(x, y - m_ascent), line);
        return;
    }
    // Wrapped text is not cached. Its breaks are made uniform so that CR and CR LF wrap as LF
    // does.
    QString wrapped = text;
    wrapped.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    wrapped.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_painter.drawText(QRectF(x, y - m_ascent, wrapWidth, 1e6), Qt::TextWordWrap | Qt::AlignLeft, wrapped);
}

QString BVGfx::shownPart(const QString &text, double width)
{
    // No glyph of the list's fonts is narrower than half a point.
    const qsizetype most = qsizetype(std::ceil(std::max(0.0, width))) * 2 + 64;
    // For example, width 100 keeps at most 264 characters, and width 0 or below keeps 64.
    return text.size() > most ? text.left(most) : text;
}

std::unique_ptr<BVGfx> BVGfx::Clip(double x, double y, double width, double height)
{
    // This save is undone by the child's destructor. The clip is set after translating, so its
    // rectangle is in the child's coordinates. A negative size gives an empty clip, and the
    // child's Width and Height are truncated.
    m_painter.save();
    m_painter.translate(x, y);
    m_painter.setClipRect(QRectF(0, 0, qMax(0.0, width), qMax(0.0, height)), Qt::IntersectClip);
    return std::unique_ptr<BVGfx>(new BVGfx(m_painter, qint64(width), qint64(height), *this));
}
