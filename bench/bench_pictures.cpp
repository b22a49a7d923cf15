// What the document view spends to show a page stored as a picture: a
// 4,960 x 7,016 page (A4 at 600 dpi) of each kind that decodes whole to
// 100 to 280 MB, read at the view's size within its bound. Reports the
// time of a reading, the most heap it held (counted by the allocation
// functions) and the program's own memory above its level before
// (RssAnon), both of which must stay within Pictures::PictureBytes.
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

} // namespace

BENCHMARK(BM_Grey16Png)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Grey16Tiff)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PalettePng)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CmykTiff)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ProgressiveJpeg)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Tiled48Tiff)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GreyAlphaPng)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GreyAlphaTiff)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
