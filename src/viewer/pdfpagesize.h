#pragma once

#include <QSize>
#include <QSizeF>

#include <algorithm>
#include <cmath>

// The pixel size a PDF page is drawn at for the document view, agreed by
// the window and the drawing program (kartovex-pdfview): `width` pixels
// wide, as tall as the page's proportions ask, both sides within bounds so
// that a page of odd proportions never asks for gigabytes of pixels:
//   595x842 pt at 800 -> 800x1132     842x595 at 800 -> 800x565
//   1x14400 at 800    -> 1x16000      0x842 at 800   -> empty (nothing drawn)
//   1e300x1e-300      -> empty: proportions no page has (not sound)
namespace PdfPageSize {

inline constexpr int MaxWidth = 4000;
inline constexpr int MaxHeight = 16000;
// The most one side of a page may be to the other: beyond it a page is
// thinner than a pixel at any width drawn.
inline constexpr double MaxRatio = 100000;

// Whether a page of this size can be drawn: sides above 0 whose ratio is a
// number within MaxRatio (1e300 by 1e-300 points overflows it).
inline bool sound(const QSizeF &points)
{
    if (!(points.width() > 0) || !(points.height() > 0))
        return false;
    const double ratio = points.height() / points.width();
    return std::isfinite(ratio) && ratio <= MaxRatio && ratio >= 1 / MaxRatio;
}

inline QSize pixels(const QSizeF &points, int width)
{
    if (!sound(points) || width <= 0)
        return {};
    double w = std::min(width, MaxWidth);
    double h = w * (points.height() / points.width());
    if (h > MaxHeight) {
        w = w * MaxHeight / h;
        h = MaxHeight;
    }
    return {std::max(1, int(std::lround(w))), std::max(1, int(std::lround(h)))};
}

} // namespace PdfPageSize
