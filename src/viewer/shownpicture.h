#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>

#include "kit/pictures.h"

// A picture read for the document view at the size it is drawn, holding no
// more than a bound of memory while it is read and once it is read, whatever
// its depth, channels, layout and compression (Pictures::readShrunk): a
// 600 dpi A4 scan of 16 bits a channel, 278 MB decoded whole, drawn 2,000
// pixels high holds 11 MB and a few rows of the file. A set `cancel` ends
// the reading between two rows. A null picture when it cannot be read
// within the bounds (damaged, unknown, over them, cancelled), the count
// saying which; a file that cannot be opened is a damaged one.
namespace ShownPicture {

QImage read(const QString &path, QSize box, qint64 boundBytes, const std::atomic<bool> *cancel = nullptr,
            Pictures::ReadCount *count = nullptr);

} // namespace ShownPicture
