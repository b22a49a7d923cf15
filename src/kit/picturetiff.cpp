// TIFF files read through libtiff (picturerows.h): grey, palette, RGB and
// CMYK lines in strips a line at a time; any other layout libtiff reads
// (tiles, separate planes, YCbCr, ...) a band of strips or tiles at a time,
// turned to RGBA by libtiff.
#include "kit/picturerows.h"

#include <QIODevice>
#include <QtEndian>

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace PictureRows {
namespace {

// libtiff's own beside the strips or tiles it reads: its directory, the
// codec's state (an inflate window, LZW's table).
constexpr qint64 kTiffLibraryBytes = qint64(1) << 20;
constexpr int kTiffMostSamples = 16;

tmsize_t tiffReadProc(thandle_t device, void *data, tmsize_t size)
{
    return tmsize_t(static_cast<QIODevice *>(device)->read(static_cast<char *>(data), qint64(size)));
}

tmsize_t tiffWriteProc(thandle_t, void *, tmsize_t) { return -1; }

toff_t tiffSeekProc(thandle_t handle, toff_t offset, int whence)
{
    auto *device = static_cast<QIODevice *>(handle);
    const qint64 from = whence == SEEK_CUR ? device->pos() : whence == SEEK_END ? device->size() : 0;
    if (offset > toff_t(std::numeric_limits<qint64>::max() - from))
        return toff_t(-1);
    const qint64 to = from + qint64(offset);
    return to >= 0 && to <= device->size() && device->seek(to) ? toff_t(to) : toff_t(-1);
}

int tiffCloseProc(thandle_t) { return 0; }

toff_t tiffSizeProc(thandle_t device) { return toff_t(static_cast<QIODevice *>(device)->size()); }

int tiffMapProc(thandle_t, void **, toff_t *) { return 0; }

void tiffUnmapProc(thandle_t, void *, toff_t) {}

// Errors and warnings are the caller's null picture, not words on the error output.
int tiffQuiet(TIFF *, void *, const char *, const char *, va_list) { return 1; }

// A size libtiff gives, within qint64.
qint64 bytesOf(uint64_t size)
{
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    return size > uint64_t(most) ? most : qint64(size);
}

// The most bytes a stored byte unpacks to, by compression; 0 where it has
// no bound worth the name (fax codes, JPEG, LZMA...), which the bound of
// pixels holds.
qint64 unpackRatio(uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;  // 2 bytes for a run of 128
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return 1032; // deflate's own bound
    case COMPRESSION_LZW: return 2731;     // a 12-bit code for 4,096 bytes
    default: return 0;
    }
}

// What the first directory says of the picture, checked before anything
// is read: its strips or tiles lie within the file, none over another, and
// their bytes can hold the picture.
struct TiffFile
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bits = 0;
    uint16_t samples = 0;
    uint16_t planar = 0;
    uint16_t photometric = 0;
    uint16_t format = 0;
    uint16_t compression = 0;
    uint16_t orientation = 0;
    bool tiled = false;
    qint64 largestChunk = 0; // the largest strip or tile as stored
    qint64 unpacked = 0;     // the bytes its strips or tiles decode to
};

