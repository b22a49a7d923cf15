// What the user waits for, in the real main window on a large archive
// (100,000 records by default, 200,000 pages with their extracted text):
//
//   - starting the program: the time until the first rows are shown, and
//     until the list holds every row, on a warm cache, with the longest
//     stall from the application's making in the launched process until the
//     start's work beside the window (the page check, the list's warm-up)
//     ended; and the first start on a new machine, without settings,
//     which runs the maintenance pass over every record; for both, when the
//     list last became complete (list_settled_ms) and how many times the
//     start read the whole list (list_reads: one is the goal, the pass over
//     an archive it leaves as it was reads none);
//   - typing a seven-letter word at five keys a second, in metadata and in
//     full-text mode: the time from the last key until the list has drawn
//     the first rows of its result (totals line included);
//   - a click on a folder row: the time until the list has drawn its first
//     rows;
//   - the whole list filled: from a reload of the list of every record
//     until its last batch is in, the count and totals line written;
//   - a reload in full-text mode with an empty search field: the time until
//     the first rows are shown, beside the bare read of its ID list and
//     first page;
//   - saving an edited record: the time until the list draws its row;
//   - opening the search field's magnifier menu with ten other archives of
//     10,000 records in the archive folder, for a text only their last
//     record holds (every row read): the time until the menu shows, and
//     until it holds the ten files;
//   - the memory of the whole-archive runs: the text-index rebuild started
//     from the preferences, the same rebuild started by the opening of an
//     archive that waits for it (after an upgrade or a cut-short run), and
//     the maintenance pass (of a first start, and the preferences' run):
//     the process's resident memory before, at its peak and once the run has
//     ended (/proc/self/status).
//
// Beside each time, the stall: the longest time the window's thread did not
// answer a ping sent every 5 ms from another thread (as a window system pings
// a window), over the whole case; with KARTOVEX_BENCH_HOST_STOPS set,
// stall_own_max_ms leaves out the time the host held the answering processor
// still (HostStops; real-time priority needed). A result counts once the
// window has painted it. For a folder click, a keystroke, the whole list and a
// save, the bare side is exactly the statements the window ran from the user's
// action to that paint (recorded with the statement observer during one
// action, bound values written in), replayed one after the other straight
// through the sqlite3 C API on a connection of its own to the same file, warm;
// for the other cases it runs the statements of the result the user waited
// for. A list's replay runs on the processor its ID statement ran on, alone
// (each batch's on its own), and one replay of the complete result's
// statements times its first rows too. The bare side reads as the program's
// readers do: the ratio compares the window with the statements read through
// the map as the list's readers read them (a save's, plainly, as its writer
// and the window's connection read), and plain_ratio (mapped_ratio for a save)
// with the other kind. A case in which a wait gave up ends with an error and
// no figures.
//
// The archive is copied into a temporary data folder first (the cases
// write to it). Run pinned to two cores, as a small machine has them:
//   taskset -c 0,1 build/bench/bench_window
//   KARTOVEX_BENCH_RECORDS=300000 taskset -c 0,1 build/bench/bench_window --benchmark_filter=Typing
//   KARTOVEX_BENCH_HOST_STOPS=1 taskset -c 0,1 build/bench/bench_window    (stalls without the host's stops)

#include <QPushButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#ifdef KARTOVEX_BENCH_XCB
#include <xcb/xcb.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include "common/navclicks.h"
#include "median.h"
#include "stallprobe.h"
#include "kit/menubutton.h"
#include "kit/button.h"
#include "app/app.h"
#include "app/settings.h"
#include "archive/archivesession.h"
#include "archive/readworker.h"
#include "archive/worker.h"
#include "archive/indexpending.h"
#include "archive/database.h"
#include "archive/maintenancerun.h"
#include "archive/openingcheck.h"
#include "bench_window.h"
#include "platform/childprogram.h"
#include "benchdata.h"
#include "ownmemory.h"
#include "common/appwindows.h"
#include "common/testbytes.h"
#include "common/testsql.h"
#include "doclist/bvlistbox.h"
#include "doclist/docliststate.h"
#include "doclist/docrow.h"
#include "doclist/listquery.h"
#include "editor/bvtags.h"
#include "editor/recordform.h"
#include "editor/recordstore.h"
#include "intake/indexworker.h"
#include "kit/bvmsg.h"
#include "mainwindow/main.h"
#include "navigation/navlist.h"
#include "navigation/navrows.h"
#include "platform/fileops.h"
#include "preferences/preferencescontroller.h"
#include "preferences/winprefs.h"
#include "search/bvsearchfield.h"
#include "search/otherarchives.h"
#include "app/appcontroller.h"
#include "archive/archivecontroller.h"
#include "doclist/doclistcontroller.h"
#include "doclist/listreload.h"
#include "editor/editorcontroller.h"
#include "intake/intakecontroller.h"
#include "kit/windowcontrols.h"
#include "navigation/navigationcontroller.h"
#include "search/searchcontroller.h"

namespace {

QString g_source;        // the generated archive
QString g_support;       // the temporary data folder
int g_records = 100000;
constexpr int kKeyGapMs = 200; // five keys a second
const QString kArchive = QStringLiteral("Bench.kartovexdb");

// The preferences window, opened as its command opens it.
WinPrefs *openPreferences(Main &m)
{
    m.preferences().SubOpenWinPrefs();
    return shownWindow<WinPrefs>();
}

double nowMs()
{
    return double(std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count())
           / 1000.0;
}

using BenchFigures::median;

// The waits that gave up since the case began: a figure measured past one
// is no figure, and the case ends with an error instead (caseFailed()).
int g_gaveUp = 0;

// Runs the event loop until `done` holds; false after `ms` milliseconds,
// said on the standard error and counted in g_gaveUp.
// It looks every `every` ms (the window's thread is otherwise left alone).
bool waitUntil(const std::function<bool()> &done, int ms = 120000, int every = 1)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) {
            ++g_gaveUp;
            std::fprintf(stderr, "a wait gave up after %d ms\n", ms);
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(every, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Under a window system (QT_QPA_PLATFORM=xcb) a paint is only seen once
// the X server holds its pixels: the read of one pixel of the window is a
// round trip that the server answers only after the requests sent before
// it, the paint's included. Offscreen, the pixels are there once painted.
void onScreen([[maybe_unused]] Main *m)
{
#ifdef KARTOVEX_BENCH_XCB
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || !m->windowHandle())
        return;
    xcb_connection_t *connection = x11->connection();
    const xcb_get_image_cookie_t cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_window_t(m->winId()), 0, 0,
                                                        1, 1, ~0u);
    std::free(xcb_get_image_reply(connection, cookie, nullptr));
#endif
}

// Paints what the window has marked for painting (as the event loop's next
// turn would): the moment after it is when the user sees the change.
void drawPending(Main *m)
{
    // Right after the window's first picture its paints wait for the display;
    // its navigation list then shows its scroll bar only when needed.
    while (m->isVisible() && m->controls().ListDB->verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 1);
    QCoreApplication::sendPostedEvents(m, QEvent::UpdateRequest);
    onScreen(m);
}


// The host's stops of the processors this process may use, watched as
// bench/xping watches them: a thread on each, at the first real-time
// priority, wakes every millisecond, and a waking over 3 ms late is a stop
// of that processor. A shared machine's host holds a single processor back
// for up to a hundred milliseconds and more, which the guest's scheduler
// never sees: a thread on it seems to run on. The watchers also keep the
// processors from sleeping, so a host slow to wake one is left out too, and
// their waking every millisecond on both processors slows the program's
// hand-overs between threads: they run only with KARTOVEX_BENCH_HOST_STOPS
// set, for the stalls, and the ratios are read from a run without them.
// Without the right to real-time priority nothing is watched.
class HostStops
{
public:
    static HostStops &instance()
    {
        static HostStops stops;
        return stops;
    }
    bool watching() const { return m_watching; }
    // How long `processor` stood still within [from, to] (nowMs()).
    double stoppedWithin(int processor, double from, double to)
    {
        std::lock_guard lock(m_mutex);
        double stopped = 0;
        for (const Stop &stop : m_stops) {
            if (stop.processor == processor)
                stopped += std::max(0.0, std::min(to, stop.end) - std::max(from, stop.begin));
        }
        return stopped;
    }

private:
    struct Stop
    {
        int processor;
        double begin;
        double end;
    };
    HostStops()
    {
        cpu_set_t allowed;
        if (!qEnvironmentVariableIsSet("KARTOVEX_BENCH_HOST_STOPS")
            || sched_getaffinity(0, sizeof allowed, &allowed) != 0)
            return;
        m_stops.reserve(100000);
        for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
            if (!CPU_ISSET(processor, &allowed))
                continue;
            std::atomic<int> started{0};
            std::thread watcher([this, processor, &started] {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(processor, &one);
                const sched_param priority{1};
                const bool ok = pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0
                                && pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority) == 0;
                started = ok ? 1 : -1;
                if (ok)
                    watch(processor);
            });
            while (started == 0)
                std::this_thread::yield();
            watcher.detach();
            if (started < 0)
                return;
            m_watching = true;
        }
    }
    [[noreturn]] void watch(int processor)
    {
        double last = nowMs();
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const double now = nowMs();
            if (now - last > 4) {
                std::lock_guard lock(m_mutex);
                if (m_stops.size() < m_stops.capacity())
                    m_stops.push_back({processor, last + 1, now});
            }
            last = now;
        }
    }

    std::mutex m_mutex;
    std::vector<Stop> m_stops;
    bool m_watching = false;
};

