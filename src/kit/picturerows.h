#pragma once

// The readers behind Pictures::readShrunk: each decodes a format a row (or
// a band of rows) at a time and averages the rows into the picture made,
// within the bounds it is given. Only the kit's picture code includes this.

#include "kit/pictures.h"

#include <QImage>
#include <QImageIOHandler>
#include <QSize>

#include <cstdint>
#include <limits>
#include <vector>

class QIODevice;

namespace PictureRows {

// One reading: its bounds, what it spent, the box and the file's size.
class Reading
{
public:
    Reading(QIODevice *device, QSize box, const Pictures::ReadBounds &bounds, Pictures::ReadCount *count);

    QIODevice *device() const { return m_device; }
    qint64 fileBytes() const { return m_fileBytes; }
    const Pictures::ReadBounds &bounds() const { return m_bounds; }

    // The size a picture stored at `stored` is made at, in the file's own
    // sides, while the reader holds `reserve` bytes beside it and the
    // averaging its sums; empty (the reading refused) when its pixels are
    // over the bounds or the reserve leaves no room. A turned picture is
    // held twice while it turns. It also tells the count the picture's
    // whole size.
    QSize target(QSize stored, QImageIOHandler::Transformations turn, qint64 reserve);
    // What the bound leaves once the picture made at `target` size, its
    // averaging and `reserve` are held.
    qint64 left(QImageIOHandler::Transformations turn, qint64 reserve, QSize target) const;
    // Counts `work` done (ReadBounds::work); false once the work is over its
    // bound or the reading was cancelled (the outcome says which).
    bool spend(qint64 work);
    // Says why the reading gives no picture; the first reason said holds.
    // Always false, for the reader to return.
    bool refuse(Pictures::ReadOutcome why);
    Pictures::ReadOutcome outcome() const { return m_count->outcome; }
    // The picture's whole size as it is turned, for the count.
    void found(QSize turned) { m_count->whole = turned; }
    bool cancelled() const { return m_bounds.cancel && m_bounds.cancel->load(); }

private:
    qint64 averagingBytes() const;

    QIODevice *m_device;
    QSize m_box;
    Pictures::ReadBounds m_bounds;
    Pictures::ReadCount *m_count;
    Pictures::ReadCount m_own;
    qint64 m_fileBytes = 0;
};

// Sums the pixels of the file's rows into the pixels of the picture that
// they fall in, premultiplied, and writes each row of the picture once the
// file's rows have passed it. A row of the picture no row of the file fell
// in (the rows skipped of an interlaced file) repeats the one above.
class Averaging
{
public:
    Averaging(int width, int height, QSize size);

    bool ready() const { return !m_image.isNull(); }

    // Row `y` of the file, `width` pixels of 8-bit RGBA; premultiplied or
    // not, as the flag says.
    void add(int y, const std::uint8_t *rgba, bool premultiplied = false);
    // The picture; null when no row came.
    QImage finish();

private:
    void flush();
    void repeat(int row);

    int m_height;
    QImage m_image;
    std::vector<quint64> m_sums;
    std::vector<quint32> m_counts;
    std::vector<int> m_start; // the first column of the file of each column of the picture, and the width
    int m_row = -1;            // the picture's row being summed
    int m_written = -1;        // the last row of the picture written
};

// The readers: the picture of the file from its first byte, at the size
// Reading::target gives, not yet turned; `turn` is set to how it must be.
// Null when it is not one they read, damaged, over the bounds or
// cancelled, the reading's outcome saying which.
QImage png(Reading &reading);
QImage tiff(Reading &reading, QImageIOHandler::Transformations &turn);
QImage jpeg(Reading &reading, QImageIOHandler::Transformations &turn);

// The work (ReadBounds::work) of `pixels` pixels decoded from `bytes` bytes
// a library inflated or decoded for them: three units each, about as many
// nanoseconds as inflating a byte or drawing a pixel into the picture take.
inline qint64 decodeWork(qint64 pixels, qint64 bytes) { return 3 * (pixels + bytes); }

// a * b for sizes (neither below 0), the largest qint64 where that overflows.
inline qint64 times(qint64 a, qint64 b)
{
    return b != 0 && a > std::numeric_limits<qint64>::max() / b ? std::numeric_limits<qint64>::max() : a * b;
}

// How a picture is turned for its orientation (EXIF and TIFF number them
// alike, 1 to 8); none for any other number.
QImageIOHandler::Transformations turnOf(int orientation);
// The orientation an EXIF block gives (the bytes after "Exif\0\0", a TIFF
// header and its first directory); 0 when it gives none.
int exifOrientation(const std::uint8_t *data, std::size_t size);
// The picture turned as `turn` says.
QImage turned(QImage image, QImageIOHandler::Transformations turn);

} // namespace PictureRows
