// The export of 1,000 records (2,000 pages) from the generated archive into
// a temporary folder, one sub-folder per archive folder, named by company:
// the steps the export window runs, to the end, plus both summaries.
// Reported as pages per second.
//
//   build/bench/bench_export [--benchmark_filter=Export]

#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "benchdata.h"
#include "common/testsql.h"
#include "navigation/book.h"
#include "output/exportrun.h"
#include "output/exportsummary.h"

namespace {

// kRecords sizes the generated archive handed to runOnArchive; only IDs 1 to kExported are
// exported.
constexpr int kRecords = 10000;
constexpr int kExported = 1000;

QString g_file;

void BM_Export(benchmark::State &state)
{
    TestSql::Connection db(g_file);
    if (!TestSql::connect(db)) {
        state.SkipWithError("the benchmark archive does not open");
        return;
    }
    QMap<QString, QString> book;
    QVector<ExportRun::Record> records;
    QVector<ExportSummary::Row> rows;
    for (int id = 1; id <= kExported; ++id) {
        // Each record is built from its zero-based position, id - 1, and its archive ID, from 1 to
        // 1,000.
        records.append({id - 1, id});
        rows.append(ExportSummary::Row());
    }
    ExportRun::Options options;
    options.subFolders = true;
    options.naming = ExportNames::ByCompany;
    // book is never filled, so every folder code is looked up in an empty map.
    options.folderText = [&book](const QString &code) { return Book::folderText(book, code); };

    qint64 pages = 0;
    for (auto _ : state) {
        // A new folder for each iteration, deleted when the loop body ends, so removing the
        // written files is timed too.
        QTemporaryDir out;
        ExportRun run(db, out.path(), options, records);
        ExportRun::Status status;
        // step() is called until it stops returning Running; any status but Done ends the
        // benchmark with the run's failure text.
        while ((status = run.step()) == ExportRun::Status::Running) {}
        if (status != ExportRun::Status::Done) {
            state.SkipWithError(qPrintable(run.failure().text));
            return;
        }
        // Each summary row takes the file names the run reported for the record at the same
        // position.
        for (int i = 0; i < rows.size(); ++i)
            rows[i].fileNames = run.fileNames().value(i);
        const ExportSummary::Headers headers{};
        const Result<void> written =
            ExportSummary::write(out.path(), ExportSummary::text(headers, rows, {}),
                                 ExportSummary::html(headers, rows, {}, QDateTime::currentDateTime()));
        if (!written) {
            state.SkipWithError("the summaries were not written");
            return;
        }
        pages += run.pagesWritten();
    }
    // pages is summed over all iterations. The first counter is its mean per run, and the second
    // divides the total by the measured time: 2,000 pages per run over two 2 s runs gives 1,000
    // pages per second.
    state.counters["pages"] = benchmark::Counter(double(pages) / double(state.iterations()));
    state.counters["pages_per_s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// BM_Export opens g_file, which is passed here with the record count.
int main(int argc, char **argv) { return BenchData::runOnArchive(argc, argv, kRecords, g_file); }