// The longest stall of the case so far without the host's stops
// (stall_own_max_ms): reported and started again by reportOwnStall().
double g_ownStall = 0;

// Pings the window's thread every 5 ms from a thread of its own; the
// longest wait for an answer is the stall. With `from` (asked on the
// probe's thread), the longest of the answers that came after it first held
// is kept apart: the stall of a run's end.
class StallProbe : public QObject
{
public:
    void start(std::function<bool()> from = {})
    {
        m_longest = 0;
        m_longestAfter = 0;
        m_waits.clear();
        m_from = -1;
        m_running = true;
        m_thread = std::thread([this, from = std::move(from)] {
            while (m_running) {
                if (from && m_from < 0 && from())
                    m_from = nowMs();
                const double sent = nowMs();
                QMetaObject::invokeMethod(this, [this, sent] {
                    const double answered = nowMs();
                    if (answered - sent > kProbeEveryMs)
                        m_waits.push_back({sent, answered, sched_getcpu()});
                    m_longest = std::max(m_longest, answered - sent);
                    if (m_from >= 0 && answered >= m_from)
                        m_longestAfter = std::max(m_longestAfter, answered - sent);
                }, Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(kProbeEveryMs));
            }
        });
    }
    // The longest stall since start(), in ms. The longest without the time
    // the processor that answered stood still (the thread stood with it)
    // goes to g_ownStall.
    double stop()
    {
        m_running = false;
        m_thread.join();
        QCoreApplication::processEvents();
        double own = std::min(m_longest, double(kProbeEveryMs));
        for (const Wait &wait : m_waits)
            own = std::max(own, wait.answered - wait.sent
                                    - HostStops::instance().stoppedWithin(wait.processor, wait.sent, wait.answered));
        g_ownStall = std::max(g_ownStall, own);
        return m_longest;
    }
    // The longest stall answered once `from` held (after stop()).
    double longestAfter() const { return m_longestAfter; }

private:
    static constexpr int kProbeEveryMs = 5;
    struct Wait
    {
        double sent;
        double answered;
        int processor;
    };
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<double> m_from{-1};
    std::vector<Wait> m_waits;
    double m_longest = 0;
    double m_longestAfter = 0;
};

qint64 bareStatement(sqlite3 *db, const ListQuery::Statement &st, QVector<qint64> *ids = nullptr)
{
    return BenchData::bareStatement(db, st.sql, st.values, ids);
}

// The archive's second name (a hard link to the same file).
const QString kTraced = QStringLiteral("BenchTraced.kartovexdb");

// Opens the archive `name` as the user does, and waits until its opening,
// with its check of the file's pages, and its reads have ended; then shows
// again the navigation row and the search text shown before.
void openAs(Main *m, const QString &name)
{
    waitUntil([settled = Stalls::Settled()]() mutable { return settled(); });
    NavList &nav = NavControls::navList(*m);
    const QString code = nav.selectedRow() >= 0 ? nav.cell(nav.selectedRow(), NavRows::CellCode) : QString();
    const QString search = m->controls().BVSearchField1->Text();
    m->archive().SubDBOpen(name);
    if (!waitUntil([m, name, settled = Stalls::Settled()]() mutable {
            return QFileInfo(m->session().file()).fileName() == name && !m->archive().archiveBusy() && settled();
        }, 1800000, 10))
        std::fprintf(stderr, "the archive did not open as %s\n", qPrintable(name));
    if (m->controls().BVSearchField1->Text() != search)
        m->controls().BVSearchField1->Text(search);
    if (!code.isEmpty() && (nav.selectedRow() < 0 || nav.cell(nav.selectedRow(), NavRows::CellCode) != code))
        NavControls::click(*m, nav.findRow(NavRows::CellCode, code));
    waitUntil([settled = Stalls::Settled()]() mutable { return settled(); });
}

// The window's connection and every reader connected anew, as the
// statement observers set now see them: the window opens the archive under
// its second name, which each reader's next read finds to be another path
// than its connection's, then under its own name again.
void connectAnew(Main *m)
{
    const QString second = QDir(App::DBPath).filePath(kTraced);
    // A run cut short may have left the second name behind.
    QFile::remove(second);
    if (::link(QFile::encodeName(QDir(App::DBPath).filePath(kArchive)).constData(),
               QFile::encodeName(second).constData())
        != 0) {
        std::fprintf(stderr, "the archive's second name could not be made\n");
        return;
    }
    openAs(m, kTraced);
    openAs(m, kArchive);
    QFile::remove(second);
}

// Records the statements the window runs for a user's action, in the order
// they start, bound values written in: those of the window's connection, of
// the list's readers (first page, batches), the counts' and tags' readers
// and of a save's write connection. A connection reports only when it was
// opened with the observer set, so every connection is opened anew, and
// again once the recorder goes.
class StatementRecorder
{
public:
    explicit StatementRecorder(Main *m) : m_main(m)
    {
        TestSql::setStatementObserver([this](const QString &sql) {
            if (!m_on)
                return;
            std::lock_guard lock(m_mutex);
            m_statements << sql;
        });
        connectAnew(m_main);
    }
    ~StatementRecorder()
    {
        TestSql::setStatementObserver({});
        connectAnew(m_main);
    }
    void start()
    {
        std::lock_guard lock(m_mutex);
        m_statements.clear();
        m_marked = -1;
        m_on = true;
    }
    // The moment the first rows were drawn: the statements so far are those
    // of the drawn result.
    void mark()
    {
        std::lock_guard lock(m_mutex);
        m_marked = m_statements.size();
    }
    void stop() { m_on = false; }
    // The statements from start() to stop().
    QStringList statements()
    {
        std::lock_guard lock(m_mutex);
        return m_statements;
    }
    // The statements from start() to mark() (all of them when unmarked).
    QStringList marked()
    {
        std::lock_guard lock(m_mutex);
        return m_marked < 0 ? m_statements : m_statements.mid(0, m_marked);
    }

private:
    Main *m_main;
    std::atomic<bool> m_on{false};
    std::mutex m_mutex;
    QStringList m_statements;
    qsizetype m_marked = -1;
};

