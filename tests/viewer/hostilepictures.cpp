/*
 * Builds picture files as bytes for tests: PNGs and TIFFs whose deflate data carries megabytes of
 * surplus zeros, PNGs of all-zero data, JPEGs whose frame claims a size other than the one
 * encoded, and a TIFF of float samples. A megabyte of zeros is deflated once and that block is
 * appended as often as asked. The Adler-32 sum is extended by combining, so the zeros are never
 * read. pngChunk frames each PNG chunk, and tiffOf lays out the one-directory TIFF that
 * tiffWithSurplus and floatTiff fill with fields.
 */
#include "hostilepictures.h"

#include <QList>
#include <QtEndian>

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include <algorithm>
#include <vector>

namespace HostilePictures {
namespace {

constexpr qint64 kMegabyte = qint64(1) << 20;

// Raw deflate of `bytes`, flushed whole: it ends on a byte boundary and
// refers to nothing before it, so that copies of it may follow each other.
QByteArray deflateFlushed(const QByteArray &bytes)
{
    z_stream z{};
    // Window bits of -15 give raw deflate with no zlib header or trailer; zlibWithSurplus writes
    // those itself.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    // One deflate call must take all input, so the buffer is the bound plus a margin for the
    // flush's marker.
    QByteArray out(qsizetype(deflateBound(&z, uLong(bytes.size())) + 64), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FULL_FLUSH);
    out.resize(out.size() - qsizetype(z.avail_out));
    deflateEnd(&z);
    return out;
}

// A zlib stream of `data` followed by `surplusMB` megabytes of zeros.
QByteArray zlibWithSurplus(const QByteArray &data, qint64 surplusMB)
{
    // The two bytes, 0x78DA, form a zlib header whose value is a multiple of 31, as the format
    // requires (31 x 998).
    QByteArray stream("\x78\xda", 2);
    stream += deflateFlushed(data);
    uLong adler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()));
    const QByteArray zeros(kMegabyte, '\0');
    const uLong zerosAdler =
        adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(zeros.constData()), uInt(zeros.size()));
    const QByteArray block = deflateFlushed(zeros);
    stream.reserve(stream.size() + block.size() * surplusMB + 8);
    for (qint64 i = 0; i < surplusMB; ++i) {
        stream += block;
        // Combining extends the sum as though another megabyte of zeros followed; 4,096 surplus
        // megabytes cost 4,096 combines and no reading.
        adler = adler32_combine64(adler, zerosAdler, kMegabyte);
    }
    // The last block: fixed codes, nothing but its end.
    stream += QByteArray("\x03\x00", 2);
    // The trailer is the Adler-32 of everything inflated, data and zeros, in big-endian order.
    QByteArray check(4, '\0');
    qToBigEndian(quint32(adler), check.data());
    return stream + check;
}

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    // The length counts the data only; the CRC below covers the type and the data, not the length.
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))), crc.data());
    return chunk + body + crc;
}

} // namespace

QByteArray tiffOf(QList<Field> fields, const QByteArray &data)
{
    // Directory entries must be in ascending tag order, whatever order the caller gave.
    std::sort(fields.begin(), fields.end(), [](const Field &a, const Field &b) { return a.tag < b.tag; });
    QByteArray out("II*\0\0\0\0\0", 8);
    out += data;
    // Pads odd data by one byte so the directory starts on a word boundary.
    if (out.size() % 2)
        out += '\0';
    const auto u16 = [](QByteArray &to, quint32 v) { to += char(v & 0xff), to += char((v >> 8) & 0xff); };
    const auto u32 = [&](QByteArray &to, quint32 v) { u16(to, v & 0xffff), u16(to, v >> 16); };
    const auto directory = quint32(out.size());
    qToLittleEndian(directory, out.data() + 4);
    QByteArray entries, beyond;
    // Values too long for an entry go after the directory: 2 bytes of count, 12 per entry, 4 of
    // next offset. Ten fields at 100 put them at 226.
    const quint32 beyondAt = directory + 2 + quint32(fields.size()) * 12 + 4;
    for (const Field &f : fields) {
        u16(entries, f.tag);
        u16(entries, f.type);
        u32(entries, quint32(f.values.size()));
        QByteArray values;
        for (quint32 v : f.values)
            f.type == 3 ? u16(values, v) : u32(values, v);
        // Values of up to 4 bytes sit in the entry itself, left-justified and padded with zeros.
        if (values.size() <= 4) {
            entries += values + QByteArray(4 - values.size(), '\0');
        } else {
            u32(entries, beyondAt + quint32(beyond.size()));
            beyond += values;
        }
    }
    u16(out, quint32(fields.size()));
    out += entries;
    // A next-directory offset of zero: the file has one directory.
    u32(out, 0);
    return out + beyond;
}

