#include "archive/worker.h"

#include <QMetaObject>

#include <thread>

struct Worker::Job
{
    Cancel cancel{false};
    std::atomic<bool> ended{false};
    // Read and written on the owner's thread only.
    bool delivered = false;
    std::thread thread;
};

Worker::Worker(QObject *owner) : QObject(owner) {}

Worker::~Worker() { stop(); }

void Worker::stop()
{
    cancel();
    reap(true);
}

void Worker::cancel()
{
    for (const std::shared_ptr<Job> &job : m_jobs)
        job->cancel = true;
}

bool Worker::busy() const
{
    for (const std::shared_ptr<Job> &job : m_jobs) {
        if (!job->cancel.load() && !job->delivered)
            return true;
    }
    return false;
}

void Worker::launch(std::function<Delivery(const Cancel &)> body)
{
    reap(false);
    cancel();
    auto job = std::make_shared<Job>();
    // The thread may name `this`: the destructor joins it first. The
    // delivery is queued to this object, so Qt drops it if the object goes
    // before it runs; the flag is read again there, on the owner's thread,
    // where cancel() sets it.
    job->thread = std::thread([this, job, body = std::move(body)] {
        Delivery delivery = body(job->cancel);
        if (!job->cancel.load()) {
            QMetaObject::invokeMethod(
                this,
                [job, delivery = std::move(delivery)] {
                    if (job->cancel.load())
                        return;
                    job->delivered = true;
                    delivery();
                },
                Qt::QueuedConnection);
        }
        job->ended = true;
    });
    m_jobs.push_back(std::move(job));
}

void Worker::reap(bool all)
{
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        const std::shared_ptr<Job> &job = *it;
        // A job is dropped once its thread is joined and its result is no
        // longer awaited (it arrived, or it never will).
        if ((all || job->ended.load()) && (all || job->delivered || job->cancel.load())) {
            job->thread.join();
            it = m_jobs.erase(it);
        } else {
            ++it;
        }
    }
}
