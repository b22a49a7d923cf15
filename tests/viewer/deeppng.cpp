#include "deeppng.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace DeepPng {

namespace {

void append(png_structp png, png_bytep data, size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

void noFlush(png_structp) {}

void put16(std::vector<png_byte> &row, size_t at, int value)
{
    row[at] = png_byte(value >> 8);
    row[at + 1] = png_byte(value & 0xff);
}

// libpng jumps back here on an error: only plain values live in this frame.
bool write(png_structp png, png_infop info, QByteArray *out, Kind kind, QSize size,
           const std::vector<std::vector<png_byte>> &rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, append, noFlush);
    // Made quickly: the tests read them, their size does not matter.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(size.width()), png_uint_32(size.height()), 16,
                 kind == Kind::GreyAlpha32 ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_RGB,
                 kind == Kind::Rgb48Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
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
    const bool grey = kind == Kind::GreyAlpha32;
    const size_t channels = grey ? 2 : 3;
    std::vector<png_byte> row(size_t(size.width()) * channels * 2);
    for (int x = 0; x < size.width(); ++x) {
        const QColor c = x < size.width() / 2 ? left : right;
        const size_t at = size_t(x) * channels * 2;
        if (grey) {
            put16(row, at, qGray(c.rgb()) * 257);
            put16(row, at + 2, c.alpha() * 257);
        } else {
            put16(row, at, c.red() * 257);
            put16(row, at + 2, c.green() * 257);
            put16(row, at + 4, c.blue() * 257);
        }
    }
    const std::vector<std::vector<png_byte>> rows(size_t(size.height()), row);
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool written = info && write(png, info, &out, kind, size, rows);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return written ? out : QByteArray();
}

Header header(const QByteArray &png)
{
    // The signature (8), the IHDR chunk's length and name (8), width and height (8).
    if (png.size() < 29)
        return {};
    return {int(uchar(png.at(24))), int(uchar(png.at(25))), png.at(28) != 0};
}

} // namespace DeepPng
