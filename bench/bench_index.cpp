#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "common/archivebuilder.h"
#include "intake/scanfiles.h"
#include "common/testbytes.h"
#include "intake/indexworker.h"
#include "intake/pdftextprocess.h"
#include "mainwindow/main.h"
#include "intake/intakecontroller.h"

// The rebuild of the text index over the PDF pages of an archive: with the
// real text extraction (pages per second), taken by the program
// kartovex-pdftext as the application does (program:1) or in this process
// (program:0), of pages whose font is embedded (font:0) or is Helvetica,
// not embedded (font:1, as generated invoices are; font:2 written as a
// printer driver writes PostScript out as PDF), and with the extraction
// left out, which leaves the reading of the pages, the text store and the
// final replacement of DocIndex.
namespace {

constexpr int kPagesPerRecord = 2;

// A one-page PDF of 30 lines, its content compressed and drawn at a tenth of
// a point scaled back, in Helvetica without an encoding, as a printer driver
// turning PostScript into PDF writes it.
QByteArray printedLetter(const QStringList &lines)
{
    QByteArray content = "q 0.1 0 0 0.1 0 0 cm\n0 g\nq\n10 0 0 10 0 0 cm BT\n/R7 10 Tf\n1 0 0 1 40 790 Tm\n";
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i).toLatin1();
        line.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
        content += '(' + line + (i == 0 ? ")Tj\n12 TL\n" : ")'\n");
    }
    content += "ET\nQ\nQ\n";
    const QByteArray packed = qCompress(content).mid(4); // without Qt's length in front: a zlib stream
    return TestBytes::pdfOfObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /MediaBox [0 0 595 842] /Parent 2 0 R /Resources << /Font << /R7 4 0 R >> >> /Contents 5 0 R >>",
        "<< /BaseFont /Helvetica /Type /Font /Subtype /Type1 >>",
        "<< /Length " + QByteArray::number(packed.size()) + " /Filter /FlateDecode >>\nstream\n" + packed
            + "\nendstream",
    });
}

// font: 0 embedded, 1 Helvetica not embedded, 2 the same as printed.
QByteArray letter(int record, int page, int font)
{
    QStringList lines;
    for (int line = 0; line < 30; ++line)
        lines << QStringLiteral("Facture %1-%2 ligne %3 : société Œuvre & Café, 1 234,56 EUR, réf. l'été")
                     .arg(record)
                     .arg(page)
                     .arg(line);
    switch (font) {
    case 1:
        return TestBytes::pdfStandardFont({lines.join(u'\n')});
    case 2:
        return printedLetter(lines);
    default:
        return TestBytes::pdf({lines.join(u'\n')}, {.fontSize = 10});
    }
}

// An archive of `pages` PDF pages, two per record, each with a stale text row.
class BenchArchive
{
public:
    explicit BenchArchive(int pages, int font = 0) : path(dir.filePath(QStringLiteral("bench.kartovexdb")))
    {
        ArchiveBuilder().write(path);
        ArchiveWriter writer(path);
        const int records = (pages + kPagesPerRecord - 1) / kPagesPerRecord;
        for (int r = 0; r < records; ++r) {
            ArchiveRecord record;
            for (int p = 0; p < kPagesPerRecord && r * kPagesPerRecord + p < pages; ++p) {
                record.pages << ArchivePage{letter(r, p, font), QStringLiteral("application/pdf"), {}, {},
                                            QStringLiteral("stale")};
            }
            writer.add(record);
        }
        writer.commit();
    }

    IndexRebuild::Result rebuild(const std::function<QString(const QByteArray &)> &extract, const QString &program = {})
    {
        QTemporaryDir work;
        IndexRebuild::Options options;
        options.archivePath = path;
        options.workFolder = work.path();
        options.extract = extract;
        options.textProgram = program;
        options.maximum = &maximum;
        options.value = &value;
        return IndexRebuild::run(options);
    }

    QTemporaryDir dir;
    QString path;
    std::atomic<int> maximum{0};
    std::atomic<int> value{0};
};

void report(benchmark::State &state, int pages)
{
    state.counters["pages_per_s"] =
        benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RebuildWithText(benchmark::State &state)
{
    const int pages = int(state.range(0));
    // KARTOVEX_BENCH_TEXT_PROGRAM names another build of the program, to
    // compare two in the same conditions.
    const QString other = qEnvironmentVariable("KARTOVEX_BENCH_TEXT_PROGRAM");
    const QString program = !state.range(1) ? QString() : other.isEmpty() ? PdfTextProcess::program() : other;
    if (state.range(1) && program.isEmpty()) {
        state.SkipWithError("kartovex-pdftext is missing");
        return;
    }
    BenchArchive archive(pages, int(state.range(2)));
    for (auto _ : state) {
        const IndexRebuild::Result result = archive.rebuild(&ScanFiles::SubExtractPdfText, program);
        if (!result || result->outcome != IndexRebuild::Rebuilt::Done)
            state.SkipWithError(result.error().text.toUtf8().constData());
    }
    report(state, pages);
}
// Timed on the wall clock: the text is taken on other threads and in other
// processes. The 20,000 pages of the application's own way give the estimate
// of an archive of 100,000 records (200,000 pages): ten times the time.
BENCHMARK(BM_RebuildWithText)->ArgNames({"pages", "program", "font"})->ArgsProduct({{100, 1000, 2000}, {0, 1}, {0, 1, 2}})
    ->Args({20000, 1, 1})->Args({20000, 1, 2})->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RebuildWithoutText(benchmark::State &state)
{
    const int pages = int(state.range(0));
    BenchArchive archive(pages);
    const QString text = QStringLiteral("facture societe uvre cafe 1 234,56 eur ref lete").repeated(30);
    for (auto _ : state) {
        const IndexRebuild::Result result = archive.rebuild([&text](const QByteArray &) { return text; });
        if (!result || result->outcome != IndexRebuild::Rebuilt::Done)
            state.SkipWithError(result.error().text.toUtf8().constData());
    }
    report(state, pages);
}
BENCHMARK(BM_RebuildWithoutText)->Arg(1000)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The PDF library needs a GUI application; no window is shown.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
