#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>

class QIODevice;

// A picture read for the document view at the size it is drawn, holding no
// more than a bound of memory while it is read and once it is read, whatever
// its depth and channels. A 600 dpi A4 scan of 16 bits a channel decodes to
// 278 MB whole; drawn 2,000 pixels high it holds 11 MB:
//   - a format that scales while it decodes (JPEG) is read at that size;
//   - another one is decoded whole when that fits the bound, then scaled;
//   - a PNG that does not, or a TIFF of grey or colour lines of 8 or 16
//     bits a sample in strips, is read a row at a time, each row averaged
//     into the rows of the picture drawn: only a row of the file is held,
//     and the picture is turned as the file's orientation says;
//   - any other picture over the bound cannot be read (a null picture).
// A set `cancel` ends the reading of a PNG or a TIFF between two rows (a null
// picture).
namespace ShownPicture {

QImage read(const QString &path, QSize box, qint64 boundBytes, const std::atomic<bool> *cancel = nullptr);

// The size a picture of `size` pixels is read at: within `box` (its aspect
// kept, never enlarged) and within the bound at 4 bytes a pixel:
//   4960x7016, box 2000x2000, bound 160 MB -> 1413x2000
//   4960x7016, box 8000x8000, bound 32 MB  -> 2435x3444
//   200x100, box 2000x2000                 -> 200x100
QSize fitted(QSize size, QSize box, qint64 boundBytes);

// The rows of a PNG from `device` averaged down to `size` as they are
// decoded, in premultiplied ARGB; null when it is no PNG, is damaged before
// its last row, or once `cancel` is set.
QImage pngRows(QIODevice *device, QSize size, const std::atomic<bool> *cancel = nullptr);
// The same for a TIFF of those layouts (the first picture of the file); null
// for any other TIFF too.
QImage tiffRows(QIODevice *device, QSize size, const std::atomic<bool> *cancel = nullptr);

} // namespace ShownPicture
