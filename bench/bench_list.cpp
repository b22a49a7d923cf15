// The document list on a large archive (100,000 records, 200,000 pages with
// their extracted text): the first page of a reload sorted by date and by
// company, the full load through every batch, and one keystroke of a
// metadata and of a full-text search. Each case runs the list's own path
// (query builder, connection wrapper, row making, the list control's store)
// and the same statements straight through the sqlite3 C API on the same
// file, and reports both times and their ratio, and each slice's (the first
// page, each batch) against its own statement (slice_ratio: the median,
// slice_ratio_max: the worst). Both sides read the same way, each case
// once per kind of connection: mapped:1, both read-only with the file mapped
// (as the list's readers read once warm), and mapped:0, both plain
// read-only connections (as a reader reads before its mapping is warm). The
// bare side only leaves out what the list adds: the wrapper's binding and
// stepping, the row making and the control's store. Beside them, the
// drawing of the list control once its first page is in (BM_ListPaint).
//
//   taskset -c 0,1 build/bench/bench_list [--benchmark_filter=FullLoad]

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "median.h"
#include "app/app.h"
#include "benchdata.h"
#include "common/testsql.h"
#include "doclist/bvlistbox.h"
#include "doclist/listfill.h"
#include "doclist/listquery.h"
#include "mainwindow/main.h"
#include "archive/archivecontroller.h"

