#include <QDir>
#include <QThread>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "common/archivebuilder.h"
#include "common/testsql.h"
#include "common/testbytes.h"
#include "intake/indexworker.h"
#include "intake/pdftextprocess.h"
#include "mainwindow/main.h"
#include "intake/intakecontroller.h"
#include "platform/childprogram.h"
#include "ownmemory.h"

#include <cmath>
#include <optional>
#include <thread>

// The rebuild of the text index over the PDF pages of an archive: with the
// real text extraction (pages per second), taken by the program
// kartovex-pdftext as the application does (the only way: no page is parsed
// in the program's process), of pages whose font is embedded (font:0) or is
// Helvetica, not embedded (font:1, as generated invoices are, read by the
// plain reader in the program; font:2 written as a printer driver writes
// PostScript out as PDF), and with the extraction left out (a stand-in of
// the program that reads no page and answers one text to each), which
// leaves the reading of the pages, their way through the pipes, the text
// store and the final replacement of DocIndex.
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

    // The text taken by `program`.
    IndexRebuild::Result rebuild(const QString &program)
    {
        QTemporaryDir work;
        IndexRebuild::Options options;
        options.archivePath = path;
        options.workFolder = work.path();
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
    const QString program = other.isEmpty() ? PdfTextProcess::program() : other;
    if (program.isEmpty()) {
        state.SkipWithError("kartovex-pdftext is missing");
        return;
    }
    BenchArchive archive(pages, int(state.range(1)));
    for (auto _ : state) {
        const IndexRebuild::Result result = archive.rebuild(program);
        if (!result || result->outcome != IndexRebuild::Rebuilt::Done)
            state.SkipWithError(result.error().text.toUtf8().constData());
    }
    report(state, pages);
}
// Timed on the wall clock: the text is taken on other threads and in other
// processes. The 20,000 pages of the application's own way give the estimate
// of an archive of 100,000 records (200,000 pages): ten times the time.
BENCHMARK(BM_RebuildWithText)->ArgNames({"pages", "font"})->ArgsProduct({{100, 1000, 2000}, {0, 1, 2}})
    ->Args({20000, 1})->Args({20000, 2})->UseRealTime()->Unit(benchmark::kMillisecond);

// A stand-in of kartovex-pdftext in `folder` that skips each file it is given
// and answers `text` (no quote, no backslash) to it at once; "" when it
// cannot be written. Perl starts in a few milliseconds.
QString answeringStandIn(const QTemporaryDir &folder, const QByteArray &text)
{
    const QString path = folder.filePath(QStringLiteral("answers-at-once"));
    const QByteArray script = "#!/usr/bin/env perl\n"
                              "binmode STDIN; binmode STDOUT; $| = 1;\n"
                              "my $answer = \"" + QByteArray::number(text.size()) + "\\n" + text + "\";\n"
                              "while (defined(my $n = <STDIN>)) { read(STDIN, my $file, $n); print $answer; }\n";
    if (!TestBytes::writeFile(path, script)
        || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return {};
    return path;
}

void BM_RebuildWithoutText(benchmark::State &state)
{
    const int pages = int(state.range(0));
    BenchArchive archive(pages);
    const QString program =
        answeringStandIn(archive.dir, QByteArray("facture societe uvre cafe 1 234,56 eur ref lete").repeated(30));
    if (program.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("perl")).isEmpty()) {
        state.SkipWithError("the stand-in of the text program needs perl");
        return;
    }
    for (auto _ : state) {
        const IndexRebuild::Result result = archive.rebuild(program);
        if (!result || result->outcome != IndexRebuild::Rebuilt::Done)
            state.SkipWithError(result.error().text.toUtf8().constData());
    }
    report(state, pages);
}
BENCHMARK(BM_RebuildWithoutText)->Arg(1000)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

