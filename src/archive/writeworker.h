#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class Database;
class QObject;

// One write at a time on a thread and a connection of its own, so that the
// window goes on drawing while a long write (a save of big pages) runs.
// The job returns what is to be done with its result (a delivery); it runs
// on the receiver's thread, and only while the receiver lives. A write is
// never cut short: the worker's end waits for the running one.
//
//   saver.start(file, window, [save](Database &db) -> WriteWorker::Delivery {
//       auto result = RecordStore::saveEdited(db, save, sources);   // worker thread
//       return [window, result] { window->saved(result); };         // window thread
//   });
class WriteWorker
{
public:
    using Delivery = std::function<void()>;
    using Job = std::function<Delivery(Database &db)>;

    WriteWorker() = default;
    // Waits for the running write to end.
    ~WriteWorker();
    WriteWorker(const WriteWorker &) = delete;
    WriteWorker &operator=(const WriteWorker &) = delete;

    // Runs `job` over a new connection to the archive file `file`. False, and
    // nothing started, while a write runs.
    bool start(const QString &file, QObject *receiver, Job job);
    // From start() until its delivery has run (or the job ended without one).
    bool running() const { return m_running->load(); }

private:
    std::thread m_thread;
    std::shared_ptr<std::atomic<bool>> m_running = std::make_shared<std::atomic<bool>>(false);
};
