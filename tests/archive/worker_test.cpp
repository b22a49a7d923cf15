#include <QElapsedTimer>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <memory>

#include "archive/openingcheck.h"
#include "archive/worker.h"
#include "common/archivebuilder.h"
#include "common/faultydisk.h"

#include <sys/resource.h>
#include <unistd.h>

namespace {

// A job that runs until it is cancelled; `ended` tells its thread is past it.
struct Endless
{
    std::shared_ptr<std::atomic<bool>> started = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);

    auto job() const
    {
        return [started = started, ended = ended](const Worker::Cancel &cancel) {
            started->store(true);
            while (!cancel.load())
                QThread::yieldCurrentThread();
            ended->store(true);
            return 0;
        };
    }
};

// A job gives the processor up to the window's thread: it runs five steps of
// niceness below the thread that started it.
TEST(Worker, AJobRunsBelowThePriorityOfItsStarter)
{
    errno = 0;
    const int own = ::getpriority(PRIO_PROCESS, id_t(::gettid()));
    ASSERT_EQ(errno, 0);
    if (own > 19 - 5)
        GTEST_SKIP() << "started at niceness " << own << ": no lower step to see";
    QObject owner;
    auto *worker = new Worker(&owner);
    int ran = 100;
    worker->start([](const Worker::Cancel &) { return ::getpriority(PRIO_PROCESS, id_t(::gettid())); },
                  [&ran](int niceness) { ran = niceness; });
    ASSERT_TRUE(QTest::qWaitFor([&ran] { return ran != 100; }, 10000));
    EXPECT_EQ(ran, own + 5);
}

// A job that lowers its own thread's priority (the maintenance pass) leaves
// no thread behind that later jobs run on below their place: with every
// kept thread lowered so, the next job still runs five steps below its
// starter.
TEST(Worker, AJobThatLoweredItsThreadLeavesNoLowerThreadToTheNext)
{
    errno = 0;
    const int own = ::getpriority(PRIO_PROCESS, id_t(::gettid()));
    ASSERT_EQ(errno, 0);
    if (own > 19 - 6)
        GTEST_SKIP() << "started at niceness " << own << ": no lower step to see";
    QObject owner;
    auto *worker = new Worker(&owner);
    // More side by side than the threads the pool keeps idle.
    constexpr int lowering = 12;
    auto started = std::make_shared<std::atomic<int>>(0);
    auto ended = std::make_shared<std::atomic<int>>(0);
    for (int j = 0; j < lowering; ++j) {
        worker->start(
            [started, ended](const Worker::Cancel &) {
                ++*started;
                while (started->load() < lowering)
                    QThread::yieldCurrentThread();
                ::setpriority(PRIO_PROCESS, id_t(::gettid()), 19);
                ++*ended;
                return 0;
            },
            [](int) {});
    }
    ASSERT_TRUE(QTest::qWaitFor([&ended] { return ended->load() == lowering && Worker::running() == 0; }, 10000));
    int ran = 100;
    worker->start([](const Worker::Cancel &) { return ::getpriority(PRIO_PROCESS, id_t(::gettid())); },
                  [&ran](int niceness) { ran = niceness; });
    ASSERT_TRUE(QTest::qWaitFor([&ran] { return ran != 100; }, 10000));
    EXPECT_EQ(ran, own + 5);
}

} // namespace

TEST(Worker, TheResultArrivesOnTheOwnersThread)
{
    QObject owner;
    auto *worker = new Worker(&owner);
    QThread *ranOn = nullptr;
    QThread *deliveredOn = nullptr;
    int result = 0;
    worker->start(
        [&ranOn](const Worker::Cancel &) {
            ranOn = QThread::currentThread();
            return 42;
        },
        [&](int value) {
            deliveredOn = QThread::currentThread();
            result = value;
        });
    EXPECT_TRUE(worker->busy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return result != 0; }, 10000));
    EXPECT_EQ(result, 42);
    EXPECT_NE(ranOn, owner.thread());
    EXPECT_EQ(deliveredOn, owner.thread());
    EXPECT_FALSE(worker->busy());
}

