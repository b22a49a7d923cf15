#pragma once

// What the stall benchmarks share: a steady clock in milliseconds, the event
// loop run until a condition holds, and the probe whose lateness is how long
// the window's thread could not answer.

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>

namespace Stalls {

constexpr int kProbeMs = 5;

inline double clockMs()
{
    using namespace std::chrono;
    return double(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count()) / 1000.0;
}

// Runs the event loop until `done` holds; false after `ms` milliseconds.
inline bool runUntil(const std::function<bool()> &done, int ms = 600000)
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

} // namespace Stalls