// Runs the calling thread on `processor` alone while it lives (nothing when
// -1), then on the processors it had before. Two processors of a shared
// machine can differ by half in speed at the same moment (a fixed loop took
// 24 ms on one and 35 ms on the other), so the bare side runs where the
// program's statement ran.
class OnProcessor
{
public:
    explicit OnProcessor(int processor)
    {
        if (processor < 0 || sched_getaffinity(0, sizeof m_before, &m_before) != 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(processor, &one);
        m_pinned = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OnProcessor()
    {
        if (m_pinned)
            sched_setaffinity(0, sizeof m_before, &m_before);
    }
    OnProcessor(const OnProcessor &) = delete;
    OnProcessor &operator=(const OnProcessor &) = delete;

private:
    cpu_set_t m_before;
    bool m_pinned = false;
};

// The bare side of a case: the statements recorded during the window's
// action, run one after the other straight through the sqlite3 C API on a
// connection of its own to the same file, opened and warmed (every statement
// run once) before any clock starts, with nothing else running; every
// column of every row is read as its stored type. Two such connections,
// both set as the program's readers are (BenchData::openBare): one maps the
// file as the list's readers do, the other reads it plainly.
class BareReplay
{
public:
    explicit BareReplay(bool writes = false)
        : m_mapped(BenchData::openBare(QDir(App::DBPath).filePath(kArchive), true, writes)),
          m_plain(BenchData::openBare(QDir(App::DBPath).filePath(kArchive), false, writes))
    {
    }
    ~BareReplay()
    {
        sqlite3_close(m_mapped);
        sqlite3_close(m_plain);
    }
    BareReplay(const BareReplay &) = delete;
    BareReplay &operator=(const BareReplay &) = delete;

    void warm(const QStringList &statements)
    {
        replay(m_mapped, statements);
        replay(m_plain, statements);
    }
    // The time in ms the statements take read through the map, run on
    // `processor` (-1: anywhere).
    double run(const QStringList &statements, int processor = -1)
    {
        const OnProcessor on(processor);
        return replay(m_mapped, statements).whole;
    }
    // The same, read plainly.
    double runPlain(const QStringList &statements, int processor = -1)
    {
        const OnProcessor on(processor);
        return replay(m_plain, statements).whole;
    }

    // Of one run of the statements: the time in ms until the first `prefix`
    // of them had ended, and until all had.
    struct Split
    {
        double prefix = 0;
        double whole = 0;
    };
    // An action's statements up to its first drawn rows are the first ones
    // of its complete result: one run times both, so that the complete
    // result is never set against a quicker moment of the machine than its
    // first rows are (on a shared machine one statement's time can vary by a
    // third from one run to the next).
    // Read through the map, and plainly, on `processor` (-1: anywhere).
    Split run(const QStringList &statements, qsizetype prefix, int processor)
    {
        const OnProcessor on(processor);
        return replay(m_mapped, statements, prefix);
    }
    Split runPlain(const QStringList &statements, qsizetype prefix, int processor)
    {
        const OnProcessor on(processor);
        return replay(m_plain, statements, prefix);
    }

private:
    static Split replay(sqlite3 *db, const QStringList &statements, qsizetype prefix = 0)
    {
        Split times;
        const double start = nowMs();
        for (qsizetype i = 0; i < statements.size(); ++i) {
            BenchData::bareStatement(db, statements[i]);
            if (i + 1 == prefix)
                times.prefix = nowMs() - start;
        }
        times.whole = nowMs() - start;
        return times;
    }

    sqlite3 *m_mapped = nullptr;
    sqlite3 *m_plain = nullptr;
};

// Each batch of list rows inside the program, timed by SQLite from its first
// step to its end (the row making included), beside the same statement run
// bare right after the action on the processor it ended on; and where the
// list's ID statement ran. Made before the recorder of the statements, so
// that the connections it opens again report their times.
class BatchTimes
{
public:
    BatchTimes()
    {
        TestSql::setStatementTimeObserver([this](const QString &sql, qint64 nanoseconds) {
            const int processor = sched_getcpu();
            std::lock_guard lock(m_mutex);
            if (!sql.contains(QLatin1String("FROM json_each("))) {
                if (nanoseconds > m_longest) {
                    m_longest = nanoseconds;
                    m_processor = processor;
                }
                return;
            }
            m_run.push_back({sql, double(nanoseconds) / 1e6, processor});
        });
    }
    ~BatchTimes() { TestSql::setStatementTimeObserver({}); }
    BatchTimes(const BatchTimes &) = delete;
    BatchTimes &operator=(const BatchTimes &) = delete;

    void start()
    {
        std::lock_guard lock(m_mutex);
        m_run.clear();
        m_longest = -1;
        m_processor = -1;
    }
    // The processor the run's longest statement other than a batch (the
    // list's ID statement) ended on; -1 when none ran.
    int listProcessor()
    {
        std::lock_guard lock(m_mutex);
        return m_processor;
    }
    // Ends a run: its batches are replayed bare, one after the other.
    void end(BareReplay &bare)
    {
        std::vector<Batch> run;
        {
            std::lock_guard lock(m_mutex);
            std::swap(run, m_run);
        }
        if (m_ours.size() < run.size()) {
            m_ours.resize(run.size());
            m_bare.resize(run.size());
        }
        for (size_t i = 0; i < run.size(); ++i) {
            m_ours[i].push_back(run[i].ms);
            m_bare[i].push_back(bare.run({run[i].sql}, run[i].processor));
        }
    }
    // Each batch by its median over the runs: the median batch ratio and
    // the worst.
    void report(benchmark::State &state) const
    {
        std::vector<double> ratios, times;
        for (size_t i = 0; i < m_ours.size(); ++i) {
            if (median(m_bare[i]) > 0)
                ratios.push_back(median(m_ours[i]) / median(m_bare[i]));
            times.push_back(median(m_ours[i]));
        }
        state.counters["batches"] = double(m_ours.size());
        state.counters["batch_ms"] = median(times);
        state.counters["batch_ratio"] = median(ratios);
        const auto worst = std::max_element(ratios.begin(), ratios.end());
        state.counters["batch_ratio_max"] = ratios.empty() ? 0 : *worst;
        // Which batch, and its bare time: a short last batch pays the same
        // fixed costs as a whole one.
        if (!ratios.empty()) {
            state.counters["batch_worst_at"] = double(worst - ratios.begin());
            state.counters["batch_worst_bare_ms"] = median(m_bare[size_t(worst - ratios.begin())]);
        }
    }

private:
    struct Batch
    {
        QString sql;
        double ms = 0;
        int processor = -1;
    };
    std::mutex m_mutex;
    std::vector<Batch> m_run;
    qint64 m_longest = -1;
    int m_processor = -1;
    std::vector<std::vector<double>> m_ours;
    std::vector<std::vector<double>> m_bare;
};

// Whether the window's list holds every row of its reload, the batch loader
// stopped, and the reads that followed it (the counts, the tag names) ended.
bool listComplete(Main *m)
{
    return !m->controls().TimerUpdateSearch->isActive() && !m->docList().rowsComing() && Worker::unsettled() == 0;
}

// The same, held over a few turns of the event loop: nothing is left that
// starts another read.
bool waitForListComplete(Main *m)
{
    return waitUntil([m, settled = Stalls::Settled()]() mutable { return listComplete(m) && settled(); });
}

// The list query of the window's filters, search text and default sort, as
// its reader reads it (no heading was clicked).
ListQuery::Input windowListInput(Main *m)
{
    ListQuery::Input in;
    in.filters.record = m->navigation().activeRecordCondition();
    in.filters.trash = m->navigation().activeRecordCode().compare(QLatin1String("TR"), Qt::CaseInsensitive) == 0;
    in.filters.date = m->navigation().activeDateCondition();
    in.searchText = m->search().searchText();
    in.fullText = m->search().settings().SearchAll;
    const PreferencesSettings choices = m->preferences().settings();
    in.sort = ListQuery::defaultSort(choices.DefaultSort, choices.InverseSortDirection);
    return in;
}

bool writeSettings(bool passDone)
{
    SettingsValues values = Settings::beforeReading();
    values.LastOpenDB = kArchive;
    values.LastIndexUpdate = passDone ? QStringLiteral("2024-01-01") : QString();
    return Settings::writeFile(QDir(App::AppPath).filePath(QStringLiteral("Configurations.plist")),
                               Settings::text(values, QStringLiteral("kartovex"), QStringLiteral("4.6.0 (160)")))
        .ok();
}

// The window as the program starts it; null when the archive did not open.
// The start is `origin` (nowMs()), or the call when it is negative.
// `firstRowsMs`: from the start until the first rows are shown. `madeMs`:
// making and showing the window, before its first event. `completeMs`:
// from the start until the list holds every row. `stallMs`: the longest
// stall from the start (the window's making, its first paint and the
// opening of the archive included) until the start-up ended (the archive
// opened, its list and counts shown, a pass under way ended). `settledMs`:
// from the start until the list last became complete before the start-up
// ended (a second read of the list, after the pass, moves it).
std::unique_ptr<Main> startWindow(double *firstRowsMs = nullptr, double *madeMs = nullptr, double *stallMs = nullptr,
                                  double *completeMs = nullptr, double origin = -1, double *settledMs = nullptr)
{
    // The stall covers the whole start: the window's making and first paint too.
    StallProbe probe;
    probe.start();
    const double start = origin >= 0 ? origin : nowMs();
    auto m = std::make_unique<Main>();
    double firstRows = -1;
    // A step waits for the first page of each reload under way until one
    // shows rows; it captures this function's locals, and runs at the latest
    // while the window's start ends below.
    bool armed = false;
    const auto watchFirstRows = [&] {
        if (armed || firstRows >= 0 || !m->docList().rowsComing())
            return;
        armed = true;
        m->docList().afterListShown([&firstRows, &m, &armed, start] {
            armed = false;
            if (firstRows < 0 && m->controls().BVListItems->ListCount() > 0) {
                drawPending(m.get());
                firstRows = nowMs() - start;
            }
        });
    };
    m->app().Event_Open();
    m->show();
    const double made = nowMs() - start;
    double complete = -1;
    double settled = -1;
    bool wasComplete = false;
    const bool started = waitUntil([&] {
        watchFirstRows();
        const bool isComplete = firstRows >= 0 && listComplete(m.get());
        if (isComplete && !wasComplete) {
            drawPending(m.get());
            settled = nowMs() - start;
            if (complete < 0)
                complete = settled;
        }
        wasComplete = isComplete;
        return m->app().TimerOpenMode() == 0 && complete >= 0 && Worker::unsettled() == 0;
    });
    const double stall = probe.stop();
    if (!started || m->archive().settings().LastOpenDB != kArchive)
        return nullptr;
    if (firstRowsMs)
        *firstRowsMs = firstRows;
    if (madeMs)
        *madeMs = made;
    if (stallMs)
        *stallMs = stall;
    if (completeMs)
        *completeMs = complete;
    if (settledMs)
        *settledMs = settled;
    return m;
}

Main *g_window = nullptr;

Main *window()
{
    if (!g_window) {
        writeSettings(true);
        g_window = startWindow().release();
        // The window's start is no case's stall.
        g_ownStall = 0;
    }
    return g_window;
}

// The worst run: each run's result against the bare replay that followed it.
double worstRatio(const std::vector<double> &results, const std::vector<double> &bares)
{
    double worst = 0;
    for (size_t i = 0; i < std::min(results.size(), bares.size()); ++i) {
        if (bares[i] > 0)
            worst = std::max(worst, results[i] / bares[i]);
    }
    return worst;
}

// Whether the case must end without figures: a wait gave up since
// `before` (g_gaveUp then), so what it measured is no figure.
bool caseFailed(benchmark::State &state, int before)
{
    if (g_gaveUp == before)
        return false;
    g_ownStall = 0;
    state.SkipWithError("a wait gave up: no figure");
    return true;
}

// The case's longest stall without the host's stops (when they are
// watched), and the next case's starts from nothing.
void reportOwnStall(benchmark::State &state)
{
    if (HostStops::instance().watching())
        state.counters["stall_own_max_ms"] = g_ownStall;
    g_ownStall = 0;
}

// The bare side's ratio counters, named `prefix` + bare_ms, ratio and
// ratio_max.
void reportBare(benchmark::State &state, const std::string &prefix, const std::vector<double> &results,
                const std::vector<double> &bares)
{
    state.counters[prefix + "bare_ms"] = median(bares);
    state.counters[prefix + "ratio"] = median(bares) > 0 ? median(results) / median(bares) : 0;
    state.counters[prefix + "ratio_max"] = worstRatio(results, bares);
}

// `bares` were read through the map as the list's readers read, `plains`
// plainly (plain_*).
void report(benchmark::State &state, const std::vector<double> &stalls, const std::vector<double> &results,
            const std::vector<double> &bares, const std::vector<double> &plains = {})
{
    state.counters["stall_ms"] = median(stalls);
    state.counters["stall_max_ms"] = stalls.empty() ? 0 : *std::max_element(stalls.begin(), stalls.end());
    reportOwnStall(state);
    state.counters["result_ms"] = median(results);
    reportBare(state, "", results, bares);
    if (!plains.empty())
        reportBare(state, "plain_", results, plains);
}

// When a user's action ended (the click, the last key), when the list
// had drawn the first rows of its result, and when it had drawn it complete
// (every row listed, the count and totals line written, the list's work
// ended); -1 when not measured.
struct Shown
{
    double acted = 0;
    double drawn = -1;
    double complete = -1;
};

// Waits until the list's reload is complete and its work ended, then draws
// it: the moment it is on screen.
double drawnComplete(Main *m)
{
    waitUntil([m] { return listComplete(m); });
    drawPending(m);
    return nowMs();
}

// The statements of an action up to its first drawn rows, and up to its
// complete list.
struct Recorded
{
    QStringList drawn;
    QStringList complete;
};

// The bare side of each run of a list: its first rows and its complete
// result, read through the map and plainly.
struct BareTimes
{
    std::vector<double> drawn, plainDrawn, complete, plainComplete;

    // One replay each way of the statements of a run's complete result, on
    // `processor`.
    void add(BareReplay &bare, const Recorded &statements, int processor)
    {
        const BareReplay::Split mapped = bare.run(statements.complete, statements.drawn.size(), processor);
        const BareReplay::Split plain = bare.runPlain(statements.complete, statements.drawn.size(), processor);
        drawn.push_back(mapped.prefix);
        plainDrawn.push_back(plain.prefix);
        complete.push_back(mapped.whole);
        plainComplete.push_back(plain.whole);
    }
};

void reportComplete(benchmark::State &state, const std::vector<double> &results, const std::vector<double> &bares,
                    const std::vector<double> &plains)
{
    state.counters["complete_ms"] = median(results);
    reportBare(state, "complete_", results, bares);
    reportBare(state, "complete_plain_", results, plains);
}

// The first rows of the action's reload are drawn: their time, and the
// recorder's mark between the drawn and the complete result's statements.
void drawnNow(Main *m, StatementRecorder *recorder, Shown &times)
{
    if (times.drawn >= 0)
        return;
    if (recorder)
        recorder->mark();
    drawPending(m);
    times.drawn = nowMs();
}

// Types `word` at five keys a second into the search field, in one mode,
// from an empty field; the action ends at the last key. `recorder`, when
// given, records the statements from the last key to the complete list,
// marked at the drawn rows; `batches`, when given, times the last key's.
Shown typeWord(Main *m, bool fullText, const QString &word, StatementRecorder *recorder = nullptr,
               BatchTimes *batches = nullptr)
{
    useFullTextSearch(m, fullText);
    m->controls().BVSearchField1->Text(QString());
    waitForListComplete(m);
    int typed = 0;
    Shown times;
    for (int k = 0; k < word.size(); ++k) {
        QTimer::singleShot(k * kKeyGapMs, m, [&, k] {
            if (k + 1 == word.size()) {
                if (recorder)
                    recorder->start();
                if (batches)
                    batches->start();
                times.acted = nowMs();
            }
            typed = k + 1;
            m->controls().BVSearchField1->AddText(word.mid(k, 1));
            // The last key's reload: its first page shown.
            if (typed == word.size())
                m->docList().afterListShown([&] { drawnNow(m, recorder, times); });
        });
    }
    waitUntil([&] { return times.drawn >= 0; });
    times.complete = drawnComplete(m);
    if (recorder)
        recorder->stop();
    return times;
}

// The statements of a user's action, recorded once: `act` runs it with
// the recorder given (its connections opened anew, warm again after one more
// untimed action without it).
Recorded statementsOf(Main *m, const std::function<void(StatementRecorder *)> &act)
{
    Recorded recorded;
    {
        StatementRecorder recorder(m);
        act(&recorder);
        recorded = {recorder.marked(), recorder.statements()};
    }
    act(nullptr);
    return recorded;
}

// Types `word` at five keys a second into the search field, in one mode:
// from the last key until the list has drawn its first rows, and its
// complete result, beside the statements that key ran up to each.
void typing(benchmark::State &state, bool fullText, const QString &word)
{
    const int gaveUp = g_gaveUp;
    Main *m = window();
    if (!m) {
        state.SkipWithError("the archive did not open");
        return;
    }
    BatchTimes batches;
    const Recorded statements =
        statementsOf(m, [&](StatementRecorder *recorder) { typeWord(m, fullText, word, recorder); });
    BareReplay bare;
    bare.warm(statements.complete);
    std::vector<double> stalls, results, completes;
    BareTimes bares;
    for (auto _ : state) {
        StallProbe probe;
        probe.start();
        const Shown times = typeWord(m, fullText, word, nullptr, &batches);
        stalls.push_back(probe.stop());
        results.push_back(times.drawn - times.acted);
        completes.push_back(times.complete - times.acted);
        state.SetIterationTime((times.drawn - times.acted) / 1000.0);
        bares.add(bare, statements, batches.listProcessor());
    }
    if (caseFailed(state, gaveUp))
        return;
    report(state, stalls, results, bares.drawn, bares.plainDrawn);
    reportComplete(state, completes, bares.complete, bares.plainComplete);
    state.counters["rows"] = double(m->controls().BVListItems->ListCount());
    state.counters["statements"] = double(statements.complete.size());
}

// The peak (VmHWM) starts again from the present size.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Runs `start` and waits until `ended` holds and the list's reload is done;
// reports the memory before, at the peak and after (the resident set, and
// the program's own memory as own_*), beside the longest stall of the
// window's thread, the longest once the run's own thread has ended
// (`workerEnded`, asked on another thread) and the time the run took.
void memoryOfRun(benchmark::State &state, const std::function<void()> &start,
                 const std::function<bool()> &ended, const std::function<bool()> &workerEnded)
{
    std::vector<double> befores, peaks, ends, stalls, endStalls, seconds, ownBefores, ownPeaks, ownEnds;
    for (auto _ : state) {
        waitUntil(Stalls::Settled());
        const double before = OwnMemory::statusMb("VmRSS");
        const double ownBefore = OwnMemory::nowMb();
        resetPeak();
        OwnMemory::Peak own;
        std::atomic<bool> started{false};
        StallProbe probe;
        probe.start([&] { return started.load() && workerEnded(); });
        const double began = nowMs();
        start();
        started = true;
        const bool done = waitUntil([&, settled = Stalls::Settled()]() mutable { return ended() && settled(); }, 1800000, 10);
        const double took = nowMs() - began;
        stalls.push_back(probe.stop());
        endStalls.push_back(probe.longestAfter());
        const double ownPeak = own.stop();
        if (!done) {
            state.SkipWithError("the run did not end");
            return;
        }
        befores.push_back(before);
        peaks.push_back(OwnMemory::statusMb("VmHWM"));
        ends.push_back(OwnMemory::statusMb("VmRSS"));
        ownBefores.push_back(ownBefore);
        ownPeaks.push_back(ownPeak);
        ownEnds.push_back(OwnMemory::nowMb());
        seconds.push_back(took / 1000.0);
        state.SetIterationTime(took / 1000.0);
    }
    state.counters["before_mb"] = median(befores);
    state.counters["peak_mb"] = median(peaks);
    state.counters["end_mb"] = median(ends);
    state.counters["peak_above_mb"] = median(peaks) - median(befores);
    state.counters["end_above_mb"] = median(ends) - median(befores);
    state.counters["own_before_mb"] = median(ownBefores);
    state.counters["own_peak_mb"] = median(ownPeaks);
    state.counters["own_peak_above_mb"] = median(ownPeaks) - median(ownBefores);
    state.counters["own_end_mb"] = median(ownEnds);
    state.counters["stall_max_ms"] = *std::max_element(stalls.begin(), stalls.end());
    reportOwnStall(state);
    state.counters["end_stall_max_ms"] = *std::max_element(endStalls.begin(), endStalls.end());
    state.counters["run_s"] = median(seconds);
}

bool rebuildEnded(Main *m)
{
    return !m->intake().ThreadDocIndex_Running();
}

} // namespace

// The figures of one start of the program, in a process of its own.
struct StartFigures
{
    double firstRows = -1;
    double complete = -1;
    double made = -1;
    double stall = -1;
    double ended = -1; // until the start-up ended (a pass under way included)
    // The longest stall from the application's making in the launched
    // process until the start's work beside the window (the page check of
    // the archive, the list reader's warm-up) ended too.
    double launchStall = -1;
    // The longest of those stalls without the host's stops; -1 when they
    // were not watched.
    double ownStall = -1;
    // When the list last became complete, and how many times the whole
    // list's IDs were read (a read in two halves counts once), until the
    // start-up ended.
    double settled = -1;
    double listReads = -1;
};

// The environment that makes this program a start of the window alone
// (startChild()): the data folder, and when it was launched (nowMs()).
const char *const kChildFolder = "KARTOVEX_BENCH_START_FOLDER";
const char *const kChildLaunched = "KARTOVEX_BENCH_START_LAUNCHED";

// Starts this program again as the window's start alone, timed from the
// moment before it is launched (the process's own start, its libraries
// loaded and the application made, included); nullopt when it failed.
static std::optional<StartFigures> launchStart()
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildFolder), g_support);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double launched = nowMs();
    environment.insert(QString::fromLatin1(kChildLaunched), QString::number(launched, 'f', 3));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> values = child.readAllStandardOutput().trimmed().split(' ');
    if (values.size() != 9)
        return std::nullopt;
    return StartFigures{values[0].toDouble(), values[1].toDouble(), values[2].toDouble(), values[3].toDouble(),
                        values[4].toDouble(), values[5].toDouble(), values[6].toDouble(), values[7].toDouble(),
                        values[8].toDouble()};
}