TEST(Worker, TheOwnersEndCancelsAndWaitsForTheJob)
{
    Endless endless;
    bool delivered = false;
    {
        QObject owner;
        auto *worker = new Worker(&owner);
        worker->start(endless.job(), [&delivered](int) { delivered = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return endless.started->load(); }, 10000));
    }
    // The job saw its cancel, and its thread was waited for before the owner went.
    EXPECT_TRUE(endless.ended->load());
    QTest::qWait(0);
    EXPECT_FALSE(delivered);
}

TEST(Worker, OnlyTheNewestJobsResultArrives)
{
    QObject owner;
    auto *worker = new Worker(&owner);
    Endless first;
    QStringList delivered;
    worker->start(first.job(), [&delivered](int) { delivered << "first"; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.started->load(); }, 10000));
    worker->start([](const Worker::Cancel &) { return QStringLiteral("second"); },
                  [&delivered](const QString &value) { delivered << value; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delivered.isEmpty(); }, 10000));
    // The first job saw its cancel, though not necessarily before the second
    // one's result came: no job waits for another. Once every job has ended
    // and the events they posted ran, the first one's result has not come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.ended->load() && Worker::running() == 0; }, 10000));
    QTest::qWait(0);
    EXPECT_EQ(delivered, QStringList{"second"});

    // A result that came in after a cancel is dropped.
    bool late = false;
    std::atomic<bool> finished{false};
    worker->start(
        [&finished](const Worker::Cancel &) {
            finished = true;
            return 1;
        },
        [&late](int) { late = true; });
    // Waited for without running the event loop: the result is under way.
    while (!finished.load())
        QThread::yieldCurrentThread();
    worker->cancel();
    EXPECT_FALSE(worker->busy());
    ASSERT_TRUE(QTest::qWaitFor([] { return Worker::running() == 0; }, 10000));
    QTest::qWait(0);
    EXPECT_FALSE(late);
}

TEST(Worker, StopWaitsForTheJobsAndDropsTheirResultsButNotLaterOnes)
{
    QObject owner;
    auto *worker = new Worker(&owner);
    Endless endless;
    bool first = false;
    worker->start(endless.job(), [&first](int) { first = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return endless.started->load(); }, 10000));
    worker->stop();
    // Back from stop(), the job's thread has ended.
    EXPECT_TRUE(endless.ended->load());
    EXPECT_FALSE(worker->busy());

    int later = 0;
    worker->start([](const Worker::Cancel &) { return 7; }, [&later](int value) { later = value; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return later != 0; }, 10000));
    EXPECT_EQ(later, 7);
    EXPECT_FALSE(first);
}

// Jobs never wait for each other: a job started while another one runs
// (and is not cancelled) runs at once, on a thread of its own.
TEST(Worker, AJobDoesNotWaitForAnotherOnesEnd)
{
    QObject owner;
    auto *busy = new Worker(&owner);
    auto *other = new Worker(&owner);
    Endless endless;
    busy->start(endless.job(), [](int) {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return endless.started->load(); }, 10000));
    QThread *otherThread = nullptr;
    other->start([&otherThread](const Worker::Cancel &) {
        otherThread = QThread::currentThread();
        return 1;
    }, [](int) {});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !other->busy(); }, 10000));
    EXPECT_FALSE(endless.ended->load());
    EXPECT_NE(otherThread, owner.thread());
    busy->stop();
}

