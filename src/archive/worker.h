#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// Work off the window's thread, and the one place of the program that
// starts a thread (tools/threadplaces.sh checks it). A Worker is made with an owner (its parent)
// on the owner's thread; each job runs on a thread of its own (threads are
// kept between jobs, one job at a time each) and its result is handed to
// `done` on the owner's thread, only while the Worker lives and only when
// the job was not cancelled. The Worker dies with its owner at the latest,
// and its destruction cancels every job and waits for their end: nothing a
// job reports to is gone while it runs, and no job outlives the object that
// started it.
//
// A job gets a cancel flag to look at between its steps (or to give a reader
// connection, Database::setInterruptible). It must not touch the owner: it
// works on copies and returns a value; `done` may use the owner freely.
//
//   auto *search = new Worker(menu);    // gone with the menu: cancelled and joined
//   search->start([file](const Worker::Cancel &cancel) { return readSomething(file, cancel); },
//                 [menu](const QStringList &found) { fill(menu, found); });
//
// Starting a job cancels the jobs before it: only the newest result arrives.
class Worker : public QObject
{
    Q_OBJECT

public:
    using Cancel = std::atomic<bool>;

    explicit Worker(QObject *owner);
    // Cancels every job and waits for their end.
    ~Worker() override;
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    // Runs `work(cancel)` on a thread of its own, then `done(result)` on this
    // object's thread. `work` returns a value (not void); both are copied.
    template <typename Work, typename Done>
    void start(Work work, Done done)
    {
        using Result = std::decay_t<std::invoke_result_t<Work &, const Cancel &>>;
        launch([work = std::move(work), done = std::move(done)](const Cancel &cancel) mutable -> Delivery {
            auto result = std::make_shared<Result>(work(cancel));
            return [done = std::move(done), result]() mutable { done(std::move(*result)); };
        });
    }

    // The jobs stop at their next look at the flag, and the statements of
    // their connections that have it (Database::setCancel, setInterruptible)
    // at once; no result of theirs arrives.
    void cancel();
    // Cancels every job and waits for their end: for the end of what
    // the results would go to (a window closing), never on the way of work.
    // The Worker can start jobs again afterwards.
    void stop();
    // A job was started whose result has neither arrived nor been dropped.
    bool busy() const;
    // Lets go of `held` on a thread of the pool: for what takes long to end,
    // reports to no one and that nothing waits for (a connection whose file
    // is mapped unmaps it as it closes). No job: running() and unsettled()
    // leave it out; the program's end waits for it.
    static void release(std::shared_ptr<void> held);
    // Called by a job that passes over the whole archive in the background
    // (the maintenance pass, the page check at opening): its thread runs
    // below the window's and below the readers the window waits on, so on a
    // machine with few processors the pass takes what they leave. The thread
    // ends with the job (raising a priority back takes a privilege).
    static void yieldToReaders();
    // Waits until what release() let go of is gone.
    static void waitForReleases();
    // The jobs of every Worker that were started and whose result has not
    // been handed over or dropped yet (the job still runs, or its result
    // waits in the owner's queue): 0 once nothing started off the window's
    // thread is on its way to it. A delivery that starts the next job keeps
    // it above 0. A watch for tests and benchmarks, which wait for the work
    // a step started to be over, a late answer that changes nothing on
    // screen included; the program never asks.
    static int unsettled();
    // The jobs of every Worker that were started and have not ended (a
    // result handed over may still be queued).
    static int running();

private:
    using Delivery = std::function<void()>;
    struct Job;
    void launch(std::function<Delivery(const Cancel &)> body);
    // Drops the jobs that have ended (all of them: waits for their end).
    void reap(bool all);

    std::vector<std::shared_ptr<Job>> m_jobs;
};
