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
#include <vector>

#include "archive/worker.h"

#include <sched.h>
#include <time.h>

namespace Stalls {

constexpr int kProbeMs = 5;

inline double clockMs()
{
    using namespace std::chrono;
    return double(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count()) / 1000.0;
}

// The processor time the calling thread has used, in ms.
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// Asked between turns of the event loop: every job started off the window's
// thread has ended and handed its answer over (Worker::unsettled), and that
// held over a few turns (a step held behind a paint, or a delivery, may
// start the next one).
class Settled
{
public:
    bool operator()()
    {
        m_quiet = Worker::unsettled() == 0 ? m_quiet + 1 : 0;
        return m_quiet >= 4;
    }

private:
    int m_quiet = 0;
};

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
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(clockMs()); });
    }
    void start()
    {
        m_longest = 0;
        m_longestBusy = 0;
        m_late.clear();
        m_last = clockMs();
        m_lastCpu = threadCpuMs();
        m_timer.start();
    }
    // The longest lateness since start(), in ms.
    double stop()
    {
        m_timer.stop();
        tick(clockMs());
        return std::max(0.0, m_longest);
    }
    // The most processor time the thread used between two ticks, in ms:
    // the longest stretch of its own work, whatever else ran on the
    // machine meanwhile (on a shared machine the lateness also holds the
    // time other programs took the processor).
    double longestBusy() const { return m_longestBusy; }
    // The longest lateness once the time `stopped(processor, from, to)`
    // says the processor the thread woke on stood still is taken off: the
    // thread stood with it (a host's stop of the processor, which the
    // guest's scheduler never sees).
    double longestWithout(const std::function<double(int, double, double)> &stopped) const
    {
        // A lateness under kProbeMs is not kept apart: it is the thread's own.
        double own = std::min(m_longest, double(kProbeMs));
        for (const Late &late : m_late)
            own = std::max(own, late.to - late.from - kProbeMs - stopped(late.processor, late.from, late.to));
        return std::max(0.0, own);
    }

private:
    struct Late
    {
        double from;
        double to;
        int processor;
    };
    void tick(double now)
    {
        const double cpu = threadCpuMs();
        m_longestBusy = std::max(m_longestBusy, cpu - m_lastCpu);
        m_lastCpu = cpu;
        const double lateness = now - m_last - kProbeMs;
        m_longest = std::max(m_longest, lateness);
        if (lateness > kProbeMs)
            m_late.push_back({m_last, now, sched_getcpu()});
        m_last = now;
    }

    QTimer m_timer;
    double m_last = 0;
    double m_longest = 0;
    double m_lastCpu = 0;
    double m_longestBusy = 0;
    std::vector<Late> m_late;
};

} // namespace Stalls
