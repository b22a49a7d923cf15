#pragma once

#include <QString>

#include <functional>
#include <memory>

class Database;
class QObject;
class Worker;

// One write at a time off the window's thread (a Worker's), on a connection
// of its own, so that the window goes on drawing while a long write (a save
// of big pages) runs. The job returns what is to be done with its result (a
// delivery); it runs on the thread that made the WriteWorker, only while the
// WriteWorker and the receiver live. A write is never cut short: stopping the
// worker waits for the running one.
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

    WriteWorker();
    // Waits for the running write to end.
    ~WriteWorker();
    WriteWorker(const WriteWorker &) = delete;
    WriteWorker &operator=(const WriteWorker &) = delete;

    // Runs `job` over a new connection to the archive file `file`. False, and
    // nothing started, while a write runs.
    bool start(const QString &file, QObject *receiver, Job job);
    // From start() until its delivery has run (or the job ended without one).
    bool running() const;
    // Waits for the running write to end; its delivery is dropped. For the
    // end of the receiver.
    void stop();

private:
    std::unique_ptr<Worker> m_worker;
};
