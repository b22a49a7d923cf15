// A command on every record of the list (100,000 by default), all of them
// selected with Ctrl+A, in the real main window:
//
//   - the selection itself, over the list of every record: Ctrl+A; a click
//     on the first row, End, then Shift+click on the last row; Ctrl+A, then
//     a click on a row (the selection reduced to it at the release): the
//     stall from the input until the totals line names the selection and
//     the window is idle, and the window thread's longest stretch of its
//     own work (select_busy_max_ms);
//   - the tag window opened (until its rows show what the records carry),
//     then one mixed tag unticked and Apply pressed: the time until the
//     write has landed, and until the list has read every record again
//     with all of them still selected and the tag window shows them again;
//     beside it, the check that only that tag changed (the records carrying
//     each other tag are the same, counted before and after);
//   - a category given to every record from the list's selection: the
//     time until the write has landed and the list is shown again.
//
// The stalls are the longest lateness of a 5 ms timer of the window's
// thread (stallprobe.h) at the opening (open_stall_ms) and from Apply until
// the list and the tag window are shown again (reload_stall_ms); beside
// them, the longest stretch of the thread's own processor time between two
// ticks (*_busy_max_ms), which other programs on a shared machine do not
// lengthen. Target: none over 50 ms, and a write under 3 s, on two cores:
//   taskset -c 0,1 build/bench/bench_window --benchmark_filter=AllSelected

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <vector>

#include "common/navclicks.h"
#include "common/appwindows.h"
#include "median.h"
#include "archive/archivecontroller.h"
#include "archive/archivesession.h"
#include "bench_window.h"
#include "benchdata.h"
#include "doclist/bvlistbox.h"
#include "doclist/doclistcontroller.h"
#include "doclist/listreload.h"
#include "doclist/docliststate.h"
#include "editor/editorcontroller.h"
#include "editor/wintags.h"
#include "kit/bvmsg.h"
#include "kit/windowcontrols.h"
#include "mainwindow/main.h"
#include "navigation/navigationcontroller.h"
#include "navigation/navlist.h"
#include "navigation/navrows.h"
#include "search/bvsearchfield.h"
#include "stallprobe.h"