QByteArray pngWithSurplus(QSize size, const QColor &left, const QColor &right, const QColor &last, qint64 surplusMB,
                          bool interlaced)
{
    const auto width = png_uint_32(size.width());
    const auto height = png_uint_32(size.height());
    const auto pixel = [&](png_uint_32 x, png_uint_32 y) {
        // The last row overrides the halves; for a width of 5, columns 0 and 1 are `left`.
        return y + 1 == height ? last : x < width / 2 ? left : right;
    };
    // The filtered rows as the stream holds them: each pass's rows of its
    // columns, a filter byte (none) before each.
    QByteArray rows;
    // Adam7 has seven passes. A pass whose first column is past the width has no bytes at all, not
    // even filter bytes, hence the skip.
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        const png_uint_32 firstRow = interlaced ? PNG_PASS_START_ROW(pass) : 0;
        const png_uint_32 rowStep = interlaced ? PNG_PASS_ROW_OFFSET(pass) : 1;
        const png_uint_32 firstColumn = interlaced ? PNG_PASS_START_COL(pass) : 0;
        const png_uint_32 columnStep = interlaced ? PNG_PASS_COL_OFFSET(pass) : 1;
        if (firstColumn >= width)
            continue;
        for (png_uint_32 y = firstRow; y < height; y += rowStep) {
            rows += '\0';
            for (png_uint_32 x = firstColumn; x < width; x += columnStep) {
                const QColor c = pixel(x, y);
                rows += char(c.red());
                rows += char(c.green());
                rows += char(c.blue());
            }
        }
    }
    QByteArray header(13, '\0');
    qToBigEndian(quint32(width), header.data());
    qToBigEndian(quint32(height), header.data() + 4);
    // Colour type 2 is RGB; compression and filter stay 0, and interlace 1 is Adam7.
    header[8] = 8; // bits
    header[9] = 2; // colour
    header[12] = interlaced ? 1 : 0;
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
           + pngChunk("IDAT", zlibWithSurplus(rows, surplusMB)) + pngChunk("IEND", {});
}

QByteArray pngOfZeros(QSize size, int depth, int colour)
{
    // Samples per pixel by colour type: 2 (RGB) 3, 4 (grey and alpha) 2, 6 (RGBA) 4, any other 1.
    const int channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
    // Bits rounded up to whole bytes. At 16,384 wide, 8-bit RGB, a row is 49,152 bytes, plus one
    // filter byte each.
    const qint64 rowBytes = (qint64(size.width()) * channels * depth + 7) / 8;
    const qint64 stream = qint64(size.height()) * (rowBytes + 1);
    QByteArray header(13, '\0');
    qToBigEndian(quint32(size.width()), header.data());
    qToBigEndian(quint32(size.height()), header.data() + 4);
    header[8] = char(depth);
    header[9] = char(colour);
    // The zeros split into whole surplus megabytes and a remainder given as data: 16,384 rows of
    // 49,153 bytes are 768 MB and 16,384 bytes.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
           + pngChunk("IDAT", zlibWithSurplus(QByteArray(stream % kMegabyte, '\0'), stream / kMegabyte))
           + pngChunk("IEND", {});
}

