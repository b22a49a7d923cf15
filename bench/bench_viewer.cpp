// The longest stall of the window's thread while the document view shows a
// PDF of one page and one of 20,000 pages (about 12 MB), until its first
// page is drawn: with the pages drawn by kartovex-pdfview (DocView, now),
// and with the PDF library in the window's process (a QPdfView, as the view
// was before), side by side in one run; and the layout of a long
// document whose sizes arrive in batches (BM_Layout_LongDocument).
//
// The stall is the lateness of a 5 ms timer of the window's thread: the
// longest time between two of its ticks, less 5 ms. Target: none over 50 ms.
//   taskset -c 6,7 build/bench/bench_viewer

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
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
#include "platform/childprogram.h"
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

namespace {

// The resident memory of this process now and at its highest, in MB.
std::pair<double, double> ownMemoryMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    double now = 0, high = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            const auto kB = [&](const char *key) { return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024; };
            if (line.startsWith("VmRSS:"))
                now = kB("VmRSS:");
            else if (line.startsWith("VmHWM:"))
                high = kB("VmHWM:");
        }
    }
    return {now, high};
}

// Twelve receipt pages of 80 mm x 1 m, a line of text every centimetre.
QString receiptFile()
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("receipts.pdf"));
    if (QFile::exists(path))
        return path;
    const QByteArray w = "226.772", h = "2834.646";
    QByteArray draw = "BT /F1 9 Tf";
    for (int line = 0; line < 100; ++line)
        draw += " 1 0 0 1 8 " + QByteArray::number(2834.646 - 20 - line * 28.35, 'f', 2) + " Tm (Article " + QByteArray::number(line)
                + "   12,50 EUR) Tj";
    draw += " ET";
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", {},
                              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    QByteArray kids;
    for (int i = 0; i < 12; ++i) {
        const int page = int(objects.size()) + 1;
        kids += QByteArray::number(page) + " 0 R ";
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + ' ' + h + "] /Resources << /Font << /F1 3 0 R >> >> /Contents "
                       + QByteArray::number(page + 1) + " 0 R >>";
        objects << "<< /Length " + QByteArray::number(draw.size()) + " >>\nstream\n" + draw + "\nendstream";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 12 >>";
    TestBytes::writeFile(path, TestBytes::pdfOfObjects(objects));
    return path;
}

} // namespace

// The process's memory while the document view, 1,500 pixels wide, is
// scrolled from the top to the foot of twelve receipt pages of 80 mm x 1 m,
// every band in view drawn at each step. Target: under 150 MB for the
// whole program (the view holds at most DocView::HeldBytes of bands).
static void BM_Memory_ScrollTallPages(benchmark::State &state)
{
    const QString file = receiptFile();
    double before = 0, most = 0, held = 0;
    for (auto _ : state) {
        DocView view;
        view.resize(1500, 900);
        view.show();
        auto *pages = view.findChild<PdfPages *>();
        runUntil([] { return true; });
        before = ownMemoryMB().first;
        view.load(file);
        runUntil([&] { return pages->sizesKnown() == 12; });
        auto *bar = view.findChild<QAbstractScrollArea *>()->verticalScrollBar();
        for (int at = 0; at <= bar->maximum(); at += bar->pageStep() / 2) {
            bar->setValue(at);
            view.repaint();
            runUntil([&] { return !pages->owing(); }, 60000);
            most = std::max(most, ownMemoryMB().first);
            held = std::max(held, double(view.heldBytes()) / 1e6);
        }
        view.clear();
    }
    state.counters["rss_before_MB"] = before;
    state.counters["rss_max_MB"] = most;
    state.counters["held_max_MB"] = held;
}
BENCHMARK(BM_Memory_ScrollTallPages)->Iterations(1)->Unit(benchmark::kMillisecond);

namespace {

// A program standing for kartovex-pdfview that counts `pages` pages, sends
// their sizes at once (the view takes them in as many batches as its reads
// find), then answers each band asked with black rows.
QString sizesProgram(int pages)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sizes-%1").arg(pages));
    if (QFile::exists(path))
        return path;
    TestBytes::writeFile(path, "#!/bin/sh\n"
                               "awk 'BEGIN { print \"n " + QByteArray::number(pages) + "\"; for (i = 0; i < " + QByteArray::number(pages)
                                   + "; i++) { printf \"s %d 595 842\\n\", i; if (i % 64 == 63) fflush() } fflush() }'\n"
                                   "while read -r word a b c d e; do\n"
                                   "  case \"$word\" in\n"
                                   "    *r) printf 'p %s %s %s %s\\n' \"$a\" \"$d\" \"$b\" \"$e\"; head -c $((b * e * 4)) /dev/zero ;;\n"
                                   "  esac\n"
                                   "done\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

// A long document's layout: the sizes of 200,000 pages arrive in batches
// while the view shows its first page. Reports the pages laid out per page
// of the document (1 when each batch is laid out by itself; a view that laid
// out every page at each batch would report the batches), the batches, the
// times the view was drawn, the longest stall of the window's thread and
// the time until every size was laid out.
static void BM_Layout_LongDocument(benchmark::State &state)
{
    const int pages = int(state.range(0));
    PdfPagesLimits limits;
    limits.program = sizesProgram(pages);
    static QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("long.pdf"));
    TestBytes::writeFile(file, TestBytes::pdfStandardFont({QStringLiteral("Page 1")}));
    double work = 0, batches = 0, stall = 0, all = 0, paints = 0;
    for (auto _ : state) {
        DocView view(nullptr, limits);
        view.resize(800, 900);
        view.show();
        auto *pdf = view.findChild<PdfPages *>();
        int sized = 0, painted = 0;
        QObject::connect(pdf, &PdfPages::sized, [&] { ++sized; });
        struct Paints : QObject
        {
            int *count;
            explicit Paints(int *c) : count(c) {}
            bool eventFilter(QObject *, QEvent *event) override
            {
                *count += event->type() == QEvent::Paint;
                return false;
            }
        } watch(&painted);
        view.findChild<QAbstractScrollArea *>()->viewport()->installEventFilter(&watch);
        runUntil([] { return true; });
        LatenessProbe probe;
        probe.start();
        const double start = clockMs();
        view.load(file);
        const bool done = runUntil([&] { return pdf->pageCount() == pages && pdf->sizesKnown() == pages; }, 120000);
        all = clockMs() - start;
        stall = std::max(stall, probe.stop());
        if (!done)
            state.SkipWithError("the sizes did not all arrive");
        work = double(view.layoutWork()) / pages;
        batches = sized;
        paints = painted;
        state.SetIterationTime(all / 1000.0);
        view.clear();
    }
    state.counters["layout_work_per_page"] = work;
    state.counters["batches"] = batches;
    state.counters["paints"] = paints;
    state.counters["stall_ms_max"] = stall;
    state.counters["all_sizes_ms"] = all;
}
BENCHMARK(BM_Layout_LongDocument)->Arg(200000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ChildProgram::setFolder(QStringLiteral(KARTOVEX_PROGRAMS_DIR));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