// A rebuild cancelled while it lists the pages of an archive of `records`
// records of two small pages (what a quit does while the rebuild an upgrade
// asked for has just begun): the time from the cancel to the run's end,
// which a quit waits for, beside the time the listing takes.
void BM_Rebuild_CancelWhileListing(benchmark::State &state)
{
    const int records = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("listing.kartovexdb"));
    ArchiveBuilder().write(path);
    {
        ArchiveWriter writer(path);
        const QByteArray page = TestBytes::pdfStandardFont({QStringLiteral("Page")});
        ArchiveRecord record;
        record.pages = {ArchivePage{page, QStringLiteral("application/pdf"), {}, {}, QStringLiteral("stale")},
                        ArchivePage{page, QStringLiteral("application/pdf"), {}, {}, QStringLiteral("stale")}};
        for (int r = 0; r < records; ++r)
            writer.add(record);
        writer.commit();
    }
    double afterCancel = 0, listing = 0;
    for (auto _ : state) {
        QTemporaryDir work;
        std::atomic<bool> cancel{false};
        std::atomic<int> maximum{0};
        IndexRebuild::Options options;
        options.archivePath = path;
        options.workFolder = work.path();
        // Not started while the pages are listed.
        options.textProgram = PdfTextProcess::program();
        options.cancel = &cancel;
        options.maximum = &maximum;
        QElapsedTimer clock;
        clock.start();
        std::atomic<qint64> endedMs{-1};
        std::optional<IndexRebuild::Result> stopped;
        std::thread run([&] {
            stopped = IndexRebuild::run(options);
            endedMs = clock.elapsed();
        });
        // A quarter of a second in, the pages are still being listed.
        QThread::msleep(250);
        const bool stillListing = maximum.load() == 0;
        const qint64 cancelledMs = clock.elapsed();
        cancel = true;
        run.join();
        if (!stillListing)
            state.SkipWithError("the listing had ended before the cancel");
        else if (!*stopped || (*stopped)->outcome != IndexRebuild::Rebuilt::Cancelled)
            state.SkipWithError("the run was not cancelled");
        afterCancel = double(endedMs - cancelledMs);
        state.SetIterationTime(afterCancel / 1000.0);
        // The same listing, not cancelled, until the pages are counted.
        cancel = false;
        maximum = 0;
        QTemporaryDir again;
        options.workFolder = again.path();
        clock.restart();
        std::thread whole([&] { stopped = IndexRebuild::run(options); });
        while (maximum.load() == 0 && clock.elapsed() < 600000)
            QThread::msleep(1);
        listing = double(clock.elapsed());
        cancel = true;
        whole.join();
    }
    state.counters["ms_from_cancel_to_end"] = afterCancel;
    state.counters["listing_ms"] = listing;
}
BENCHMARK(BM_Rebuild_CancelWhileListing)->Arg(300000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// A PDF of `pages` pages with Helvetica as /F1, each showing `content` (or
// the page's own /Contents given in `pageExtra`), with `extra` objects from 4 on.
QByteArray hostilePdf(int pages, const QByteArray &pageExtra, const QList<QByteArray> &extra,
                      const QByteArray &font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
{
    QByteArray kids;
    const int first = 3 + int(extra.size()) + 1;
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(first + i) + " 0 R ";
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                              "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>", font};
    objects += extra;
    for (int i = 0; i < pages; ++i)
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
                       + pageExtra + " >>";
    return TestBytes::pdfOfObjects(objects);
}

QByteArray packedStream(const QByteArray &content)
{
    const QByteArray packed = qCompress(content, 9).mid(4);
    return "<< /Length " + QByteArray::number(packed.size()) + " /Filter /FlateDecode >>\nstream\n" + packed
           + "\nendstream";
}

// The files of the hostile cases: small, made to cost far more than their size.
QList<std::pair<const char *, QByteArray>> hostileFiles()
{
    QByteArray lines = "BT /F1 10 Tf 40 790 Td 12 TL (Facture)Tj";
    while (lines.size() < (15 << 20))
        lines += " T* (Ligne de la facture)Tj";
    lines += " ET";
    const QByteArray shared = packedStream(lines);
    QByteArray keys;
    for (int i = 0; i < 180000; ++i)
        keys += "/" + QByteArray::number(i, 36) + " 0";
    return {
        {"40 pages sharing a stream", hostilePdf(40, "/Contents 4 0 R", {shared})},
        {"2000 pages sharing a stream", hostilePdf(2000, "/Contents 4 0 R", {shared})},
        {"a long array", hostilePdf(1, "/Contents 4 0 R",
                                    {packedStream("[" + QByteArray("0 ").repeated(8 << 20) + "] pop")})},
        {"a content dictionary of 180,000 keys",
         hostilePdf(1, "/Contents 4 0 R", {"<< /Length " + QByteArray::number(keys.size() + 8) + " >>\nstream\n<<"
                                               + keys + ">> pop\nendstream"})},
        {"resources of 180,000 keys",
         hostilePdf(1, "/Contents 4 0 R /Extra <<" + keys + ">>", {packedStream("BT /F1 10 Tf 40 790 Td (Facture)Tj ET")})},
        {"a first code of -3000000000",
         hostilePdf(1, "/Contents 4 0 R", {packedStream("BT /F1 10 Tf 40 790 Td (Facture)Tj ET")},
                    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar -3000000000 /LastChar 70 "
                    "/Widths [500] >>")},
    };
}

long peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The rebuild of an archive whose record holds the hostile files as pages,
// as an opening starts it (every page read by the program): its time, this process's peak memory and the longest
// text stored. KARTOVEX_BENCH_HOSTILE_DIR names a folder where the files
// are also written, to try them as a user would.
void BM_RebuildHostile(benchmark::State &state)
{
    const QList<std::pair<const char *, QByteArray>> files = hostileFiles();
    const QString out = qEnvironmentVariable("KARTOVEX_BENCH_HOSTILE_DIR");
    BenchArchive archive(0);
    {
        ArchiveWriter writer(archive.path);
        ArchiveRecord record;
        for (const auto &[name, pdf] : files) {
            record.pages << ArchivePage{pdf, QStringLiteral("application/pdf"), {}, {}, QStringLiteral("stale")};
            if (!out.isEmpty())
                TestBytes::writeFile(QDir(out).filePath(QString::fromUtf8(name).replace(u' ', u'-') + ".pdf"), pdf);
        }
        writer.add(record);
        writer.commit();
    }
    qint64 fileBytes = 0;
    for (const auto &file : files)
        fileBytes += file.second.size();
    const long before = peakKilobytes();
    for (auto _ : state) {
        const IndexRebuild::Result result = archive.rebuild(PdfTextProcess::program());
        if (!result || result->outcome != IndexRebuild::Rebuilt::Done)
            state.SkipWithError(result ? "not done" : result.error().text.toUtf8().constData());
    }
    TestSql::Connection db(archive.path);
    qint64 longest = 0;
    if (TestSql::connect(db)) {
        const auto rows = TestSql::select(db, QStringLiteral("SELECT max(length(OCR)) FROM DocIndex"));
        longest = rows && !rows->atEnd() ? rows->integer(0) : -1;
    }
    state.counters["file_kb"] = double(fileBytes) / 1024;
    state.counters["peak_mb_before"] = double(before) / 1024;
    state.counters["peak_mb"] = double(peakKilobytes()) / 1024;
    state.counters["longest_text"] = double(longest);
}
BENCHMARK(BM_RebuildHostile)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// A scanned page of about `bytes` bytes: one picture, no text.
QByteArray scannedPage(qsizetype bytes, int seed)
{
    const int side = int(std::sqrt(double(bytes)));
    QByteArray pixels(qsizetype(side) * side, Qt::Uninitialized);
    quint32 state = quint32(seed) * 2654435761u + 1;
    for (char &c : pixels) {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    const QByteArray size = QByteArray::number(side);
    return TestBytes::pdfOfObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /MediaBox [0 0 595 842] /Parent 2 0 R /Resources << /XObject << /Im1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /XObject /Subtype /Image /Width " + size + " /Height " + size
            + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Length " + QByteArray::number(pixels.size())
            + " >>\nstream\n" + pixels + "\nendstream",
        "<< /Length 31 >>\nstream\nq 595 0 0 842 0 0 cm /Im1 Do Q\nendstream",
    });
}

