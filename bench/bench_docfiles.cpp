#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <optional>

#include "common/testbytes.h"
#include "intake/scanfiles.h"
#include "intake/docfiles.h"
#include "mainwindow/main.h"
#include "intake/intakecontroller.h"
#include "platform/childprogram.h"

// What saving a 20-page PDF record costs in document work: its preview (first
// page rendered and encoded) and the folded text of every page, both taken
// by kartovex-pdftext as a save takes them.
namespace {

constexpr int kPages = 20;

QString makeLetter(const QTemporaryDir &dir)
{
    QStringList pages;
    for (int page = 0; page < kPages; ++page) {
        QStringList lines;
        for (int line = 0; line < 60; ++line)
            lines << QStringLiteral("Facture %1-%2 : société Œuvre & Café, montant 1 234,56 EUR, réf. l'été")
                         .arg(page + 1)
                         .arg(line + 1);
        pages << lines.join(u'\n');
    }
    const QString path = dir.filePath(QStringLiteral("letter.pdf"));
    TestBytes::writeFile(path, TestBytes::pdf(pages, {.fontSize = 10}));
    return path;
}

void BM_PreviewAndText(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = makeLetter(dir);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ScanFiles::SubMakePreview(path, nullptr));
        benchmark::DoNotOptimize(ScanFiles::SubExtractText(path));
    }
    state.counters["ms_per_page"] = benchmark::Counter(double(kPages) * 1e-3 * state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PreviewAndText)->Unit(benchmark::kMillisecond);

void BM_Preview(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = makeLetter(dir);
    for (auto _ : state)
        benchmark::DoNotOptimize(ScanFiles::SubMakePreview(path, nullptr));
}
BENCHMARK(BM_Preview)->Unit(benchmark::kMillisecond);

void BM_Text(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = makeLetter(dir);
    for (auto _ : state)
        benchmark::DoNotOptimize(ScanFiles::SubExtractText(path));
    state.counters["ms_per_page"] = benchmark::Counter(double(kPages) * 1e-3 * state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Text)->Unit(benchmark::kMillisecond);

// The text of a one-page letter in Helvetica, not embedded, read alone, one
// file after another: with the PDF library set up and torn down with each
// file (hold:0), and kept set up by a DocFiles::PdfLibraryHold (hold:1) as
// kartovex-pdftext and the rebuild's jobs keep it. Without the hold the
// library looks at the system's font folders again for every file.
void BM_TextStandardFont(benchmark::State &state)
{
    QStringList lines;
    for (int line = 0; line < 30; ++line)
        lines << QStringLiteral("Facture 2024-%1 : Garage Dupont, 1 234,56 EUR TTC").arg(line + 1);
    const QByteArray page = TestBytes::pdfStandardFont({lines.join(u'\n')});
    std::optional<DocFiles::PdfLibraryHold> hold;
    if (state.range(0))
        hold.emplace();
    for (auto _ : state)
        benchmark::DoNotOptimize(ScanFiles::SubExtractPdfText(page));
    state.counters["ms_per_page"] = benchmark::Counter(1e-3 * state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TextStandardFont)->ArgName("hold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The PDF library needs a GUI application; no window is shown.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    ChildProgram::setFolder(QStringLiteral(KARTOVEX_PROGRAMS_DIR));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