namespace {

constexpr int kRecords = 100000;

QString g_file;

struct Case
{
    QString sort;
    QString search;
    bool fullText = false;
    bool allBatches = false;
};

ListQuery::Input input(const Case &c)
{
    ListQuery::Input in;
    in.sort = c.sort;
    in.searchText = c.search;
    in.fullText = c.fullText;
    return in;
}

// One reload: the ordered ID list, the first page of rows, then one batch
// after the other until a batch brings nothing (only the first page when
// !allBatches). `runIDs` reads the ID list, `runRows` one slice of it.
template <typename RunIDs, typename RunRows>
qint64 runReload(const Case &c, RunIDs runIDs, RunRows runRows)
{
    const QVector<qint64> ids = runIDs(ListQuery::idList(input(c)));
    qint64 total = runRows(ids.mid(0, ListQuery::FirstPage));
    if (!c.allBatches)
        return total;
    for (qint64 offset = ListQuery::FirstPage;; offset += ListQuery::BatchSize) {
        const qint64 n = runRows(ids.mid(offset, ListQuery::BatchSize));
        if (n == 0)
            break;
        total += n;
    }
    return total;
}

qint64 bareStatement(sqlite3 *db, const ListQuery::Statement &st, QVector<qint64> *ids = nullptr)
{
    return BenchData::bareStatement(db, st.sql, st.values, ids);
}

using BenchFigures::median;

// The case's first argument: 1 both sides map the file, 0 neither does.
void runCase(benchmark::State &state, const Case &c)
{
    if (g_file.isEmpty()) {
        state.SkipWithError("no benchmark archive");
        return;
    }
    const bool mapped = state.range(0) != 0;
    TestSql::Connection db(g_file);
    TestSql::setReadOnly(db, true);
    TestSql::setMapped(db, mapped);
    TestSql::connect(db);
    sqlite3 *bare = BenchData::openBare(g_file, mapped);

    BVListBox list;
    list.setColumnCount(9);
    QMap<QString, double> totals;
    const QMap<QString, bool> foldersWithTotals{{"IN", true}, {"RE", true}, {"01", true}};
    ListTotals::RowAmounts amounts;

    std::vector<double> bareSeconds;
    std::vector<double> oursSeconds;
    // Each slice's time (the first page, then every batch), per run.
    std::vector<std::vector<double>> oursSlices;
    std::vector<std::vector<double>> bareSlices;
    qint64 rows = 0;
    for (auto _ : state) {
        oursSlices.emplace_back();
        bareSlices.emplace_back();
        QElapsedTimer timer;
        timer.start();
        list.DeleteAllRows();
        totals.clear();
        amounts.clear();
        ListQuery::RowReader reader(QDateTime::currentDateTime());
        ListFill fill(list, totals, amounts);
        rows = runReload(
            c,
            [&](const ListQuery::Statement &st) {
                QVector<qint64> ids;
                ListQuery::readIDs(db, st, ids);
                list.reserveRows(ids.size());
                amounts.reserve(size_t(ids.size()));
                return ids;
            },
            [&](const QVector<qint64> &ids) {
                QElapsedTimer slice;
                slice.start();
                ListQuery::RowBlock block;
                ListQuery::readBlock(db, ids, reader, foldersWithTotals, block);
                const qint64 n = qint64(block.ids.size());
                fill.add(std::move(block));
                if (!ids.isEmpty()) // the read past the end is no slice
                    oursSlices.back().push_back(double(slice.nsecsElapsed()) / 1e9);
                return n;
            });
        oursSeconds.push_back(double(timer.nsecsElapsed()) / 1e9);

        state.PauseTiming();
        QElapsedTimer bareTimer;
        bareTimer.start();
        const qint64 bareRows = runReload(
            c,
            [&](const ListQuery::Statement &st) {
                QVector<qint64> ids;
                bareStatement(bare, st, &ids);
                return ids;
            },
            [&](const QVector<qint64> &ids) {
                QElapsedTimer slice;
                slice.start();
                const qint64 n = ids.isEmpty() ? 0 : bareStatement(bare, ListQuery::rowsOf(ids));
                if (!ids.isEmpty())
                    bareSlices.back().push_back(double(slice.nsecsElapsed()) / 1e9);
                return n;
            });
        bareSeconds.push_back(double(bareTimer.nsecsElapsed()) / 1e9);
        state.ResumeTiming();
        if (bareRows != rows) {
            state.SkipWithError("the bare query listed another number of rows");
            break;
        }
    }
    sqlite3_close(bare);
    // Medians: one slow run of either side (the machine's other work, the
    // first touch of the list's memory) does not decide the ratio.
    const double oursMedian = median(oursSeconds);
    const double bareMedian = median(bareSeconds);
    state.counters["rows"] = double(rows);
    state.counters["ours_ms"] = oursMedian * 1e3;
    state.counters["bare_ms"] = bareMedian * 1e3;
    state.counters["ratio"] = bareMedian > 0 ? oursMedian / bareMedian : 0;
    state.counters["us_per_row"] = rows > 0 ? oursMedian / double(rows) * 1e6 : 0;
    // Each slice against its own bare statement, by their medians over the
    // runs: the median and the worst of those ratios.
    std::vector<double> sliceRatios;
    for (size_t slice = 0; !oursSlices.empty() && slice < oursSlices.front().size(); ++slice) {
        std::vector<double> ours, bareTimes;
        for (size_t run = 0; run < oursSlices.size(); ++run) {
            if (slice < oursSlices[run].size() && slice < bareSlices[run].size()) {
                ours.push_back(oursSlices[run][slice]);
                bareTimes.push_back(bareSlices[run][slice]);
            }
        }
        if (median(bareTimes) > 0)
            sliceRatios.push_back(median(ours) / median(bareTimes));
    }
    if (!sliceRatios.empty()) {
        state.counters["slice_ratio"] = median(sliceRatios);
        state.counters["slice_ratio_max"] = *std::max_element(sliceRatios.begin(), sliceRatios.end());
    }
}

} // namespace

