#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class ArchiveSession;
class Database;
class QObject;
class Worker;

// One read of a worker thread on a connection not yet connected, made
// interruptible by `cancel`. `read` connects and reads; when a connection
// waiting for a lock stopped it, that one goes first and `read` runs again
// from its start. True once `read` ran to its end; false when `cancel` was
// set first.
bool readToTheEnd(Database &db, const std::atomic<bool> &cancel, const std::function<void()> &read);

// A read-only connection of its own to an archive file, used by one job at a
// time off the window's thread (a Worker's), for the whole-archive reads the
// window must not wait on (the document list's query, the navigation counts).
//
// Only the newest job counts: submitting one stops the running one at its
// next check (its statement fails as interrupted) and drops the one still
// waiting for the connection, so a burst of requests ends in one finished job. A job's
// statement also stops while another connection waits for a lock on the
// file; the job then runs again from its start once none waits, so a save
// never waits on a long read.
//
// A job returns what is to be done with its result (a delivery). It runs on
// the thread that made the ReadWorker, only while the ReadWorker and the
// receiver live, and only when the job ran to its end without being stopped
// and no newer job was submitted meanwhile.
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

    // How the jobs read the file. A reader that passes over its pages once
    // (the counts) reads plainly. A reader whose jobs come back to the same
    // pages on every click and key (the list's ID list and first page, and
    // its batches, which look rows up one by one, two readers side by side)
    // reads mapped, a page then read in place from the system's cache, but
    // only while its mapping is warm: a mapping's first touch of a page
    // costs more than a plain read of it, and comes again after every write
    // to the file. Such a reader reads plainly (on a connection of its own)
    // at first and after the file changed, until warm() has touched the
    // pages again.
    enum class Reads { Plainly, SamePagesOnceWarm };

    explicit ReadWorker(Reads reads = Reads::Plainly);
    // Stops the running job and waits for its thread.
    ~ReadWorker();
    ReadWorker(const ReadWorker &) = delete;
    ReadWorker &operator=(const ReadWorker &) = delete;

    // Queues `job` for the archive file `file`; its delivery is dropped once
    // `receiver` is gone.
    void submit(const QString &file, QObject *receiver, Job job);
    // The same for the file of the session's opening under way; the delivery
    // is also dropped once that opening has ended.
    void submit(const ArchiveSession &session, QObject *receiver, Job job);
    // Stops the running job and drops the waiting one: nothing is delivered.
    void cancel();
    // As cancel(), then waits for their threads: for the end of the receiver.
    void stop();
    // From submit() until the newest job's delivery ran, or that job ended
    // without one.
    bool pending() const;

    // For a reader of the same pages once warm whose last job read plainly:
    // runs that job again on its mapped connection, its result dropped and
    // its statements kept from the statement observer, so the next jobs
    // read mapped. For when nothing waits on the reader (a list complete);
    // the next submit() stops it. A job must only read: it may run again.
    // `touch` runs instead of the last job, for a reader whose jobs each read
    // a part of the pages the next ones read (the list's batches), or whose
    // last job read no page the touch does not (the job would read its
    // pages twice).
    void warm(Job touch = {});

private:
    struct Connection;

    std::shared_ptr<Connection> m_connection;
    std::unique_ptr<Worker> m_worker;
    // The newest job and its file: what warm() runs again.
    Job m_lastJob;
    QString m_lastFile;
    bool m_warming = false;
};