bool tiffSound(TIFF *tif, Reading &reading, TiffFile &file)
{
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &file.width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &file.height))
        return reading.refuse(Pictures::ReadOutcome::Damaged);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &file.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &file.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &file.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &file.format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &file.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &file.orientation);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &file.photometric))
        return reading.refuse(Pictures::ReadOutcome::Damaged);
    file.tiled = TIFFIsTiled(tif);
    if (file.width == 0 || file.height == 0 || file.width > 0x7fffffff || file.height > 0x7fffffff)
        return reading.refuse(Pictures::ReadOutcome::Damaged);
    const qint64 pixels = qint64(file.width) * file.height;
    const QSize size(int(file.width), int(file.height));
    reading.found(turnOf(file.orientation) & QImageIOHandler::TransformationRotate90 ? size.transposed() : size);
    if (pixels > reading.bounds().pixels)
        return reading.refuse(Pictures::ReadOutcome::OverBounds);
    if (file.samples < 1 || file.bits < 1)
        return reading.refuse(Pictures::ReadOutcome::Damaged);
    // 32-bit and floating-point samples, a compression libtiff was built without.
    if (file.samples > kTiffMostSamples || file.bits > 16 || !TIFFIsCODECConfigured(file.compression))
        return reading.refuse(Pictures::ReadOutcome::Unsupported);
    const qint64 chunks = file.tiled ? qint64(TIFFNumberOfTiles(tif)) : qint64(TIFFNumberOfStrips(tif));
    // Each chunk takes a byte of the file at least, and 16 bytes here.
    if (chunks < 1 || chunks > reading.fileBytes())
        return reading.refuse(Pictures::ReadOutcome::Damaged);
    if (chunks * 16 > reading.bounds().heldBytes / 8)
        return reading.refuse(Pictures::ReadOutcome::OverBounds);
    std::vector<std::pair<uint64_t, uint64_t>> spans(static_cast<size_t>(chunks));
    const auto fileBytes = uint64_t(reading.fileBytes());
    uint64_t stored = 0;
    for (qint64 i = 0; i < chunks; ++i) {
        int failed = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, uint32_t(i), &failed);
        const uint64_t count = TIFFGetStrileByteCountWithErr(tif, uint32_t(i), &failed);
        if (failed || count == 0 || offset > fileBytes || count > fileBytes - offset)
            return reading.refuse(Pictures::ReadOutcome::Damaged);
        spans[size_t(i)] = {offset, count};
        stored += count;
        file.largestChunk = std::max(file.largestChunk, qint64(count));
    }
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i) {
        if (spans[i - 1].first + spans[i - 1].second > spans[i].first)
            return reading.refuse(Pictures::ReadOutcome::Damaged);
    }
    // Unpacked, the chunks' bytes cannot give more than this.
    const qint64 ratio = unpackRatio(file.compression);
    const qint64 unpacked = file.tiled ? times(bytesOf(TIFFTileSize64(tif)), chunks)
                                       : times(times(bytesOf(TIFFScanlineSize64(tif)), file.height),
                                               file.planar == PLANARCONFIG_SEPARATE ? file.samples : 1);
    if (unpacked <= 0 || (ratio != 0 && unpacked / ratio > qint64(stored)))
        return reading.refuse(Pictures::ReadOutcome::Damaged);
    if (decodeWork(pixels, unpacked) > reading.bounds().work)
        return reading.refuse(Pictures::ReadOutcome::OverBounds);
    file.unpacked = unpacked;
    return true;
}

// A picture of lines read one at a time: grey, palette, RGB or CMYK, each
// pixel's samples together, unsigned.
struct TiffLines
{
    enum class Kind { Grey, Palette, Rgb, Cmyk } kind = Kind::Grey;
    bool whiteIsZero = false;
    int alpha = -1; // the alpha's place among a pixel's samples
    bool premultiplied = false;
    const uint16_t *map[3] = {};
    int mapShift = 8; // a colour map of 8-bit values written as 16-bit ones
};

bool tiffLinesOf(TIFF *tif, const TiffFile &file, TiffLines &lines)
{
    if (file.tiled || file.planar != PLANARCONFIG_CONTIG
        || (file.format != SAMPLEFORMAT_UINT && file.format != SAMPLEFORMAT_VOID))
        return false;
    const bool low = file.bits == 1 || file.bits == 2 || file.bits == 4 || file.bits == 8;
    const bool whole = file.bits == 8 || file.bits == 16;
    int colours = 1;
    switch (file.photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
        if (!low && file.bits != 16)
            return false;
        lines.kind = TiffLines::Kind::Grey;
        lines.whiteIsZero = file.photometric == PHOTOMETRIC_MINISWHITE;
        break;
    case PHOTOMETRIC_PALETTE: {
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (!low || !TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b))
            return false;
        lines.kind = TiffLines::Kind::Palette;
        lines.map[0] = r;
        lines.map[1] = g;
        lines.map[2] = b;
        // Some writers put 8-bit values in the map: none of them over 255.
        const int entries = 1 << file.bits;
        lines.mapShift = 0;
        for (int i = 0; i < entries && lines.mapShift == 0; ++i) {
            if (r[i] > 255 || g[i] > 255 || b[i] > 255)
                lines.mapShift = 8;
        }
        break;
    }
    case PHOTOMETRIC_RGB:
        if (!whole)
            return false;
        lines.kind = TiffLines::Kind::Rgb;
        colours = 3;
        break;
    case PHOTOMETRIC_SEPARATED: {
        uint16_t inks = INKSET_CMYK;
        TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inks);
        if (!whole || inks != INKSET_CMYK)
            return false;
        lines.kind = TiffLines::Kind::Cmyk;
        colours = 4;
        break;
    }
    default: return false;
    }
    if (file.samples < colours)
        return false;
    uint16_t extras = 0;
    uint16_t *kinds = nullptr;
    if (file.samples > colours && TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extras, &kinds) && extras > 0
        && (kinds[0] == EXTRASAMPLE_ASSOCALPHA || kinds[0] == EXTRASAMPLE_UNASSALPHA)) {
        lines.alpha = colours;
        lines.premultiplied = kinds[0] == EXTRASAMPLE_ASSOCALPHA;
    }
    const uint64_t bits = uint64_t(file.width) * file.samples * file.bits;
    return TIFFScanlineSize64(tif) == (bits + 7) / 8;
}

