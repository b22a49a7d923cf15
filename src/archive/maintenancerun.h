#pragma once

#include <QLocale>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "archive/maintenance.h"

class QObject;

// The maintenance pass on a thread and a connection of its own, so the
// window goes on while every record is brought up to date. The pass gives
// way to the window's reads and saves between its slices, and can be
// stopped between two of them (what was committed stays).
class MaintenanceRun
{
public:
    MaintenanceRun() = default;
    // Stops a pass under way at its next slice and waits for it.
    ~MaintenanceRun();
    MaintenanceRun(const MaintenanceRun &) = delete;
    MaintenanceRun &operator=(const MaintenanceRun &) = delete;

    // Starts the pass over the archive file `file`; `finished` then runs on
    // `receiver`'s thread with the result (not after a stop). `receiver`
    // must outlive the run. False, and nothing started, while a pass runs.
    bool start(const QString &file, const QLocale &locale, QObject *receiver,
               std::function<void(const Maintenance::PassResult &)> finished);
    bool running() const { return m_running.load(); }
    void stop();

    // Rows gone through, of the total once counted (0 before).
    qint64 done() const { return m_done.load(); }
    qint64 total() const { return m_total.load(); }

private:
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_cancel{false};
    std::atomic<qint64> m_done{0};
    std::atomic<qint64> m_total{0};
};
