// What the document view spends to show a page stored as a picture: a
// 4,960 x 7,016 page (A4 at 600 dpi) of each kind that decodes whole to
// 100 to 280 MB, read at the view's size within its bound. Reports the
// time of a reading, the most heap it held (counted by the allocation
// functions) and the program's own memory above its level before
// (RssAnon), both of which must stay within Pictures::PictureBytes.
// Then files made to cost more than they show (gigabytes of zeros past a
// picture's rows, a tiny file declaring a huge picture): the processor
// time of their reading, which must stay about a second at most.
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <functional>
#include <malloc.h>
#include <map>

#include "intake/heapcount.h"
#include "kit/pictures.h"
#include "ownmemory.h"
#include "viewer/deeppng.h"
#include "viewer/deeptiff.h"
#include "viewer/hostilepictures.h"

namespace {

const QSize kPage(4960, 7016);
const QSize kView(2000, 2000);

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A page written once per kind, the left half in one colour, the right in another.
QString page(const QString &name, const std::function<bool(const QString &path)> &write)
{
    static std::map<QString, QString> made;
    const auto found = made.find(name);
    if (found != made.end())
        return found->second;
    const QString path = folder().filePath(name);
    if (!write(path))
        return {};
    made[name] = path;
    return path;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool progressiveJpeg(const QString &path)
{
    QImage image(kPage, QImage::Format_RGB32);
    image.fill(QColor(160, 60, 160));
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // A gradient, and a grain that leaves coefficients to keep.
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(160 + (x * 95 / kPage.width()), 60 + (y * 195 / kPage.height()), 160 + ((x ^ y) & 31));
    }
    QImageWriter writer(path, "jpeg");
    writer.setQuality(92);
    writer.setProgressiveScanWrite(true);
    return writer.write(image);
}

void read(benchmark::State &state, const QString &path)
{
    if (path.isEmpty()) {
        state.SkipWithError("the page could not be written");
        return;
    }
    double rss = 0;
    qint64 held = 0;
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // Memory freed before (the pages made) handed back, so that the
        // reading's own shows.
        malloc_trim(0);
        const double before = OwnMemory::nowMb();
        OwnMemory::Peak peak;
        HeapCount::start();
        const QImage shown = Pictures::readShrunk(&file, kView);
        held = std::max<qint64>(held, HeapCount::taken().peakBytes);
        rss = std::max(rss, peak.stop() - before);
        if (shown.isNull()) {
            state.SkipWithError("the page was not shown");
            return;
        }
        benchmark::DoNotOptimize(shown.constBits());
    }
    state.counters["held_MB"] = double(held) / (1 << 20);
    state.counters["rss_MB"] = rss;
    state.counters["bound_MB"] = double(Pictures::PictureBytes >> 20);
}

void BM_Grey16Png(benchmark::State &state)
{
    read(state, page(QStringLiteral("grey16.png"), [](const QString &path) {
        return writeBytes(path, DeepPng::halves(DeepPng::Kind::Grey16, kPage, QColor(40, 40, 40), QColor(220, 220, 220)));
    }));
}

void BM_Grey16Tiff(benchmark::State &state)
{
    read(state, page(QStringLiteral("grey16.tif"), [](const QString &path) {
        return DeepTiff::write(path, DeepTiff::Kind::Grey16, kPage, QColor(40, 40, 40), QColor(220, 220, 220));
    }));
}

void BM_PalettePng(benchmark::State &state)
{
    read(state, page(QStringLiteral("palette.png"), [](const QString &path) {
        return writeBytes(path, DeepPng::halves(DeepPng::Kind::Palette8, kPage, Qt::red, Qt::blue));
    }));
}

void BM_CmykTiff(benchmark::State &state)
{
    read(state, page(QStringLiteral("cmyk.tif"), [](const QString &path) {
        return DeepTiff::write(path, DeepTiff::Kind::Cmyk32, kPage, Qt::red, Qt::blue);
    }));
}

void BM_ProgressiveJpeg(benchmark::State &state)
{
    read(state, page(QStringLiteral("progressive.jpg"), progressiveJpeg));
}

void BM_Tiled48Tiff(benchmark::State &state)
{
    read(state, page(QStringLiteral("tiled.tif"), [](const QString &path) {
        return DeepTiff::write(path, DeepTiff::Kind::Tiled48, kPage, Qt::red, Qt::blue);
    }));
}

