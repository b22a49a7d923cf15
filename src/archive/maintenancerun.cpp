#include "archive/maintenancerun.h"

#include <QMetaObject>
#include <QObject>

#include "archive/database.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

MaintenanceRun::~MaintenanceRun() { stop(); }

void MaintenanceRun::stop()
{
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool MaintenanceRun::start(const QString &file, const QLocale &locale, QObject *receiver,
                           std::function<void(const Maintenance::PassResult &)> finished)
{
    if (m_running)
        return false;
    if (m_thread.joinable())
        m_thread.join();
    m_cancel = false;
    m_done = 0;
    m_total = 0;
    m_running = true;
    m_thread = std::thread([this, file, locale, receiver, finished = std::move(finished)] {
        // Below the window's thread and the readers the window waits on, so
        // on a machine with few cores the pass takes what they leave.
        ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), 10);
        Database db(file);
        Maintenance::PassControl control;
        control.cancel = &m_cancel;
        control.done = &m_done;
        control.total = &m_total;
        control.giveWay = true;
        // Room for a whole slice's changes: a spill to the file would lock
        // every reader out until the commit.
        if (db.Connect())
            db.SQLExecute(QStringLiteral("PRAGMA cache_size=-32000"));
        const Maintenance::PassResult result = Maintenance::runPass(db, locale, &control);
        db.Close();
        const bool stopped = m_cancel.load();
        m_running = false;
        if (!stopped && finished)
            QMetaObject::invokeMethod(receiver, [finished, result] { finished(result); }, Qt::QueuedConnection);
    });
    return true;
}
