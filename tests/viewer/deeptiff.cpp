/*
 * Writes TIFF files to disk with libtiff, each picture split into a left colour and a right colour
 * in the layout a Kind picks, plus an orientation tag. write sets the tags from layoutOf and gets
 * each pixel's samples from samplesOf. It packs them into one row per plane, which serves for
 * every row, then writes either 256 × 256 tiles or strips of scanlines. Close lets a unique_ptr
 * close the file on every return. write returns false if the file can't be opened or if any tile
 * or scanline write fails.
 */
#include "deeptiff.h"

#include <QFile>

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace DeepTiff {

namespace {

// layoutOf fills these in declaration order, so any field it leaves out keeps the default shown
// here.
struct Layout
{
    uint16_t bits = 8;
    uint16_t samples = 3;
    uint16_t photometric = PHOTOMETRIC_RGB;
    uint16_t compression = COMPRESSION_LZW;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint32_t rowsPerStrip = 16; // 0: one strip
    bool alpha = false;
    bool tiled = false;
};

Layout layoutOf(Kind kind)
{
    switch (kind) {
    case Kind::Rgb48: return {16, 3, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, PLANARCONFIG_CONTIG, 0};
    case Kind::GreyAlpha32: return {16, 2, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, PLANARCONFIG_CONTIG, 16, true};
    case Kind::Grey16: return {16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, PLANARCONFIG_CONTIG, 64};
    case Kind::GreyAlpha16: return {8, 2, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE, PLANARCONFIG_CONTIG, 0, true};
    case Kind::Cmyk32: return {8, 4, PHOTOMETRIC_SEPARATED, COMPRESSION_LZW, PLANARCONFIG_CONTIG, 32};
    case Kind::Palette8: return {8, 1, PHOTOMETRIC_PALETTE, COMPRESSION_PACKBITS, PLANARCONFIG_CONTIG, 16};
    case Kind::Tiled48: return {16, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW, PLANARCONFIG_CONTIG, 0, false, true};
    case Kind::Planes24: return {8, 3, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, PLANARCONFIG_SEPARATE, 32};
    case Kind::YCbCrJpeg: return {8, 3, PHOTOMETRIC_YCBCR, COMPRESSION_JPEG, PLANARCONFIG_CONTIG, 16};
    case Kind::Fax: return {1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, PLANARCONFIG_CONTIG, 0};
    case Kind::Rgb24Plain: return {8, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE, PLANARCONFIG_CONTIG, 8};
    }
    return {};
}

// A sample of a colour as the layout stores it.
std::vector<uint16_t> samplesOf(Kind kind, const Layout &layout, const QColor &c, int index)
{
    // Widens 8-bit values for 16-bit layouts: 255 becomes 65535 and 128 becomes 32896.
    const auto deep = [&](int v) { return uint16_t(layout.bits == 16 ? v * 257 : v); };
    switch (layout.photometric) {
    case PHOTOMETRIC_MINISBLACK: {
        std::vector<uint16_t> s = {deep(qGray(c.rgb()))};
        if (layout.alpha)
            s.push_back(deep(c.alpha()));
        return s;
    }
    // In MINISWHITE a 1 is black, so greys below 128 become black.
    case PHOTOMETRIC_MINISWHITE: return {uint16_t(qGray(c.rgb()) < 128 ? 1 : 0)};
    // 0 for the left pixels and 1 for the right, matching the colour map entries write sets.
    case PHOTOMETRIC_PALETTE: return {uint16_t(index)};
    case PHOTOMETRIC_SEPARATED: {
        // The black taken out first, as the library turns it back.
        const int k = 255 - std::max({c.red(), c.green(), c.blue()});
        // E.g. (200,100,50): k = 55, so cyan = 255−200·255/200 = 0, magenta = 255−127 = 128 and
        // yellow = 255−63 = 192. Pure black (k = 255) skips the division and uses no ink.
        const auto ink = [&](int v) { return k == 255 ? 0 : 255 - v * 255 / (255 - k); };
        return {uint16_t(ink(c.red())), uint16_t(ink(c.green())), uint16_t(ink(c.blue())), uint16_t(k)};
    }
    // RGB and YCbCr both take three RGB samples.
    default: (void)kind; return {deep(c.red()), deep(c.green()), deep(c.blue())};
    }
}

// Deleter for unique_ptr, so every early return closes the TIFF.
struct Close
{
    void operator()(TIFF *tif) const { TIFFClose(tif); }
};

} // namespace

bool write(const QString &path, Kind kind, QSize size, const QColor &left, const QColor &right, int orientation)
{
    // The "b" mode flag asks libtiff for big-endian byte order; the other kinds use its default.
    std::unique_ptr<TIFF, Close> owned(TIFFOpen(QFile::encodeName(path).constData(), kind == Kind::Rgb24Plain ? "wb" : "w"));
    TIFF *tif = owned.get();
    if (!tif)
        return false;
    const Layout layout = layoutOf(kind);
    const uint32_t width = uint32_t(size.width());
    const uint32_t height = uint32_t(size.height());
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, layout.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, layout.planar);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(orientation));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, layout.compression);
    // Declared unassociated, so the last sample is plain alpha and the colour is not
    // premultiplied.
    if (layout.alpha) {
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
    }
    if (kind == Kind::GreyAlpha32)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, uint16_t(PREDICTOR_HORIZONTAL));
    // Level 1 is the fastest deflate.
    if (layout.compression == COMPRESSION_ADOBE_DEFLATE)
        TIFFSetField(tif, TIFFTAG_ZIPQUALITY, 1);
    // The map has 256 entries to cover 8-bit indices. Only entries 0 and 1 are set, and the rest
    // stay black. Values are widened to 16 bits by multiplying by 257.
    if (layout.photometric == PHOTOMETRIC_PALETTE) {
        std::vector<uint16_t> r(256), g(256), b(256);
        for (const auto &[i, c] : {std::pair{0, left}, std::pair{1, right}}) {
            r[size_t(i)] = uint16_t(c.red() * 257);
            g[size_t(i)] = uint16_t(c.green() * 257);
            b[size_t(i)] = uint16_t(c.blue() * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    }
    if (layout.photometric == PHOTOMETRIC_YCBCR) {
        // The library takes RGB rows and turns them to YCbCr as it compresses.
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        // JPEG is lossy, so the colours that read back are only close to left and right.
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
    }
    // Each row, or each plane's row, as the library takes it.
    const size_t planes = layout.planar == PLANARCONFIG_SEPARATE ? layout.samples : 1;
    // With separate planes there are 3 planes of 1 sample each; contiguous layouts have 1 plane
    // holding every sample.
    const size_t perPixel = layout.samples / planes;
    std::vector<std::vector<uint16_t>> pixels(width);
    for (uint32_t x = 0; x < width; ++x)
        pixels[x] = samplesOf(kind, layout, x < width / 2 ? left : right, x < width / 2 ? 0 : 1);
    // Rounded up to whole bytes: a fax row of width 10 needs (10+7)/8 = 2 bytes.
    const size_t rowBytes = (size_t(width) * perPixel * layout.bits + 7) / 8;
    std::vector<std::vector<uint8_t>> rows(planes, std::vector<uint8_t>(rowBytes));
    for (size_t plane = 0; plane < planes; ++plane) {
        for (uint32_t x = 0; x < width; ++x) {
            for (size_t s = 0; s < perPixel; ++s) {
                // With separate planes s is 0 and the plane picks the sample; contiguous layouts
                // have plane 0 and s picks it. 16-bit samples are copied in the machine's byte
                // order, and 1-bit ones set a bit with the first pixel in the top bit.
                const uint16_t v = pixels[x][plane + s];
                const size_t i = size_t(x) * perPixel + s;
                if (layout.bits == 16)
                    std::memcpy(&rows[plane][2 * i], &v, 2);
                else if (layout.bits == 8)
                    rows[plane][i] = uint8_t(v);
                else if (v)
                    rows[plane][i / 8] |= uint8_t(0x80 >> (i % 8));
            }
        }
    }
    // Tiles are 256 × 256. The tile is cleared for each one, so the parts of edge tiles past the
    // picture are zero.
    if (layout.tiled) {
        const uint32_t side = 256;
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, side);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, side);
        const size_t pixelBytes = perPixel * layout.bits / 8;
        std::vector<uint8_t> tile(size_t(side) * side * pixelBytes);
        for (uint32_t ty = 0; ty < height; ty += side) {
            for (uint32_t tx = 0; tx < width; tx += side) {
                std::fill(tile.begin(), tile.end(), 0);
                for (uint32_t r = 0; r < side && ty + r < height; ++r) {
                    for (uint32_t c = 0; c < side && tx + c < width; ++c)
                        std::memcpy(&tile[(size_t(r) * side + c) * pixelBytes], &rows[0][size_t(tx + c) * pixelBytes],
                                    pixelBytes);
                }
                // TIFFWriteTile returns −1 on failure.
                if (TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0) < 0)
                    return false;
            }
        }
        return true;
    }
    // A rowsPerStrip of 0 makes the whole picture one strip.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, layout.rowsPerStrip ? layout.rowsPerStrip : height);
    // The library changes the row it is given when it applies a predictor.
    std::vector<uint8_t> copy;
    // With separate planes, every row of one plane is written before the next plane.
    for (size_t plane = 0; plane < planes; ++plane) {
        for (uint32_t y = 0; y < height; ++y) {
            // Reloaded for each row, so every call starts from the original samples.
            copy = rows[plane];
            // TIFFWriteScanline returns 1 on success.
            if (TIFFWriteScanline(tif, copy.data(), y, uint16_t(plane)) != 1)
                return false;
        }
    }
    return true;
}

} // namespace DeepTiff