// A line of the file in 8-bit RGBA, as Averaging takes it.
void tiffToRgba(const TiffFile &file, const TiffLines &lines, const uint8_t *line, uint8_t *rgba)
{
    const int bits = file.bits;
    const unsigned most = (1u << bits) - 1;
    // The sample's stored value.
    const auto raw = [&](size_t i) -> unsigned {
        switch (bits) {
        case 8: return line[i];
        case 16: {
            uint16_t v;
            std::memcpy(&v, line + 2 * i, 2);
            return v;
        }
        default: {
            const size_t bit = i * size_t(bits);
            return unsigned(line[bit / 8] >> (8 - bits - int(bit % 8))) & most;
        }
        }
    };
    // The same on 0 to 255.
    const auto value = [&](size_t i) -> unsigned {
        const unsigned v = raw(i);
        return bits == 8 ? v : bits == 16 ? (v * 255 + 32895) >> 16 : v * 255 / most;
    };
    for (size_t x = 0; x < file.width; ++x, rgba += 4) {
        const size_t at = x * file.samples;
        unsigned c[3];
        switch (lines.kind) {
        case TiffLines::Kind::Grey:
            c[0] = value(at);
            if (lines.whiteIsZero)
                c[0] = 255 - c[0];
            c[1] = c[2] = c[0];
            break;
        case TiffLines::Kind::Palette: {
            const unsigned index = raw(at);
            for (int k = 0; k < 3; ++k)
                c[k] = lines.map[k][index] >> lines.mapShift;
            break;
        }
        case TiffLines::Kind::Rgb:
            for (int k = 0; k < 3; ++k)
                c[k] = value(at + size_t(k));
            break;
        case TiffLines::Kind::Cmyk: {
            // As libtiff turns CMYK to RGB.
            const unsigned k = 255 - value(at + 3);
            for (int i = 0; i < 3; ++i)
                c[i] = k * (255 - value(at + size_t(i))) / 255;
            break;
        }
        }
        const unsigned a = lines.alpha < 0 ? 255 : value(at + size_t(lines.alpha));
        if (lines.premultiplied) {
            for (unsigned &v : c)
                v = std::min(v, a);
        }
        rgba[0] = uint8_t(c[0]);
        rgba[1] = uint8_t(c[1]);
        rgba[2] = uint8_t(c[2]);
        rgba[3] = uint8_t(a);
    }
}

bool tiffReadLines(TIFF *tif, const TiffFile &file, const TiffLines &lines, Reading &reading, QImage &image)
{
    const qint64 lineBytes = bytesOf(TIFFScanlineSize64(tif));
    // The line read, the line in RGBA, the strip libtiff holds (read a
    // part at a time where it can, whole where it cannot).
    const qint64 reserve = lineBytes + qint64(file.width) * 4 + file.largestChunk + kTiffLibraryBytes;
    const QSize size = reading.target(QSize(int(file.width), int(file.height)), turnOf(file.orientation), reserve);
    if (size.isEmpty())
        return false;
    std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
    std::vector<uint8_t> rgba(size_t(file.width) * 4);
    Averaging averaging(int(file.width), int(file.height), size);
    if (!averaging.ready())
        return reading.refuse(Pictures::ReadOutcome::OverBounds);
    for (uint32_t y = 0; y < file.height; ++y) {
        if (!reading.spend(decodeWork(file.width, lineBytes)))
            return false;
        if (TIFFReadScanline(tif, line.data(), y, 0) < 0)
            return reading.refuse(Pictures::ReadOutcome::Damaged);
        tiffToRgba(file, lines, line.data(), rgba.data());
        averaging.add(int(y), rgba.data(), lines.premultiplied);
    }
    image = averaging.finish();
    return true;
}

// Ends libtiff's RGBA reading however the band reading ends.
struct RgbaImage
{
    TIFFRGBAImage image{};
    bool begun = false;
    ~RgbaImage()
    {
        if (begun)
            TIFFRGBAImageEnd(&image);
    }
};

