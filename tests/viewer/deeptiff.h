#pragma once

#include <QColor>
#include <QSize>
#include <QString>

// TIFF files as scanners and other programs write them, made by the TIFF
// library itself (Qt writes few of these layouts): the left half of the
// picture in one colour, the right half in another.
namespace DeepTiff {

enum class Kind {
    Rgb48,       // colour, 16 bits a channel, the whole picture one strip (deflate)
    GreyAlpha32, // grey with unassociated alpha, 16 bits a channel, 16 rows a strip (LZW, predictor)
    Grey16,      // grey, 16 bits, 64 rows a strip (LZW)
    GreyAlpha16, // grey with unassociated alpha, 8 bits a channel, one strip (deflate)
    Cmyk32,      // CMYK, 8 bits a channel, 32 rows a strip (LZW)
    Palette8,    // a colour map of 256 colours, 8 bits a pixel (PackBits)
    Tiled48,     // colour, 16 bits a channel, in tiles of 256 x 256 (LZW)
    Planes24,    // colour, 8 bits a channel, each channel in strips of its own (deflate)
    YCbCrJpeg,   // colour stored as YCbCr, JPEG-compressed strips of 16 rows
    Fax,         // black and white, a bit a pixel, CCITT group 4 (0 is white)
    Rgb24Plain,  // colour, 8 bits a channel, uncompressed, big-endian ("MM")
};

// `orientation`: the file's orientation tag, 1 (top left) to 8. The
// colours of a palette file are those two; a fax's are black where the
// colour is darker than mid grey, white elsewhere.
bool write(const QString &path, Kind kind, QSize size, const QColor &left, const QColor &right, int orientation = 1);

} // namespace DeepTiff
