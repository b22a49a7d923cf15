// The longest stall of the window's thread while the document view shows a
// PDF of one page and one of 20,000 pages (about 12 MB), until its first
// page is drawn: with the pages drawn by kartovex-pdfview (DocView, now),
// and with the PDF library in the window's process (a QPdfView, as the view
// was before), side by side in one run.
//
// The stall is the lateness of a 5 ms timer of the window's thread: the
// longest time between two of its ticks, less 5 ms. Target: none over 50 ms.
//   taskset -c 6,7 build/bench/bench_viewer

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfView>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "common/testbytes.h"
#include "viewer/docview.h"
#include "viewer/pdfpages.h"
#include "stallprobe.h"

namespace {

using Stalls::clockMs;
using Stalls::LatenessProbe;
using Stalls::runUntil;

// A PDF of `pages` pages of text, written once per size.
QString pdfFile(int pages)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pages-%1.pdf").arg(pages));
    if (!QFile::exists(path)) {
        QStringList texts;
        for (int i = 0; i < pages; ++i)
            texts << QStringLiteral("Releve de compte, page %1\nOperation du jour, montant 12,50 EUR\n"
                                    "Operation du jour, montant 8,20 EUR\nOperation du jour, montant 101,00 EUR\n"
                                    "Solde reporte a la page suivante")
                         .arg(i + 1);
        TestBytes::writeFile(path, TestBytes::pdfStandardFont(texts));
    }
    return path;
}

void report(benchmark::State &state, const std::vector<double> &stalls, const std::vector<double> &firsts)
{
    const auto worst = [](const std::vector<double> &v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); };
    state.counters["stall_ms_max"] = worst(stalls);
    state.counters["first_page_ms_max"] = worst(firsts);
    state.counters["file_MB"] = double(QFileInfo(pdfFile(int(state.range(0)))).size()) / 1e6;
}

} // namespace

// The document view now: the pages counted and drawn by their program.
static void BM_Stall_ShowPdf(benchmark::State &state)
{
    const QString file = pdfFile(int(state.range(0)));
    std::vector<double> stalls, firsts;
    for (auto _ : state) {
        DocView view;
        view.resize(800, 900);
        view.show();
        auto *pages = view.findChild<PdfPages *>();
        bool drawn = false;
        QObject::connect(pages, &PdfPages::rendered, [&] { drawn = true; });
        runUntil([] { return true; });
        LatenessProbe probe;
        probe.start();
        const double start = clockMs();
        view.load(file);
        const bool shown = runUntil([&] { return drawn; });
        const double took = clockMs() - start;
        stalls.push_back(probe.stop());
        firsts.push_back(took);
        if (!shown)
            state.SkipWithError("the first page was not drawn");
        state.SetIterationTime(took / 1000.0);
        view.clear();
    }
    report(state, stalls, firsts);
}
BENCHMARK(BM_Stall_ShowPdf)->Arg(1)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// As the view was: the PDF library loading the file on the window's thread
// and a QPdfView drawing it.
static void BM_Stall_ShowPdfInProcess(benchmark::State &state)
{
    const QString file = pdfFile(int(state.range(0)));
    std::vector<double> stalls, firsts;
    for (auto _ : state) {
        QPdfDocument document;
        QPdfView view;
        view.setDocument(&document);
        view.setPageMode(QPdfView::PageMode::MultiPage);
        view.setZoomMode(QPdfView::ZoomMode::FitToWidth);
        view.resize(800, 900);
        view.show();
        runUntil([] { return true; });
        LatenessProbe probe;
        probe.start();
        const double start = clockMs();
        document.load(file);
        // The view draws in the library's own thread; a grab waits for nothing.
        const bool shown = runUntil([&] { return document.status() == QPdfDocument::Status::Ready; });
        runUntil([] { return true; });
        const double took = clockMs() - start;
        stalls.push_back(probe.stop());
        firsts.push_back(took);
        if (!shown)
            state.SkipWithError("the document was not loaded");
        state.SetIterationTime(took / 1000.0);
        document.close();
    }
    report(state, stalls, firsts);
}
BENCHMARK(BM_Stall_ShowPdfInProcess)->Arg(1)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
