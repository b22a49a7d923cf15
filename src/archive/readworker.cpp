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
    // Of a reader of the same pages once warm: a second connection, mapped,
    // that warm() touched whole while `db` saw the file at `warmVersion`
    // (db's data version; -1: not warm), so a change to the file (which
    // drops a mapping at its next read) never costs a job waited for; and
    // whether the newest job read mapped.
    std::unique_ptr<Database> mapped;
    qint64 warmVersion = -1;
    std::atomic<bool> lastMapped{false};
};

ReadWorker::ReadWorker(Reads reads) : m_connection(std::make_shared<Connection>()), m_worker(std::make_unique<Worker>(nullptr))
{
    m_connection->reads = reads;
}

ReadWorker::~ReadWorker()
{
    stop();
    // Closing a mapped connection unmaps the file: tens of milliseconds the
    // thread that lets the reader go does not wait for.
    Worker::release(std::move(m_connection));
}

void ReadWorker::submit(const QString &file, QObject *receiver, Job job)
{
    m_warming = false;
    // Only a reader that warms its mapping runs its last job again; a plain
    // one keeps none, so what a job holds (a busy pointer, a page) goes
    // when it ends.
    if (m_connection->reads == Reads::SamePagesOnceWarm) {
        m_lastJob = job;
        m_lastFile = file;
    }
    m_worker->start(
        [connection = m_connection, file, job = std::move(job)](const Worker::Cancel &cancel) -> Delivery {
            std::lock_guard lock(connection->mutex);
            if (cancel.load())
                return {};
            const FileIdentity fileIdentity = identity(file);
            if (!connection->db || file != connection->file || !(fileIdentity == connection->fileIdentity)) {
                connection->db = std::make_unique<Database>(file);
                connection->db->setReadOnly(true);
                connection->file = file;
                connection->fileIdentity = fileIdentity;
                connection->mapped.reset();
                connection->warmVersion = -1;
                ++connection->number;
            }
            Database &plain = *connection->db;
            plain.setInterruptible(&cancel);
            if (connection->mapped)
                connection->mapped->setInterruptible(&cancel);
            Delivery delivery;
            bool finished = false;
            while (!cancel.load()) {
                plain.clearInterrupted();
                // A connection that fails to open is handed to the job, whose
                // statements then fail with its error.
                if (!plain.isConnected())
                    plain.Connect();
                Database *db = &plain;
                if (connection->reads == Reads::SamePagesOnceWarm) {
                    // A mapping's first touch of a page costs more than a
                    // plain read of it: the job waited for reads mapped only
                    // where warm() touched every page of the file as it is.
                    const bool warm = connection->warmVersion >= 0 && plain.dataVersion() == connection->warmVersion
                                      && connection->mapped->isConnected();
                    connection->lastMapped = warm;
                    if (warm) {
                        db = connection->mapped.get();
                        db->clearInterrupted();
                    }
                }
                if (!plain.wasInterrupted()) {
                    delivery = job(*db, connection->number);
                    if (!db->wasInterrupted()) {
                        finished = true;
                        break;
                    }
                }
                // Stopped for a connection waiting for the lock: it goes
                // first, then the job starts over (unless a newer one came).
                while (Database::writersWaiting() && !cancel.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // The flag belongs to this job and goes with it.
            plain.setInterruptible(nullptr);
            if (connection->mapped)
                connection->mapped->setInterruptible(nullptr);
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

bool ReadWorker::pending() const { return m_worker->busy() && !m_warming; }

void ReadWorker::warm(Job touch)
{
    if (m_connection->reads != Reads::SamePagesOnceWarm || !m_lastJob || m_worker->busy() || m_connection->lastMapped)
        return;
    m_warming = true;
    m_worker->start(
        [connection = m_connection, file = m_lastFile, touch = std::move(touch), job = m_lastJob](const Worker::Cancel &cancel) -> bool {
            std::lock_guard lock(connection->mutex);
            if (cancel.load() || !connection->db || file != connection->file || !connection->db->isConnected()
                || !(identity(file) == connection->fileIdentity))
                return false;
            Database &plain = *connection->db;
            const qint64 version = plain.dataVersion();
            bool warmed = false;
            if (version >= 0 && version != connection->warmVersion) {
                if (!connection->mapped) {
                    connection->mapped = std::make_unique<Database>(file);
                    connection->mapped->setReadOnly(true);
                    connection->mapped->setMapped(true);
                }
                Database &mapped = *connection->mapped;
                mapped.setInterruptible(&cancel);
                mapped.clearInterrupted();
                mapped.setObserved(false);
                if (!mapped.isConnected())
                    mapped.Connect();
                if (mapped.isConnected())
                    (touch ? touch : job)(mapped, connection->number);
                mapped.setObserved(true);
                // A write meanwhile makes the next job find another version.
                warmed = mapped.isConnected() && !mapped.wasInterrupted() && !cancel.load();
                if (warmed)
                    connection->warmVersion = version;
                mapped.setInterruptible(nullptr);
            }
            return warmed;
        },
        [](bool) {});
}
