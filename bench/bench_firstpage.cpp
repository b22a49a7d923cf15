// From a click on a record to its first page drawn in the document view,
// in the real main window, side by side with `pdftoppm -r 96 -f 1 -l 1` of
// the same file (its start included), in one run: a one-page letter in
// Helvetica (a font that is not embedded), a PDF of 20,000 A4 pages
// hanging from a tree of page nodes, as a document writer makes them
// (bench/make_long_pdf.py), and a plan: one A4 page of 200,000 line
// segments (TestBytes::pdfOfSegments), each a record of a small archive.
//
// The click is the user's: a press on the record's row (which selects it
// and starts the preview panel's read), its release, and at once the
// second press of a double click, which asks for the document page; the
// case ends when the view has drawn the first band of the page it asked
// for and the window system holds its pixels (under QT_QPA_PLATFORM=xcb:
// a round trip after the paint; offscreen, the paint). Before each click
// the page files of the viewer are gone from the caches folder, so each
// click hands the file over as a first one does, and the window stands on
// its list with another record selected.
//
// Besides the whole road, when each part of it ended, from the click:
// handed_ms (the page's file written and handed to the view), opened_ms
// (the view's program answered the page count), band_ms (the first band
// taken by the window); a page the view gave up on (its placeholder of a
// page over the bounds) is counted in over_bound, and the time it took in
// over_bound_ms, not in click_ms. pdftoppm runs after each click, on the same bytes
// in a file of their own; ratio is the medians' ratio. Target: ratio under
// 1.5 for the letter and the long PDF, under 2 for the plan, whose first
// band is the whole page drawn. Run pinned to two cores:
//   taskset -c 6,7 build/bench/bench_firstpage
//   DISPLAY=:66 QT_QPA_PLATFORM=xcb taskset -c 6,7 build/bench/bench_firstpage

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#ifdef KARTOVEX_BENCH_XCB
#include <xcb/xcb.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

#include "kit/button.h"
#include "median.h"
#include "app/app.h"
#include "app/appcontroller.h"
#include "app/settings.h"
#include "common/archivebuilder.h"
#include "common/testbytes.h"
#include "doclist/bvlistbox.h"
#include "doclist/docrow.h"
#include "kit/bvmsg.h"
#include "mainwindow/main.h"
#include "platform/childprogram.h"
#include "platform/fileops.h"
#include "stallprobe.h"
#include "viewer/docview.h"
#include "viewer/pdfpages.h"
#include "viewer/viewercontroller.h"