void BM_GreyAlphaPng(benchmark::State &state)
{
    read(state, page(QStringLiteral("greyalpha.png"), [](const QString &path) {
        return writeBytes(path, DeepPng::halves(DeepPng::Kind::GreyAlpha32, kPage, QColor(40, 40, 40, 128), Qt::transparent));
    }));
}

void BM_GreyAlphaTiff(benchmark::State &state)
{
    read(state, page(QStringLiteral("greyalpha.tif"), [](const QString &path) {
        return DeepTiff::write(path, DeepTiff::Kind::GreyAlpha32, kPage, QColor(40, 40, 40, 128), Qt::transparent);
    }));
}

// A file made to cost more than it shows: the reading's processor time
// (the CPU column), the work it counted (ReadBounds::work, in millions)
// and whether a picture came.
void readHostile(benchmark::State &state, const QString &path)
{
    if (path.isEmpty()) {
        state.SkipWithError("the file could not be written");
        return;
    }
    Pictures::ReadCount count;
    bool shown = false;
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QImage picture = Pictures::readShrunk(&file, kView, {}, &count);
        shown = !picture.isNull();
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.counters["file_MB"] = double(QFile(path).size()) / (1 << 20);
    state.counters["work_M"] = double(count.work) / 1e6;
    state.counters["shown"] = shown ? 1 : 0;
}

// 1,000 x 1,000 pixels whose stream goes on with 4 GB of zeros (4.2 MB).
void BM_PngWith4GbPastItsRows(benchmark::State &state)
{
    readHostile(state, page(QStringLiteral("surplus4g.png"), [](const QString &path) {
        return writeBytes(path, HostilePictures::pngWithSurplus({1000, 1000}, Qt::red, Qt::blue, Qt::green, 4096, false));
    }));
}

// The same interlaced, with 16 GB of zeros (16.7 MB).
void BM_InterlacedPngWith16GbPastItsRows(benchmark::State &state)
{
    readHostile(state, page(QStringLiteral("surplus16g.png"), [](const QString &path) {
        return writeBytes(path, HostilePictures::pngWithSurplus({1000, 1000}, Qt::red, Qt::blue, Qt::green, 16384, true));
    }));
}

// A TIFF strip of 1,000 x 1,000 grey pixels with 4 GB of zeros past them.
void BM_TiffStripWith4GbPastItsRows(benchmark::State &state)
{
    readHostile(state, page(QStringLiteral("surplus4g.tif"), [](const QString &path) {
        return writeBytes(path, HostilePictures::tiffWithSurplus({1000, 1000}, 40, 220, 4096, false));
    }));
}

// The same in one tile of 1,024 x 1,024.
void BM_TiffTileWith4GbPastItsRows(benchmark::State &state)
{
    readHostile(state, page(QStringLiteral("surplus4g-tiled.tif"), [](const QString &path) {
        return writeBytes(path, HostilePictures::tiffWithSurplus({1024, 1024}, 40, 220, 4096, true));
    }));
}

// 16,384 x 16,384 pixels of zeros, the most a header may give, in 8-bit
// RGB (0.76 MB) and in 16-bit RGBA (2 MB).
void BM_BlackPngOfTheMostPixels(benchmark::State &state)
{
    readHostile(state, page(QStringLiteral("black.png"), [](const QString &path) {
        return writeBytes(path, HostilePictures::pngOfZeros({16384, 16384}, 8, 2));
    }));
}

void BM_ClearPngOfTheMostPixelsIn16Bits(benchmark::State &state)
{
    readHostile(state, page(QStringLiteral("clear16.png"), [](const QString &path) {
        return writeBytes(path, HostilePictures::pngOfZeros({16384, 16384}, 16, 6));
    }));
}

// Some 350 bytes of a progressive arithmetic-coded JPEG declaring 16,384 x 16,384.
void BM_TinyJpegDeclaringAHugePicture(benchmark::State &state)
{
    readHostile(state, page(QStringLiteral("tiny.jpg"), [](const QString &path) {
        return writeBytes(path, HostilePictures::jpegDeclaring({16, 16}, {16384, 16384}, true, true));
    }));
}

} // namespace

BENCHMARK(BM_Grey16Png)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Grey16Tiff)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PalettePng)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CmykTiff)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ProgressiveJpeg)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Tiled48Tiff)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GreyAlphaPng)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GreyAlphaTiff)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PngWith4GbPastItsRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InterlacedPngWith16GbPastItsRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TiffStripWith4GbPastItsRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TiffTileWith4GbPastItsRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BlackPngOfTheMostPixels)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ClearPngOfTheMostPixelsIn16Bits)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TinyJpegDeclaringAHugePicture)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
