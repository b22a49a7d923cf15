// What the user waits for, in the real main window on a large archive
// (100,000 records by default, 200,000 pages with their extracted text):
//
//   - starting the program: the time until the first rows are shown, and
//     until the list holds every row, on a warm cache; and the first start on a new machine, without settings,
//     which runs the maintenance pass over every record;
//   - typing a seven-letter word at five keys a second, in metadata and in
//     full-text mode: the time from the last key until its result (list
//     query, first page, totals line and counts) is shown;
//   - a click on a folder row: the time until its list is shown;
//   - the whole list filled: from a reload of the list of every record
//     until its last batch is in, the count and totals line written;
//   - saving a new record: the time until the list shows it (the bare SQL:
//     the statements that ran until then).
//
// Beside each time, the stall: the longest time the window's thread did not
// answer a ping sent every 5 ms from another thread (as a window system
// pings a window), over the whole case. The bare SQL runs the statements of
// the result the user waited for straight through the sqlite3 C API on the
// same file; the ratio compares the two.
//
// The archive is copied into a temporary data folder first (the cases
// write to it). Run pinned to two cores, as a small machine has them:
//   taskset -c 0,1 build/bench/bench_window
//   KARTOVEX_BENCH_RECORDS=300000 taskset -c 0,1 build/bench/bench_window --benchmark_filter=Typing

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <cstdio>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/settings.h"
#include "archive/database.h"
#include "archive/readworker.h"
#include "benchdata.h"
#include "doclist/bvlistbox.h"
#include "doclist/docliststate.h"
#include "doclist/docrow.h"
#include "doclist/listquery.h"
#include "mainwindow/main.h"
#include "navigation/navlist.h"
#include "navigation/navrows.h"
#include "platform/fileops.h"
#include "search/bvsearchfield.h"

