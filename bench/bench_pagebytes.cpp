// The program's own memory while a page of about 100 MB goes from the
// archive to the document view's file (first shown, and shown again over
// the copy already in the caches folder), and while a file of that size is
// saved as a new record's page: what the worker's job and the save's run
// hold beside the page's bytes. A figure, not a time: the most RssAnon seen
// (sampled every 5 ms, OwnMemory::Peak) and VmHWM (reset before each round
// through /proc/self/clear_refs; it also counts the archive's mapped pages),
// each less what the process held before the round, and the page's size.
// The save's preview and text are stood in for: the text program makes
// them from the file's path in a process of its own.
//   build/bench/bench_pagebytes

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

#include "archive/database.h"
#include "common/archivebuilder.h"
#include "common/locales.h"
#include "editor/recordform.h"
#include "editor/recordstore.h"
#include "median.h"
#include "ownmemory.h"
#include "viewer/viewstore.h"

namespace {

constexpr qint64 kPageBytes = qint64(104) << 20;

// Bytes of a PDF of `size` bytes that do not compress to nothing.
QByteArray pageBytes(qint64 size)
{
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x);
    }
    bytes.replace(0, 9, "%PDF-1.4\n");
    return bytes;
}

// Sets VmHWM to the resident size now (Linux 4.0 and later).
void resetHighWater()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// One round's figures, in MB over what the process held before it.
struct Round
{
    double ownBefore = OwnMemory::nowMb();
    double hwmBefore = (resetHighWater(), OwnMemory::statusMb("VmHWM"));
    OwnMemory::Peak peak;

    void end(std::vector<double> &own, std::vector<double> &hwm)
    {
        own.push_back(peak.stop() - ownBefore);
        hwm.push_back(OwnMemory::statusMb("VmHWM") - hwmBefore);
    }
};

void report(benchmark::State &state, const std::vector<double> &own, const std::vector<double> &hwm)
{
    state.counters["page_MB"] = double(kPageBytes) / (1 << 20);
    state.counters["own_peak_MB"] = BenchFigures::median(own);
    state.counters["VmHWM_rise_MB"] = BenchFigures::median(hwm);
}

} // namespace

// The document view's job: the page written to the caches folder (arg 0:
// no copy there; arg 1: the copy of an earlier showing is there, compared).
static void BM_ViewPage(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.kartovexdb"));
    const QString caches = dir.filePath(QStringLiteral("Caches"));
    QDir().mkpath(caches);
    ArchiveRecord record;
    record.name = QStringLiteral("Big");
    record.pages = {{pageBytes(kPageBytes), QStringLiteral("application/pdf"), QStringLiteral("big.pdf")}};
    if (!ArchiveBuilder().record(record).write(file)) {
        state.SkipWithError("the archive was not made");
        return;
    }
    record.pages.clear();
    constexpr qint64 id = 1; // the archive's first record
    const bool copyThere = state.range(0) == 1;
    std::vector<double> own, hwm;
    for (auto _ : state) {
        state.PauseTiming();
        Database reader(file);
        reader.setReadOnly(true);
        reader.Connect();
        QDir(caches).removeRecursively();
        QDir().mkpath(caches);
        if (copyThere)
            ViewStore::writeViewPage(reader, id, 1, caches);
        state.ResumeTiming();
        Round round;
        const ViewStore::PageFile page = ViewStore::writeViewPage(reader, id, 1, caches);
        round.end(own, hwm);
        if (!page.found || page.errorCode != 0 || page.readError)
            state.SkipWithError("the page was not written");
    }
    report(state, own, hwm);
}
BENCHMARK(BM_ViewPage)->ArgName("copy_there")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// A new record saved with the file as its page, as the editor's save runs it.
static void BM_SavePage(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("save.kartovexdb"));
    const QString scan = dir.filePath(QStringLiteral("big.pdf"));
    {
        QFile out(scan);
        if (!ArchiveBuilder().write(file) || !out.open(QIODevice::WriteOnly) || out.write(pageBytes(kPageBytes)) != kPageBytes) {
            state.SkipWithError("the archive or the file was not made");
            return;
        }
    }
    RecordForm form;
    form.docType = QStringLiteral("IN");
    form.company = QStringLiteral("Big");
    const ItemRow row = RecordRules::itemRow(form, QDateTime(QDate(2024, 5, 2), QTime(8, 0)), kUS);
    IntakeRow page;
    page.checked = true;
    page.name = QStringLiteral("big.pdf");
    page.path = scan;
    page.source = IntakeSource::Drag;
    page.type = QStringLiteral("application/pdf");
    RecordStore::PageSources sources;
    sources.preview = [](const QString &) { return QByteArray(20000, 'j'); };
    sources.extractText = [](const QString &) { return QStringLiteral("facture"); };
    std::vector<double> own, hwm;
    for (auto _ : state) {
        Database db(file);
        db.Connect();
        Round round;
        const RecordStore::NewRecord saved = RecordStore::addRecord(db, row, {page}, sources, QDateTime::currentDateTime());
        round.end(own, hwm);
        if (saved.stage != RecordStore::NewRecord::Done)
            state.SkipWithError("the record was not saved");
    }
    report(state, own, hwm);
}
BENCHMARK(BM_SavePage)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
