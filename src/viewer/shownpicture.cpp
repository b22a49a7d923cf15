#include "viewer/shownpicture.h"

#include "kit/pictures.h"

#include <QFile>
#include <QImageReader>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <memory>
#include <vector>

namespace {

constexpr qint64 kBytesPerPixel = 4;
// Held for each pixel of a row of a PNG read row by row: the library's
// rows of 16-bit RGBA (this one and the one before), the row read, the
// column it goes to and the sums of a row of the picture.
constexpr qint64 kRowBytesPerPixel = 2 * 8 + 4 + 4 + 5 * 8;
// The library's own: its inflate window and state, its chunk buffers.
constexpr qint64 kLibraryBytes = qint64(256) << 10;

// Sums the pixels of the file's rows into the pixels of the picture drawn
// that they fall in, premultiplied, and writes each row of the picture once
// the file's rows have passed it. A row of the picture no row of the file
// fell in (the rows skipped of an interlaced file) repeats the one above.
class Averaging
{
public:
    Averaging(int width, int height, QSize size)
        : m_height(height), m_image(size, QImage::Format_ARGB32_Premultiplied),
          m_sums(size_t(size.width()) * 4), m_counts(size_t(size.width())), m_column(size_t(width))
    {
        for (int x = 0; x < width; ++x)
            m_column[size_t(x)] = int(qint64(x) * size.width() / width);
    }

    bool ready() const { return !m_image.isNull(); }

    // Row `y` of the file, in 8-bit RGBA.
    void add(int y, const png_byte *rgba)
    {
        const int row = int(qint64(y) * m_image.height() / m_height);
        if (row != m_row)
            flush();
        m_row = row;
        for (size_t x = 0; x < m_column.size(); ++x, rgba += 4) {
            const size_t c = size_t(m_column[x]);
            const quint64 a = rgba[3];
            m_sums[4 * c] += rgba[0] * a;
            m_sums[4 * c + 1] += rgba[1] * a;
            m_sums[4 * c + 2] += rgba[2] * a;
            m_sums[4 * c + 3] += a;
            ++m_counts[c];
        }
    }

    QImage finish()
    {
        flush();
        if (m_written < 0)
            return {};
        for (int row = m_written + 1; row < m_image.height(); ++row)
            repeat(row);
        return std::move(m_image);
    }

private:
    void flush()
    {
        if (m_row < 0)
            return;
        for (int row = m_written + 1; row < m_row; ++row)
            repeat(row);
        auto *line = reinterpret_cast<QRgb *>(m_image.scanLine(m_row));
        for (size_t c = 0; c < m_counts.size(); ++c) {
            const quint64 n = std::max<quint64>(1, m_counts[c]);
            const quint64 *s = &m_sums[4 * c];
            line[c] = qRgba(int(s[0] / (255 * n)), int(s[1] / (255 * n)), int(s[2] / (255 * n)), int(s[3] / n));
        }
        std::fill(m_sums.begin(), m_sums.end(), 0);
        std::fill(m_counts.begin(), m_counts.end(), 0);
        m_written = m_row;
        m_row = -1;
    }

    void repeat(int row)
    {
        if (m_written >= 0)
            std::copy_n(m_image.constScanLine(m_written), m_image.bytesPerLine(), m_image.scanLine(row));
        else
            std::fill_n(m_image.scanLine(row), m_image.bytesPerLine(), 0);
    }

    int m_height;
    QImage m_image;
    std::vector<quint64> m_sums;
    std::vector<quint64> m_counts;
    std::vector<int> m_column; // the picture's column of each column of the file
    int m_row = -1;            // the picture's row being summed
    int m_written = -1;        // the last row of the picture written
};

void readBytes(png_structp png, png_bytep data, size_t length)
{
    auto *device = static_cast<QIODevice *>(png_get_io_ptr(png));
    if (device->read(reinterpret_cast<char *>(data), qint64(length)) != qint64(length))
        png_error(png, "the file ends early");
}

void noWarning(png_structp, png_const_charp) {}

// Jumps back to readRows without a word on the error output.
[[noreturn]] void failed(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// What the reading holds, made before the point libpng jumps back to on an
// error, so that the jump skips no destructor.
struct Reading
{
    std::vector<png_byte> row;
    std::unique_ptr<Averaging> averaging;
    QImage image;
};

// libpng reports an error by a jump back here: only plain values and the
// Reading made before it live in this frame.
bool readRows(png_structp png, png_infop info, QIODevice *device, QSize size, Reading &reading,
              const std::atomic<bool> *cancel)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, device, readBytes);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff)
        return false;
    // Every depth and kind to 8-bit RGBA, the way it is drawn.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_bit_depth(png, info) != 8 || png_get_channels(png, info) != 4
        || png_get_rowbytes(png, info) != size_t(width) * 4)
        return false;
    reading.row.resize(size_t(width) * 4);
    reading.averaging = std::make_unique<Averaging>(int(width), int(height), size);
    if (!reading.averaging->ready())
        return false;
    // The last pass of an interlaced file holds every other row whole.
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            if (cancel && cancel->load())
                return false;
            png_read_row(png, reading.row.data(), nullptr);
            if (pass == passes - 1 && (passes == 1 || y % 2 == 1))
                reading.averaging->add(int(y), reading.row.data());
        }
    }
    reading.image = reading.averaging->finish();
    return true;
}

} // namespace

namespace ShownPicture {

QSize fitted(QSize size, QSize box, qint64 boundBytes)
{
    if (size.isEmpty())
        return {};
    const double w = size.width();
    const double h = size.height();
    const double pixels = double(std::max<qint64>(boundBytes, kBytesPerPixel)) / kBytesPerPixel;
    const double s = std::min({double(std::max(1, box.width())) / w, double(std::max(1, box.height())) / h, 1.0,
                               std::sqrt(pixels / (w * h))});
    return QSize(std::max(1, int(w * s)), std::max(1, int(h * s)));
}

QImage pngRows(QIODevice *device, QSize size, const std::atomic<bool> *cancel)
{
    if (size.isEmpty())
        return {};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failed, noWarning);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    Reading reading;
    const bool read = info && readRows(png, info, device, size, reading, cancel);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return read ? reading.image : QImage();
}

QImage read(const QString &path, QSize box, qint64 boundBytes, const std::atomic<bool> *cancel)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    const int limitMB = int(std::clamp<qint64>((boundBytes + (1 << 20) - 1) >> 20, 1, 1 << 30));
    if (!size.isValid() || size.isEmpty())
        return Pictures::readShrunk(reader, box, limitMB);
    // The box is in the picture's turned sides, as readShrunk takes it.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    const QSize shown = fitted(size, box, boundBytes);
    const qint64 shownBytes = qint64(shown.width()) * shown.height() * kBytesPerPixel;
    const int bits = std::max(1, int(QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel()));
    const qint64 wholeBytes = qint64(size.width()) * size.height() * bits / 8;
    // The PNG reader takes a size to scale to as well, but decodes whole first.
    if (reader.format() == "jpeg" || wholeBytes + shownBytes <= boundBytes)
        return Pictures::readShrunk(reader, shown, limitMB);
    // The rows of the file and the sums of a row of the picture are held
    // beside the picture, and the PNG library's own buffers.
    const qint64 reserve = qint64(reader.size().width()) * kRowBytesPerPixel + kLibraryBytes;
    if (reader.format() != "png" || reserve >= boundBytes)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return pngRows(&file, fitted(reader.size(), box, boundBytes - reserve), cancel);
}

} // namespace ShownPicture
