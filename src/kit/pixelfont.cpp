/*
 * Builds the application's font at a given pixel size, bold or not.
 */
#include "kit/pixelfont.h"

#include <QGuiApplication>

namespace DialogParts {

QFont pixelFont(int pixels, bool bold)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace DialogParts
