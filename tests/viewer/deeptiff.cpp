#include "deeptiff.h"

#include <QFile>

#include <tiffio.h>

#include <vector>

namespace DeepTiff {

bool write(const QString &path, Kind kind, QSize size, const QColor &left, const QColor &right, int orientation)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    const bool grey = kind == Kind::GreyAlpha32;
    const uint16_t channels = grey ? 2 : 3;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(size.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(size.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(orientation));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB));
    if (grey) {
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
        TIFFSetField(tif, TIFFTAG_PREDICTOR, uint16_t(PREDICTOR_HORIZONTAL));
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
    } else {
        TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_ADOBE_DEFLATE));
        TIFFSetField(tif, TIFFTAG_ZIPQUALITY, 1);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(size.height()));
    }
    std::vector<uint16_t> row(size_t(size.width()) * channels);
    for (int x = 0; x < size.width(); ++x) {
        const QColor c = x < size.width() / 2 ? left : right;
        uint16_t *at = &row[size_t(x) * channels];
        if (grey) {
            at[0] = uint16_t(qGray(c.rgb()) * 257);
            at[1] = uint16_t(c.alpha() * 257);
        } else {
            at[0] = uint16_t(c.red() * 257);
            at[1] = uint16_t(c.green() * 257);
            at[2] = uint16_t(c.blue() * 257);
        }
    }
    bool written = true;
    // The library changes the row it is given when it applies the predictor.
    std::vector<uint16_t> copy;
    for (int y = 0; y < size.height() && written; ++y) {
        copy = row;
        written = TIFFWriteScanline(tif, copy.data(), uint32_t(y), 0) == 1;
    }
    TIFFClose(tif);
    return written;
}

} // namespace DeepTiff