// Opening the archive in the main window: the connection, the schema
// check, folders, tags, labels, the navigation counts and the first page of
// the list. The bare side replays every statement the opening ran (as
// reported by the connections, values written in) on a plain connection.
static void BM_OpenArchive(benchmark::State &state)
{
    if (g_file.isEmpty()) {
        state.SkipWithError("no benchmark archive");
        return;
    }
    QTemporaryDir caches;
    App::DBPath = QFileInfo(g_file).absolutePath();
    App::CachesPath = caches.path();
    const QString name = QFileInfo(g_file).fileName();
    auto main = std::make_unique<Main>();

    QStringList statements;
    TestSql::setStatementObserver([&](const QString &sql) { statements << sql; });
    main->archive().SubDBOpen(name); // the statements of one opening
    TestSql::setStatementObserver({});
    if (main->archive().settings().LastOpenDB != name) {
        state.SkipWithError("the archive did not open");
        return;
    }

    std::vector<double> oursSeconds;
    std::vector<double> bareSeconds;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        main->archive().SubDBOpen(name);
        oursSeconds.push_back(double(timer.nsecsElapsed()) / 1e9);

        state.PauseTiming();
        QElapsedTimer bareTimer;
        bareTimer.start();
        sqlite3 *bare = nullptr;
        sqlite3_open_v2(QFile::encodeName(g_file).constData(), &bare, SQLITE_OPEN_READWRITE, nullptr);
        for (const QString &sql : statements)
            bareStatement(bare, {sql, {}});
        sqlite3_close(bare);
        bareSeconds.push_back(double(bareTimer.nsecsElapsed()) / 1e9);
        state.ResumeTiming();
    }
    main.reset();
    const double oursMedian = median(oursSeconds);
    const double bareMedian = median(bareSeconds);
    state.counters["statements"] = double(statements.size());
    state.counters["ours_ms"] = oursMedian * 1e3;
    state.counters["bare_ms"] = bareMedian * 1e3;
    state.counters["ratio"] = bareMedian > 0 ? oursMedian / bareMedian : 0;
}
BENCHMARK(BM_OpenArchive)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_FirstPage_ByDate(benchmark::State &state) { runCase(state, {" order by ItemDate DESC", {}, false, false}); }
BENCHMARK(BM_FirstPage_ByDate)->ArgName("mapped")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

static void BM_FirstPage_ByCompany(benchmark::State &state) { runCase(state, {" order by upper(Name)", {}, false, false}); }
BENCHMARK(BM_FirstPage_ByCompany)->ArgName("mapped")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

static void BM_FullLoad_ByDate(benchmark::State &state) { runCase(state, {" order by ItemDate DESC", {}, false, true}); }
BENCHMARK(BM_FullLoad_ByDate)->ArgName("mapped")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_SearchKeystroke_Metadata(benchmark::State &state)
{
    runCase(state, {" order by ItemDate DESC", QStringLiteral("Dupont"), false, false});
}
BENCHMARK(BM_SearchKeystroke_Metadata)->ArgName("mapped")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

static void BM_SearchKeystroke_FullText(benchmark::State &state)
{
    runCase(state, {" order by ItemDate DESC", QStringLiteral("vidange"), true, false});
}
BENCHMARK(BM_SearchKeystroke_FullText)->ArgName("mapped")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

