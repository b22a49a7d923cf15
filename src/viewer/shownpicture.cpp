#include "viewer/shownpicture.h"

#include "kit/pictures.h"

#include <QFile>
#include <QImageReader>
#include <QTransform>

#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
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
// The same for a TIFF read line by line: the line read (at most 8 bytes a
// pixel) and the compressed bytes the library reads ahead (16 lines), the
// line in 8-bit RGBA, its column and the sums.
constexpr qint64 kTiffRowBytesPerPixel = 8 + 16 * 8 + 4 + 4 + 5 * 8;
// Its directory, strip tables and codec state.
constexpr qint64 kTiffLibraryBytes = qint64(1) << 20;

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

tmsize_t tiffRead(thandle_t device, void *data, tmsize_t size)
{
    return tmsize_t(static_cast<QIODevice *>(device)->read(static_cast<char *>(data), qint64(size)));
}

tmsize_t tiffWrite(thandle_t, void *, tmsize_t) { return -1; }

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence)
{
    auto *device = static_cast<QIODevice *>(handle);
    const qint64 from = whence == SEEK_CUR ? device->pos() : whence == SEEK_END ? device->size() : 0;
    const qint64 to = from + qint64(offset);
    return to >= 0 && device->seek(to) ? toff_t(to) : toff_t(-1);
}

int tiffClose(thandle_t) { return 0; }

toff_t tiffSize(thandle_t device) { return toff_t(static_cast<QIODevice *>(device)->size()); }

int tiffMap(thandle_t, void **, toff_t *) { return 0; }

void tiffUnmap(thandle_t, void *, toff_t) {}

// Errors and warnings are the caller's null picture, not words on the error output.
int tiffSilent(TIFF *, void *, const char *, const char *, va_list) { return 1; }

// What a TIFF's lines are: grey or colour, 8 or 16 bits a sample, and where
// the alpha lies among a pixel's samples (-1 for none).
struct TiffLayout
{
    uint32_t width = 0;
    uint32_t height = 0;
    int samples = 0;
    int bits = 0;
    bool grey = false;
    bool whiteIsZero = false;
    int alpha = -1;
    bool premultiplied = false;
};

// The layouts read line by line: lines in strips, each pixel's samples
// together, unsigned grey or RGB of 8 or 16 bits, with or without alpha.
bool tiffLayout(TIFF *tif, TiffLayout &layout)
{
    uint16_t bits = 0, samples = 0, planar = 0, format = 0, photometric = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &layout.width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &layout.height)
        || !TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) || TIFFIsTiled(tif))
        return false;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    layout.grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    layout.whiteIsZero = photometric == PHOTOMETRIC_MINISWHITE;
    const int colours = layout.grey ? 1 : 3;
    if ((!layout.grey && photometric != PHOTOMETRIC_RGB) || (bits != 8 && bits != 16) || planar != PLANARCONFIG_CONTIG
        || format != SAMPLEFORMAT_UINT || samples < colours || layout.width == 0 || layout.height == 0
        || layout.width > 0x7fffffff || layout.height > 0x7fffffff)
        return false;
    layout.samples = samples;
    layout.bits = bits;
    uint16_t extras = 0;
    uint16_t *kinds = nullptr;
    if (samples > colours && TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extras, &kinds) && extras > 0
        && (kinds[0] == EXTRASAMPLE_ASSOCALPHA || kinds[0] == EXTRASAMPLE_UNASSALPHA)) {
        layout.alpha = colours;
        layout.premultiplied = kinds[0] == EXTRASAMPLE_ASSOCALPHA;
    }
    return TIFFScanlineSize64(tif) == uint64_t(layout.width) * samples * bits / 8;
}

// A line of the file in 8-bit RGBA, as Averaging takes it.
void toRgba(const TiffLayout &layout, const std::vector<uint8_t> &line, std::vector<png_byte> &rgba)
{
    const auto sample = [&](size_t i) -> int {
        if (layout.bits == 8)
            return line[i];
        uint16_t v;
        std::memcpy(&v, &line[2 * i], 2);
        return int((quint32(v) * 255 + 32895) >> 16);
    };
    for (size_t x = 0; x < layout.width; ++x) {
        const size_t at = x * size_t(layout.samples);
        int c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = sample(at + (layout.grey ? 0 : size_t(k)));
        if (layout.whiteIsZero)
            for (int &v : c)
                v = 255 - v;
        const int a = layout.alpha < 0 ? 255 : sample(at + size_t(layout.alpha));
        if (layout.premultiplied)
            for (int &v : c)
                v = a == 0 ? 0 : std::min(255, v * 255 / a);
        png_byte *out = &rgba[4 * x];
        out[0] = png_byte(c[0]);
        out[1] = png_byte(c[1]);
        out[2] = png_byte(c[2]);
        out[3] = png_byte(a);
    }
}

bool readTiffLines(TIFF *tif, QSize size, const std::atomic<bool> *cancel, QImage &image)
{
    TiffLayout layout;
    if (!tiffLayout(tif, layout))
        return false;
    std::vector<uint8_t> line(size_t(TIFFScanlineSize64(tif)));
    std::vector<png_byte> rgba(size_t(layout.width) * 4);
    Averaging averaging(int(layout.width), int(layout.height), size);
    if (!averaging.ready())
        return false;
    for (uint32_t y = 0; y < layout.height; ++y) {
        if ((cancel && cancel->load()) || TIFFReadScanline(tif, line.data(), y, 0) < 0)
            return false;
        toRgba(layout, line, rgba);
        averaging.add(int(y), rgba.data());
    }
    image = averaging.finish();
    return true;
}

// A picture read by rows turned as the file's orientation says, the way
// the toolkit's reader turns one it decodes.
QImage turned(QImage image, QImageIOHandler::Transformations how)
{
    if (image.isNull() || how == QImageIOHandler::TransformationNone)
        return image;
    if (how == QImageIOHandler::TransformationRotate270)
        return image.transformed(QTransform().rotate(270));
    image = std::move(image).mirrored(how & QImageIOHandler::TransformationMirror,
                                      how & QImageIOHandler::TransformationFlip);
    return how & QImageIOHandler::TransformationRotate90 ? image.transformed(QTransform().rotate(90)) : image;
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

QImage tiffRows(QIODevice *device, QSize size, const std::atomic<bool> *cancel)
{
    if (size.isEmpty())
        return {};
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (!options)
        return {};
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffSilent, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffSilent, nullptr);
    // "m": no mapping of the file; the lines' bytes are read as they are needed.
    TIFF *tif = TIFFClientOpenExt("picture", "rm", device, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap,
                                  tiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (!tif)
        return {};
    QImage image;
    const bool read = readTiffLines(tif, size, cancel, image);
    TIFFClose(tif);
    return read ? image : QImage();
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
    // beside the picture, and the library's own buffers.
    const bool png = reader.format() == "png";
    const qint64 width = reader.size().width();
    const qint64 reserve = png ? width * kRowBytesPerPixel + kLibraryBytes : width * kTiffRowBytesPerPixel + kTiffLibraryBytes;
    if ((!png && reader.format() != "tiff") || reserve >= boundBytes)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A picture turned a quarter is held twice while it turns.
    const bool quarter = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize rows = fitted(reader.size(), box, (boundBytes - reserve) / (quarter ? 2 : 1));
    return turned(png ? pngRows(&file, rows, cancel) : tiffRows(&file, rows, cancel), reader.transformation());
}

} // namespace ShownPicture
