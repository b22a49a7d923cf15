#pragma once

#include <QColor>
#include <QSize>
#include <QString>

// TIFF files of 16 bits a channel, as scanners write them, made by the TIFF
// library itself (Qt writes no grey with alpha): the left half of the
// picture in one colour, the right half in another.
namespace DeepTiff {

enum class Kind {
    Rgb48,      // colour, 16 bits a channel, the whole picture one strip (deflate)
    GreyAlpha32 // grey with unassociated alpha, 16 bits a channel, 16 rows a strip (LZW, predictor)
};

// `orientation`: the file's orientation tag, 1 (top left) to 8.
bool write(const QString &path, Kind kind, QSize size, const QColor &left, const QColor &right, int orientation = 1);

} // namespace DeepTiff
