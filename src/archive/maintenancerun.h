#pragma once

#include <QLocale>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include "archive/maintenance.h"

class QObject;
class Worker;

// The maintenance pass off the window's thread (a Worker's) on a connection
// of its own, so the window goes on while every record is brought up to date. The pass gives
// way to the window's reads and saves between its slices, and can be
// stopped between two of them (what was committed stays).
class MaintenanceRun
{
public:
    MaintenanceRun();
    // Stops a pass under way at its next slice and waits for it.
    ~MaintenanceRun();
    MaintenanceRun(const MaintenanceRun &) = delete;
    MaintenanceRun &operator=(const MaintenanceRun &) = delete;

    // Starts the pass over the archive file `file`; `finished` then runs on
    // the thread that made the run with the result, only while the run and
    // `receiver` live, and not after a stop. False, and nothing started,
    // while a pass runs.
    bool start(const QString &file, const QLocale &locale, QObject *receiver,
               std::function<void(const Maintenance::PassResult &)> finished);
    // From start() until `finished` ran, or the pass was stopped.
    bool running() const;
    // Stops the pass at its next slice and waits for it (what the result
    // would go to is ending).
    void stop();

    // Rows gone through, of the total once counted (0 before).
    qint64 done() const { return m_progress->done.load(); }
    qint64 total() const { return m_progress->total.load(); }

private:
    struct Progress
    {
        std::atomic<qint64> done{0};
        std::atomic<qint64> total{0};
    };
    std::shared_ptr<Progress> m_progress = std::make_shared<Progress>();
    std::unique_ptr<Worker> m_worker;
};
