#pragma once
// What the picture tests look for in a drawn surface.
#include <QImage>
#include <QRect>

// Whether the rectangle of the image holds a pixel darker than `darkest` (drawn text).
inline bool inked(const QImage &image, const QRect &area, int darkest = 100)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < darkest)
                return true;
    return false;
}