// The child's side of launchStart(): the window started on the data folder,
// its figures written to the standard output.
static int startChild(int argc, char **argv)
{
    const double launched = qEnvironmentVariable(kChildLaunched).toDouble();
    HostStops::instance();
    // As the program starts.
    const std::unique_ptr<QObject> ahead = Main::startBeforeApplication();
    QApplication app(argc, argv);
    ChildProgram::setFolder(QStringLiteral(KARTOVEX_PROGRAMS_DIR));
    // From here on the thread can answer; the whole start, until its work
    // beside the window ended, counts.
    StallProbe whole;
    whole.start();
    if (!App::Event_Open(qEnvironmentVariable(kChildFolder)))
        return 1;
    StartFigures figures;
    // The list's reads of its IDs: the whole list's statement (no IDs bound,
    // no slice), or one of its two halves.
    std::atomic<int> wholeReads{0}, halfReads{0};
    Database::setStatementObserver([&wholeReads, &halfReads](const QString &sql) {
        static const QRegularExpression idList(QStringLiteral("^SELECT ID\\b.* FROM Item (LEFT OUTER JOIN DocIndex ON \\S+ )?where "),
                                               QRegularExpression::CaseInsensitiveOption);
        if (!idList.match(sql).hasMatch() || sql.contains(QLatin1String("json_each"))
            || sql.contains(QLatin1String(" LIMIT "), Qt::CaseInsensitive))
            return;
        static const QRegularExpression half(QStringLiteral("Item\\.ID (<=|>) -?\\d+"));
        ++(half.match(sql).hasMatch() ? halfReads : wholeReads);
    });
    auto m = startWindow(&figures.firstRows, &figures.made, &figures.stall, &figures.complete, launched, &figures.settled);
    figures.ended = nowMs() - launched;
    if (!m)
        return 1;
    waitUntil([&m, settled = Stalls::Settled()]() mutable { return !m->archive().archiveBusy() && settled(); });
    figures.launchStall = whole.stop();
    // A start that waited past a cap gives no figures.
    if (g_gaveUp > 0)
        return 1;
    Database::setStatementObserver(nullptr);
    figures.listReads = wholeReads.load() + halfReads.load() / 2.0;
    std::printf("%.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.1f\n", figures.firstRows, figures.complete, figures.made,
                figures.stall, figures.ended, figures.launchStall, HostStops::instance().watching() ? g_ownStall : -1.0,
                figures.settled, figures.listReads);
    return 0;
}

