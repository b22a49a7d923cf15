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
namespace PdfPageSize {

inline constexpr int MaxWidth = 4000;
inline constexpr int MaxHeight = 16000;

inline QSize pixels(const QSizeF &points, int width)
{
    if (!(points.width() > 0) || !(points.height() > 0) || width <= 0)
        return {};
    double w = std::min(width, MaxWidth);
    double h = w * points.height() / points.width();
    if (h > MaxHeight) {
        w = w * MaxHeight / h;
        h = MaxHeight;
    }
    return {std::max(1, int(std::lround(w))), std::max(1, int(std::lround(h)))};
}

} // namespace PdfPageSize
