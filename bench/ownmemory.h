#pragma once

// The program's own memory (RssAnon: its heap and its threads' stacks,
// without the mapped pages of the archive that VmRSS and VmHWM count), read
// from /proc every few milliseconds on a thread of its own while a run goes
// on.

#include <QByteArray>
#include <QFile>

#include <atomic>
#include <chrono>
#include <thread>

namespace OwnMemory {

// A field of /proc/self/status ("RssAnon", "VmRSS", "VmHWM") in MB; -1 when
// unread.
inline double statusMb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

inline double nowMb() { return statusMb("RssAnon"); }

// Reads the own memory every 5 ms from its making until stop(), which gives
// the most it read.
class Peak
{
public:
    Peak()
        : m_sampler([this] {
              while (!m_stop.load()) {
                  const double now = nowMb();
                  double peak = m_peak.load();
                  while (now > peak && !m_peak.compare_exchange_weak(peak, now)) {
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          })
    {
    }
    ~Peak() { stop(); }
    Peak(const Peak &) = delete;
    Peak &operator=(const Peak &) = delete;

    double stop()
    {
        m_stop = true;
        if (m_sampler.joinable())
            m_sampler.join();
        return m_peak.load();
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_peak{nowMb()};
    std::thread m_sampler;
};

} // namespace OwnMemory
