#include "archive/readworker.h"

#include <QFile>
#include <QObject>
#include <QPointer>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "archive/archivesession.h"
#include "archive/database.h"
#include "archive/worker.h"

namespace {

// The file behind a path: a file replaced under its name (a restore) is
// another file, and the connection to the old one is dropped.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity &) const = default;
};

FileIdentity identity(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {info.st_dev, info.st_ino};
}

} // namespace

bool readToTheEnd(Database &db, const std::atomic<bool> &cancel, const std::function<void()> &read)
{
    db.setInterruptible(&cancel);
    for (;;) {
        db.clearInterrupted();
        read();
        if (!db.wasInterrupted())
            return true;
        while (Database::writersWaiting() && !cancel.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (cancel.load())
            return false;
    }
}

struct ReadWorker::Connection
{
    // Held by the job using the connection: a job submitted while the one
    // before is being stopped waits here for it.
    std::mutex mutex;
    std::unique_ptr<Database> db;
    QString file;
    FileIdentity fileIdentity;
    quint64 number = 0;
    Reads reads = Reads::Plainly;
    // Jobs that ran to their end on this connection.
    int finished = 0;
};

ReadWorker::ReadWorker(Reads reads) : m_connection(std::make_shared<Connection>()), m_worker(std::make_unique<Worker>(nullptr))
{
    m_connection->reads = reads;
}

ReadWorker::~ReadWorker() { stop(); }

void ReadWorker::submit(const QString &file, QObject *receiver, Job job)
{
    m_worker->start(
        [connection = m_connection, file, job = std::move(job)](const Worker::Cancel &cancel) -> Delivery {
            std::lock_guard lock(connection->mutex);
            if (cancel.load())
                return {};
            const FileIdentity fileIdentity = identity(file);
            if (!connection->db || file != connection->file || !(fileIdentity == connection->fileIdentity)) {
                connection->db = std::make_unique<Database>(file);
                connection->db->setReadOnly(true);
                connection->db->setMapped(connection->reads == Reads::SamePagesOften);
                connection->file = file;
                connection->fileIdentity = fileIdentity;
                connection->finished = 0;
                ++connection->number;
            }
            Database &db = *connection->db;
            if (connection->reads == Reads::SamePagesAfterTheFirst && connection->finished > 0 && !db.mapped())
                db.setMapped(true);
            db.setInterruptible(&cancel);
            Delivery delivery;
            bool finished = false;
            while (!cancel.load()) {
                db.clearInterrupted();
                // A connection that fails to open is handed to the job, whose
                // statements then fail with its error.
                if (!db.isConnected())
                    db.Connect();
                if (!db.wasInterrupted()) {
                    delivery = job(db, connection->number);
                    if (!db.wasInterrupted()) {
                        finished = true;
                        ++connection->finished;
                        break;
                    }
                }
                // Stopped for a connection waiting for the lock: it goes
                // first, then the job starts over (unless a newer one came).
                while (Database::writersWaiting() && !cancel.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // The flag belongs to this job and goes with it.
            db.setInterruptible(nullptr);
            return finished ? delivery : Delivery();
        },
        [receiver = QPointer<QObject>(receiver)](const Delivery &delivery) {
            if (receiver && delivery)
                delivery();
        });
}

void ReadWorker::submit(const ArchiveSession &session, QObject *receiver, Job job)
{
    submit(session.file(), receiver,
           [ticket = session.ticket(), job = std::move(job)](Database &db, quint64 connection) -> Delivery {
               Delivery delivery = job(db, connection);
               if (!delivery)
                   return {};
               return [ticket, delivery = std::move(delivery)] {
                   if (ticket.lasts())
                       delivery();
               };
           });
}

void ReadWorker::cancel() { m_worker->cancel(); }

void ReadWorker::stop() { m_worker->stop(); }

bool ReadWorker::pending() const { return m_worker->busy(); }
