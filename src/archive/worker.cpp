#include "archive/worker.h"

#include "archive/database.h"

#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// The threads the jobs run on, kept between jobs. A thread just made starts
// on its maker's processor and waits there until the maker yields (the
// window's thread, busy painting what it just asked for), while a kept
// thread that is woken runs at once on an idle processor. A job that finds
// no idle thread gets a new one: jobs never wait for each other.
class Threads
{
public:
    // Never destroyed: at the program's end the idle threads go with the
    // process, as a job still running goes (an exit during a job does not
    // wait for it).
    static Threads &pool()
    {
        static Threads *threads = new Threads;
        return *threads;
    }

    void run(std::function<void()> task)
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
        if (m_idle >= m_tasks.size())
            m_wake.notify_one();
        else
            std::thread([this] { serve(); }).detach();
    }

private:
    Threads() = default;

    void serve()
    {
        const int nice = yieldToTheWindow();
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_tasks.empty()) {
                // More idle threads than this are not kept.
                if (m_idle >= KeptIdle)
                    return;
                ++m_idle;
                m_wake.wait(lock, [this] { return !m_tasks.empty(); });
                --m_idle;
            }
            std::function<void()> task = std::move(m_tasks.front());
            m_tasks.pop_front();
            lock.unlock();
            task();
            // A task that lowered its thread's priority for itself
            // (yieldToReaders) leaves it lowered, and raising it back takes
            // a privilege: the thread ends rather than run later jobs below
            // their place.
            if (niceness() != nice)
                return;
            lock.lock();
        }
    }

    // A job's thread gives the processor up to the window's thread and to
    // the display server whenever they want it: a paint, or the answer to a
    // round trip, never waits behind a read of the whole archive. On an idle
    // processor the job runs as fast as before.
    // The niceness it runs at.
    static int yieldToTheWindow()
    {
        const int nice = niceness();
        if (nice != Unknown)
            ::setpriority(PRIO_PROCESS, id_t(::gettid()), std::min(nice + BackgroundNice, 19));
        return niceness();
    }

    static constexpr int Unknown = 100;
    static int niceness()
    {
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, id_t(::gettid()));
        return errno == 0 ? nice : Unknown;
    }

    static constexpr int BackgroundNice = 5;
    static constexpr std::size_t KeptIdle = 8;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    std::size_t m_idle = 0;
};

// Below BackgroundNice: under the jobs the window waits on.
constexpr int PassNice = 10;

std::atomic<int> g_running{0};
// The jobs started whose delivery has neither run nor been dropped
// (Worker::unsettled).
std::atomic<int> g_unsettled{0};

// Held by a job and then by its queued delivery: it counts down when the
// last of them goes, also when Qt drops the delivery with its receiver.
struct Unsettled
{
    Unsettled() { ++g_unsettled; }
    ~Unsettled() { --g_unsettled; }
    Unsettled(const Unsettled &) = delete;
    Unsettled &operator=(const Unsettled &) = delete;
};

// What Worker::release is still letting go of.
std::atomic<int> g_releasing{0};

} // namespace

struct Worker::Job
{
    Cancel cancel{false};
    // Set once the job's body and its hand-over of the result are over.
    std::atomic<bool> ended{false};
    // Read and written on the owner's thread only.
    bool delivered = false;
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
    // A statement stops at once, also one SQLite runs in a single step of its
    // program (a page check, a count), where its progress handler is not asked.
    for (const std::shared_ptr<Job> &job : m_jobs) {
        if (!job->cancel.exchange(true))
            Database::interrupt(&job->cancel);
    }
}

bool Worker::busy() const
{
    for (const std::shared_ptr<Job> &job : m_jobs) {
        if (!job->cancel.load() && !job->delivered)
            return true;
    }
    return false;
}

int Worker::unsettled() { return g_unsettled.load(); }

int Worker::running() { return g_running.load(); }

void Worker::yieldToReaders() { ::setpriority(PRIO_PROCESS, id_t(::gettid()), PassNice); }

void Worker::release(std::shared_ptr<void> held)
{
    if (!held)
        return;
    // The program's end waits for what is still being let go, whose end
    // may use what the program's end takes away.
    [[maybe_unused]] static const bool waitedForAtExit = std::atexit([] { waitForReleases(); }) == 0;
    g_releasing.fetch_add(1);
    Threads::pool().run([held = std::move(held)]() mutable {
        held.reset();
        if (g_releasing.fetch_sub(1) == 1)
            g_releasing.notify_all();
    });
}

void Worker::waitForReleases()
{
    for (int left = g_releasing.load(); left != 0; left = g_releasing.load())
        g_releasing.wait(left);
}

void Worker::launch(std::function<Delivery(const Cancel &)> body)
{
    reap(false);
    cancel();
    auto job = std::make_shared<Job>();
    auto unsettled = std::make_shared<Unsettled>();
    ++g_running;
    // The job may name `this`: the destructor waits for its end first. The
    // delivery is queued to this object, so Qt drops it if the object goes
    // before it runs; the flag is read again there, on the owner's thread,
    // where cancel() sets it.
    Threads::pool().run([this, job, body = std::move(body), unsettled = std::move(unsettled)]() mutable {
        {
            // What the job holds is gone before it counts as ended.
            const auto work = std::move(body);
            const auto held = std::move(unsettled);
            Delivery delivery = work(job->cancel);
            if (!job->cancel.load()) {
                QMetaObject::invokeMethod(
                    this,
                    [job, delivery = std::move(delivery), held] {
                        if (job->cancel.load())
                            return;
                        job->delivered = true;
                        delivery();
                    },
                    Qt::QueuedConnection);
            }
        }
        --g_running;
        job->ended = true;
        job->ended.notify_all();
    });
    m_jobs.push_back(std::move(job));
}

void Worker::reap(bool all)
{
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        const std::shared_ptr<Job> &job = *it;
        // A job is dropped once it has ended and its result is no longer
        // awaited (it arrived, or it never will).
        if (all)
            job->ended.wait(false);
        if ((all || job->ended.load()) && (all || job->delivered || job->cancel.load()))
            it = m_jobs.erase(it);
        else
            ++it;
    }
}
