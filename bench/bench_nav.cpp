// The navigation counts on a large archive (100,000 records, 200,000 pages
// with their extracted text): every row of the navigation list counted, as
// after each reload of the document list. Two lists: the first level as
// the archive opens, and the same with the categories, tags, warranties,
// contracts and the current year opened. Each case runs the counts' own
// path (conditions bound, many rows in one pass over Item) and, beside it,
// one "SELECT count(*)" per row straight through the sqlite3 C API on the
// same file, the way a row-by-row recount runs; both times and their ratio
// are reported.
//
//   build/bench/bench_nav [--benchmark_filter=FirstLevel]

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>

#include "benchdata.h"
#include "common/testsql.h"
#include "navigation/book.h"
#include "navigation/navcounts.h"
#include "navigation/navrows.h"

namespace {

constexpr int kRecords = 100000;

QString g_file;

// The rows of the list: the first level from the archive's folders, and
// with `opened` the sub-rows of every branch but the folders'.
QVector<NavCounts::Target> listRows(Database &db, bool opened)
{
    const QDate today = QDate::currentDate();
    QVector<NavRows::FolderEntry> folders;
    if (const auto book = Book::readFolders(db)) {
        QMap<QString, int> options;
        for (const ArchiveSchema::Folder &f : *book)
            options[f.typ] = f.option;
        for (const ArchiveSchema::Folder &f : *book)
            folders.append({f.typ, f.name, Book::folderOption(options, f.typ)});
    }
    QVector<NavRows::Row> rows = NavRows::firstLevel(folders, today);
    if (opened) {
        QStringList tags = BenchData::tagNames();
        for (const char *branch : {"CAT", "TAG", "IsW", "IsC", "OP"})
            rows += NavRows::subRows(db, branch, 0, tags, today);
    }
    QVector<NavCounts::Target> targets;
    for (const NavRows::Row &r : rows)
        if (!r.condition.isEmpty())
            targets.append({r.condition, NavRows::isPeriodRow(r.code)});
    return targets;
}

// One count(*) per row through the C API.
qint64 bareCounts(sqlite3 *db, const QVector<NavCounts::Target> &targets, const NavCounts::Search &search)
{
    qint64 sum = 0;
    const SqlCondition narrowing = NavCounts::searchCondition(search);
    for (const NavCounts::Target &t : targets) {
        const SqlCondition c = NavCounts::rowCondition(t).And(narrowing);
        const QByteArray sql = (QStringLiteral("SELECT count(*) FROM Item") + c.where()).toUtf8();
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
            return -1;
        BenchData::bindValues(stmt, c.values);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            sum += sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    return sum;
}

void runCase(benchmark::State &state, bool opened, const NavCounts::Search &search)
{
    if (g_file.isEmpty()) {
        state.SkipWithError("no benchmark archive");
        return;
    }
    TestSql::Connection db(g_file);
    TestSql::connect(db);
    sqlite3 *bare = nullptr;
    sqlite3_open_v2(QFile::encodeName(g_file).constData(), &bare, SQLITE_OPEN_READONLY, nullptr);
    const QVector<NavCounts::Target> targets = listRows(db, opened);

    double oursSeconds = 0;
    double bareSeconds = 0;
    qint64 sum = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const auto counts = NavCounts::count(db, targets, search);
        oursSeconds += double(timer.nsecsElapsed()) / 1e9;
        sum = 0;
        for (const auto &c : counts)
            sum += c.value_or(0);

        state.PauseTiming();
        QElapsedTimer bareTimer;
        bareTimer.start();
        const qint64 bareSum = bareCounts(bare, targets, search);
        bareSeconds += double(bareTimer.nsecsElapsed()) / 1e9;
        if (bareSum != sum)
            state.SkipWithError("the row-by-row counts differ");
        state.ResumeTiming();
    }
    sqlite3_close(bare);
    const double n = double(state.iterations());
    state.counters["rows"] = double(targets.size());
    state.counters["counted"] = double(sum);
    state.counters["ours_ms"] = oursSeconds / n * 1e3;
    state.counters["bare_ms"] = bareSeconds / n * 1e3;
    state.counters["ratio"] = bareSeconds > 0 ? oursSeconds / bareSeconds : 0;
    state.counters["us_per_record"] = oursSeconds / n / kRecords * 1e6;
}

} // namespace

static void BM_Counts_FirstLevel(benchmark::State &state) { runCase(state, false, {}); }
BENCHMARK(BM_Counts_FirstLevel)->Unit(benchmark::kMillisecond)->MinTime(2.0);

static void BM_Counts_AllBranchesOpen(benchmark::State &state) { runCase(state, true, {}); }
BENCHMARK(BM_Counts_AllBranchesOpen)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The counts follow the search (the other setting): one keystroke.
static void BM_Counts_FirstLevel_Search(benchmark::State &state)
{
    runCase(state, false, {true, false, QStringLiteral("dupont")});
}
BENCHMARK(BM_Counts_FirstLevel_Search)->Unit(benchmark::kMillisecond)->MinTime(2.0);

static void BM_Counts_FirstLevel_FullTextSearch(benchmark::State &state)
{
    runCase(state, false, {true, true, QStringLiteral("vidange")});
}
BENCHMARK(BM_Counts_FirstLevel_FullTextSearch)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv) { return BenchData::runOnArchive(argc, argv, kRecords, g_file); }
