#include "archive/readworker.h"

#include <QFile>
#include <QMetaObject>
#include <QObject>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "archive/database.h"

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

struct ReadWorker::State
{
    std::mutex mutex;
    std::condition_variable wake;
    // The job waiting to run (empty: none).
    Job waiting;
    QString waitingFile;
    QObject *waitingReceiver = nullptr;
    quint64 waitingTicket = 0;
    std::atomic<bool> stop{false};
    // Raised to stop the running job's statement; read by its connection.
    std::atomic<bool> cancelRunning{false};
    // The ticket of the newest job, and of the last one that ended (its
    // delivery ran, or it had none).
    std::atomic<quint64> latest{0};
    std::atomic<quint64> done{0};
};

ReadWorker::ReadWorker() : m_state(std::make_shared<State>())
{
    m_thread = std::thread([state = m_state] { run(state); });
}

ReadWorker::~ReadWorker()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stop = true;
        m_state->cancelRunning = true;
        m_state->waiting = nullptr;
    }
    m_state->wake.notify_all();
    m_thread.join();
}

void ReadWorker::submit(const QString &file, QObject *receiver, Job job)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->waiting = std::move(job);
        m_state->waitingFile = file;
        m_state->waitingReceiver = receiver;
        m_state->waitingTicket = ++m_state->latest;
        m_state->cancelRunning = true;
    }
    m_state->wake.notify_all();
}

void ReadWorker::cancel()
{
    std::lock_guard lock(m_state->mutex);
    m_state->waiting = nullptr;
    m_state->done = ++m_state->latest;
    m_state->cancelRunning = true;
}

bool ReadWorker::pending() const { return m_state->done.load() != m_state->latest.load(); }

void ReadWorker::run(const std::shared_ptr<State> &state)
{
    std::unique_ptr<Database> db;
    QString openFile;
    FileIdentity openIdentity;
    quint64 connection = 0;
    for (;;) {
        Job job;
        QString file;
        QObject *receiver = nullptr;
        quint64 ticket = 0;
        {
            std::unique_lock lock(state->mutex);
            state->wake.wait(lock, [&] { return state->stop || bool(state->waiting); });
            if (state->stop)
                return;
            job = std::move(state->waiting);
            state->waiting = nullptr;
            file = state->waitingFile;
            receiver = state->waitingReceiver;
            ticket = state->waitingTicket;
            state->cancelRunning = false;
        }

        const FileIdentity fileIdentity = identity(file);
        if (!db || file != openFile || !(fileIdentity == openIdentity)) {
            db = std::make_unique<Database>(file);
            db->setReadOnly(true);
            db->setInterruptible(&state->cancelRunning);
            openFile = file;
            openIdentity = fileIdentity;
            ++connection;
        }

        const auto current = [&] { return ticket == state->latest.load() && !state->stop; };
        Delivery delivery;
        bool finished = false;
        while (current()) {
            db->clearInterrupted();
            // A connection that fails to open is handed to the job, whose
            // statements then fail with its error.
            if (!db->isConnected())
                db->Connect();
            if (!db->wasInterrupted()) {
                delivery = job(*db, connection);
                if (!db->wasInterrupted()) {
                    finished = true;
                    break;
                }
            }
            // Stopped for a connection waiting for the lock: it goes first,
            // then the job starts over (a newer job may have come meanwhile).
            while (Database::writersWaiting() && current())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (finished && delivery && receiver && current()) {
            QMetaObject::invokeMethod(
                receiver,
                [state, ticket, delivery = std::move(delivery)] {
                    if (ticket != state->latest.load())
                        return;
                    state->done = ticket;
                    delivery();
                },
                Qt::QueuedConnection);
        } else if (ticket == state->latest.load()) {
            state->done = ticket;
        }
    }
}