QByteArray tiffWithSurplus(QSize size, int left, int right, qint64 surplusMB, bool tiled)
{
    QByteArray rows;
    rows.reserve(qsizetype(size.width()) * size.height());
    for (int y = 0; y < size.height(); ++y) {
        // On an odd width the extra column goes to the right half.
        rows += QByteArray(size.width() / 2, char(left));
        rows += QByteArray(size.width() - size.width() / 2, char(right));
    }
    const QByteArray strip = zlibWithSurplus(rows, surplusMB);
    const auto w = quint32(size.width());
    const auto h = quint32(size.height());
    // Width, height, 8 bits a sample, deflate compression (8), black as zero, one sample a pixel.
    QList<Field> fields = {{256, 4, {w}}, {257, 4, {h}}, {258, 3, {8}}, {259, 3, {8}}, {262, 3, {1}}, {277, 3, {1}}};
    if (tiled)
        fields += {{322, 4, {w}}, {323, 4, {h}}, {324, 4, {8}}, {325, 4, {quint32(strip.size())}}};
    else
        fields += {{273, 4, {8}}, {278, 4, {h}}, {279, 4, {quint32(strip.size())}}};
    return tiffOf(fields, strip);
}

QByteArray jpegDeclaring(QSize made, QSize declared, bool progressive, bool arithmetic)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&cinfo, &buffer, &length);
    cinfo.image_width = JDIMENSION(made.width());
    cinfo.image_height = JDIMENSION(made.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    cinfo.arith_code = arithmetic ? TRUE : FALSE;
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(size_t(made.width()) * 3, 0);
    for (size_t x = 0; x < size_t(made.width()); ++x) {
        row[3 * x] = 200;
        row[3 * x + 1] = 40;
        row[3 * x + 2] = 40;
    }
    // Every scanline is the same reddish row.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char *>(buffer), qsizetype(length));
    // jpeg_mem_dest allocated the buffer with malloc; it is freed once copied.
    std::free(buffer);
    // The frame's sides, in the first SOFn segment.
    qsizetype at = 2;
    // Segments are walked from after the start marker: each is 0xFF, a marker, then a big-endian
    // length that counts itself. The walk stops at a byte other than 0xFF or near the end.
    while (at + 9 < bytes.size() && quint8(bytes.at(at)) == 0xff) {
        const auto marker = quint8(bytes.at(at + 1));
        // Frame markers C0 to CF, except C4 (Huffman tables), C8 and CC (arithmetic conditioning,
        // written when arithmetic coding is on).
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
            // After marker, length and the 1-byte precision come the height at +5 and the width at
            // +7.
            qToBigEndian(quint16(declared.height()), bytes.data() + at + 5);
            qToBigEndian(quint16(declared.width()), bytes.data() + at + 7);
            break;
        }
        at += 2 + qFromBigEndian<quint16>(bytes.constData() + at + 2);
    }
    return bytes;
}

QByteArray floatTiff(QSize size)
{
    QByteArray samples;
    samples.reserve(qsizetype(size.width()) * size.height() * 4);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // A ramp from 0 at the left to 1 at the right; the max keeps a width of 1 from
            // dividing by zero.
            const float v = float(x) / float(std::max(1, size.width() - 1));
            char bytes[4];
            std::memcpy(bytes, &v, 4);
            samples.append(bytes, 4);
        }
    }
    const auto w = quint32(size.width());
    const auto h = quint32(size.height());
    // 32 bits a sample, no compression (1), and SampleFormat (339) of 3, IEEE floating point.
    return tiffOf({{256, 4, {w}}, {257, 4, {h}}, {258, 3, {32}}, {259, 3, {1}}, {262, 3, {1}}, {273, 4, {8}},
                   {277, 3, {1}}, {278, 4, {h}}, {279, 4, {quint32(samples.size())}}, {339, 3, {3}}},
                  samples);
}

} // namespace HostilePictures
