#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QSize>

// Pictures made to cost a reader more than they show, and sound pictures
// of layouts the readers do not take, each made in a few milliseconds
// however much it claims: a stream of gigabytes of zeros is one deflate
// block of a megabyte of them, repeated.
namespace HostilePictures {

// An 8-bit RGB PNG of `size`, its left half `left`, its right half
// `right` and its last row `last`, whose one IDAT holds one zlib stream:
// the rows, then `surplusMB` megabytes of zeros past them. The stream is
// sound all the same (its check sum counts the zeros): 1,000 x 1,000 with
// 4,096 MB past the rows is a 4.2 MB file.
QByteArray pngWithSurplus(QSize size, const QColor &left, const QColor &right, const QColor &last, qint64 surplusMB,
                          bool interlaced);

// A PNG of `size` whose every byte of data is zero: black, or clear where
// it has alpha. `depth` and `colour` as its header gives them (8, 2: 8-bit
// RGB; 16, 6: 16-bit RGBA). 16,384 x 16,384 in 8-bit RGB is 0.76 MB.
QByteArray pngOfZeros(QSize size, int depth, int colour);

// An 8-bit grey TIFF of `size` in one deflate strip (or one tile of the
// whole picture) that holds its rows, then `surplusMB` megabytes of zeros.
// Its left half is `left`, its right half `right` (their greys).
QByteArray tiffWithSurplus(QSize size, int left, int right, qint64 surplusMB, bool tiled);

// A JPEG made at `made` (one colour) whose frame then declares `declared`:
// its scans hold the small picture's data only. Progressive and
// arithmetic-coded as asked: 16 x 16 declaring 16,384 x 16,384,
// progressive and arithmetic, is some 350 bytes.
QByteArray jpegDeclaring(QSize made, QSize declared, bool progressive, bool arithmetic);

// A sound TIFF of 32-bit floating-point grey samples, uncompressed.
QByteArray floatTiff(QSize size);

// A TIFF field: SHORT (3) or LONG (4) values.
struct Field
{
    quint16 tag;
    quint16 type;
    QList<quint32> values;
};

// A little-endian TIFF of one directory written by hand, `data` at offset
// 8: tags the way no writer would set them.
QByteArray tiffOf(QList<Field> fields, const QByteArray &data);

} // namespace HostilePictures
