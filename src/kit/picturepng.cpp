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

// The value of the jump back to pngRows once every row the picture needs
// is in (1 is an error).
constexpr int kPngRowsIn = 2;

// What the reading holds, made before the point libpng jumps back to on an
// error, so that the jump skips no destructor, and where its row loop is.
struct PngHeld
{
    QIODevice *device = nullptr;
    std::vector<png_byte> rows;
    std::unique_ptr<Averaging> averaging;
    // The rows of the stream the picture needs (each pass's) and those
    // inflated so far.
    png_uint_32 rowsWanted = 0;
    png_uint_32 rowsIn = 0;
    // The row being read, when the stream is left after it.
    int passes = 1;
    int pass = 0;
    png_uint_32 y = 0;
    png_uint_32 height = 0;
    qint64 rowBytes = 0;
    // All the rows held, an interlaced file's passes put together in them.
    bool whole = false;
};

void pngReadBytes(png_structp png, png_bytep data, size_t length)
{
    auto *held = static_cast<PngHeld *>(png_get_io_ptr(png));
    // After its last row libpng inflates the rest of the stream to check
    // its end: bytes past the rows, however many gigabytes they unpack to,
    // are left unread.
    if (held->rowsWanted > 0 && held->rowsIn == held->rowsWanted)
        png_longjmp(png, kPngRowsIn);
    if (held->device->read(reinterpret_cast<char *>(data), qint64(length)) != qint64(length))
        png_error(png, "the file ends early");
}

// Called by libpng for each row of the stream once it is inflated and
// unfiltered, before the row is put in the one asked for.
void pngRowIn(png_structp png, png_row_infop, png_bytep)
{
    ++static_cast<PngHeld *>(png_get_user_transform_ptr(png))->rowsIn;
}

void pngNoWarning(png_structp, png_const_charp) {}

// Jumps back to pngRows without a word on the error output.
[[noreturn]] void pngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// The file's row `held.y` of pass `held.pass`, once read, to the picture:
// every row of a file in one pass, every other row of an interlaced file's
// last pass, which holds them whole; held whole, all rows at the end.
void pngAddRow(PngHeld &held)
{
    if (!held.whole && held.pass == held.passes - 1 && (held.passes == 1 || held.y % 2 == 1))
        held.averaging->add(int(held.y), held.rows.data());
}

// libpng reports an error by a jump back here: only plain values and what
// PngHeld holds live in this frame. Its errors are the file's: damaged.
bool pngRows(png_structp png, png_infop info, Reading &reading, PngHeld &held)
{
    switch (setjmp(png_jmpbuf(png))) {
    case 0: break;
    case kPngRowsIn: return true;
    default: return reading.refuse(Pictures::ReadOutcome::Damaged);
    }
    png_set_read_fn(png, &held, pngReadBytes);
    // Nothing but the pixels is kept: no text, profile or unknown chunk
    // takes memory, and a chunk read whole is held under a bound.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_malloc_max(png, kPngChunkBytes);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff)
        return reading.refuse(Pictures::ReadOutcome::Damaged);
    reading.found(QSize(int(width), int(height)));
    const qint64 pixels = qint64(width) * height;
    if (pixels > reading.bounds().pixels)
        return reading.refuse(Pictures::ReadOutcome::OverBounds);
    const int passes = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7 ? 7 : 1;
    // What the stream inflates to, exactly: each pass's rows of its
    // columns, a filter byte before each.
    const unsigned bitsPerPixel = unsigned(png_get_bit_depth(png, info)) * png_get_channels(png, info);
    const auto passColumns = [&](int pass) { return passes == 1 ? width : png_uint_32(PNG_PASS_COLS(width, pass)); };
    const auto passRowBytes = [&](int pass) { return (qint64(passColumns(pass)) * bitsPerPixel + 7) / 8 + 1; };
    qint64 stored = 0;
    png_uint_32 rowsWanted = 0;
    for (int pass = 0; pass < passes; ++pass) {
        if (passColumns(pass) == 0)
            continue;
        const png_uint_32 rows = passes == 1 ? height : png_uint_32(PNG_PASS_ROWS(height, pass));
        rowsWanted += rows;
        stored += qint64(rows) * passRowBytes(pass);
    }
    // Rows that the file's bytes cannot hold, however well packed, are
    // not there: a header of more is refused before any is decoded.
    if (stored > kDeflateRatio * reading.fileBytes())
        return reading.refuse(Pictures::ReadOutcome::Damaged);
    // Nor is a picture whose inflating and drawing would take longer than
    // the bound allows read in part.
    if (decodeWork(pixels, stored) > reading.bounds().work)
        return reading.refuse(Pictures::ReadOutcome::OverBounds);
    // Every depth and kind to 8-bit RGBA, the way it is drawn.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_set_read_user_transform_fn(png, pngRowIn);
    png_set_user_transform_info(png, &held, 0, 0);
    png_read_update_info(png, info);
    const qint64 rowBytes = qint64(width) * 4;
    if (png_get_bit_depth(png, info) != 8 || png_get_channels(png, info) != 4
        || qint64(png_get_rowbytes(png, info)) != rowBytes)
        return reading.refuse(Pictures::ReadOutcome::Unsupported);
    const qint64 reserve = kPngLibraryBytes + width * kPngRowBytesPerPixel;
    // An interlaced file's passes are put together in whole rows: all of
    // them when they fit beside the picture, else only the last pass's,
    // which holds every other row whole.
    const bool whole = passes > 1 && reserve + rowBytes * height < reading.bounds().heldBytes / 2;
    const qint64 rowsHeld = whole ? height : 1;
    const QSize size = reading.target(QSize(int(width), int(height)), QImageIOHandler::TransformationNone,
                                      reserve + rowBytes * rowsHeld);
    if (size.isEmpty() || (passes > 1 && !whole && height < 2))
        return reading.refuse(Pictures::ReadOutcome::OverBounds);
    held.rows.resize(size_t(rowBytes * rowsHeld));
    held.averaging = std::make_unique<Averaging>(int(width), int(height), size);
    if (!held.averaging->ready())
        return reading.refuse(Pictures::ReadOutcome::OverBounds);
    held.passes = passes;
    held.height = height;
    held.rowBytes = rowBytes;
    held.whole = whole;
    held.rowsWanted = rowsWanted;
    for (held.pass = 0; held.pass < passes; ++held.pass) {
        const int pass = held.pass;
        for (held.y = 0; held.y < height; ++held.y) {
            const png_uint_32 y = held.y;
            const bool inPass = (passes == 1 || PNG_ROW_IN_INTERLACE_PASS(y, pass)) && passColumns(pass) > 0;
            if (inPass && !reading.spend(decodeWork(passColumns(pass), passRowBytes(pass))))
                return false;
            png_read_row(png, held.rows.data() + (whole ? y * rowBytes : 0), nullptr);
            pngAddRow(held);
        }
    }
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
    held.device = reading.device();
    bool read = info && pngRows(png, info, reading, held);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!read)
        return {};
    // Left in a row, once every row was in: that row was read whole.
    if (held.pass < held.passes)
        pngAddRow(held);
    if (held.whole) {
        for (png_uint_32 y = 0; y < held.height; ++y)
            held.averaging->add(int(y), held.rows.data() + y * held.rowBytes);
    }
    return held.averaging->finish();
}

} // namespace PictureRows
