/*
 * Builds small PNG files in memory with libpng, each picture split into a left colour and a right
 * colour in the layout a Kind picks, and reads a few fields back from a PNG's header. halves turns
 * the kind into a Layout with layoutOf, packs one row of samples, repeats it for every row and
 * hands everything to write. write streams libpng's output into a QByteArray through append. If
 * libpng reports an error, write returns false and halves returns an empty array.
 */
#include "deeppng.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <vector>

namespace DeepPng {

namespace {

// libpng's write callback: the io pointer is the QByteArray that write passes to png_set_write_fn,
// so each block of output is appended in the order libpng produces it.
void append(png_structp png, png_bytep data, size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

// Output goes to memory, so there is nothing to flush.
void noFlush(png_structp) {}

// Bits per sample, PNG colour type, samples per pixel and Adam7 or not. The defaults are 16-bit
// RGB, not interlaced.
struct Layout
{
    int depth = 16;
    int colourType = PNG_COLOR_TYPE_RGB;
    int channels = 3;
    bool interlaced = false;
};

Layout layoutOf(Kind kind)
{
    switch (kind) {
    case Kind::Rgb48: return {};
    case Kind::GreyAlpha32: return {16, PNG_COLOR_TYPE_GRAY_ALPHA, 2};
    case Kind::Rgb48Interlaced: return {16, PNG_COLOR_TYPE_RGB, 3, true};
    case Kind::Grey16: return {16, PNG_COLOR_TYPE_GRAY, 1};
    // Two 8-bit channels, so 16 bits per pixel.
    case Kind::GreyAlpha16: return {8, PNG_COLOR_TYPE_GRAY_ALPHA, 2};
    case Kind::Palette8: return {8, PNG_COLOR_TYPE_PALETTE, 1};
    case Kind::Grey2: return {2, PNG_COLOR_TYPE_GRAY, 1};
    }
    // Reached only for a value outside the enum, which then gets 16-bit RGB.
    return {};
}

// libpng jumps back here on an error: only plain values live in this frame.
bool write(png_structp png, png_infop info, QByteArray *out, const Layout &layout, QSize size,
           const std::vector<std::vector<png_byte>> &rows, const QColor &left, const QColor &right)
{
    // libpng longjmps here on an error, and false tells halves to drop the output.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, append, noFlush);
    // Made quickly: the tests read them, their size does not matter.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(size.width()), png_uint_32(size.height()), layout.depth, layout.colourType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Index 0 is the left colour and 1 the right, and tRNS gives each entry its alpha.
    if (layout.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color colours[] = {{png_byte(left.red()), png_byte(left.green()), png_byte(left.blue())},
                               {png_byte(right.red()), png_byte(right.green()), png_byte(right.blue())}};
        png_set_PLTE(png, info, colours, 2);
        png_byte opacity[] = {png_byte(left.alpha()), png_byte(right.alpha())};
        png_set_tRNS(png, info, opacity, 2, nullptr);
    }
    png_write_info(png, info);
    // Returns 7 for Adam7 and 1 otherwise. With interlacing, libpng takes the whole image once per
    // pass and picks out that pass's pixels itself, so the same rows are sent 7 times.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (const std::vector<png_byte> &row : rows)
            png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    return true;
}

} // namespace

QByteArray halves(Kind kind, QSize size, const QColor &left, const QColor &right)
{
    const Layout layout = layoutOf(kind);
    // Bytes per sample: 2 at depth 16 and 1 at depth 8. The max gives 1 at depth 2, but that depth
    // packs bits below instead.
    const size_t bytes = size_t(std::max(1, layout.depth / 8));
    const size_t channels = size_t(layout.channels);
    // Rounded up to whole bytes, e.g. width 10: 2-bit grey needs (20+7)/8 = 3 bytes, and 16-bit
    // RGB needs 60. The row starts zeroed, so the OR packing below starts from clear bits.
    std::vector<png_byte> row((size_t(size.width()) * channels * size_t(layout.depth) + 7) / 8);
    for (int x = 0; x < size.width(); ++x) {
        // An odd width puts the extra pixel on the right: width 5 gives 2 left and 3 right.
        const bool first = x < size.width() / 2;
        const QColor c = first ? left : right;
        int values[3] = {c.red(), c.green(), c.blue()};
        if (layout.colourType == PNG_COLOR_TYPE_PALETTE) {
            values[0] = first ? 0 : 1;
        } else if (channels < 3) {
            // Grey layouts store the colour's grey and then its alpha; Grey16 has one channel and
            // uses only the grey.
            values[0] = qGray(c.rgb());
            values[1] = c.alpha();
        }
        if (layout.depth == 2) {
            // Scales 0..255 to 0..3 with rounding (128 → 511/255 = 2) and packs four pixels a
            // byte, the first in the top two bits.
            row[size_t(x) / 4] |= png_byte((values[0] * 3 + 127) / 255 << (6 - 2 * (x % 4)));
            continue;
        }
        // 16-bit values of v * 257: both bytes v.
        for (size_t k = 0; k < channels; ++k) {
            for (size_t b = 0; b < bytes; ++b)
                row[(size_t(x) * channels + k) * bytes + b] = png_byte(values[k]);
        }
    }
    // Every row is the same because the split is only left and right.
    const std::vector<std::vector<png_byte>> rows(size_t(size.height()), row);
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // write runs only when both libpng structs were created.
    const bool written = info && write(png, info, &out, layout, size, rows, left, right);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    // Any failure gives an empty array.
    return written ? out : QByteArray();
}

Header header(const QByteArray &png)
{
    // The signature (8), the IHDR chunk's length and name (8), width and height (8).
    if (png.size() < 29)
        return {};
    // Byte 24 is the bit depth and 25 the colour type; 26 and 27 are skipped. Byte 28 is the
    // interlace method, nonzero for Adam7, and the size check above ensures it exists.
    return {int(uchar(png.at(24))), int(uchar(png.at(25))), png.at(28) != 0};
}

} // namespace DeepPng
