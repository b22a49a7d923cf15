// The longest stall of the window's thread while the user does something
// that touches many records at once:
//
//   - scrolling the rows with preview through the whole list (100,000
//     records by default) with Page Down pressed every millisecond, from
//     the top to the end; beside the stall, the time the pass took and the
//     time from the end until the last page's pictures are drawn;
//   - opening the search field's magnifier menu with ten other archives of
//     10,000 records in the archive folder, for a text only their last
//     record holds: until the menu holds the ten files;
//   - a navigation branch: the Categories branch rebuilt after a save that
//     gives a record a new category (until the new row and its count are
//     shown), and a folder grouped by company opened (until its rows are
//     shown); run at 300,000 records with KARTOVEX_BENCH_RECORDS=300000;
//   - the page check of another archive as large as the open one: as the
//     target of a copy of one record (until the copy's message), and as the
//     partner of a synchronisation (until its window shows).
//
// The stall is the lateness of a 5 ms timer of the window's thread: the
// longest time between two of its ticks, less 5 ms. Target: none over 50 ms
// on two cores:
//   taskset -c 0,1 build/bench/bench_window --benchmark_filter=Stall
// With KARTOVEX_BENCH_HOST_STOPS set, stall_own_max_ms is the longest once
// the host's stops of the processor are taken off (bench_window.cpp).

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <unistd.h>
#include <vector>

#include "common/navclicks.h"
#include "median.h"
#include "app/app.h"
#include "app/settings.h"
#include "archive/archivecontroller.h"
#include "archive/archivesession.h"
#include "archive/database.h"
#include "kit/menubutton.h"
#include "kit/bvmsg.h"
#include "platform/dialogs.h"
#include "platform/fileops.h"
#include "sync/synccontroller.h"
#include "sync/winsync.h"
#include "output/outputcontroller.h"
#include "bench_window.h"
#include "stallprobe.h"
#include "benchdata.h"
#include "doclist/bvlistbox.h"
#include "doclist/docliststate.h"
#include "mainwindow/main.h"
#include "navigation/navlist.h"
#include "navigation/navrows.h"
#include "search/bvsearchfield.h"
#include "doclist/doclistcontroller.h"
#include "doclist/listreload.h"
#include "kit/windowcontrols.h"
#include "navigation/navigationcontroller.h"
#include "search/searchcontroller.h"

namespace {

using Stalls::clockMs;
using Stalls::LatenessProbe;
using Stalls::runUntil;
using Stalls::Settled;

using BenchFigures::median;

// The case's longest stall so far without the host's stops.
double g_ownStall = 0;

// The probe's longest stall; the one without the host's stops goes to g_ownStall.
double stopped(LatenessProbe &probe)
{
    const double stall = probe.stop();
    g_ownStall = std::max(g_ownStall, probe.longestWithout(hostStoppedWithin));
    return stall;
}

// The middle and the longest stall (and the longest without the host's
// stops, when they are watched), and the middle of the times named `name`.
void setCounters(benchmark::State &state, const std::vector<double> &stalls, const char *name,
                 const std::vector<double> &times)
{
    state.counters["stall_ms"] = median(stalls);
    state.counters["stall_max_ms"] = stalls.empty() ? 0 : *std::max_element(stalls.begin(), stalls.end());
    if (hostStopsWatched())
        state.counters["stall_own_max_ms"] = g_ownStall;
    g_ownStall = 0;
    state.counters[name] = median(times);
}

// The list of every record, all its rows in, nothing read any more (asked
// between turns of the event loop, through `settled`).
bool wholeListShown(Main *m, Settled &settled)
{
    return !m->controls().TimerUpdateSearch->isActive() && !m->docList().rowsComing() && settled();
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
    NavControls::click(*m, NavControls::navList(*m).findRow(NavRows::CellCode, QStringLiteral("DB")));
    runUntil([m, settled = Settled()]() mutable { return wholeListShown(m, settled); });
    BVListBox *list = m->controls().BVListItems;
    emit m->controls().ButtonViewTable->Action();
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
        stalls.push_back(stopped(probe));
        passes.push_back(end - start);
        lastPages.push_back(drawn - end);
        state.SetIterationTime((end - start) / 1000.0);
    }
    emit m->controls().ButtonViewlist->Action();
    setCounters(state, stalls, "pass_ms", passes);
    state.counters["last_page_ms"] = median(lastPages);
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
    useFullTextSearch(m, false);
    m->controls().BVSearchField1->Text(typed);
    runUntil(Settled());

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
        emit m->controls().BVSearchField1->Menu();
        stalls.push_back(stopped(probe));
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
    runUntil(Settled());
    setCounters(state, stalls, "menu_filled_ms", filledTimes);
}
BENCHMARK(BM_Stall_SearchMenuOverTenArchives)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

