// PNG files read a row at a time through libpng (picturerows.h).
#include "kit/picturerows.h"

#include <QIODevice>

#include <png.h>

#include <memory>
#include <vector>

namespace PictureRows {
namespace {

// The most a deflate stream unpacks to, per byte of it.
constexpr qint64 kDeflateRatio = 1032;
// libpng's own: its inflate window and state, a chunk it reads whole (kept
// under this), the two rows it holds of the widest pixels (16-bit RGBA).
constexpr qint64 kPngChunkBytes = qint64(256) << 10;
constexpr qint64 kPngLibraryBytes = qint64(512) << 10;
constexpr qint64 kPngRowBytesPerPixel = 2 * 8;

void pngReadBytes(png_structp png, png_bytep data, size_t length)
{
    auto *device = static_cast<QIODevice *>(png_get_io_ptr(png));
    if (device->read(reinterpret_cast<char *>(data), qint64(length)) != qint64(length))
        png_error(png, "the file ends early");
}

void pngNoWarning(png_structp, png_const_charp) {}

// Jumps back to pngRows without a word on the error output.
[[noreturn]] void pngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// What the reading holds, made before the point libpng jumps back to on an
// error, so that the jump skips no destructor.
struct PngHeld
{
    std::vector<png_byte> rows;
    std::unique_ptr<Averaging> averaging;
    QImage image;
};

// libpng reports an error by a jump back here: only plain values and what
// PngHeld holds live in this frame.
bool pngRows(png_structp png, png_infop info, Reading &reading, PngHeld &held)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, reading.device(), pngReadBytes);
    // Nothing but the pixels is kept: no text, profile or unknown chunk
    // takes memory, and a chunk read whole is held under a bound.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_malloc_max(png, kPngChunkBytes);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff)
        return false;
    reading.found(QSize(int(width), int(height)));
    if (qint64(width) * height > reading.bounds().pixels)
        return false;
    // Rows that the file's bytes cannot hold, however well packed, are
    // not there: a header of more is refused before any is decoded.
    const qint64 packed = qint64(height) * (qint64(png_get_rowbytes(png, info)) + 1);
    if (packed > kDeflateRatio * reading.fileBytes())
        return false;
    // Every depth and kind to 8-bit RGBA, the way it is drawn.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const qint64 rowBytes = qint64(width) * 4;
    if (png_get_bit_depth(png, info) != 8 || png_get_channels(png, info) != 4
        || qint64(png_get_rowbytes(png, info)) != rowBytes)
        return false;
    const qint64 reserve = kPngLibraryBytes + width * kPngRowBytesPerPixel;
    // An interlaced file's passes are put together in whole rows: all of
    // them when they fit beside the picture, else only the last pass's,
    // which holds every other row whole.
    const bool whole = passes > 1 && reserve + rowBytes * height < reading.bounds().heldBytes / 2;
    const qint64 rowsHeld = whole ? height : 1;
    const QSize size = reading.target(QSize(int(width), int(height)), QImageIOHandler::TransformationNone,
                                      reserve + rowBytes * rowsHeld);
    if (size.isEmpty() || (passes > 1 && !whole && height < 2))
        return false;
    held.rows.resize(size_t(rowBytes * rowsHeld));
    held.averaging = std::make_unique<Averaging>(int(width), int(height), size);
    if (!held.averaging->ready())
        return false;
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            const bool inPass = passes == 1 || PNG_ROW_IN_INTERLACE_PASS(y, pass);
            if (!reading.spend(inPass ? qint64(passes == 1 ? width : PNG_PASS_COLS(width, pass)) : 0))
                return false;
            png_bytep row = held.rows.data() + (whole ? y * rowBytes : 0);
            png_read_row(png, row, nullptr);
            if (!whole && pass == passes - 1 && (passes == 1 || y % 2 == 1))
                held.averaging->add(int(y), row);
        }
    }
    if (whole) {
        for (png_uint_32 y = 0; y < height; ++y)
            held.averaging->add(int(y), held.rows.data() + y * rowBytes);
    }
    held.image = held.averaging->finish();
    return true;
}

} // namespace

QImage png(Reading &reading)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngNoWarning);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    PngHeld held;
    const bool read = info && pngRows(png, info, reading, held);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return read ? held.image : QImage();
}

} // namespace PictureRows
