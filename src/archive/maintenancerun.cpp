#include "archive/maintenancerun.h"

#include <QObject>
#include <QPointer>

#include "archive/database.h"
#include "archive/quickcheck.h"
#include "archive/worker.h"

#include <malloc.h>

MaintenanceRun::MaintenanceRun() : m_worker(std::make_unique<Worker>(nullptr)) {}

MaintenanceRun::~MaintenanceRun() { stop(); }

void MaintenanceRun::stop() { m_worker->stop(); }

bool MaintenanceRun::running() const { return m_worker->busy(); }

bool MaintenanceRun::start(const QString &file, const QLocale &locale, QObject *receiver,
                           std::function<void(const Maintenance::PassResult &)> finished)
{
    if (running())
        return false;
    m_progress = std::make_shared<Progress>();
    m_worker->start(
        [file, locale, progress = m_progress](const Worker::Cancel &cancel) {
            Worker::yieldToReaders();
            Database db(file);
            Maintenance::PassControl control;
            control.cancel = &cancel;
            control.done = &progress->done;
            control.total = &progress->total;
            control.giveWay = true;
            // Room for a whole slice's changes: a spill to the file would lock
            // every reader out until the commit.
            if (db.Connect())
                db.SQLExecute(QStringLiteral("PRAGMA cache_size=-32000"));
            Maintenance::PassResult result = Maintenance::runPass(db, locale, &control);
            db.Close();
            // The damage message names what the check finds, as at an opening.
            if (result.damaged)
                result.found = QuickCheck::run(file);
            // What the pass freed goes back to the system (glibc keeps a
            // thread's freed memory otherwise).
            malloc_trim(0);
            return result;
        },
        [receiver = QPointer<QObject>(receiver),
         finished = std::move(finished)](const Maintenance::PassResult &result) {
            if (receiver && finished)
                finished(result);
        });
    return true;
}