namespace {

// The row of the navigation list whose code is `code`, and whose caption is
// `caption` when given.
int navRow(Main *m, const QString &code, const QString &caption = {})
{
    NavList *nav = &NavControls::navList(*m);
    for (int r = 0; r < nav->rowCount(); ++r)
        if (nav->cell(r, NavRows::CellCode) == code && (caption.isEmpty() || nav->cell(r, NavRows::CellCaption) == caption))
            return r;
    return -1;
}


// Another archive as large as the open one, in the archive folder (made
// once): the target of a copy or the partner of a synchronisation.
QString otherLargeArchive()
{
    const QString file = QDir(App::DBPath).filePath(QStringLiteral("Other.kartovexdb"));
    if (!QFile::exists(file) && FileOps::copy(benchSource(), file) != FileOps::NoError)
        return {};
    return file;
}

} // namespace

// A save that gives a record a new category, with the Categories branch
// open: from the save's start until the branch shows the new row with its
// count.
static void BM_Stall_BranchRebuiltAfterSave(benchmark::State &state)
{
    Main *m = benchWindow();
    if (!m) {
        state.SkipWithError("the archive did not open");
        return;
    }
    runUntil([m, quiet = Settled()]() mutable { return !m->archive().archiveBusy() && quiet(); });
    NavList *nav = &NavControls::navList(*m);
    nav->setExpanded(navRow(m, QStringLiteral("CAT")), true);
    runUntil(Settled());
    std::vector<double> stalls, shown;
    int round = 0;
    for (auto _ : state) {
        const QString category = QStringLiteral("Banc d'essai %1").arg(++round);
        LatenessProbe probe;
        probe.start();
        const double start = clockMs();
        m->session().writeAside(
            ArchiveSession::Records | ArchiveSession::Categories, QDateTime::currentDateTime(),
            [category](Database &db) -> Result<QList<qint64>> {
                if (!db.SQLExecute(QStringLiteral("UPDATE Item SET Category=? WHERE ID=1"), {category}))
                    return Error{QStringLiteral("the save failed")};
                return QList<qint64>{1};
            },
            m, [](const Result<void> &) {});
        const bool in = runUntil([&, quiet = Settled()]() mutable {
            const int row = navRow(m, QStringLiteral("SCAT"), category);
            return !m->session().writingAside() && row >= 0 && !nav->cell(row, NavRows::CellCount).isEmpty() && quiet();
        }, 120000);
        const double end = clockMs();
        stalls.push_back(stopped(probe));
        if (!in) {
            state.SkipWithError("the branch never showed the new category");
            break;
        }
        shown.push_back(end - start);
        state.SetIterationTime((end - start) / 1000.0);
    }
    nav->setExpanded(navRow(m, QStringLiteral("CAT")), false);
    setCounters(state, stalls, "shown_ms", shown);
}
BENCHMARK(BM_Stall_BranchRebuiltAfterSave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The Invoices folder opened, grouped by company: until its rows are shown.
static void BM_Stall_FolderOpened(benchmark::State &state)
{
    Main *m = benchWindow();
    if (!m) {
        state.SkipWithError("the archive did not open");
        return;
    }
    runUntil([m, quiet = Settled()]() mutable { return !m->archive().archiveBusy() && quiet(); });
    NavList *nav = &NavControls::navList(*m);
    const QString folder = QStringLiteral("IN");
    // Grouped, the folder's row opens on its companies: it shows a triangle.
    if (!nav->expandable(navRow(m, folder))) {
        state.SkipWithError("the folder lists no companies");
        return;
    }
    std::vector<double> stalls, shown;
    for (auto _ : state) {
        nav->setExpanded(navRow(m, folder), false);
        runUntil(Settled());
        LatenessProbe probe;
        probe.start();
        const double start = clockMs();
        nav->setExpanded(navRow(m, folder), true);
        const bool in = runUntil([&, quiet = Settled()]() mutable {
            const int row = navRow(m, folder);
            return row >= 0 && nav->parentRow(row + 1) == row && quiet();
        }, 120000);
        const double end = clockMs();
        stalls.push_back(stopped(probe));
        if (!in) {
            state.SkipWithError("the folder never showed its rows");
            break;
        }
        shown.push_back(end - start);
        state.SetIterationTime((end - start) / 1000.0);
    }
    nav->setExpanded(navRow(m, folder), false);
    setCounters(state, stalls, "shown_ms", shown);
}
BENCHMARK(BM_Stall_FolderOpened)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A copy of the first record into another archive as large as the open one:
// from the command until its message.
static void BM_Stall_CopyTargetCheck(benchmark::State &state)
{
    Main *m = benchWindow();
    const QString target = m ? otherLargeArchive() : QString();
    if (target.isEmpty()) {
        state.SkipWithError("no archives");
        return;
    }
    runUntil([m, quiet = Settled()]() mutable { return !m->archive().archiveBusy() && quiet(); });
    BVListBox *list = m->controls().BVListItems;
    std::vector<double> stalls, told;
    for (auto _ : state) {
        for (qint64 row = 0; row < list->ListCount(); ++row)
            list->setSelected(row, row == 0);
        bool said = false;
        BVMsg::setScript([&said](const BVMsg::Shown &) {
            said = true;
            return QStringLiteral("ok");
        });
        LatenessProbe probe;
        probe.start();
        const double start = clockMs();
        m->output().CopyTo_Action(target);
        const bool ended = runUntil([&said] { return said; }, 600000);
        const double end = clockMs();
        stalls.push_back(stopped(probe));
        BVMsg::setScript({});
        if (!ended) {
            state.SkipWithError("the copy never ended");
            break;
        }
        told.push_back(end - start);
        state.SetIterationTime((end - start) / 1000.0);
    }
    setCounters(state, stalls, "told_ms", told);
}
BENCHMARK(BM_Stall_CopyTargetCheck)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The synchronisation with another archive as large as the open one: from
// the command until its window shows with both panels counted (then closed).
static void BM_Stall_SyncPartnerCheck(benchmark::State &state)
{
    Main *m = benchWindow();
    const QString partner = m ? otherLargeArchive() : QString();
    if (partner.isEmpty()) {
        state.SkipWithError("no archives");
        return;
    }
    runUntil([m, quiet = Settled()]() mutable { return !m->archive().archiveBusy() && quiet(); });
    Dialogs::setScript([partner](const Dialogs::Request &) { return QStringList{partner}; });
    std::vector<double> stalls, shown;
    for (auto _ : state) {
        double end = -1;
        LatenessProbe probe;
        // Closes the window from inside its own loop, once it shows.
        QTimer closer;
        closer.setInterval(1);
        QObject::connect(&closer, &QTimer::timeout, [&end] {
            if (auto *w = qobject_cast<WinSync *>(QApplication::activeModalWidget()); w && !w->countsPending()) {
                if (end < 0)
                    end = clockMs();
                w->ButtonCancel->click();
            }
        });
        closer.start();
        probe.start();
        const double start = clockMs();
        m->sync().SubDBSync();
        const bool ended = runUntil([&end] { return end >= 0; }, 600000);
        stalls.push_back(stopped(probe));
        closer.stop();
        if (!ended) {
            state.SkipWithError("the window never showed");
            break;
        }
        shown.push_back(end - start);
        state.SetIterationTime((end - start) / 1000.0);
    }
    Dialogs::setScript({});
    setCounters(state, stalls, "window_ms", shown);
}
BENCHMARK(BM_Stall_SyncPartnerCheck)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