namespace {

using Stalls::clockMs;
using Stalls::LatenessProbe;
using Stalls::runUntil;
using Stalls::Settled;

using BenchFigures::median;

double longest(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// The longest stall of the probe, without the host's stops when they are watched.
double stallOf(LatenessProbe &probe)
{
    const double stall = probe.stop();
    return hostStopsWatched() ? probe.longestWithout(hostStoppedWithin) : stall;
}

// Every record listed, every row in and selected, nothing read any more
// (asked between turns of the event loop, through `settled`).
bool allShownAndSelected(Main *m, Settled &settled)
{
    BVListBox *list = m->controls().BVListItems;
    return !m->controls().TimerUpdateSearch->isActive() && !m->docList().rowsComing() && !m->session().writingAside()
           && list->SelCount() == list->ListCount() && settled();
}

// The list of every record with all of its rows selected, as Ctrl+A selects them.
bool selectEveryRecord(Main *m)
{
    // The opening's check of the file holds every write until it ended.
    if (!runUntil([m] { return !m->archive().archiveBusy(); }, 600000))
        return false;
    m->controls().BVSearchField1->Text(QString());
    NavList *nav = &NavControls::navList(*m);
    NavControls::click(*m, nav->findRow(NavRows::CellCode, QStringLiteral("DB")));
    if (!runUntil([m, settled = Settled()]() mutable {
            return !m->controls().TimerUpdateSearch->isActive() && !m->docList().rowsComing() && settled();
        }, 120000))
        return false;
    QKeyEvent keys(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
    QApplication::sendEvent(m->controls().BVListItems->focusProxy(), &keys);
    return runUntil([m, settled = Settled()]() mutable { return allShownAndSelected(m, settled); }, 120000);
}

// How many records carry each of the generated tags, counted straight
// through the C API: first those the list shows (every record but the
// trash's), then those in the trash, which the list leaves out.
std::vector<qint64> carriers(const QString &file)
{
    std::vector<qint64> counts;
    sqlite3 *db = BenchData::openBare(file, false);
    for (const char *trash : {"NOT ToDel", "ToDel"}) {
        for (const QString &tag : BenchData::tagNames()) {
            QVector<qint64> n;
            BenchData::bareStatement(db,
                                     QStringLiteral("SELECT count(*) FROM Item WHERE %1 AND '</tags>'||Tags||'</tags>' "
                                                    "LIKE '%</tags>'||?||'</tags>%'")
                                         .arg(QLatin1String(trash)),
                                     {tag}, &n);
            counts.push_back(n.value(0));
        }
    }
    sqlite3_close(db);
    return counts;
}

WinTags *tagWindow() { return shownWindow<WinTags>(); }
bool tagWindowShown() { return tagWindow() && tagWindow()->ButtonApply->isEnabled(); }

// The messages the window showed since the last call, answered "cancel".
QStringList g_messages;
QStringList takeMessages()
{
    BVMsg::setScript([](const BVMsg::Shown &shown) {
        g_messages << shown.title + QStringLiteral(": ") + shown.text;
        return QStringLiteral("cancel");
    });
    return std::exchange(g_messages, {});
}

} // namespace

namespace {

// A press and release of the left button on the list's canvas at `at`.
void clickList(Main *m, const QPoint &at, Qt::KeyboardModifiers modifiers)
{
    QWidget *canvas = m->controls().BVListItems->focusProxy();
    const QPointF global = canvas->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(canvas, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(canvas, &release);
}

void keyList(Main *m, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(m->controls().BVListItems->focusProxy(), &press);
}

} // namespace

// Arg 0: Ctrl+A. Arg 1: a click on the first row, End, and Shift+click on
// the last row. Arg 2: Ctrl+A, then a click on the second row.
static void BM_Stall_Selection(benchmark::State &state)
{
    Main *m = benchWindow();
    if (!m || !selectEveryRecord(m)) {
        state.SkipWithError("the list of every record did not show");
        return;
    }
    BVListBox *list = m->controls().BVListItems;
    const qint64 rows = list->ListCount();
    std::vector<double> stalls, busy, took;
    for (auto _ : state) {
        // From one selected row, its totals line shown.
        list->setListIndex(0);
        runUntil([m] { return m->controls().LabelInfo->text().contains(QStringLiteral(" 1 ")); }, 10000);
        const qint64 expected = state.range(0) == 2 ? 1 : rows;
        if (state.range(0) == 1) {
            keyList(m, Qt::Key_End, Qt::NoModifier, QString());
            runUntil([] { return false; }, 200);
        }
        LatenessProbe probe;
        probe.start();
        const double start = clockMs();
        if (state.range(0) == 1) {
            clickList(m, QPoint(40, int(list->RowHeight() * (rows - 1) - list->ScrollValue() + list->RowHeight() / 2)),
                      Qt::ShiftModifier);
        } else {
            keyList(m, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
            if (state.range(0) == 2)
                clickList(m, QPoint(40, int(list->RowHeight() + list->RowHeight() / 2 - list->ScrollValue())),
                          Qt::NoModifier);
        }
        const QString count = QStringLiteral(" %1 ").arg(expected);
        const bool shown = runUntil([&] { return list->SelCount() == expected && m->controls().LabelInfo->text().contains(count); },
                                    60000);
        const double end = clockMs();
        // What the selection left for later (previews, the tag window, the menus) runs too.
        runUntil([] { return false; }, 300);
        stalls.push_back(stallOf(probe));
        busy.push_back(probe.longestBusy());
        took.push_back(end - start);
        state.SetIterationTime((end - start) / 1000.0);
        if (!shown) {
            state.SkipWithError("the selection's totals line did not show");
            return;
        }
    }
    state.counters["rows"] = double(rows);
    state.counters["select_ms"] = median(took);
    state.counters["select_stall_ms"] = median(stalls);
    state.counters["select_stall_max_ms"] = longest(stalls);
    state.counters["select_busy_max_ms"] = longest(busy);
}
BENCHMARK(BM_Stall_Selection)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Iteration i unticks the generated tag i: shown mixed, clicked to checked,
// then to unchecked, then Apply.
static void BM_Stall_TagWindow_AllSelected(benchmark::State &state)
{
    Main *m = benchWindow();
    if (!m || !selectEveryRecord(m)) {
        state.SkipWithError("the list of every record was not shown");
        return;
    }
    const QString file = m->session().file();
    takeMessages();
    std::vector<double> openStalls, reloadStalls, openBusy, reloadBusy, opened, landed, shown;
    int round = 0;
    for (auto _ : state) {
        const QString tag = BenchData::tagNames().at(round);
        const std::vector<qint64> before = carriers(file);
        LatenessProbe opening;
        opening.start();
        const double start = clockMs();
        m->editor().SubOpenWinTags();
        const bool open = runUntil(tagWindowShown, 60000);
        opened.push_back(clockMs() - start);
        openStalls.push_back(stallOf(opening));
        openBusy.push_back(opening.longestBusy());
        WinTags *window = tagWindow();
        int row = -1;
        for (int r = 0; open && r < window->rowCount(); ++r)
            if (window->rowName(r) == tag)
                row = r;
        if (row < 0 || window->rowCheck(row) != TagRuns::Check::Mixed) {
            state.SkipWithError("the tag window did not show the tag as mixed");
            return;
        }
        window->ListTags_CellClick(row, false);
        window->ListTags_CellClick(row, false);
        LatenessProbe reload;
        reload.start();
        const double applied = clockMs();
        window->ButtonApply_Action();
        runUntil([m] { return !m->session().writingAside(); }, 60000);
        const double wrote = clockMs();
        const bool back = runUntil(
            [m, settled = Settled()]() mutable { return tagWindowShown() && allShownAndSelected(m, settled); }, 120000);
        const double end = clockMs();
        reloadStalls.push_back(stallOf(reload));
        reloadBusy.push_back(reload.longestBusy());
        landed.push_back(wrote - applied);
        shown.push_back(end - applied);
        state.SetIterationTime((end - applied) / 1000.0);
        std::vector<qint64> expected = before;
        expected[size_t(round)] = 0;
        if (const QStringList shownMessages = takeMessages(); !shownMessages.isEmpty()) {
            state.SkipWithError(qPrintable(shownMessages.join(u'\n')));
            return;
        }
        if (!back) {
            state.SkipWithError("the list did not come back");
            return;
        }
        if (const std::vector<qint64> after = carriers(file); after != expected) {
            QStringList counts;
            for (size_t t = 0; t < after.size(); ++t)
                if (after[t] != expected[t])
                    counts << QStringLiteral("%1: %2 -> %3")
                                  .arg(BenchData::tagNames().at(int(t) % BenchData::tagNames().size()))
                                  .arg(before[t])
                                  .arg(after[t]);
            state.SkipWithError(qPrintable(QStringLiteral("Apply changed more than the unticked tag: ") + counts.join(u',')));
            return;
        }
        window->close();
        ++round;
    }
    state.counters["open_stall_ms"] = median(openStalls);
    state.counters["open_stall_max_ms"] = longest(openStalls);
    state.counters["reload_stall_ms"] = median(reloadStalls);
    state.counters["reload_stall_max_ms"] = longest(reloadStalls);
    state.counters["open_busy_max_ms"] = longest(openBusy);
    state.counters["reload_busy_max_ms"] = longest(reloadBusy);
    state.counters["open_ms"] = median(opened);
    state.counters["write_ms"] = median(landed);
    state.counters["shown_ms"] = median(shown);
}
BENCHMARK(BM_Stall_TagWindow_AllSelected)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_Stall_Category_AllSelected(benchmark::State &state)
{
    Main *m = benchWindow();
    if (!m || !selectEveryRecord(m)) {
        state.SkipWithError("the list of every record was not shown");
        return;
    }
    takeMessages();
    std::vector<double> stalls, busy, landed, shown;
    int round = 0;
    for (auto _ : state) {
        const QString category = QStringLiteral("Banc d'essai %1").arg(++round);
        LatenessProbe probe;
        probe.start();
        const double start = clockMs();
        m->editor().SubUpdateCategory(category);
        runUntil([m] { return !m->session().writingAside(); }, 60000);
        const double wrote = clockMs();
        const bool back = runUntil([m, settled = Settled()]() mutable { return allShownAndSelected(m, settled); }, 120000);
        const double end = clockMs();
        stalls.push_back(stallOf(probe));
        busy.push_back(probe.longestBusy());
        if (const QStringList shownMessages = takeMessages(); !shownMessages.isEmpty()) {
            state.SkipWithError(qPrintable(shownMessages.join(u'\n')));
            return;
        }
        if (!back) {
            state.SkipWithError("the list did not come back");
            return;
        }
        landed.push_back(wrote - start);
        shown.push_back(end - start);
        state.SetIterationTime((end - start) / 1000.0);
    }
    state.counters["stall_ms"] = median(stalls);
    state.counters["stall_max_ms"] = longest(stalls);
    state.counters["busy_max_ms"] = longest(busy);
    state.counters["write_ms"] = median(landed);
    state.counters["shown_ms"] = median(shown);
}
BENCHMARK(BM_Stall_Category_AllSelected)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
