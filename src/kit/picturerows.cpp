/*
 * Reads a picture from a seekable device, shrunk to fit a box and kept within bounds on pixels,
 * held bytes and work. readShrunk picks a reader by the file's first bytes, gives it a Reading
 * that carries the bounds and fills the ReadCount, then turns the result by the orientation the
 * reader reports. Reading::target picks the picture's size from the bytes left after the reader's
 * reserve and the averaging, and a row reader passes file rows, in rising order, to Averaging,
 * which averages blocks of file pixels into picture pixels. Only the first refusal's reason is
 * kept. Formats without a row reader are decoded whole by QImageReader.
 */
#include "kit/picturerows.h"

#include <QBuffer>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

namespace PictureRows {

// The count is cleared, so a count used before starts fresh; with no device the file's size is
// taken as 0.
Reading::Reading(QIODevice *device, QSize box, const Pictures::ReadBounds &bounds, Pictures::ReadCount *count)
    : m_device(device), m_box(box.expandedTo(QSize(1, 1))), m_bounds(bounds), m_count(count ? count : &m_own),
      m_fileBytes(device ? device->size() : 0)
{
    *m_count = {};
}

// Records the whole size, turned for a quarter turn, then fits the picture into the held bytes
// left after the reserve and the averaging. The room is halved when the picture will be turned,
// because turning makes a second copy. Example: 4000x3000 stored, an 800x800 box and ample room
// give a scale of min(0.2, 0.267, 1) = 0.2, so 800x600.
QSize Reading::target(QSize stored, QImageIOHandler::Transformations turn, qint64 reserve)
{
    const bool quarter = turn & QImageIOHandler::TransformationRotate90;
    m_count->whole = quarter ? stored.transposed() : stored;
    if (stored.isEmpty()) {
        refuse(Pictures::ReadOutcome::Damaged);
        return {};
    }
    if (qint64(stored.width()) * stored.height() > m_bounds.pixels || reserve < 0) {
        refuse(Pictures::ReadOutcome::OverBounds);
        return {};
    }
    reserve += averagingBytes();
    qint64 room = m_bounds.heldBytes - reserve;
    if (turn != QImageIOHandler::TransformationNone)
        room /= 2;
    if (room < 4) {
        refuse(Pictures::ReadOutcome::OverBounds);
        return {};
    }
    const QSize fitted = Pictures::fitted(quarter ? stored.transposed() : stored, m_box, room);
    return quarter ? fitted.transposed() : fitted;
}

// The picture is never wider than the box, and a turned picture's width comes from the box's
// height, so the larger side covers both. Example: an 800x600 box needs 801 * 40 = 32040 bytes.
qint64 Reading::averagingBytes() const
{
    // For each column of a row of the picture: four sums, a count and
    // where its columns of the file start.
    return qint64(std::max(m_box.width(), m_box.height()) + 1) * (4 * 8 + 4 + 4);
}

// The held bytes left once the picture exists, counted twice when it is turned.
qint64 Reading::left(QImageIOHandler::Transformations turn, qint64 reserve, QSize target) const
{
    const qint64 picture = qint64(target.width()) * target.height() * 4;
    return m_bounds.heldBytes - reserve - averagingBytes()
           - picture * (turn == QImageIOHandler::TransformationNone ? 1 : 2);
}

bool Reading::spend(qint64 work)
{
    // Compared against what is left rather than summed, so a huge work value cannot overflow the
    // count.
    if (work > m_bounds.work - m_count->work)
        return refuse(Pictures::ReadOutcome::OverBounds);
    m_count->work += work;
    // Work that fits still fails when the reading is cancelled.
    return !cancelled() || refuse(Pictures::ReadOutcome::Cancelled);
}

// Keeps only the first reason, and always returns false so a caller can return its result.
bool Reading::refuse(Pictures::ReadOutcome why)
{
    if (m_count->outcome == Pictures::ReadOutcome::Read)
        m_count->outcome = why;
    return false;
}

// Each picture column takes file columns from ceil(c * width / size.width()) up to the next
// column's start. Example: 10 file columns into 4 gives starts 0, 3, 5, 8, 10, so 3, 2, 3 and 2
// columns.
Averaging::Averaging(int width, int height, QSize size)
    : m_height(height), m_image(size, QImage::Format_ARGB32_Premultiplied), m_sums(size_t(size.width()) * 4),
      m_counts(size_t(size.width())), m_start(size_t(size.width()) + 1)
{
    // The file's columns that fall in each column of the picture: those
    // from its start to the next one's.
    for (int c = 0; c <= size.width(); ++c)
        m_start[size_t(c)] = int((qint64(c) * width + size.width() - 1) / size.width());
}

void Averaging::add(int y, const std::uint8_t *rgba, bool premultiplied)
{
    // Example: 10 file rows into 4 send rows 0-2 to 0, 3-4 to 1, 5-7 to 2 and 8-9 to 3; a new
    // picture row writes out the sums of the last one.
    const int row = int(qint64(y) * m_image.height() / m_height);
    if (row != m_row)
        flush();
    m_row = row;
    for (size_t c = 0; c + 1 < m_start.size(); ++c) {
        // Sums of premultiplied values, times 255.
        quint64 r = 0, g = 0, b = 0, a = 0;
        const std::uint8_t *p = rgba + 4 * size_t(m_start[c]);
        const std::uint8_t *end = rgba + 4 * size_t(m_start[c + 1]);
        for (; p < end; p += 4) {
            // Premultiplied input is scaled by 255, so both kinds of input sum to the same scale.
            const quint32 f = premultiplied ? 255 : p[3];
            r += p[0] * f;
            g += p[1] * f;
            b += p[2] * f;
            a += p[3];
        }
        quint64 *sum = &m_sums[4 * c];
        sum[0] += r;
        sum[1] += g;
        sum[2] += b;
        sum[3] += a;
        m_counts[c] += quint32(m_start[c + 1] - m_start[c]);
    }
}

QImage Averaging::finish()
{
    flush();
    // No row was ever added, so there is no picture.
    if (m_written < 0)
        return {};
    // Rows below the last one written repeat it.
    for (int row = m_written + 1; row < m_image.height(); ++row)
        repeat(row);
    return std::move(m_image);
}

void Averaging::flush()
{
    if (m_row < 0)
        return;
    // Picture rows that no file row reached copy the row above them.
    for (int row = m_written + 1; row < m_row; ++row)
        repeat(row);
    auto *line = reinterpret_cast<QRgb *>(m_image.scanLine(m_row));
    for (size_t c = 0; c < m_counts.size(); ++c) {
        // A column that took no file columns would otherwise divide by zero.
        const quint64 n = std::max<quint64>(1, m_counts[c]);
        const quint64 *s = &m_sums[4 * c];
        // Example: pixels (255,0,0,255) and (0,0,0,0) sum to red 65025 and alpha 255 with n = 2,
        // giving alpha 127 and red 65025 / 510 = 127.
        const int a = int(s[3] / n);
        // Rounding may leave a colour a step over its opacity.
        const auto colour = [&](quint64 sum) { return std::min(a, int(sum / (255 * n))); };
        line[c] = qRgba(colour(s[0]), colour(s[1]), colour(s[2]), a);
    }
    std::fill(m_sums.begin(), m_sums.end(), 0);
    std::fill(m_counts.begin(), m_counts.end(), 0);
    m_written = m_row;
    m_row = -1;
}

// Before any row is written, a row is left transparent.
void Averaging::repeat(int row)
{
    if (m_written >= 0)
        std::copy_n(m_image.constScanLine(m_written), m_image.bytesPerLine(), m_image.scanLine(row));
    else
        std::fill_n(m_image.scanLine(row), m_image.bytesPerLine(), 0);
}

// Maps EXIF orientations 2 to 8 to the toolkit's transformations; 1 and any unknown value need
// none.
QImageIOHandler::Transformations turnOf(int orientation)
{
    switch (orientation) {
    case 2: return QImageIOHandler::TransformationMirror;
    case 3: return QImageIOHandler::TransformationRotate180;
    case 4: return QImageIOHandler::TransformationFlip;
    case 5: return QImageIOHandler::TransformationFlipAndRotate90;
    case 6: return QImageIOHandler::TransformationRotate90;
    case 7: return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8: return QImageIOHandler::TransformationRotate270;
    default: return QImageIOHandler::TransformationNone;
    }
}

// Reads a TIFF-structured block in either byte order and returns the orientation tag's value from
// its first directory, or 0 when the block is short, malformed, lacks the tag or holds a value
// outside 1 to 8.
int exifOrientation(const std::uint8_t *data, std::size_t size)
{
    if (size < 8)
        return 0;
    const bool little = data[0] == 'I' && data[1] == 'I';
    if (!little && !(data[0] == 'M' && data[1] == 'M'))
        return 0;
    const auto u16 = [&](std::size_t at) -> unsigned {
        return little ? unsigned(data[at]) | unsigned(data[at + 1]) << 8 : unsigned(data[at]) << 8 | data[at + 1];
    };
    const auto u32 = [&](std::size_t at) -> std::uint32_t {
        return little ? std::uint32_t(u16(at)) | std::uint32_t(u16(at + 2)) << 16
                      : std::uint32_t(u16(at)) << 16 | std::uint32_t(u16(at + 2));
    };
    if (u16(2) != 42)
        return 0;
    const std::uint32_t directory = u32(4);
    // Ensures the two-byte entry count lies inside the data; each entry is then checked on its
    // own.
    if (directory > size - 2)
        return 0;
    const unsigned entries = u16(directory);
    for (unsigned i = 0; i < entries; ++i) {
        const std::size_t at = directory + 2 + std::size_t(i) * 12;
        if (at + 12 > size)
            return 0;
        // Tag 0x0112, one SHORT.
        if (u16(at) == 0x0112 && u16(at + 2) == 3 && u32(at + 4) == 1) {
            const unsigned value = u16(at + 8);
            return value >= 1 && value <= 8 ? int(value) : 0;
        }
    }
    return 0;
}

QImage turned(QImage image, QImageIOHandler::Transformations turn)
{
    if (image.isNull() || turn == QImageIOHandler::TransformationNone)
        return image;
    // A 270-degree turn is done as a single rotation; every other turn mirrors or flips first and
    // then rotates a quarter.
    if (turn == QImageIOHandler::TransformationRotate270)
        return image.transformed(QTransform().rotate(270));
    image = std::move(image).mirrored(turn & QImageIOHandler::TransformationMirror,
                                      turn & QImageIOHandler::TransformationFlip);
    return turn & QImageIOHandler::TransformationRotate90 ? image.transformed(QTransform().rotate(90)) : image;
}

namespace {

// A format the readers above do not know (GIF, BMP, ...), decoded whole by
// the toolkit when that fits the bound, then scaled: a picture not decoded
// to 32 bits a pixel is turned to them whole before it scales.
QImage readWhole(Reading &reading, QSize box)
{
    QImageReader reader(reading.device());
    reader.setAutoTransform(true);
    // Asked first: a reader that failed on the header says no more.
    const bool known = reader.canRead();
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        reading.refuse(known ? Pictures::ReadOutcome::Damaged : Pictures::ReadOutcome::Unsupported);
        return {};
    }
    if (qint64(size.width()) * size.height() > reading.bounds().pixels) {
        reading.refuse(Pictures::ReadOutcome::OverBounds);
        return {};
    }
    const qint64 pixels = qint64(size.width()) * size.height();
    const int bits = int(QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel());
    // The decoded picture, plus a 32-bit copy when the toolkit decodes to another depth. Example:
    // an 8-bit 1000x1000 picture needs 1 + 4 bytes a pixel, so 5,000,000 bytes.
    const qint64 whole = pixels * (std::max(bits, 8) / 8 + (bits == 32 ? 0 : 4));
    const bool quarter = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize turnedSize = quarter ? size.transposed() : size;
    reading.found(turnedSize);
    const QSize shown = Pictures::fitted(turnedSize, box, reading.bounds().heldBytes - whole);
    if (shown.isEmpty()) {
        reading.refuse(Pictures::ReadOutcome::OverBounds);
        return {};
    }
    if (!reading.spend(decodeWork(pixels, whole)))
        return {};
    // The limit is in mebibytes, rounded up, and is at least 1.
    reader.setAllocationLimit(int(std::clamp<qint64>((whole >> 20) + 1, 1, 1 << 30)));
    // The scaled size is given unturned, because the reader scales before it applies the
    // orientation.
    if (shown != turnedSize)
        reader.setScaledSize(quarter ? shown.transposed() : shown);
    QImage image = reader.read();
    if (image.isNull())
        reading.refuse(reader.error() == QImageReader::UnsupportedFormatError ? Pictures::ReadOutcome::Unsupported
                                                                               : Pictures::ReadOutcome::Damaged);
    return image;
}

} // namespace

} // namespace PictureRows