bool tiffReadBands(TIFF *tif, const TiffFile &file, Reading &reading, QImage &image)
{
    char why[1024];
    // A layout libtiff does not turn to RGBA (floating-point samples, an
    // unknown colour space).
    if (!TIFFRGBAImageOK(tif, why))
        return reading.refuse(Pictures::ReadOutcome::Unsupported);
    uint32_t band = 0;
    qint64 chunkBytes = 0;
    if (file.tiled) {
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &band);
        chunkBytes = bytesOf(TIFFTileSize64(tif));
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &band);
        chunkBytes = bytesOf(TIFFStripSize64(tif));
    }
    band = std::clamp<uint32_t>(band, 1, file.height);
    // A band of RGBA pixels, the decoded strips or tiles libtiff turns into
    // it (one a plane for separate planes), the stored one it decodes.
    const qint64 planes = file.planar == PLANARCONFIG_SEPARATE ? std::min<qint64>(file.samples, 4) : 1;
    const qint64 reserve = qint64(file.width) * band * 4 + std::min(times(chunkBytes, planes), reading.bounds().heldBytes)
                           + file.largestChunk + kTiffLibraryBytes;
    const QSize size = reading.target(QSize(int(file.width), int(file.height)), turnOf(file.orientation), reserve);
    if (chunkBytes <= 0)
        return reading.refuse(Pictures::ReadOutcome::Damaged);
    if (size.isEmpty())
        return false;
    RgbaImage rgba;
    if (!TIFFRGBAImageBegin(&rgba.image, tif, 0, why))
        return reading.refuse(Pictures::ReadOutcome::Unsupported);
    rgba.begun = true;
    // The rows as they are stored: the picture is turned afterwards.
    rgba.image.req_orientation = rgba.image.orientation;
    std::vector<uint32_t> raster(size_t(file.width) * band);
    Averaging averaging(int(file.width), int(file.height), size);
    if (!averaging.ready())
        return reading.refuse(Pictures::ReadOutcome::OverBounds);
    for (uint32_t y = 0; y < file.height; y += band) {
        const uint32_t rows = std::min(band, file.height - y);
        rgba.image.row_offset = int(y);
        rgba.image.col_offset = 0;
        if (!reading.spend(decodeWork(qint64(file.width) * rows, file.unpacked / file.height * rows)))
            return false;
        if (!TIFFRGBAImageGet(&rgba.image, raster.data(), file.width, rows))
            return reading.refuse(Pictures::ReadOutcome::Damaged);
        for (uint32_t r = 0; r < rows; ++r) {
            uint32_t *row = raster.data() + size_t(r) * file.width;
            // ABGR in a 32-bit word: R, G, B, A in memory on a little-endian machine.
            if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
                for (uint32_t x = 0; x < file.width; ++x)
                    row[x] = qFromLittleEndian(row[x]);
            }
            averaging.add(int(y + r), reinterpret_cast<const uint8_t *>(row), true);
        }
    }
    image = averaging.finish();
    return true;
}

// Closes the file however the reading ends.
struct TiffClose
{
    void operator()(TIFF *tif) const { TIFFClose(tif); }
};

} // namespace

QImage tiff(Reading &reading, QImageIOHandler::Transformations &turn)
{
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions *)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    if (!options)
        return {};
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), tiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), tiffQuiet, nullptr);
    // No block libtiff asks for (a tag's values, a strip's bytes) over a
    // part of the bound.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(reading.bounds().heldBytes / 2));
    // "m": no mapping of the file; its bytes are read as they are needed.
    std::unique_ptr<TIFF, TiffClose> tif(TIFFClientOpenExt("picture", "rm", reading.device(), tiffReadProc,
                                                           tiffWriteProc, tiffSeekProc, tiffCloseProc, tiffSizeProc,
                                                           tiffMapProc, tiffUnmapProc, options.get()));
    if (!tif) {
        reading.refuse(Pictures::ReadOutcome::Damaged);
        return {};
    }
    TiffFile file;
    if (!tiffSound(tif.get(), reading, file))
        return {};
    turn = turnOf(file.orientation);
    QImage image;
    TiffLines lines;
    const bool read = tiffLinesOf(tif.get(), file, lines) ? tiffReadLines(tif.get(), file, lines, reading, image)
                                                           : tiffReadBands(tif.get(), file, reading, image);
    return read ? image : QImage();
}

} // namespace PictureRows