// Drawing the list once a reload's first page is in: the whole control
// (header, the rows on its canvas, scroller) drawn into a picture of
// 1200 x 800, the column widths worked out again as after every reload.
// First argument: the display mode (0 the table, 1 the rows with preview,
// their previews not read yet); second: 0 the same rows each time (a
// selection, a saved row), 1 rows never drawn before each time (the next
// page, every 41st row of the first page on top).
static void BM_ListPaint(benchmark::State &state)
{
    if (g_file.isEmpty()) {
        state.SkipWithError("no benchmark archive");
        return;
    }
    TestSql::Connection db(g_file);
    TestSql::connect(db);
    BVListBox list;
    list.setColumnCount(9);
    const QStringList headings{" ", "Société", "Référence", "Catégorie", "Date", "Échéance", "Montant",
                               "Fin de garantie", "Contrats"};
    for (int column = 0; column < 9; ++column)
        list.setHeading(column, headings[column]);
    QMap<QString, double> totals;
    ListTotals::RowAmounts amounts;
    ListQuery::RowReader reader(QDateTime::currentDateTime());
    ListFill fill(list, totals, amounts);
    runReload({" order by ItemDate DESC", {}, false, false},
              [&](const ListQuery::Statement &st) {
                  QVector<qint64> ids;
                  ListQuery::readIDs(db, st, ids);
                  return ids;
              },
              [&](const QVector<qint64> &ids) {
                  ListQuery::RowBlock block;
                  ListQuery::readBlock(db, ids, reader, {}, block);
                  const qint64 n = qint64(block.ids.size());
                  fill.add(std::move(block));
                  return n;
              });
    list.resize(1200, 800);
    if (state.range(0) == 1)
        list.setDefaultRowHeight(128);
    list.setViewMode(state.range(0));
    list.setListIndex(3);
    QImage window(list.size(), QImage::Format_ARGB32_Premultiplied);
    const qint64 pageHeight = 41 * list.RowHeight();
    const qint64 pages = list.model().contentHeight() / pageHeight - 1;
    qint64 page = 0;
    for (auto _ : state) {
        if (state.range(1) == 1) {
            list.model().ScrollValue = page * pageHeight;
            page = (page + 1) % pages;
        }
        list.setNewWidth(true);
        list.render(&window);
    }
    state.counters["rows"] = double(list.ListCount());
}
BENCHMARK(BM_ListPaint)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The table with a 5 MB label in its first row, drawn as a new text each
// time (one character of it changed, the paint's text cache has never seen
// it): drawing the 40 rows must cost no more than a frame (16 ms).
static void BM_ListPaintHugeLabel(benchmark::State &state)
{
    BVListBox list;
    list.setColumnCount(9);
    const QStringList headings{" ", "Société", "Référence", "Catégorie", "Date", "Échéance", "Montant",
                               "Fin de garantie", "Contrats"};
    for (int column = 0; column < 9; ++column)
        list.setHeading(column, headings[column]);
    for (int row = 0; row < 40; ++row) {
        list.AddRow(QStringLiteral("IN"));
        list.setCell(row, 1, QStringLiteral("Garage Dupont"));
        list.setCell(row, 2, QStringLiteral("Révision %1").arg(row));
        list.setCell(row, 4, QStringLiteral("12.03.2024"));
        list.setCell(row, 6, QStringLiteral("128.40"));
    }
    const QString line = QStringLiteral("Relevé de compte n° 2024-03, pages jointes ");
    QString label = line.repeated(5 * 1024 * 1024 / int(line.size()));
    list.resize(1200, 800);
    list.setNewWidth(true);
    QImage window(list.size(), QImage::Format_ARGB32_Premultiplied);
    list.render(&window);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        label[0] = QChar(u'A' + round++ % 26);
        list.setCell(0, 2, label);
        state.ResumeTiming();
        list.render(&window);
    }
}
BENCHMARK(BM_ListPaintHugeLabel)->Unit(benchmark::kMillisecond)->Iterations(20);

// For reference: the whole list read by re-running the sorted query with a
// growing offset for every batch (each batch sorts the whole result again),
// bare C API only. This is why batches are slices of one ID list.
static void BM_FullLoad_OffsetBatches_BareReference(benchmark::State &state)
{
    sqlite3 *bare = nullptr;
    sqlite3_open_v2(QFile::encodeName(g_file).constData(), &bare, SQLITE_OPEN_READONLY, nullptr);
    const QString select = QStringLiteral(
        "SELECT * FROM Item where Not ToDel and Typ<>'XX' group by ID order by ItemDate DESC, ID LIMIT ");
    qint64 rows = 0;
    for (auto _ : state) {
        rows = bareStatement(bare, {select + QString::number(ListQuery::FirstPage), {}});
        for (qint64 offset = ListQuery::FirstPage;; offset += ListQuery::BatchSize) {
            const qint64 n = bareStatement(bare, {select + QStringLiteral("%1,%2").arg(offset).arg(ListQuery::BatchSize), {}});
            if (n <= 0)
                break;
            rows += n;
        }
    }
    sqlite3_close(bare);
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_FullLoad_OffsetBatches_BareReference)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv) { return BenchData::runOnArchive(argc, argv, kRecords, g_file); }