namespace Pictures {

// The scale is the smallest of the box's two ratios, 1, and the one that keeps 4 bytes a pixel
// within the given bytes. Each side is rounded down but kept at least 1.
QSize fitted(QSize size, QSize box, qint64 bytes)
{
    if (size.isEmpty() || bytes < 4)
        return {};
    const double w = size.width();
    const double h = size.height();
    const double pixels = double(bytes) / 4;
    const double s = std::min({double(std::max(1, box.width())) / w, double(std::max(1, box.height())) / h, 1.0,
                               std::sqrt(pixels / (w * h))});
    return QSize(std::max(1, int(w * s)), std::max(1, int(h * s)));
}

QImage readShrunk(QIODevice *device, QSize box, const ReadBounds &bounds, ReadCount *count)
{
    ReadCount own;
    if (!count)
        count = &own;
    // Every reader seeks and peeks, so the device must be open, not sequential, and at its start.
    if (!device || !device->isOpen() || device->isSequential() || !device->seek(0)) {
        *count = {};
        count->outcome = ReadOutcome::Damaged;
        return {};
    }
    PictureRows::Reading reading(device, box, bounds, count);
    QImage image;
    try {
        const QByteArray head = device->peek(8);
        QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone;
        // The reader is chosen by the PNG, TIFF, BigTIFF and JPEG signatures; any other file is
        // left to the toolkit.
        if (head.startsWith("\x89PNG\r\n\x1a\n"))
            image = PictureRows::png(reading);
        else if (head.startsWith(QByteArrayLiteral("II*\0")) || head.startsWith(QByteArrayLiteral("MM\0*"))
                 || head.startsWith(QByteArrayLiteral("II+\0")) || head.startsWith(QByteArrayLiteral("MM\0+")))
            image = PictureRows::tiff(reading, turn);
        else if (head.startsWith("\xff\xd8"))
            image = PictureRows::jpeg(reading, turn);
        else
            image = PictureRows::readWhole(reading, box);
        image = PictureRows::turned(std::move(image), turn);
    } catch (const std::bad_alloc &) {
        // The memory the bounds allow was not there: no picture, the program goes on.
        image = QImage();
        reading.refuse(ReadOutcome::OverBounds);
    } catch (const std::length_error &) {
        image = QImage();
        reading.refuse(ReadOutcome::OverBounds);
    }
    // A picture that was made counts as read, even when a reason was recorded along the way.
    if (!image.isNull())
        count->outcome = ReadOutcome::Read;
    else
        reading.refuse(ReadOutcome::Damaged); // a reader that gave no reason: the file was not as it said
    return image;
}

QImage readShrunk(const QByteArray &bytes, const QSize &box, int limitMB)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ReadBounds bounds;
    // Only the held bytes come from limitMB, in mebibytes; a value of zero or less keeps the
    // default bounds.
    if (limitMB > 0)
        bounds.heldBytes = qint64(limitMB) << 20;
    return readShrunk(&buffer, box, bounds);
}

} // namespace Pictures
