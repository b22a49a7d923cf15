#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class Database;
class QObject;

// One read of a worker thread on a connection not yet connected, made
// interruptible by `cancel`. `read` connects and reads; when a connection
// waiting for a lock stopped it, that one goes first and `read` runs again
// from its start. True once `read` ran to its end; false when `cancel` was
// set first.
bool readToTheEnd(Database &db, const std::atomic<bool> &cancel, const std::function<void()> &read);

// A thread with a read-only connection of its own to an archive file, for
// the whole-archive reads the window must not wait on (the document list's
// query, the navigation counts).
//
// Only the newest job counts: submitting one drops the job still waiting and
// stops the running one at its next check (its statement fails as
// interrupted), so a burst of requests ends in one finished job. A job's
// statement also stops while another connection waits for a lock on the
// file; the job then runs again from its start once none waits, so a save
// never waits on a long read.
//
// A job returns what is to be done with its result (a delivery). It runs on
// the receiver's thread, and only when the job ran to its end without being
// stopped and no newer job was submitted meanwhile, checked again right
// before it runs there.
//
//   worker.submit(file, window, [input](Database &db, quint64) -> ReadWorker::Delivery {
//       auto page = readFirstPage(db, input);            // worker thread
//       return [window, page] { window->show(page); };   // window thread
//   });
class ReadWorker
{
public:
    using Delivery = std::function<void()>;
    // `connection` changes whenever the worker opened its connection anew
    // (another file, or the file was replaced), so a job can tell that what
    // it kept from earlier jobs belongs to another connection.
    using Job = std::function<Delivery(Database &db, quint64 connection)>;

    ReadWorker();
    // Stops the running job and waits for the thread.
    ~ReadWorker();
    ReadWorker(const ReadWorker &) = delete;
    ReadWorker &operator=(const ReadWorker &) = delete;

    // Queues `job` for the archive file `file`. `receiver` (living on the
    // thread that is to run the delivery) must outlive the worker.
    void submit(const QString &file, QObject *receiver, Job job);
    // Stops the running job and drops the waiting one: nothing is delivered.
    void cancel();
    // From submit() until the newest job's delivery ran, or that job ended
    // without one.
    bool pending() const;

private:
    struct State;
    static void run(const std::shared_ptr<State> &state);

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};
