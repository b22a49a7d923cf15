// Any bytes given to the readers of pictures from outside
// (Pictures::readShrunk: PNG rows, TIFF lines, strips and tiles, JPEG
// rows and scans, the toolkit's readers for the rest): a reading must end
// within its bounds of work and memory, with no memory fault and no
// undefined behaviour, and give a picture within the box or none. The
// memory is measured through the sanitizer's allocation hooks, not taken
// from the readers' own reckoning.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cstdint>
#include <cstdlib>

#include "heappeak.h"
#include "kit/pictures.h"

namespace {

// Smaller bounds than the view's, so that a reading is quick: the same
// checks, at a scale the fuzzer can run thousands of times a minute.
Pictures::ReadBounds fuzzBounds()
{
    Pictures::ReadBounds bounds;
    bounds.heldBytes = std::int64_t(8) << 20;
    bounds.pixels = std::int64_t(1) << 20;
    bounds.work = std::int64_t(16) << 20;
    return bounds;
}

const QSize kBox(256, 256);

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    HeapPeak::install();
    // The toolkit loads its image plug-ins once, at the first reading: not
    // a reading's own memory.
    QImageReader::supportedImageFormats();
    for (const char *format : {"gif", "bmp", "png", "jpeg", "tiff", "webp", "ico"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImage(4, 4, QImage::Format_RGB32).save(&buffer, format);
        buffer.close();
        buffer.open(QIODevice::ReadOnly);
        Pictures::readShrunk(&buffer, kBox, fuzzBounds());
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const Pictures::ReadBounds bounds = fuzzBounds();
    Pictures::ReadCount count;
    HeapPeak::start();
    const QImage picture = Pictures::readShrunk(&buffer, kBox, bounds, &count);
    const std::int64_t heap = HeapPeak::stop();
    if (heap > bounds.heldBytes)
        std::abort();
    if (count.work > bounds.work)
        std::abort();
    if (!picture.isNull()) {
        if (picture.width() > kBox.width() || picture.height() > kBox.height() || picture.sizeInBytes() > bounds.heldBytes)
            std::abort();
        const QSize whole = count.whole;
        if (whole.isEmpty() || std::int64_t(whole.width()) * whole.height() > bounds.pixels)
            std::abort();
    }
    return 0;
}