namespace {

using Stalls::clockMs;
using Stalls::runUntil;

const QString kArchive = QStringLiteral("FirstPage.kartovexdb");

using BenchFigures::median;

// The letter of the benchmark archives: 30 lines in Helvetica.
QByteArray letter()
{
    QStringList lines;
    for (int line = 0; line < 30; ++line)
        lines << QStringLiteral("Facture 2024-%1 : Garage Dupont, vidange et pneus, 1 234,56 EUR TTC").arg(line + 1);
    return TestBytes::pdfStandardFont({lines.join(u'\n')});
}

// `pages` A4 pages, each showing its number in Helvetica, under a tree of
// page nodes of at most 64 kids each, as bench/make_long_pdf.py writes it.
QByteArray longPdf(int pages)
{
    QList<QByteArray> objects{{}, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
    const auto add = [&objects](const QByteArray &body) {
        objects << body;
        return int(objects.size());
    };
    QVector<int> leaves, contents;
    for (int n = 0; n < pages; ++n) {
        const QByteArray text = "BT /F1 24 Tf 72 760 Td (Page " + QByteArray::number(n + 1) + ") Tj ET";
        contents << add("<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream");
        leaves << add({});
    }
    QHash<int, int> parent;
    QHash<int, int> count;
    for (const int leaf : leaves)
        count[leaf] = 1;
    QVector<int> level = leaves;
    do {
        QVector<int> above;
        for (int i = 0; i < level.size(); i += 64) {
            const int node = add({});
            QByteArray kids;
            int total = 0;
            for (int k = i; k < std::min<int>(i + 64, level.size()); ++k) {
                parent[level[k]] = node;
                kids += QByteArray::number(level[k]) + " 0 R ";
                total += count[level[k]];
            }
            count[node] = total;
            objects[node - 1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(total);
            above << node;
        }
        level = above;
    } while (level.size() > 1);
    const int root = level.first();
    const QSet<int> leafSet(leaves.cbegin(), leaves.cend());
    for (auto it = parent.cbegin(); it != parent.cend(); ++it) {
        if (!leafSet.contains(it.key()))
            objects[it.key() - 1] += " /Parent " + QByteArray::number(it.value()) + " 0 R >>";
    }
    objects[root - 1] += " >>";
    for (int n = 0; n < pages; ++n)
        objects[leaves[n] - 1] = "<< /Type /Page /Parent " + QByteArray::number(parent[leaves[n]])
                                 + " 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 2 0 R >> >> /Contents "
                                 + QByteArray::number(contents[n]) + " 0 R >>";
    objects[0] = "<< /Type /Catalog /Pages " + QByteArray::number(root) + " 0 R >>";
    return TestBytes::pdfOfObjects(objects);
}

struct Document
{
    QString company; // the record's company, which names its row
    QByteArray bytes;
    QString file;    // the same bytes, for pdftoppm
};

std::vector<Document> g_documents;

// The archive: the letter, the long PDF and a record without pages to
// stand on between clicks; the list sorts them by company.
bool writeArchive(const QString &path)
{
    ArchiveBuilder builder;
    const QByteArray preview = TestBytes::picture({.size = {368, 520}, .fill = Qt::white, .ruled = true, .quality = 100});
    for (const Document &document : g_documents) {
        ArchiveRecord record;
        record.name = document.company;
        record.pages = {ArchivePage{document.bytes, QStringLiteral("application/pdf"), QStringLiteral("lettre.pdf"), preview}};
        builder.record(record);
    }
    ArchiveRecord other;
    other.name = QStringLiteral("Autre");
    builder.record(other);
    return builder.write(path);
}

bool writeSettings()
{
    SettingsValues values = Settings::beforeReading();
    values.LastOpenDB = kArchive;
    values.LastIndexUpdate = QStringLiteral("2024-01-01");
    return Settings::writeFile(QDir(App::AppPath).filePath(QStringLiteral("Configurations.plist")),
                               Settings::text(values, QStringLiteral("kartovex"), QStringLiteral("4.6.0 (160)")))
        .ok();
}

// Under a window system a paint counts once the server holds its pixels.
void onScreen([[maybe_unused]] QWidget *window)
{
#ifdef KARTOVEX_BENCH_XCB
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || !window->windowHandle())
        return;
    xcb_connection_t *connection = x11->connection();
    const xcb_get_image_cookie_t cookie =
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_window_t(window->winId()), 0, 0, 1, 1, ~0u);
    std::free(xcb_get_image_reply(connection, cookie, nullptr));
#endif
}

Main *g_window = nullptr;

Main *window()
{
    if (g_window)
        return g_window;
    auto m = std::make_unique<Main>();
    m->app().Event_Open();
    m->show();
    const bool opened = runUntil(
        [&] { return m->app().TimerOpenMode() == 0 && m->controls().BVListItems->ListCount() == int(g_documents.size()) + 1; },
        60000);
    if (!opened)
        return nullptr;
    g_window = m.release();
    return g_window;
}

// The row of the record of `company`; -1 when the list has none.
qint64 rowOf(Main *m, const QString &company)
{
    BVListBox *list = m->controls().BVListItems;
    for (qint64 row = 0; row < list->ListCount(); ++row) {
        if (list->Cell(row, DocRow::CellCompany) == company)
            return row;
    }
    return -1;
}

// The list's canvas of rows and the middle of row `row` on it.
std::pair<QWidget *, QPoint> rowPoint(Main *m, qint64 row)
{
    BVListBox *list = m->controls().BVListItems;
    const int height = int(list->RowHeight());
    for (int y = 0; y < list->height(); y += 4) {
        QWidget *canvas = list->childAt(list->width() / 3, y);
        if (!canvas || canvas->height() < list->height() / 2)
            continue;
        const QPoint at = canvas->mapFrom(list, QPoint(list->width() / 3, y));
        return {canvas, QPoint(at.x(), int(row) * height + height / 2)};
    }
    return {nullptr, {}};
}

void press(QWidget *canvas, QPoint at, QEvent::Type type)
{
    QMouseEvent event(type, at, canvas->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &event);
}

// pdftoppm on `file`, its start included, in ms; -1 when it failed.
double pdftoppm(const QString &file, const QString &out)
{
    QProcess process;
    const double start = clockMs();
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                   QStringLiteral("1"), file, out});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return -1;
    return clockMs() - start;
}

} // namespace

