#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>

// PNG files as scanners and other programs write them, made by the PNG
// library itself (Qt writes neither grey with alpha nor interlaced files):
// the left half of the picture in one colour, the right half in another.
namespace DeepPng {

enum class Kind {
    Rgb48,          // colour, 16 bits a channel
    GreyAlpha32,    // grey with transparency, 16 bits a channel
    Rgb48Interlaced, // colour, 16 bits a channel, Adam7
    Grey16,          // grey, 16 bits
    GreyAlpha16,     // grey with transparency, 8 bits a channel
    Palette8,        // the two colours in a palette (their opacity in tRNS), 8 bits a pixel
    Grey2            // grey, 2 bits a pixel (the colours' greys to the nearest of 4)
};

QByteArray halves(Kind kind, QSize size, const QColor &left, const QColor &right);

// The bit depth and colour type the file's header says (PNG numbers: 0
// grey, 2 colour, 3 palette, 4 grey with alpha), and whether it is interlaced.
struct Header
{
    int depth = 0;
    int colourType = -1;
    bool interlaced = false;
};
Header header(const QByteArray &png);

} // namespace DeepPng