// A job counts as unsettled from its start until its result is handed over
// or dropped: past the job's end while the result waits in the owner's
// queue, until a cancelled job has ended, and down when the owner goes with
// the result still queued. A result that starts the next job keeps the
// count up between the two.
TEST(Worker, AJobIsUnsettledUntilItsResultIsHandedOverOrDropped)
{
    ASSERT_TRUE(QTest::qWaitFor([] { return Worker::unsettled() == 0 && Worker::running() == 0; }, 10000));
    bool delivered = false;
    {
        QObject owner;
        auto *worker = new Worker(&owner);
        worker->start([](const Worker::Cancel &) { return 1; }, [&delivered](int) { delivered = true; });
        EXPECT_EQ(Worker::unsettled(), 1);
        // No event runs here: the job ends and its result stays queued.
        QElapsedTimer t;
        t.start();
        while (Worker::running() > 0 && t.elapsed() < 10000)
            QThread::yieldCurrentThread();
        ASSERT_EQ(Worker::running(), 0);
        EXPECT_EQ(Worker::unsettled(), 1) << "the result is still on its way";
    }
    EXPECT_EQ(Worker::unsettled(), 0) << "the result went with its owner";
    QTest::qWait(0);
    EXPECT_FALSE(delivered);

    QObject owner;
    auto *worker = new Worker(&owner);
    Endless endless;
    worker->start(endless.job(), [&delivered](int) { delivered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return endless.started->load(); }, 10000));
    worker->cancel();
    EXPECT_TRUE(QTest::qWaitFor([] { return Worker::unsettled() == 0; }, 10000)) << "a cancelled job, once ended";
    EXPECT_TRUE(endless.ended->load());
    EXPECT_FALSE(delivered);

    int duringFirst = -1;
    int second = 0;
    worker->start([](const Worker::Cancel &) { return 1; }, [&](int) {
        worker->start([](const Worker::Cancel &) { return 2; }, [&second](int value) { second = value; });
        duringFirst = Worker::unsettled();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return second != 0; }, 10000));
    EXPECT_EQ(duringFirst, 2) << "the first result until it is handed over, the second job from its start";
    EXPECT_EQ(Worker::unsettled(), 0);
}

// What a job holds is let go of before the owner's end returns, as its
// result is (even when letting go of it takes a while).
TEST(Worker, WhatAJobHoldsIsReleasedBeforeTheOwnersEndReturns)
{
    struct SlowToRelease
    {
        std::atomic<bool> &released;
        ~SlowToRelease()
        {
            QThread::msleep(50);
            released = true;
        }
    };
    std::atomic<bool> released{false};
    Endless endless;
    {
        QObject owner;
        auto *worker = new Worker(&owner);
        worker->start([held = std::make_shared<SlowToRelease>(released), job = endless.job()](
                          const Worker::Cancel &cancel) { return job(cancel); },
                      [](int) {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return endless.started->load(); }, 10000));
        EXPECT_FALSE(released.load());
    }
    EXPECT_TRUE(released.load());
}

// A cancel stops a page check amid SQLite's walk over the file, a single
// step of its program during which no progress handler is asked: a quit that
// joins the check does not wait for the rest of the file. The disk holds the
// check's reads well into the walk until the cancel came.
TEST(Worker, ACancelStopsAPageCheckAmidItsWalkOverTheFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("big.kartovexdb");
    ArchiveRecord record;
    for (int i = 0; i < 64; ++i)
        record.pages.append({QByteArray(64 * 1024, char('a' + i % 26)), QStringLiteral("image/jpeg")});
    ASSERT_TRUE(ArchiveBuilder().records({record}).write(file));

    constexpr int kHeldAt = 64; // of about 1,000 pages
    std::atomic<int> reads{0}, readsAfterCancel{0};
    std::atomic<bool> cancelled{false};
    FaultyDisk disk({.beforeRead = [&](const FaultyDisk::Read &) {
        if (cancelled.load()) {
            ++readsAfterCancel;
            return;
        }
        if (++reads == kHeldAt)
            cancelled.wait(false);
    }});
    QObject owner;
    auto *check = new Worker(&owner);
    check->start([file](const Worker::Cancel &cancel) { return OpeningCheck::pages(file, &cancel).ok(); },
                 [](bool) { ADD_FAILURE() << "a cancelled check answered"; });
    ASSERT_TRUE(QTest::qWaitFor([&reads] { return reads.load() >= kHeldAt; }, 20000));
    check->cancel();
    cancelled = true;
    cancelled.notify_all();
    check->stop();
    EXPECT_LT(readsAfterCancel.load(), 16) << "the check read on to the end of the file";
}
