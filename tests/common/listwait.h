#pragma once

#include <QTest>
#include <QTimer>
#include <QWidget>

#include "archive/archivesession.h"
#include "archive/worker.h"
#include "editor/editorstate.h"
#include "editor/formtexts.h"
#include "archive/archivecontroller.h"
#include "doclist/doclistcontroller.h"
#include "doclist/listreload.h"
#include "editor/editorcontroller.h"
#include "viewer/viewercontroller.h"

// Each wait takes the window or the tests' stand-in for it.

// Work started off the window's thread (reads, counts, writes aside):
// waits until every job has ended and its answer has been handled or
// dropped on the window's thread, also when it changes nothing on screen,
// and the window stayed so over a few turns of its event loop (the steps
// held behind a paint, the batch loader's ticks, a delivery that starts
// the next read). False when that did not come within the time given.
// A test that holds a reader on purpose waits for what it needs instead.
inline bool waitForSettled(int milliseconds = 10000)
{
    int quiet = 0;
    return QTest::qWaitFor([&quiet] { return (quiet = Worker::unsettled() == 0 ? quiet + 1 : 0) >= 4; }, milliseconds);
}

// The list's reloads, its batches, the navigation counts and the tag names
// come from worker threads: waits (running the event loop) until the writes
// aside and every read they and the reload started have ended and been
// handled. False when they did not come within ten seconds.
template <class Window>
bool waitForWrites(Window &m);

template <class Window>
bool waitForList(Window &m)
{
    return waitForWrites(m) && waitForSettled();
}

// The preview panel's record is read off the window's thread: waits until
// the panel shows the newest one asked, or its late answer was dropped.
template <class Window>
bool waitForPreview(Window &)
{
    return waitForSettled();
}

// The writes the session runs off the window's thread (the trash runs):
// waits until each has ended and its news and end step have run. A write
// waiting for another copy's lock gives up after five seconds.
template <class Window>
bool waitForWrites(Window &m)
{
    if constexpr (requires { m.session().writingAside(); })
        return QTest::qWaitFor([&m] { return !m.session().writingAside(); }, 20000);
    else
        return true;
}

// A maintenance pass runs off the window's thread: waits until it has
// ended, its end step has run and the reload that step started is done.
template <class Window>
bool waitForPass(Window &m)
{
    return waitForWrites(m) && waitForSettled(30000);
}

// A save writes off the window's thread: waits until it has ended and its
// end step has run on the window's thread, with the reads it started.
template <class Window>
bool waitForSave(Window &m, int milliseconds = 30000)
{
    return waitForWrites(m) && waitForSettled(milliseconds);
}

// The widget of the window or of its stand-in.
template <class Window>
const QWidget &windowWidget(Window &m)
{
    if constexpr (requires { m.widget(); })
        return m.widget();
    else
        return m;
}

// A save under way, as the user sees it: its write on its way off the
// window's thread, the Save button saying that it saves and the window
// showing the busy pointer.
template <class Window>
bool saveUnderWay(Window &m)
{
    return Worker::unsettled() > 0 && m.controls().ButtonSave->text() == Languages::text(FormTexts::Cons_Saving)
        && windowWidget(m).cursor().shape() == Qt::BusyCursor;
}

// For a test that holds a read the save's end starts: waits until the
// window shows the save ended (the Save button's own words back, the busy
// pointer gone), its end step having run.
template <class Window>
bool waitForSaveShownEnded(Window &m, int milliseconds = 30000)
{
    return QTest::qWaitFor(
        [&m] {
            return m.controls().ButtonSave->text() != Languages::text(FormTexts::Cons_Saving)
                && windowWidget(m).cursor().shape() != Qt::BusyCursor;
        },
        milliseconds);
}

// The form's record and pages are read off the window's thread: waits until
// the form shows them.
template <class Window>
bool waitForPages(Window &)
{
    return waitForSettled();
}

// The form's record is read, and its pages listed, off the window's thread
// (a merge's pages written aside, after the merge tried aside): waits until
// the form shows them all.
template <class Window>
bool waitForForm(Window &m)
{
    return waitForWrites(m) && waitForSettled(20000);
}

// The window's thread goes on while work runs beside it: a 1 ms timer on it
// ticks twenty times.
inline bool windowAnswers()
{
    int ticks = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start();
    return QTest::qWaitFor([&ticks] { return ticks >= 20; }, 20000);
}
