#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "kit/closerequest.h"

// Waiting in tests without counting on the clock or on the window system's
// timing: a step runs when its condition holds, and a wait that a fault
// would leave open ends the test with a failure instead of hanging it.
namespace TestWait {

// Ends every nested wait still open after `ms` (a pop-over's own loop, a
// menu, a modal dialog) and fails the test: a broken loop costs seconds,
// not ctest's time-out.
//   TestWait::LoopDeadline deadline;
//   const QDate picked = cal.PopUp(...);   // returns within 10 s at worst
class LoopDeadline
{
public:
    explicit LoopDeadline(int ms = 10000)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this, ms] {
            m_fired = true;
            ADD_FAILURE() << "a nested wait was still open after " << ms << " ms";
            m_ending = std::make_unique<CloseRequest>(std::function<void()>());
        });
        m_timer.start(ms);
    }
    ~LoopDeadline() { m_timer.stop(); }
    LoopDeadline(const LoopDeadline &) = delete;
    LoopDeadline &operator=(const LoopDeadline &) = delete;

    bool fired() const { return m_fired; }

private:
    QTimer m_timer;
    bool m_fired = false;
    // Ends the open waits, as a close of the session does, while it lasts.
    std::unique_ptr<CloseRequest> m_ending;
};

// Turns the event loop until `done` holds; false when it still does not
// after `ms`. For work that ends on another thread or in a posted step.
//   ASSERT_TRUE(TestWait::until([&] { return window.isNull(); }));
inline bool until(const std::function<bool()> &done, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Runs `action` once, from whatever loop is running, as soon as `ready`
// holds; fails the test if it never does within `ms`. Nothing runs once
// `context` is gone.
//   TestWait::when(&window, [] { return QApplication::activePopupWidget(); },
//                  [] { QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape); });
inline void when(QObject *context, std::function<bool()> ready, std::function<void()> action, int ms = 10000)
{
    auto *poll = new QTimer(context);
    poll->setInterval(2);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(poll, &QTimer::timeout, poll,
                     [poll, clock, ready = std::move(ready), action = std::move(action), ms] {
                         const bool go = ready();
                         if (!go && clock.elapsed() < ms)
                             return;
                         poll->stop();
                         if (go)
                             action();
                         else
                             ADD_FAILURE() << "the awaited state never came within " << ms << " ms";
                         poll->deleteLater();
                     });
    poll->start();
}

// Keeps a picture for a look when KARTOVEX_SHOTS names a folder; writes
// nothing otherwise.
inline void keepShot(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("KARTOVEX_SHOTS");
    if (!folder.isEmpty())
        image.save(QDir(folder).filePath(name));
}

} // namespace TestWait