// A printed letter of about `characters` characters of text, its content
// compressed: a page of some hundreds of kilobytes that gives megabytes.
QByteArray longLetter(qsizetype characters, int seed)
{
    QStringList lines;
    qsizetype total = 0;
    for (int line = 0; total < characters; ++line) {
        lines << QStringLiteral("Relevé %1 ligne %2 : opération %3, %4,%5 EUR, réf. %6")
                     .arg(seed)
                     .arg(line)
                     .arg((line * 7919 + seed) % 100000)
                     .arg((line * 31 + seed) % 10000)
                     .arg(line % 100, 2, 10, QLatin1Char('0'))
                     .arg(quint64(line) * 2654435761u % 1000000007u);
        total += lines.last().size() + 2;
    }
    return printedLetter(lines);
}

// The rebuild of an archive of large pages, as an opening starts it (every
// page read by the program): 64 records with a scan of 9 MB and 64 with a
// letter that gives 8 MB of text, one after the other. Reported: the
// program's own memory (RssAnon) before, at its peak (read every 5 ms) and
// after, the pages whose text came whole, and the time.
void BM_RebuildLargePages(benchmark::State &state)
{
    constexpr int kEach = 64;
    constexpr qsizetype kText = qsizetype(8) << 20;
    BenchArchive archive(0);
    qint64 letterBytes = 0;
    {
        ArchiveWriter writer(archive.path);
        for (int r = 0; r < 2 * kEach; ++r) {
            ArchiveRecord record;
            const QByteArray pdf = r % 2 == 0 ? scannedPage(9 << 20, r) : longLetter(kText, r);
            if (r % 2 == 1)
                letterBytes = pdf.size();
            record.pages << ArchivePage{pdf, QStringLiteral("application/pdf"), {}, {}, QStringLiteral("stale")};
            writer.add(record);
        }
        writer.commit();
    }
    const double before = OwnMemory::nowMb();
    double peak = 0;
    for (auto _ : state) {
        OwnMemory::Peak own;
        const IndexRebuild::Result result = archive.rebuild(PdfTextProcess::program());
        peak = std::max(peak, own.stop());
        if (!result || result->outcome != IndexRebuild::Rebuilt::Done)
            state.SkipWithError(result ? "not done" : result.error().text.toUtf8().constData());
        else
            state.counters["skipped_pages"] = result->skippedPages;
    }
    TestSql::Connection db(archive.path);
    qint64 whole = -1;
    if (TestSql::connect(db)) {
        const auto rows = TestSql::select(
            db, QStringLiteral("SELECT count(*) FROM DocIndex WHERE length(OCR) >= %1").arg(kText - 4096));
        whole = rows && !rows->atEnd() ? rows->integer(0) : -1;
    }
    state.counters["letter_kb"] = double(letterBytes) / 1024;
    state.counters["own_before_mb"] = before;
    state.counters["own_peak_mb"] = peak;
    state.counters["own_peak_above_mb"] = peak - before;
    state.counters["own_end_mb"] = OwnMemory::nowMb();
    state.counters["whole_texts"] = double(whole);
}
BENCHMARK(BM_RebuildLargePages)->UseRealTime()->Unit(benchmark::kSecond)->Iterations(1);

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
