// The longest stall of the window's thread while the user does something
// that touches many records at once:
//
//   - scrolling the rows with preview through the whole list (100,000
//     records by default) with Page Down pressed every millisecond, from
//     the top to the end; beside the stall, the time the pass took and the
//     time from the end until the last page's pictures are drawn;
//   - opening the search field's magnifier menu with ten other archives of
//     10,000 records in the archive folder, for a text only their last
//     record holds: until the menu holds the ten files.
//
// The stall is the lateness of a 5 ms timer of the window's thread: the
// longest time between two of its ticks, less 5 ms. Target: none over 50 ms
// on two cores:
//   taskset -c 0,1 build/bench/bench_window --benchmark_filter=Stall

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <unistd.h>
#include <vector>

#include "app/app.h"
#include "bench_window.h"
#include "benchdata.h"
#include "doclist/bvlistbox.h"
#include "doclist/docliststate.h"
#include "mainwindow/main.h"
#include "navigation/navlist.h"
#include "navigation/navrows.h"
#include "search/bvsearchfield.h"
#include "doclist/doclistcontroller.h"
#include "kit/windowcontrols.h"
#include "navigation/navigationcontroller.h"
#include "search/searchcontroller.h"

namespace {

constexpr int kProbeMs = 5;

double clockMs()
{
    return double(std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count())
           / 1000.0;
}

double middle(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// Runs the event loop until `done` holds; false after `ms` milliseconds.
bool runUntil(const std::function<bool()> &done, int ms = 600000)
{
    const double start = clockMs();
    while (!done()) {
        if (clockMs() - start > ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// A timer of the window's thread that ticks every 5 ms; its lateness is
// how long the thread could not answer.
class LatenessProbe
{
public:
    LatenessProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kProbeMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double now = clockMs();
            m_longest = std::max(m_longest, now - m_last - kProbeMs);
            m_last = now;
        });
    }
    void start()
    {
        m_longest = 0;
        m_last = clockMs();
        m_timer.start();
    }
    // The longest lateness since start(), in ms.
    double stop()
    {
        m_timer.stop();
        return std::max(0.0, std::max(m_longest, clockMs() - m_last - kProbeMs));
    }

private:
    QTimer m_timer;
    double m_last = 0;
    double m_longest = 0;
};

// The list of every record, all its rows in, nothing read any more.
bool wholeListShown(Main *m)
{
    return !m->controls().TimerUpdateSearch->isActive() && !m->docList().listWorkPending()
           && m->controls().BVListItems->ListCount() == m->docList().listState().SearchIDs.size();
}

} // namespace

// Page Down every millisecond from the top of the rows with preview to the end.
static void BM_Stall_PreviewRowsScrolledToTheEnd(benchmark::State &state)
{
    Main *m = benchWindow();
    if (!m) {
        state.SkipWithError("the archive did not open");
        return;
    }
    m->controls().BVSearchField1->Text(QString());
    m->navigation().ListDB_CellClick(m->navigation().navigationList()->findRow(NavRows::CellCode, QStringLiteral("DB")), false);
    runUntil([m] { return wholeListShown(m); });
    BVListBox *list = m->controls().BVListItems;
    m->docList().ButtonViewTable_Action();
    list->setListIndex(-1);
    QWidget *canvas = list->focusProxy();
    std::vector<double> stalls, passes, lastPages;
    qint64 pages = 0;
    for (auto _ : state) {
        list->model().keyDown(QString(QChar(1)), false, false);
        runUntil([list] { return list->model().rowsPending().isEmpty(); });
        LatenessProbe probe;
        QTimer keys;
        keys.setInterval(1);
        pages = 0;
        QObject::connect(&keys, &QTimer::timeout, [&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(canvas, &press);
            ++pages;
        });
        probe.start();
        const double start = clockMs();
        keys.start();
        runUntil([list] { return list->ScrollValue() >= list->model().maxOffset(); });
        keys.stop();
        const double end = clockMs();
        runUntil([list] { return list->model().rowsPending().isEmpty(); });
        list->repaint();
        const double drawn = clockMs();
        stalls.push_back(probe.stop());
        passes.push_back(end - start);
        lastPages.push_back(drawn - end);
        state.SetIterationTime((end - start) / 1000.0);
    }
    m->docList().ButtonViewlist_Action();
    state.counters["stall_ms"] = middle(stalls);
    state.counters["stall_max_ms"] = *std::max_element(stalls.begin(), stalls.end());
    state.counters["pass_ms"] = middle(passes);
    state.counters["last_page_ms"] = middle(lastPages);
    state.counters["page_downs"] = double(pages);
    state.counters["rows"] = double(list->ListCount());
}
BENCHMARK(BM_Stall_PreviewRowsScrolledToTheEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The magnifier menu over ten archives of 10,000 records (hard links of one
// generated archive) beside the open one, until it holds the ten files.
static void BM_Stall_SearchMenuOverTenArchives(benchmark::State &state)
{
    Main *m = benchWindow();
    const QString other = BenchData::ensureArchive(10000);
    if (!m || other.isEmpty()) {
        state.SkipWithError("no archives");
        return;
    }
    const QStringList links = linkTenArchives(other, QStringLiteral("Stall"));
    if (links.isEmpty()) {
        state.SkipWithError("the archives could not be linked");
        return;
    }
    const QString typed = lastReference(other);
    m->settings().SearchAll = false;
    m->controls().BVSearchField1->Text(typed);
    runUntil([m] { return !m->docList().listWorkPending(); });

    std::vector<double> stalls, filledTimes;
    for (auto _ : state) {
        double start = 0, filled = -1;
        // Looks at the menu from inside its own loop, and closes it once full.
        QTimer look;
        look.setInterval(1);
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *a : menu->actions()) {
                if (a->menu() && a->menu()->actions().size() == 10) {
                    filled = clockMs() - start;
                    menu->close();
                }
            }
        });
        LatenessProbe probe;
        look.start();
        probe.start();
        start = clockMs();
        m->search().BVSearchField1_Menu(m->controls().BVSearchField1);
        stalls.push_back(probe.stop());
        look.stop();
        if (filled < 0) {
            state.SkipWithError("the menu never held the ten archives");
            break;
        }
        filledTimes.push_back(filled);
        state.SetIterationTime(filled / 1000.0);
    }
    for (const QString &link : std::as_const(links))
        QFile::remove(link);
    m->controls().BVSearchField1->Text(QString());
    runUntil([m] { return !m->docList().listWorkPending(); });
    state.counters["stall_ms"] = middle(stalls);
    state.counters["stall_max_ms"] = stalls.empty() ? 0 : *std::max_element(stalls.begin(), stalls.end());
    state.counters["menu_filled_ms"] = middle(filledTimes);
}
BENCHMARK(BM_Stall_SearchMenuOverTenArchives)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