namespace {

QString g_source;        // the generated archive
QString g_support;       // the temporary data folder
int g_records = 100000;
constexpr int kKeyGapMs = 200; // five keys a second
const QString kArchive = QStringLiteral("Bench.kartovexdb");

double nowMs()
{
    return double(std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count())
           / 1000.0;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Runs the event loop until `done` holds; false after `ms` milliseconds.
// It looks every `every` ms (the window's thread is otherwise left alone).
bool waitUntil(const std::function<bool()> &done, int ms = 120000, int every = 1)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(every, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The newest reload's first page and the navigation counts are in (the
// batches after the first page go on being read while the user works).
bool resultIn(Main *m)
{
    return !(m->ListReads && m->ListReads->pending()) && !(m->CountReads && m->CountReads->pending())
           && !(m->TagReads && m->TagReads->pending());
}

// Runs the event loop until the window shows a first page for which
// `last` holds, then until its counts are in too.
void waitForShown(Main *m, const std::function<bool()> &last)
{
    QEventLoop loop;
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    const auto connection = QObject::connect(m, &Main::ListShown, &loop, [&] {
        if (last())
            loop.quit();
    }, Qt::QueuedConnection);
    loop.exec();
    QObject::disconnect(connection);
    waitUntil([m] { return resultIn(m); });
}

// Pings the window's thread every 5 ms from a thread of its own; the
// longest wait for an answer is the stall.
class StallProbe : public QObject
{
public:
    void start()
    {
        m_longest = 0;
        m_running = true;
        m_thread = std::thread([this] {
            while (m_running) {
                const double sent = nowMs();
                QMetaObject::invokeMethod(this, [this, sent] { m_longest = std::max(m_longest, nowMs() - sent); },
                                          Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    // The longest stall since start(), in ms.
    double stop()
    {
        m_running = false;
        m_thread.join();
        QCoreApplication::processEvents();
        return m_longest;
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    double m_longest = 0;
};

qint64 bareStatement(sqlite3 *db, const ListQuery::Statement &st, QVector<qint64> *ids = nullptr)
{
    return BenchData::bareStatement(db, st.sql, st.values, ids);
}

// The bare time of a reload's result: the ID list and the first page's rows.
double bareReload(const ListQuery::Input &input)
{
    sqlite3 *bare = nullptr;
    sqlite3_open_v2(QFile::encodeName(QDir(App::DBPath).filePath(kArchive)).constData(), &bare,
                    SQLITE_OPEN_READONLY, nullptr);
    const double start = nowMs();
    QVector<qint64> ids;
    bareStatement(bare, ListQuery::idList(input), &ids);
    if (!ids.isEmpty())
        bareStatement(bare, ListQuery::rowsOf(ids.mid(0, ListQuery::FirstPage)));
    const double elapsed = nowMs() - start;
    sqlite3_close(bare);
    return elapsed;
}

// The bare time of a whole list: the ID list, then the rows of every slice
// the window reads (the first page, then one batch after the other), on a
// connection opened and warmed before the clock starts.
double bareWholeList(const ListQuery::Input &input)
{
    sqlite3 *bare = nullptr;
    sqlite3_open_v2(QFile::encodeName(QDir(App::DBPath).filePath(kArchive)).constData(), &bare,
                    SQLITE_OPEN_READONLY, nullptr);
    BenchData::bareStatement(bare, QStringLiteral("SELECT count(*) FROM sqlite_schema"));
    const double start = nowMs();
    QVector<qint64> ids;
    bareStatement(bare, ListQuery::idList(input), &ids);
    for (qint64 at = 0; at < ids.size();) {
        const qint64 size = at == 0 ? ListQuery::FirstPage : ListQuery::BatchSize;
        bareStatement(bare, ListQuery::rowsOf(ids.mid(at, size)));
        at += size;
    }
    const double elapsed = nowMs() - start;
    sqlite3_close(bare);
    return elapsed;
}

// Whether the window's list holds every row of its reload, the batch loader
// stopped.
bool listComplete(Main *m)
{
    return !m->TimerUpdateSearch->isActive() && !m->listWorkPending() && m->docListState->SearchOffset == 0
           && m->BVListItems->ListCount() == m->docListState->SearchIDs.size();
}

void writeSettings(bool passDone)
{
    SettingsValues values = Settings::beforeReading();
    values.LastOpenDB = kArchive;
    values.LastIndexUpdate = passDone ? QStringLiteral("2024-01-01") : QString();
    QString error;
    Settings::writeFile(QDir(App::AppPath).filePath(QStringLiteral("Configurations.plist")),
                        Settings::text(values, QStringLiteral("kartovex"), QStringLiteral("4.6.0 (160)")), &error);
}

// The window as the program starts it; null when the archive did not open.
// `firstRowsMs`: from the start until the first rows are shown. `madeMs`:
// making and showing the window, before its first event. `completeMs`:
// from the start until the list holds every row. `stallMs`: the longest
// stall from then until the start-up ended (the archive opened, its list
// and counts shown, a pass under way ended).
std::unique_ptr<Main> startWindow(double *firstRowsMs = nullptr, double *madeMs = nullptr, double *stallMs = nullptr,
                                  double *completeMs = nullptr)
{
    const double start = nowMs();
    auto m = std::make_unique<Main>();
    double firstRows = -1;
    // Captures this function's locals: disconnected before it returns.
    const QMetaObject::Connection shown = QObject::connect(m.get(), &Main::ListShown, m.get(), [&firstRows, &m, start] {
        if (firstRows < 0 && m->BVListItems->ListCount() > 0) {
            m->BVListItems->repaint();
            firstRows = nowMs() - start;
        }
    });
    m->Event_Open();
    m->show();
    const double made = nowMs() - start;
    StallProbe probe;
    probe.start();
    double complete = -1;
    const bool started = waitUntil([&] {
        if (complete < 0 && firstRows >= 0 && listComplete(m.get()))
            complete = nowMs() - start;
        return m->TimerOpenMode == 0 && complete >= 0 && !m->listWorkPending() && !m->maintenancePassRunning();
    });
    const double stall = probe.stop();
    QObject::disconnect(shown);
    if (!started || m->settings.LastOpenDB != kArchive)
        return nullptr;
    if (firstRowsMs)
        *firstRowsMs = firstRows;
    if (madeMs)
        *madeMs = made;
    if (stallMs)
        *stallMs = stall;
    if (completeMs)
        *completeMs = complete;
    return m;
}

Main *g_window = nullptr;

// Statements run while recording, on every connection (the observer is set
// before any connection opens).
std::atomic<bool> g_recording{false};
QStringList g_statements;
std::mutex g_statementsMutex;

void observeStatements()
{
    Database::setStatementObserver([](const QString &sql) {
        if (!g_recording.load())
            return;
        std::lock_guard lock(g_statementsMutex);
        g_statements << sql;
    });
}

Main *window()
{
    if (!g_window) {
        writeSettings(true);
        g_window = startWindow().release();
    }
    return g_window;
}

void report(benchmark::State &state, const std::vector<double> &stalls, const std::vector<double> &results,
            const std::vector<double> &bares)
{
    state.counters["stall_ms"] = median(stalls);
    state.counters["stall_max_ms"] = stalls.empty() ? 0 : *std::max_element(stalls.begin(), stalls.end());
    state.counters["result_ms"] = median(results);
    state.counters["bare_ms"] = median(bares);
    state.counters["ratio"] = median(bares) > 0 ? median(results) / median(bares) : 0;
}

// Types `word` at five keys a second into the search field, in one mode.
void typing(benchmark::State &state, bool fullText, const QString &word)
{
    Main *m = window();
    if (!m) {
        state.SkipWithError("the archive did not open");
        return;
    }
    std::vector<double> stalls, results, bares;
    for (auto _ : state) {
        m->settings.SearchAll = fullText;
        m->BVSearchField1->Text(QString());
        waitUntil([m] { return !m->listWorkPending(); });

        int typed = 0;
        double lastKey = 0;
        double shown = -1;
        const auto connection = QObject::connect(m, &Main::ListShown, m, [&] {
            if (typed == word.size()) {
                m->BVListItems->repaint();
                shown = nowMs();
            }
        });
        StallProbe probe;
        probe.start();
        for (int k = 0; k < word.size(); ++k) {
            QTimer::singleShot(k * kKeyGapMs, m, [&, k] {
                m->BVSearchField1->AddText(word.mid(k, 1));
                typed = k + 1;
                lastKey = nowMs();
            });
        }
        waitForShown(m, [&] { return typed == word.size() && shown >= 0; });
        const double done = nowMs();
        stalls.push_back(probe.stop());
        results.push_back(done - lastKey);
        QObject::disconnect(connection);
        state.SetIterationTime((done - lastKey) / 1000.0);
        bares.push_back(bareReload(m->listQueryInput()));
    }
    report(state, stalls, results, bares);
    state.counters["rows"] = double(m->docListState->SearchIDs.size());
}

} // namespace

static void BM_Start_WarmCache(benchmark::State &state)
{
    std::vector<double> firsts, stalls, made, completes;
    for (auto _ : state) {
        writeSettings(true);
        double first = 0, stall = 0, window = 0, complete = 0;
        auto m = startWindow(&first, &window, &stall, &complete);
        if (!m) {
            state.SkipWithError("the archive did not open");
            return;
        }
        firsts.push_back(first);
        stalls.push_back(stall);
        made.push_back(window);
        completes.push_back(complete);
        state.SetIterationTime(first / 1000.0);
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
    state.counters["first_rows_ms"] = median(firsts);
    state.counters["list_complete_ms"] = median(completes);
    state.counters["window_made_ms"] = median(made);
    state.counters["stall_ms"] = median(stalls);
    state.counters["stall_max_ms"] = *std::max_element(stalls.begin(), stalls.end());
}
BENCHMARK(BM_Start_WarmCache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A new machine: no settings, so the start-up runs the maintenance pass.
static void BM_Start_FirstRunWithPass(benchmark::State &state)
{
    std::vector<double> firsts, stalls, passes;
    for (auto _ : state) {
        writeSettings(false);
        const double start = nowMs();
        double first = 0, stall = 0;
        auto m = startWindow(&first, nullptr, &stall);
        if (!m) {
            state.SkipWithError("the archive did not open");
            return;
        }
        passes.push_back(nowMs() - start);
        firsts.push_back(first);
        stalls.push_back(stall);
        state.SetIterationTime(first / 1000.0);
        m.reset();
    }
    state.counters["first_rows_ms"] = median(firsts);
    state.counters["until_pass_end_ms"] = median(passes);
    state.counters["stall_ms"] = median(stalls);
    state.counters["stall_max_ms"] = *std::max_element(stalls.begin(), stalls.end());
}
BENCHMARK(BM_Start_FirstRunWithPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_Typing_Metadata(benchmark::State &state) { typing(state, false, QStringLiteral("vidange")); }
BENCHMARK(BM_Typing_Metadata)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_Typing_FullText(benchmark::State &state) { typing(state, true, QStringLiteral("vidange")); }
BENCHMARK(BM_Typing_FullText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Clicks on two folder rows in turn.
static void BM_FolderClick(benchmark::State &state)
{
    Main *m = window();
    if (!m) {
        state.SkipWithError("the archive did not open");
        return;
    }
    m->settings.SearchAll = false;
    m->BVSearchField1->Text(QString());
    waitUntil([m] { return !m->listWorkPending(); });
    NavList *nav = m->navigationList();
    std::vector<double> stalls, results, bares;
    int turn = 0;
    for (auto _ : state) {
        const int row = nav->findRow(NavRows::CellCode, turn++ % 2 ? QStringLiteral("RE") : QStringLiteral("IN"));
        double shown = -1;
        const auto connection = QObject::connect(m, &Main::ListShown, m, [&] {
            m->BVListItems->repaint();
            shown = nowMs();
        });
        StallProbe probe;
        probe.start();
        const double click = nowMs();
        m->ListDB_CellClick(row, false);
        waitForShown(m, [&] { return shown >= 0; });
        const double done = nowMs();
        stalls.push_back(probe.stop());
        results.push_back(done - click);
        QObject::disconnect(connection);
        state.SetIterationTime((done - click) / 1000.0);
        bares.push_back(bareReload(m->listQueryInput()));
    }
    report(state, stalls, results, bares);
}
BENCHMARK(BM_FolderClick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

// A reload of the list of every record, until the list holds them all.
static void BM_ListComplete(benchmark::State &state)
{
    Main *m = window();
    if (!m) {
        state.SkipWithError("the archive did not open");
        return;
    }
    m->settings.SearchAll = false;
    m->BVSearchField1->Text(QString());
    waitUntil([m] { return listComplete(m); });
    m->ListDB_CellClick(m->navigationList()->findRow(NavRows::CellCode, QStringLiteral("DB")), false);
    waitUntil([m] { return listComplete(m); });
    std::vector<double> stalls, results, firsts, bares;
    for (auto _ : state) {
        double shown = -1;
        const auto connection = QObject::connect(m, &Main::ListShown, m, [&] {
            if (shown < 0)
                shown = nowMs();
        });
        StallProbe probe;
        probe.start();
        const double click = nowMs();
        m->SubReadItem();
        waitUntil([&] { return shown >= 0 && listComplete(m); });
        m->LabelInfo->repaint();
        const double done = nowMs();
        stalls.push_back(probe.stop());
        QObject::disconnect(connection);
        results.push_back(done - click);
        firsts.push_back(shown - click);
        state.SetIterationTime((done - click) / 1000.0);
        bares.push_back(bareWholeList(m->listQueryInput()));
    }
    report(state, stalls, results, bares);
    state.counters["first_rows_ms"] = median(firsts);
    state.counters["rows"] = double(m->BVListItems->ListCount());
}
BENCHMARK(BM_ListComplete)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A new record saved from the form, until the list shows it (selected).
static void BM_Save(benchmark::State &state)
{
    Main *m = window();
    if (!m) {
        state.SkipWithError("the archive did not open");
        return;
    }
    m->BVSearchField1->Text(QString());
    // Newest first, so the saved record comes with the first page.
    m->UserItemsSort = QStringLiteral(" order by SaveDate DESC");
    m->ListDB_CellClick(m->navigationList()->findRow(NavRows::CellCode, QStringLiteral("DB")), false);
    waitUntil([m] { return !m->listWorkPending(); });
    std::vector<double> stalls, results, bares, counts;
    int n = 0;
    for (auto _ : state) {
        m->ButtonAdd_Action();
        const QString name = QStringLiteral("Garage Bench %1").arg(++n);
        m->FieldCompany->setText(name);
        const auto selectedName = [m] {
            const qint64 row = m->BVListItems->ListIndex();
            return row < 0 ? QString() : m->BVListItems->Cell(row, DocRow::CellCompany);
        };
        g_statements.clear();
        g_recording = true;
        StallProbe probe;
        probe.start();
        const double save = nowMs();
        m->ButtonSave_Action();
        waitUntil([&] { return selectedName() == name; });
        const double listed = nowMs();
        // What ran until the row showed; the list's later batches are no
        // part of the save.
        g_recording = false;
        waitUntil([m] { return resultIn(m); });
        const double counted = nowMs();
        stalls.push_back(probe.stop());
        results.push_back(listed - save);
        counts.push_back(counted - save);
        state.SetIterationTime((listed - save) / 1000.0);

        // The same statements, in the order they ran, on a plain connection.
        sqlite3 *bare = nullptr;
        sqlite3_open_v2(QFile::encodeName(QDir(App::DBPath).filePath(kArchive)).constData(), &bare,
                        SQLITE_OPEN_READWRITE, nullptr);
        const double start = nowMs();
        for (const QString &sql : std::as_const(g_statements))
            bareStatement(bare, {sql, {}});
        bares.push_back(nowMs() - start);
        sqlite3_close(bare);
    }
    report(state, stalls, results, bares);
    state.counters["with_counts_ms"] = median(counts);
}
BENCHMARK(BM_Save)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (const int records = qEnvironmentVariableIntValue("KARTOVEX_BENCH_RECORDS"); records > 0)
        g_records = records;
    QElapsedTimer made;
    made.start();
    g_source = BenchData::ensureArchive(g_records);
    QTemporaryDir support(QDir(BenchData::folder()).filePath(QStringLiteral("window-XXXXXX")));
    if (g_source.isEmpty() || !support.isValid() || !App::Event_Open(support.path())) {
        std::fprintf(stderr, "no benchmark archive\n");
        return 1;
    }
    g_support = support.path();
    if (FileOps::copy(g_source, QDir(App::DBPath).filePath(kArchive)) != FileOps::NoError) {
        std::fprintf(stderr, "the archive could not be copied\n");
        return 1;
    }
    std::fprintf(stderr, "archive %s copied after %.1f s\n", qPrintable(g_source), double(made.elapsed()) / 1000.0);
    observeStatements();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete g_window;
    return 0;
}

