/*
 * Runs one write job at a time on a Worker thread, with each job opening its own Database on the
 * given file. The job's Delivery comes back later and runs only if it is non-empty and the
 * receiver still exists. start() refuses while a job is busy, and the destructor calls stop().
 */
#include "archive/writeworker.h"

#include <QObject>
#include <QPointer>

#include "archive/database.h"
#include "archive/worker.h"

WriteWorker::WriteWorker() : m_worker(std::make_unique<Worker>(nullptr)) {}

WriteWorker::~WriteWorker() { stop(); }

void WriteWorker::stop() { m_worker->stop(); }

bool WriteWorker::running() const { return m_worker->busy(); }

bool WriteWorker::start(const QString &file, QObject *receiver, Job job)
{
    if (running())
        return false;
    // The job does not look at the cancel flag: a write runs to its end.
    m_worker->start(
        [file, job = std::move(job)](const Worker::Cancel &) {
            Database db(file);
            return job(db);
        },
        [receiver = QPointer<QObject>(receiver)](const Delivery &delivery) {
            // The QPointer turns null once the receiver is destroyed, so a delivery meant for a
            // closed window is dropped.
            if (receiver && delivery)
                delivery();
        });
    return true;
}
