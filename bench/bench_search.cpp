// The search of the other archive files from the search menu: a folder of
// ten archives of 10,000 records each (20,000 pages of extracted text), all
// searched for one text, in metadata and in full-text mode, for a text that
// the first records hold and for one that no record holds (every row read).
// Each case runs our path (folder listing, read-only connection with its
// archive checks, bound query, first row) and the same queries straight through the sqlite3 C API, and
// reports both times and their ratio.
//
//   build/bench/bench_search [--benchmark_filter=NoMatch]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <unistd.h>

#include "benchdata.h"
#include "search/otherarchives.h"

namespace {

constexpr int kRecords = 10000;
constexpr int kArchives = 10;

QString g_folder;

// The archive folder: the open archive and ten others, hard links of one
// generated archive, so the folder costs no disk space of its own.
QString makeFolder(const QString &source, const QString &folder)
{
    const QByteArray from = QFile::encodeName(source);
    for (int i = 0; i <= kArchives; ++i) {
        const QString name = i == 0 ? QStringLiteral("Open.kartovexdb") : QStringLiteral("Archive%1.kartovexdb").arg(i, 2, 10, QLatin1Char('0'));
        if (::link(from.constData(), QFile::encodeName(QDir(folder).filePath(name)).constData()) != 0)
            return {};
    }
    return folder;
}

// The same search through the C API: open read-only, prepare, bind, the first row.
int bareSearch(const QString &folder, const QString &typed, bool fullText)
{
    const OtherArchives::Query query = OtherArchives::matchQuery(typed, fullText);
    const QByteArray sql = query.sql.toUtf8();
    int matches = 0;
    for (int i = 1; i <= kArchives; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("Archive%1.kartovexdb").arg(i, 2, 10, QLatin1Char('0')));
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *stmt = nullptr;
            if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) == SQLITE_OK) {
                BenchData::bindValues(stmt, query.values);
                if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_bytes(stmt, 0) > 0)
                    ++matches;
            }
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
    }
    return matches;
}

void runCase(benchmark::State &state, const QString &typed, bool fullText, int expected)
{
    if (g_folder.isEmpty()) {
        state.SkipWithError("no benchmark folder");
        return;
    }
    double ours = 0;
    double bare = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The menu's road: the folder's searched entries, each searched with
        // the typed text. The open archive is left out by its name (its path
        // is not given, so its hard links count as the other archives).
        int matches = 0;
        for (const QString &entry : OtherArchives::searchedEntries(g_folder, QStringLiteral("Open.kartovexdb"), {}))
            matches += OtherArchives::holdsMatch(QDir(g_folder).filePath(entry), typed, fullText) ? 1 : 0;
        ours += double(timer.nsecsElapsed()) / 1e9;
        if (matches != expected)
            state.SkipWithError("another number of archives matched");

        state.PauseTiming();
        QElapsedTimer bareTimer;
        bareTimer.start();
        if (bareSearch(g_folder, typed, fullText) != expected)
            state.SkipWithError("the bare search matched another number of archives");
        bare += double(bareTimer.nsecsElapsed()) / 1e9;
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["archives"] = kArchives;
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["bare_ms"] = bare / n * 1e3;
    state.counters["ratio"] = bare > 0 ? ours / bare : 0;
    state.counters["us_per_record"] = ours / n / double(kArchives * kRecords) * 1e6;
}

} // namespace

static void BM_OtherArchives_Metadata_Found(benchmark::State &state)
{
    runCase(state, QStringLiteral("Dupont"), false, kArchives);
}
BENCHMARK(BM_OtherArchives_Metadata_Found)->Unit(benchmark::kMillisecond)->MinTime(2.0);

static void BM_OtherArchives_Metadata_NoMatch(benchmark::State &state)
{
    runCase(state, QStringLiteral("zzqx"), false, 0);
}
BENCHMARK(BM_OtherArchives_Metadata_NoMatch)->Unit(benchmark::kMillisecond)->MinTime(2.0);

static void BM_OtherArchives_FullText_Found(benchmark::State &state)
{
    runCase(state, QStringLiteral("vidange"), true, kArchives);
}
BENCHMARK(BM_OtherArchives_FullText_Found)->Unit(benchmark::kMillisecond)->MinTime(2.0);

static void BM_OtherArchives_FullText_NoMatch(benchmark::State &state)
{
    runCase(state, QStringLiteral("zzqx"), true, 0);
}
BENCHMARK(BM_OtherArchives_FullText_NoMatch)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QElapsedTimer made;
    made.start();
    const QString source = BenchData::ensureArchive(kRecords);
    QTemporaryDir folder(QDir(BenchData::folder()).filePath(QStringLiteral("others-XXXXXX")));
    if (!source.isEmpty() && folder.isValid())
        g_folder = makeFolder(source, folder.path());
    std::fprintf(stderr, "folder %s ready after %.1f s\n", qPrintable(g_folder), double(made.elapsed()) / 1000.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