// A start of the program on a warm cache, from the launch of its process
// until the first rows are drawn, and until the list is complete.
static void BM_Start_WarmCache(benchmark::State &state)
{
    std::vector<double> firsts, stalls, made, completes, launchStalls, ownStalls, settles, reads;
    // An earlier session of the user's read the archive whole (its pages are
    // in the system's cache).
    {
        const QString file = QDir(App::DBPath).filePath(kArchive);
        ArchiveSession earlier;
        earlier.setFile(file);
        if (!OpeningCheck::run(file) || !earlier.open()) {
            state.SkipWithError("the archive did not open");
            return;
        }
    }
    for (auto _ : state) {
        writeSettings(true);
        const std::optional<StartFigures> start = launchStart();
        if (!start) {
            state.SkipWithError("the archive did not open");
            return;
        }
        firsts.push_back(start->firstRows);
        stalls.push_back(start->stall);
        made.push_back(start->made);
        completes.push_back(start->complete);
        settles.push_back(start->settled);
        reads.push_back(start->listReads);
        launchStalls.push_back(start->launchStall);
        ownStalls.push_back(start->ownStall);
        state.SetIterationTime(start->firstRows / 1000.0);
    }
    state.counters["first_rows_ms"] = median(firsts);
    state.counters["list_complete_ms"] = median(completes);
    state.counters["list_settled_ms"] = median(settles);
    state.counters["list_reads"] = median(reads);
    state.counters["launch_stall_ms"] = median(launchStalls);
    state.counters["launch_stall_max_ms"] = *std::max_element(launchStalls.begin(), launchStalls.end());
    if (*std::min_element(ownStalls.begin(), ownStalls.end()) >= 0)
        state.counters["launch_stall_own_max_ms"] = *std::max_element(ownStalls.begin(), ownStalls.end());
    state.counters["window_made_ms"] = median(made);
    state.counters["stall_ms"] = median(stalls);
    state.counters["stall_max_ms"] = *std::max_element(stalls.begin(), stalls.end());
}
BENCHMARK(BM_Start_WarmCache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A new machine: no settings, so the start-up runs the maintenance pass.
static void BM_Start_FirstRunWithPass(benchmark::State &state)
{
    std::vector<double> firsts, stalls, passes, completes, settles, reads;
    for (auto _ : state) {
        writeSettings(false);
        const std::optional<StartFigures> start = launchStart();
        if (!start) {
            state.SkipWithError("the archive did not open");
            return;
        }
        passes.push_back(start->ended);
        firsts.push_back(start->firstRows);
        stalls.push_back(start->stall);
        completes.push_back(start->complete);
        settles.push_back(start->settled);
        reads.push_back(start->listReads);
        state.SetIterationTime(start->firstRows / 1000.0);
    }
    state.counters["first_rows_ms"] = median(firsts);
    state.counters["list_complete_ms"] = median(completes);
    state.counters["list_settled_ms"] = median(settles);
    state.counters["list_reads"] = median(reads);
    state.counters["until_pass_end_ms"] = median(passes);
    state.counters["stall_ms"] = median(stalls);
    state.counters["stall_max_ms"] = *std::max_element(stalls.begin(), stalls.end());
}
BENCHMARK(BM_Start_FirstRunWithPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_Typing_Metadata(benchmark::State &state) { typing(state, false, QStringLiteral("electro")); }
BENCHMARK(BM_Typing_Metadata)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);

static void BM_Typing_FullText(benchmark::State &state) { typing(state, true, QStringLiteral("vidange")); }
BENCHMARK(BM_Typing_FullText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A click on the folder row of `code` (another than the marked one); the
// action ends with the click. `recorder`, when given, records the
// statements from the click to the complete list, marked at the drawn rows.
Shown clickFolder(Main *m, const QString &code, StatementRecorder *recorder = nullptr)
{
    const int row = NavControls::navList(*m).findRow(NavRows::CellCode, code);
    waitForListComplete(m);
    Shown times;
    if (recorder)
        recorder->start();
    times.acted = nowMs();
    NavControls::click(*m, row);
    m->docList().afterListShown([&] { drawnNow(m, recorder, times); });
    waitUntil([&] { return times.drawn >= 0; });
    times.complete = drawnComplete(m);
    if (recorder)
        recorder->stop();
    return times;
}

// Clicks on a folder row: from the click until the list has drawn its first
// rows, and its complete list, beside the statements of the same click up to
// each. Argument: 0 Factures (IN), 1 Documents (RE); before each click the
// other folder is shown.
static void BM_FolderClick(benchmark::State &state)
{
    const int gaveUp = g_gaveUp;
    Main *m = window();
    if (!m) {
        state.SkipWithError("the archive did not open");
        return;
    }
    useFullTextSearch(m, false);
    m->controls().BVSearchField1->Text(QString());
    waitUntil(Stalls::Settled());
    const QStringList codes{QStringLiteral("IN"), QStringLiteral("RE")};
    const QString code = codes[int(state.range(0))];
    const QString other = codes[1 - int(state.range(0))];
    BatchTimes batches;
    const Recorded statements = statementsOf(m, [&](StatementRecorder *recorder) {
        clickFolder(m, other);
        clickFolder(m, code, recorder);
    });
    BareReplay bare;
    bare.warm(statements.complete);
    std::vector<double> stalls, results, completes;
    BareTimes bares;
    for (auto _ : state) {
        clickFolder(m, other);
        StallProbe probe;
        probe.start();
        batches.start();
        const Shown times = clickFolder(m, code);
        stalls.push_back(probe.stop());
        batches.end(bare);
        results.push_back(times.drawn - times.acted);
        completes.push_back(times.complete - times.acted);
        state.SetIterationTime((times.drawn - times.acted) / 1000.0);
        bares.add(bare, statements, batches.listProcessor());
    }
    if (caseFailed(state, gaveUp))
        return;
    report(state, stalls, results, bares.drawn, bares.plainDrawn);
    reportComplete(state, completes, bares.complete, bares.plainComplete);
    batches.report(state);
    state.counters["rows"] = double(m->controls().BVListItems->ListCount());
    state.counters["statements"] = double(statements.complete.size());
}
BENCHMARK(BM_FolderClick)->ArgName("documents")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// The window showing the list of every record in one search mode, the
// search field empty, its list complete; null (the case skipped) when the
// archive did not open.
static Main *wholeListWindow(benchmark::State &state, bool fullText)
{
    Main *m = window();
    if (!m) {
        state.SkipWithError("the archive did not open");
        return nullptr;
    }
    useFullTextSearch(m, fullText);
    m->controls().BVSearchField1->Text(QString());
    waitUntil([m] { return listComplete(m); });
    NavControls::click(*m, NavControls::navList(*m).findRow(NavRows::CellCode, QStringLiteral("DB")));
    waitUntil([m] { return listComplete(m); });
    return m;
}

// A reload of the list of every record: when its first rows are drawn, and
// when the list holds them all, drawn, beside the statements of the same
// reload up to each.
Shown reloadWhole(Main *m, StatementRecorder *recorder = nullptr)
{
    waitForListComplete(m);
    Shown times;
    if (recorder)
        recorder->start();
    times.acted = nowMs();
    m->docList().SubReadItem();
    m->docList().afterListShown([&] { drawnNow(m, recorder, times); });
    waitUntil([&] { return times.drawn >= 0; });
    times.complete = drawnComplete(m);
    if (recorder)
        recorder->stop();
    return times;
}

static void BM_ListComplete(benchmark::State &state)
{
    const int gaveUp = g_gaveUp;
    Main *m = wholeListWindow(state, false);
    if (!m)
        return;
    BatchTimes batches;
    const Recorded statements = statementsOf(m, [m](StatementRecorder *recorder) { reloadWhole(m, recorder); });
    BareReplay bare;
    bare.warm(statements.complete);
    std::vector<double> stalls, results, firsts;
    BareTimes bares;
    for (auto _ : state) {
        StallProbe probe;
        probe.start();
        batches.start();
        const Shown times = reloadWhole(m);
        stalls.push_back(probe.stop());
        batches.end(bare);
        results.push_back(times.complete - times.acted);
        firsts.push_back(times.drawn - times.acted);
        state.SetIterationTime((times.complete - times.acted) / 1000.0);
        bares.add(bare, statements, batches.listProcessor());
    }
    if (caseFailed(state, gaveUp))
        return;
    report(state, stalls, results, bares.complete, bares.plainComplete);
    state.counters["first_rows_ms"] = median(firsts);
    reportBare(state, "first_rows_", firsts, bares.drawn);
    reportBare(state, "first_rows_plain_", firsts, bares.plainDrawn);
    batches.report(state);
    state.counters["rows"] = double(m->controls().BVListItems->ListCount());
    state.counters["statements"] = double(statements.complete.size());
}
BENCHMARK(BM_ListComplete)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// Full-text mode with an empty search field: a reload of the list of every
// record, until its ID list and first page are shown, beside the bare read
// of the same ID list and first page on the processor the list's reader
// read its ID list on.
static void BM_FullTextEmptyField(benchmark::State &state)
{
    const int gaveUp = g_gaveUp;
    Main *m = wholeListWindow(state, true);
    if (!m)
        return;
    // Through the map as the list's reader reads, and plainly.
    sqlite3 *mapped = BenchData::openBare(QDir(App::DBPath).filePath(kArchive), true);
    sqlite3 *plain = BenchData::openBare(QDir(App::DBPath).filePath(kArchive), false);
    // The ID list and first page of `input`: their time in ms.
    const auto bareRead = [](sqlite3 *bare, const ListQuery::Input &input) {
        const double start = nowMs();
        QVector<qint64> ids;
        bareStatement(bare, ListQuery::idList(input), &ids);
        bareStatement(bare, ListQuery::rowsOf(ids.mid(0, ListQuery::FirstPage)));
        return nowMs() - start;
    };
    // The list's readers opened again to report where they ran, and warm
    // after one untimed reload, as the bare side is.
    BatchTimes batches;
    connectAnew(m);
    m->docList().SubReadItem();
    waitForListComplete(m);
    bareRead(mapped, windowListInput(m));
    bareRead(plain, windowListInput(m));
    std::vector<double> stalls, results, bares, plains;
    for (auto _ : state) {
        StallProbe probe;
        probe.start();
        batches.start();
        const double start = nowMs();
        bool firstPage = false;
        m->docList().SubReadItem();
        m->docList().afterListShown([&firstPage] { firstPage = true; });
        waitUntil([&firstPage] { return firstPage; });
        drawPending(m);
        const double shown = nowMs() - start;
        stalls.push_back(probe.stop());
        results.push_back(shown);
        state.SetIterationTime(shown / 1000.0);
        waitUntil([m] { return listComplete(m); });
        const ListQuery::Input input = windowListInput(m);
        const OnProcessor on(batches.listProcessor());
        bares.push_back(bareRead(mapped, input));
        plains.push_back(bareRead(plain, input));
    }
    sqlite3_close(mapped);
    sqlite3_close(plain);
    useFullTextSearch(m, false);
    if (caseFailed(state, gaveUp))
        return;
    report(state, stalls, results, bares, plains);
    state.counters["rows"] = double(m->controls().BVListItems->ListCount());
}
BENCHMARK(BM_FullTextEmptyField)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Edits the reference of the list's row `row` in the form and saves it;
// the action ends with the click on Save, and the row is drawn once the list
// page shows it with the new text, still current. As a user does, the edit
// waits for the form to show its record (its fields take input once the
// record and its pages are in). `recorder`, when given,
// records the statements in between. `counted`: when the list's work
// (the tags read aside, the counts) had ended too. A `tag` becomes the
// record's only tag.
Shown saveEdit(Main *m, qint64 row, const QString &reference, StatementRecorder *recorder = nullptr,
               double *counted = nullptr, const QString &tag = {})
{
    const QString id = m->controls().BVListItems->Cell(row, DocRow::CellID);
    m->controls().BVListItems->setListIndex(row);
    emit m->controls().ButtonEdit->Action();
    waitUntil([m] { return m->controls().FieldReference->isEnabled(); });
    m->controls().FieldReference->setText(reference);
    if (!tag.isEmpty())
        m->controls().BVTags1->setValue(tag);
    // The form's suggestions, read as its fields were filled, are no part of the save.
    waitUntil([settled = Stalls::Settled()]() mutable { return settled(); });
    Shown times;
    if (recorder)
        recorder->start();
    times.acted = nowMs();
    emit m->controls().ButtonSave->clicked();
    waitUntil([&] {
        const qint64 current = m->controls().BVListItems->ListIndex();
        return m->controls().BVListItems->isVisible() && current >= 0 && m->controls().BVListItems->Cell(current, DocRow::CellID) == id
               && m->controls().BVListItems->Cell(current, DocRow::CellReference) == reference;
    });
    if (recorder)
        recorder->stop();
    drawPending(m);
    times.drawn = nowMs();
    waitUntil([] { return Worker::unsettled() == 0; });
    if (counted)
        *counted = nowMs();
    return times;
}

// A record of the first page edited in the form (its reference) and saved,
// until the list draws its row with the new text, still selected, beside
// the statements of the same save (its write run on a connection of its own,
// the reading back of its row) replayed on the same file. With new_tag:1
// each save gives the record a tag name no record carries, so the tag names
// are read again (a pass over every record).
static void BM_Save(benchmark::State &state)
{
    const int gaveUp = g_gaveUp;
    const bool newTag = state.range(0) == 1;
    const auto tag = [newTag](int n) { return newTag ? QStringLiteral("Bench tag %1").arg(n) : QString(); };
    Main *m = window();
    if (!m) {
        state.SkipWithError("the archive did not open");
        return;
    }
    // The opening's check of the archive's pages holds every write until it
    // ends: a save before then is refused, and its message waits for a click.
    if (!waitUntil([m] { return !OpeningCheck::writesHeld(m->session().file()); }, 600000)) {
        state.SkipWithError("the archive's check did not end");
        return;
    }
    useFullTextSearch(m, false);
    m->controls().BVSearchField1->Text(QString());
    // The default sort (document date): an edited reference keeps the row in place.
    m->docList().SubClearUserSort();
    NavControls::click(*m, NavControls::navList(*m).findRow(NavRows::CellCode, QStringLiteral("DB")));
    waitForListComplete(m);
    constexpr qint64 row = 3;
    int n = 0;
    const QStringList statements = statementsOf(m, [&](StatementRecorder *recorder) {
        ++n;
        saveEdit(m, row, QStringLiteral("Bench edit %1").arg(n), recorder, nullptr, tag(n));
    }).complete;
    BareReplay bare(true);
    bare.warm(statements);
    std::vector<double> stalls, results, bares, plains, counts;
    for (auto _ : state) {
        StallProbe probe;
        probe.start();
        double counted = 0;
        ++n;
        const Shown times = saveEdit(m, row, QStringLiteral("Bench edit %1").arg(n), nullptr, &counted, tag(n));
        stalls.push_back(probe.stop());
        results.push_back(times.drawn - times.acted);
        counts.push_back(counted - times.acted);
        state.SetIterationTime((times.drawn - times.acted) / 1000.0);
        plains.push_back(bare.runPlain(statements));
        bares.push_back(bare.run(statements));
    }
    if (caseFailed(state, gaveUp))
        return;
    // The save's writer and the window's connection read plainly.
    report(state, stalls, results, plains);
    reportBare(state, "mapped_", results, bares);
    state.counters["with_counts_ms"] = median(counts);
    state.counters["statements"] = double(statements.size());
}
BENCHMARK(BM_Save)->ArgName("new_tag")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

// The magnifier menu over ten archives of 10,000 records (hard links of one
// generated archive) beside the open one; argument 1: full-text mode.
static void BM_SearchMenu_TenArchives(benchmark::State &state)
{
    const int gaveUp = g_gaveUp;
    Main *m = window();
    const QString other = BenchData::ensureArchive(10000);
    if (!m || other.isEmpty()) {
        state.SkipWithError("no archives");
        return;
    }
    const QStringList links = linkTenArchives(other, QStringLiteral("Other"));
    if (links.isEmpty()) {
        state.SkipWithError("the archives could not be linked");
        return;
    }
    const QString typed = lastReference(other);
    const bool fullText = state.range(0) == 1;
    useFullTextSearch(m, fullText);
    m->controls().BVSearchField1->Text(typed);
    waitUntil(Stalls::Settled());

    std::vector<double> stalls, shownTimes, filledTimes, bares;
    for (auto _ : state) {
        double start = 0, shown = -1, filled = -1;
        // Looks at the menu from inside its own loop, and closes it once full.
        QTimer look;
        look.setInterval(1);
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            if (shown < 0)
                shown = nowMs() - start;
            for (QAction *a : menu->actions()) {
                if (a->menu() && a->menu()->actions().size() == 10) {
                    filled = nowMs() - start;
                    menu->close();
                }
            }
        });
        look.start();
        StallProbe probe;
        probe.start();
        start = nowMs();
        emit m->controls().BVSearchField1->Menu();
        stalls.push_back(probe.stop());
        look.stop();
        if (filled < 0) {
            state.SkipWithError("the menu never held the ten archives");
            break;
        }
        shownTimes.push_back(shown);
        filledTimes.push_back(filled);
        state.SetIterationTime(filled / 1000.0);

        // The program's own statement and values: the typed text folded
        // and between "%" (a value without them compares whole texts, and
        // gives up on a record's text at its first differing character).
        const OtherArchives::Query query = OtherArchives::matchQuery(typed, fullText);
        const QByteArray sql = query.sql.toUtf8();
        bool ran = true;
        const double bareStart = nowMs();
        for (const QString &link : std::as_const(links)) {
            // The other archives are read plainly, as the program reads them.
            sqlite3 *bare = BenchData::openBare(link, false);
            sqlite3_stmt *stmt = nullptr;
            if (sqlite3_prepare_v2(bare, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
                ran = false;
            } else {
                BenchData::bindValues(stmt, query.values);
                const int rc = sqlite3_step(stmt);
                ran = ran && (rc == SQLITE_ROW || rc == SQLITE_DONE);
            }
            sqlite3_finalize(stmt);
            sqlite3_close(bare);
        }
        bares.push_back(nowMs() - bareStart);
        if (!ran) {
            // a statement that did not run is no bare time
            state.SkipWithError("the bare statement did not run");
            break;
        }
    }
    for (const QString &link : std::as_const(links))
        QFile::remove(link);
    m->controls().BVSearchField1->Text(QString());
    waitUntil(Stalls::Settled());
    if (caseFailed(state, gaveUp))
        return;
    report(state, stalls, filledTimes, bares);
    state.counters["menu_shown_ms"] = median(shownTimes);
}
BENCHMARK(BM_SearchMenu_TenArchives)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The text-index rebuild of every PDF page. Arg 0: started from the
// preferences as the user does, its box ticked and Démarrer clicked: the
// maintenance run (indexes, pass, compaction, statistics), then the rebuild,
// each ending with its message, answered at once. Arg 1: started
// by the opening of the archive, which waits for it (the mark an upgrade
// leaves); the archive is opened again for it. Arg 2: as arg 0, the pages of
// 5,000 records (10,000 pages) first made letters with an embedded font
// (the window's archive keeps them for the cases after it). Arg 3: as arg 2,
// with the PDF files of the folder KARTOVEX_BENCH_PAGES in turn (pages other
// programs made; each should hold the text "Facture 2024-118"); skipped
// without it.
static void BM_Reindex_Memory(benchmark::State &state)
{
    Main *m = window();
    if (!m) {
        state.SkipWithError("the archive did not open");
        return;
    }
    const bool atOpening = state.range(0) == 1;
    if (state.range(0) == 3) {
        const QDir folder(qEnvironmentVariable("KARTOVEX_BENCH_PAGES"));
        const QStringList files = folder.path() == QLatin1String(".")
                                      ? QStringList()
                                      : folder.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
        if (files.isEmpty()) {
            state.SkipWithError("no KARTOVEX_BENCH_PAGES folder of PDF files");
            return;
        }
        waitUntil([m, settled = Stalls::Settled()]() mutable { return !m->archive().archiveBusy() && settled(); }, 1800000, 10);
        TestSql::Connection archive(QDir(App::DBPath).filePath(kArchive));
        bool written = TestSql::connect(archive);
        for (qsizetype i = 0; written && i < files.size(); ++i) {
            QFile file(folder.filePath(files[i]));
            written = file.open(QIODevice::ReadOnly)
                      && TestSql::exec(archive,
                                       QStringLiteral("UPDATE Scan SET Image=? WHERE ItemID<=5000 AND ItemID % ? = ?"),
                                       {file.readAll(), qint64(files.size()), qint64(i)});
        }
        if (!written || !TestSql::commit(archive)) {
            state.SkipWithError("the pages could not be written");
            return;
        }
    }
    if (state.range(0) == 2) {
        // The pages of the first 5,000 records become letters the toolkit
        // wrote, its font embedded: the PDF library reads them, in the text
        // program.
        waitUntil([m, settled = Stalls::Settled()]() mutable { return !m->archive().archiveBusy() && settled(); }, 1800000, 10);
        TestSql::Connection archive(QDir(App::DBPath).filePath(kArchive));
        const QByteArray letter = TestBytes::pdf({QStringLiteral("Facture 2024-118\nGarage du Lac\nVidange et "
                                                                 "pneumatiques\nMontant 412,50 EUR")});
        if (!TestSql::connect(archive)
            || !TestSql::exec(archive, QStringLiteral("UPDATE Scan SET Image=? WHERE ItemID<=5000"), {letter})
            || !TestSql::commit(archive)) {
            state.SkipWithError("the pages could not be written");
            return;
        }
    }
    BVMsg::setScript([](const BVMsg::Shown &) { return QStringLiteral("yes"); });
    // The window's own rebuild. Each run has a folder of its own, which its
    // thread removes at the run's end, before the end step on the window's
    // thread: a new folder tells that this case's run began (an opening
    // starts it only once its check of the file is done, so the case ends
    // with the run's own end, not before its start), and its removal that
    // the run's thread ended.
    struct RunFolder
    {
        std::mutex mutex;
        QStringList before;
        QString seen;
    };
    auto runFolder = std::make_shared<RunFolder>();
    // The runs' folders in the caches folder, where the window's rebuild makes them.
    const auto runFolders = [] { return QDir(App::CachesPath).entryList({QStringLiteral("index-*")}, QDir::Dirs); };
    const auto newRunSeen = [runFolder, runFolders] {
        const QStringList folders = runFolders();
        std::lock_guard lock(runFolder->mutex);
        for (const QString &folder : folders) {
            if (!runFolder->before.contains(folder))
                runFolder->seen = QDir(App::CachesPath).filePath(folder);
        }
        return !runFolder->seen.isEmpty();
    };
    const auto runEnded = [runFolder] {
        std::lock_guard lock(runFolder->mutex);
        return !runFolder->seen.isEmpty() && !QFileInfo::exists(runFolder->seen);
    };
    WinPrefs *prefs = atOpening ? nullptr : openPreferences(*m);
    std::atomic<bool> maintaining{false};
    bool refused = false;
    // The button refuses, and a new opening waits, while the first opening's
    // check of the file goes on.
    waitUntil([m] { return !m->archive().archiveBusy(); }, 1800000, 10);
    if (prefs)
        prefs->CheckDocIndex->setChecked(true);
    memoryOfRun(state, [m, atOpening, runFolder, runFolders, prefs, &maintaining, &refused] {
        {
            const QStringList folders = runFolders();
            std::lock_guard lock(runFolder->mutex);
            runFolder->before = folders;
            runFolder->seen.clear();
        }
        if (!atOpening) {
            prefs->ButtonVacuum_Action();
            maintaining = prefs->maintenanceRunning();
            refused = !maintaining;
            return;
        }
        {
            TestSql::Connection archive(QDir(App::DBPath).filePath(kArchive));
            if (!TestSql::connect(archive) || !IndexPending::mark(archive) || !TestSql::commit(archive))
                return;
        }
        m->archive().SubDBOpen(kArchive);
    }, [m, newRunSeen, runEnded, prefs, &maintaining, &refused] {
        if (prefs)
            maintaining = prefs->maintenanceRunning();
        return refused || (!maintaining && newRunSeen() && runEnded() && rebuildEnded(m));
    }, runEnded);
    if (refused)
        state.SkipWithError("the preferences refused the run");
    if (state.range(0) >= 2) {
        // Their text was read back: the case measured what it says.
        TestSql::Connection archive(QDir(App::DBPath).filePath(kArchive));
        auto found = TestSql::connect(archive)
                         ? TestSql::select(archive, QStringLiteral("SELECT count(*) FROM DocIndex WHERE ItemID<=5000 "
                                                                   "AND OCR LIKE '%facture 2024-118%'"))
                         : nullptr;
        state.counters["embedded_pages_read"] = found && !found->atEnd() ? double(found->integer(0)) : -1;
    }
    if (prefs) {
        prefs->CheckDocIndex->setChecked(false);
        prefs->close();
    }
    BVMsg::setScript({});
}
BENCHMARK(BM_Reindex_Memory)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// The maintenance pass over every record. Arg 0: as the first start of a new
// machine runs it. Arg 1: the preferences' run (indexes, the pass, the
// compaction of the file, the statistics), its message answered at once.
static void BM_MaintenancePass_Memory(benchmark::State &state)
{
    Main *m = window();
    if (!m) {
        state.SkipWithError("the archive did not open");
        return;
    }
    // The runs wait for, or are refused during, the opening's check of the file.
    waitUntil([m] { return !m->archive().archiveBusy(); }, 1800000, 10);
    if (state.range(0) == 0) {
        // The pass is the one job off the window's thread until its end
        // step reloads the list.
        memoryOfRun(state, [m] { m->archive().SubUpdateDBIndex(); }, [] { return Worker::unsettled() == 0; },
                    [] { return Worker::running() == 0; });
        return;
    }
    BVMsg::setScript([](const BVMsg::Shown &) { return QStringLiteral("ok"); });
    WinPrefs *prefs = openPreferences(*m);
    prefs->CheckDocIndex->setChecked(false);
    std::atomic<bool> running{false};
    bool refused = false;
    memoryOfRun(state, [prefs, &running, &refused] {
        prefs->ButtonVacuum_Action();
        running = prefs->maintenanceRunning();
        refused = !running;
    }, [prefs, &running] {
        running = prefs->maintenanceRunning();
        return !running;
    }, [&running] { return !running.load(); });
    if (refused)
        state.SkipWithError("the preferences refused the run");
    prefs->close();
    BVMsg::setScript({});
}
BENCHMARK(BM_MaintenancePass_Memory)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// The maintenance pass over an archive that needs nothing (the pass went
// over it once first), on a connection of its own as the start runs it: its
// time, the write transactions it opens (each keeps every other program from
// writing to the archive meanwhile) and the records it saved.
static void BM_MaintenancePass_NothingToDo(benchmark::State &state)
{
    const QString file = QDir(App::DBPath).filePath(kArchive);
    const auto pass = [&file] {
        QObject receiver;
        MaintenanceRun run;
        std::optional<Maintenance::PassResult> result;
        if (run.start(file, QLocale(), &receiver, [&result](const Maintenance::PassResult &ended) { result = ended; }))
            waitUntil([&result] { return result.has_value(); }, 1800000, 10);
        return result;
    };
    if (!pass()) {
        state.SkipWithError("the pass did not end");
        return;
    }
    std::atomic<int> begins{0};
    Database::setStatementObserver([&begins](const QString &sql) {
        if (sql.startsWith(QLatin1String("BEGIN"), Qt::CaseInsensitive))
            ++begins;
    });
    std::vector<double> seconds, transactions, saved;
    for (auto _ : state) {
        begins = 0;
        const double start = nowMs();
        const std::optional<Maintenance::PassResult> result = pass();
        const double took = nowMs() - start;
        if (!result || !result->errors.isEmpty()) {
            state.SkipWithError("the pass did not end, or failed");
            break;
        }
        seconds.push_back(took / 1000.0);
        transactions.push_back(begins.load());
        saved.push_back(double(result->saved));
        state.SetIterationTime(took / 1000.0);
    }
    Database::setStatementObserver(nullptr);
    if (seconds.empty())
        return;
    state.counters["pass_s"] = median(seconds);
    state.counters["write_transactions"] = median(transactions);
    state.counters["records_saved"] = median(saved);
}
BENCHMARK(BM_MaintenancePass_NothingToDo)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

Main *benchWindow() { return window(); }

void useFullTextSearch(Main *m, bool fullText)
{
    SettingsValues values;
    values.SearchAll = fullText;
    m->search().settingsRead(values);
}

QString benchSource() { return g_source; }

double hostStoppedWithin(int processor, double from, double to)
{
    return HostStops::instance().stoppedWithin(processor, from, to);
}

bool hostStopsWatched() { return HostStops::instance().watching(); }

QStringList linkTenArchives(const QString &other, const QString &prefix)
{
    const QDir folder(App::DBPath);
    QStringList links;
    for (int i = 1; i <= 10; ++i) {
        links << folder.filePath(prefix + QStringLiteral("%1.kartovexdb").arg(i, 2, 10, QLatin1Char('0')));
        QFile::remove(links.last());
        if (::link(QFile::encodeName(other).constData(), QFile::encodeName(links.last()).constData()) != 0)
            return {};
    }
    return links;
}

QString lastReference(const QString &file)
{
    QString reference;
    sqlite3 *bare = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &bare, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(bare, "SELECT Info FROM Item ORDER BY ID DESC LIMIT 1", -1, &stmt, nullptr);
    if (sqlite3_step(stmt) == SQLITE_ROW)
        reference = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(bare);
    return reference;
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsSet(kChildLaunched))
        return startChild(argc, argv);
    HostStops::instance();
    QApplication app(argc, argv);
    ChildProgram::setFolder(QStringLiteral(KARTOVEX_PROGRAMS_DIR));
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete g_window;
    return 0;
}