static void BM_FirstPage(benchmark::State &state)
{
    const Document &document = g_documents.at(size_t(state.range(0)));
    Main *m = window();
    if (!m) {
        state.SkipWithError("the archive did not open");
        return;
    }
    DocView *view = m->controls().HTMLScan;
    auto *pages = view->findChild<PdfPages *>();
    std::vector<double> clicks, tools, handed, opened, bands, refused;
    std::atomic<double> lookedAt{-1};
    DocView::setLookWatcher([&lookedAt](const QString &) { lookedAt = clockMs(); });
    const QString out = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(QStringLiteral("firstpage-out"));
    for (auto _ : state) {
        // Back on the list, another record selected, no page file kept.
        emit m->controls().BouttonViewClose->Action();
        const qint64 other = rowOf(m, QStringLiteral("Autre"));
        const qint64 row = rowOf(m, document.company);
        const auto [canvas, otherAt] = rowPoint(m, other);
        if (!canvas || row < 0) {
            state.SkipWithError("no row to click");
            return;
        }
        press(canvas, otherAt, QEvent::MouseButtonPress);
        press(canvas, otherAt, QEvent::MouseButtonRelease);
        for (const QFileInfo &file : QDir(App::CachesPath).entryInfoList({QStringLiteral("File_*")}, QDir::Files))
            QFile::remove(file.filePath());
        // Every worker idle, the view's program started ahead where it is.
        runUntil(Stalls::Settled(), 10000);
        runUntil([] { return false; }, 300);

        const QPoint at = rowPoint(m, row).second;
        double band = -1, count = -1, drawn = -1, overBound = -1;
        lookedAt = -1;
        const QMetaObject::Connection onOpened = QObject::connect(pages, &PdfPages::opened, [&] { count = clockMs(); });
        const QMetaObject::Connection onRefused = QObject::connect(pages, &PdfPages::overBound, [&] { overBound = clockMs(); });
        const QMetaObject::Connection onBand = QObject::connect(pages, &PdfPages::rendered, [&] {
            if (band >= 0)
                return;
            band = clockMs();
            // The band was taken before this: the view's next paint shows it.
            QMetaObject::invokeMethod(
                m,
                [&] {
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
                    onScreen(m);
                    drawn = clockMs();
                },
                Qt::QueuedConnection);
        });
        const double start = clockMs();
        press(canvas, at, QEvent::MouseButtonPress);
        press(canvas, at, QEvent::MouseButtonRelease);
        press(canvas, at, QEvent::MouseButtonPress);
        press(canvas, at, QEvent::MouseButtonRelease);
        const bool shown = runUntil([&] { return drawn >= 0 || overBound >= 0; }, 60000);
        QObject::disconnect(onOpened);
        QObject::disconnect(onRefused);
        QObject::disconnect(onBand);
        if (!shown || view->file().isEmpty()) {
            state.SkipWithError("the first page was not drawn");
            return;
        }
        handed.push_back(lookedAt - start);
        opened.push_back(count - start);
        // A page the view gave up on counts apart, with the time it took to.
        if (drawn < 0) {
            refused.push_back(overBound - start);
            state.SetIterationTime((overBound - start) / 1000.0);
        } else {
            clicks.push_back(drawn - start);
            bands.push_back(band - start);
            state.SetIterationTime((drawn - start) / 1000.0);
        }
        const double tool = pdftoppm(document.file, out);
        if (tool < 0) {
            state.SkipWithError("pdftoppm did not run (poppler-utils)");
            return;
        }
        tools.push_back(tool);
    }
    DocView::setLookWatcher({});
    state.counters["click_ms"] = median(clicks);
    state.counters["pdftoppm_ms"] = median(tools);
    state.counters["ratio"] = median(tools) > 0 ? median(clicks) / median(tools) : 0;
    state.counters["handed_ms"] = median(handed);
    state.counters["opened_ms"] = median(opened);
    state.counters["band_ms"] = median(bands);
    state.counters["file_MB"] = double(document.bytes.size()) / 1e6;
    state.counters["over_bound"] = double(refused.size());
    state.counters["over_bound_ms"] = median(refused);
}
// 0: the letter, 1: the 20,000 pages, 2: the plan.
BENCHMARK(BM_FirstPage)->ArgName("document")->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ChildProgram::setFolder(QStringLiteral(KARTOVEX_PROGRAMS_DIR));
    // A page over the bounds is said in a message the first time: closed at
    // once, as its reader would.
    BVMsg::setScript([](const BVMsg::Shown &) { return QString(); });
    QTemporaryDir support;
    if (!support.isValid() || !App::Event_Open(support.path())) {
        std::fprintf(stderr, "no data folder\n");
        return 1;
    }
    g_documents = {{QStringLiteral("Garage Dupont"), letter(), {}},
                   {QStringLiteral("Relevés 2004"), longPdf(20000), {}},
                   {QStringLiteral("Plan de masse"), TestBytes::pdfOfSegments(200000), {}}};
    for (Document &document : g_documents) {
        document.file = QDir(support.path()).filePath(document.company + QStringLiteral(".pdf"));
        if (!TestBytes::writeFile(document.file, document.bytes))
            return 1;
    }
    if (!writeArchive(QDir(App::DBPath).filePath(kArchive)) || !writeSettings()) {
        std::fprintf(stderr, "the archive could not be written\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete g_window;
    return 0;
}
