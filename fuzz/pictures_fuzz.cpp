// Any bytes given to the readers of pictures from outside
// (Pictures::readShrunk: PNG rows, TIFF lines, strips and tiles, JPEG
// rows and scans, the toolkit's readers for the rest): a reading must end
// within its bounds of work and memory, with no memory fault and no
// undefined behaviour, and give a picture within the box or none. The
// memory is measured through the sanitizer's allocation hooks, not taken
// from the readers' own reckoning.
#include <sanitizer/allocator_interface.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "kit/pictures.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<std::int64_t> g_current{0};
std::atomic<std::int64_t> g_peak{0};

void onMalloc(const volatile void *, std::size_t size)
{
    if (!g_counting.load(std::memory_order_relaxed))
        return;
    const std::int64_t now = g_current.fetch_add(std::int64_t(size)) + std::int64_t(size);
    std::int64_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}
void onFree(const volatile void *p)
{
    if (p && g_counting.load(std::memory_order_relaxed))
        g_current.fetch_sub(std::int64_t(__sanitizer_get_allocated_size(const_cast<const void *>(p))));
}

// Smaller bounds than the view's, so that a reading is quick: the same
// checks, at a scale the fuzzer can run thousands of times a minute.
Pictures::ReadBounds fuzzBounds()
{
    Pictures::ReadBounds bounds;
    bounds.heldBytes = std::int64_t(8) << 20;
    bounds.pixels = std::int64_t(1) << 20;
    bounds.work = std::int64_t(4) << 20;
    return bounds;
}

const QSize kBox(256, 256);

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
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
    g_current = 0;
    g_peak = 0;
    g_counting = true;
    const QImage picture = Pictures::readShrunk(&buffer, kBox, bounds, &count);
    g_counting = false;
    const std::int64_t heap = g_peak.load();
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
