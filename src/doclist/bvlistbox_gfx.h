#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include <memory>

class QPainter;

// The small drawing context the list painters are written against, over a
// QPainter: a current colour, font, size and weight; rectangles, lines and
// pictures in whole-point coordinates; texts placed by their baseline and
// drawn whole, shortened with an ellipsis, or wrapped.
//
// Colours take a transparency, 0 opaque to 255 invisible (the reverse of
// Qt's alpha). Fonts: "System" (13 pixels by default) and "SmallSystem"
// (11); a text size of 0 keeps the font's default, any other is in pixels.
//
// A list repaints the same cells over and over (a selection, a saved row, a
// scroll by a few rows): the one-line texts are laid out once, shortened
// once, measured once, and kept for the next paints (a few thousand of them,
// on the window's thread).
class BVGfx
{
public:
    BVGfx(QPainter &painter, qint64 width, qint64 height);
    ~BVGfx();
    BVGfx(const BVGfx &) = delete;
    BVGfx &operator=(const BVGfx &) = delete;

    qint64 Width() const { return m_width; }
    qint64 Height() const { return m_height; }

    void setForeColor(int red, int green, int blue, int transparency = 0);
    void setTextFont(const QString &name);
    void setTextSize(double size);
    void setBold(bool bold);
    QFont font() const;

    void FillRect(double x, double y, double width, double height);
    // A one-point outline inside the rectangle.
    void DrawRect(double x, double y, double width, double height);
    void FillRoundRect(double x, double y, double width, double height, double arcWidth, double arcHeight);
    void DrawLine(double x1, double y1, double x2, double y2);
    // The source area of picture scaled into the destination rectangle.
    void DrawPicture(const QImage &picture, double x, double y, double width, double height, double sourceX,
                     double sourceY, double sourceWidth, double sourceHeight);
    // The whole picture at its own pixel size.
    void DrawPicture(const QImage &picture, double x, double y);
    // A double-size picture at half its pixel size.
    void DrawRetina(const QImage &picture, double x, double y);

    double StringWidth(const QString &text) const;
    // Height of the text wrapped to wrapWidth (one line when it fits).
    double StringHeight(const QString &text, double wrapWidth) const;
    // Baseline at y. wrapWidth 0: the whole text on one line; with shorten,
    // one line cut to wrapWidth with an ellipsis (nothing when wrapWidth is
    // not positive); otherwise wrapped to wrapWidth.
    void DrawString(const QString &text, double x, double y, double wrapWidth = 0, bool shorten = false);
    // The part of a text that a line cut to `width` can show, more or less:
    // a label of megabytes is laid out and shortened from its start alone,
    // at the cost of what the cell shows.
    static QString shownPart(const QString &text, double width);

    // A context whose origin is (x, y) of this one and which draws only
    // inside the rectangle, with this context's font, size, weight and colour.
    std::unique_ptr<BVGfx> Clip(double x, double y, double width, double height);

private:
    BVGfx(QPainter &painter, qint64 width, qint64 height, const BVGfx &parent);
    // The current font, made once per change of name, size or weight.
    const QFont &currentFont() const;
    void fontChanged()
    {
        m_fontMade = false;
        m_painterHasFont = false;
    }

    QPainter &m_painter;
    qint64 m_width;
    qint64 m_height;
    bool m_restore = false;
    QColor m_color = Qt::black;
    QString m_fontName = QStringLiteral("System");
    double m_size = 0;
    bool m_bold = false;
    mutable QFont m_font;
    mutable double m_ascent = 0;
    mutable bool m_fontMade = false;
    // The font last given to the painter by DrawString, in m_font's terms.
    bool m_painterHasFont = false;
};
