#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "archive/readworker.h"
#include "archive/worker.h"
#include "archive/writeworker.h"
#include "common/faultydisk.h"
#include "common/testsql.h"

namespace {

// Counts without end: the statement runs until its connection stops it.
const QString kEndless = QStringLiteral(
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c");

class Workers : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("a.kartovexdb"));

    void SetUp() override
    {
        TestSql::Connection db(file);
        ASSERT_TRUE(TestSql::create(db));
        ASSERT_TRUE(TestSql::exec(db, QStringLiteral("CREATE TABLE T(V INTEGER)")));
        ASSERT_TRUE(TestSql::exec(db, QStringLiteral("INSERT INTO T VALUES (42)")));
        ASSERT_TRUE(TestSql::commit(db));
    }
    static bool waitForAStatement()
    {
        return QTest::qWaitFor([] { return TestSql::readersBusy(); }, 10000);
    }
};

ReadWorker::Job endless(QStringList &delivered)
{
    return [&delivered](Database &db, quint64) -> ReadWorker::Delivery {
        TestSql::select(db, kEndless);
        return [&delivered] { delivered << QStringLiteral("endless"); };
    };
}

} // namespace

TEST_F(Workers, ANewerReadStopsTheRunningOneAndOnlyItsResultArrives)
{
    QObject receiver;
    ReadWorker reads;
    QStringList delivered;
    reads.submit(file, &receiver, endless(delivered));
    ASSERT_TRUE(waitForAStatement());
    reads.submit(file, &receiver, [&delivered](Database &db, quint64) -> ReadWorker::Delivery {
        const auto rows = TestSql::select(db, QStringLiteral("SELECT V FROM T"));
        const QString value = rows && !rows->atEnd() ? rows->text(0) : QStringLiteral("failed");
        return [&delivered, value] { delivered << value; };
    });
    EXPECT_TRUE(reads.pending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reads.pending(); }, 10000));
    EXPECT_EQ(delivered, QStringList{QStringLiteral("42")});
}

TEST_F(Workers, AReadsResultDoesNotReachAReceiverThatWent)
{
    auto receiver = std::make_unique<QObject>();
    ReadWorker reads;
    std::atomic<bool> read{false};
    bool delivered = false;
    reads.submit(file, receiver.get(), [&read, &delivered](Database &, quint64) -> ReadWorker::Delivery {
        read = true;
        return [&delivered] { delivered = true; };
    });
    // No event runs meanwhile: the result is on its way.
    while (!read.load())
        QThread::yieldCurrentThread();
    receiver.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reads.pending(); }, 10000));
    EXPECT_FALSE(delivered);
}

TEST_F(Workers, StoppingTheReaderEndsItsStatementBeforeItReturns)
{
    QObject receiver;
    QStringList delivered;
    {
        ReadWorker reads;
        reads.submit(file, &receiver, endless(delivered));
        ASSERT_TRUE(waitForAStatement());
        reads.stop();
        EXPECT_FALSE(TestSql::readersBusy());
        EXPECT_FALSE(reads.pending());
        // It reads again after a stop.
        reads.submit(file, &receiver, [&delivered](Database &, quint64) -> ReadWorker::Delivery {
            return [&delivered] { delivered << QStringLiteral("after"); };
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !reads.pending(); }, 10000));
        reads.submit(file, &receiver, endless(delivered));
        ASSERT_TRUE(waitForAStatement());
    }
    // Its end stopped the statement too, and nothing of it arrives.
    EXPECT_FALSE(TestSql::readersBusy());
    QTest::qWait(0);
    EXPECT_EQ(delivered, QStringList{QStringLiteral("after")});
}

TEST_F(Workers, OneWriteAtATimeEndsEvenWhenTheWorkerIsStopped)
{
    QObject receiver;
    WriteWorker writes;
    std::atomic<bool> release{false};
    bool delivered = false;
    ASSERT_TRUE(writes.start(file, &receiver, [&release, &delivered](Database &db) -> WriteWorker::Delivery {
        while (!release.load())
            QThread::msleep(1);
        TestSql::connect(db);
        TestSql::exec(db, QStringLiteral("INSERT INTO T VALUES (43)"));
        TestSql::commit(db);
        return [&delivered] { delivered = true; };
    }));
    EXPECT_TRUE(writes.running());
    EXPECT_FALSE(writes.start(file, &receiver, [](Database &) { return WriteWorker::Delivery(); }));
    release = true;
    // A write is never cut short: the stop waits for its commit.
    writes.stop();
    EXPECT_FALSE(writes.running());
    TestSql::Connection db(file);
    ASSERT_TRUE(TestSql::connect(db));
    const auto rows = TestSql::select(db, QStringLiteral("SELECT count(*) FROM T"));
    ASSERT_TRUE(rows && !rows->atEnd());
    EXPECT_EQ(rows->integer(0), 2);
    QTest::qWait(0);
    EXPECT_FALSE(delivered);
}

// A reader that passes over its pages once reads plainly. One whose jobs
// come back to the same pages (the list's readers) reads mapped only once
// warm() touched the pages of the file as it stands: plainly on a new
// connection (the file replaced under its name too) and after a change,
// mapped after warm() until the next change. warm() runs the last job again,
// or instead the touch it is given (for readers whose jobs each read a part
// of the pages). Neither the switch nor warm()'s run is a statement of the jobs: a
// recorder of their statements never sees them, and nothing waits on warm().
TEST_F(Workers, OnlyAReaderOfTheSamePagesMapsTheFile)
{
    using Reads = ReadWorker::Reads;
    // In turn: a job that reads mapped (m) or plainly (p); warm() (w);
    // warm() with a touch of its own (t); a change written by another
    // connection (c); the file replaced (r).
    struct Case
    {
        Reads reads;
        const char *steps;
    };
    const QString copy = dir.filePath(QStringLiteral("copy.kartovexdb"));
    ASSERT_TRUE(QFile::copy(file, copy));
    QStringList statements;
    TestSql::setStatementObserver([&statements](const QString &sql) { statements << sql; });
    int jobs = 0;
    for (const Case &c : {Case{Reads::Plainly, "ppwpcptp"}, Case{Reads::SamePagesOnceWarm, "ppwmmcpwmrpwm"},
                          Case{Reads::SamePagesOnceWarm, "ptmcptmwm"}}) {
        ASSERT_TRUE(QFile::remove(file) && QFile::copy(copy, file));
        QObject receiver;
        ReadWorker reader(c.reads);
        for (const char *step = c.steps; *step; ++step) {
            const QString where = QStringLiteral("reads %1, step %2 of %3").arg(int(c.reads)).arg(step - c.steps).arg(c.steps);
            if (*step == 'w' || *step == 't') {
                // The touch reads what it is given, mapped, and nothing else.
                std::atomic<qint64> touchedMapped{-1};
                if (*step == 'w') {
                    reader.warm();
                } else {
                    reader.warm([&touchedMapped](Database &db, quint64) -> ReadWorker::Delivery {
                        const auto rows = TestSql::select(db, QStringLiteral("PRAGMA mmap_size"));
                        touchedMapped = rows && !rows->atEnd() ? rows->integer(0) : -1;
                        return {};
                    });
                }
                EXPECT_FALSE(reader.pending()) << qPrintable(where);
                ASSERT_TRUE(QTest::qWaitFor([] { return Worker::unsettled() == 0; }, 10000));
                if (*step == 't') {
                    EXPECT_EQ(touchedMapped.load() > 0, c.reads == Reads::SamePagesOnceWarm) << qPrintable(where);
                }
            } else if (*step == 'c') {
                TestSql::Connection db(file);
                ASSERT_TRUE(TestSql::connect(db) && TestSql::exec(db, QStringLiteral("INSERT INTO T VALUES (7)"))
                            && TestSql::commit(db));
            } else if (*step == 'r') {
                ASSERT_TRUE(QFile::remove(file) && QFile::copy(copy, file));
            } else {
                qint64 mapped = -1;
                reader.submit(file, &receiver, [&mapped](Database &db, quint64) -> ReadWorker::Delivery {
                    const auto rows = TestSql::select(db, QStringLiteral("PRAGMA mmap_size"));
                    const qint64 size = rows && !rows->atEnd() ? rows->integer(0) : -1;
                    return [&mapped, size] { mapped = size; };
                });
                ++jobs;
                ASSERT_TRUE(QTest::qWaitFor([&] { return !reader.pending(); }, 10000));
                ASSERT_GE(mapped, 0) << qPrintable(where);
                EXPECT_EQ(mapped > 0, *step == 'm') << qPrintable(where);
            }
        }
    }
    TestSql::setStatementObserver({});
    for (const QString &sql : statements) {
        EXPECT_FALSE(sql.contains(QStringLiteral("mmap_size="), Qt::CaseInsensitive)) << qPrintable(sql);
        EXPECT_FALSE(sql.contains(QStringLiteral("data_version"), Qt::CaseInsensitive)) << qPrintable(sql);
    }
    EXPECT_EQ(statements.count(QStringLiteral("PRAGMA mmap_size")), jobs) << "every job's statement, and only theirs";
}

// A touch given to warm() runs instead of the last job, not before it: the
// list's readers warmed after a list complete read that list a second time,
// seen from outside as a reload the user never asked for. Without a touch
// the last job runs again.
TEST_F(Workers, AWarmingTouchRunsInsteadOfTheLastJob)
{
    QObject receiver;
    ReadWorker reader(ReadWorker::Reads::SamePagesOnceWarm);
    std::atomic<int> jobs{0}, touches{0};
    const auto read = [&] {
        reader.submit(file, &receiver, [&jobs](Database &db, quint64) -> ReadWorker::Delivery {
            ++jobs;
            TestSql::select(db, QStringLiteral("SELECT V FROM T"));
            return [] {};
        });
        return QTest::qWaitFor([&] { return !reader.pending(); }, 10000);
    };
    const auto warm = [&](bool touch) {
        if (touch)
            reader.warm([&touches](Database &, quint64) -> ReadWorker::Delivery {
                ++touches;
                return {};
            });
        else
            reader.warm();
        return QTest::qWaitFor([] { return Worker::unsettled() == 0; }, 10000);
    };
    ASSERT_TRUE(read());
    ASSERT_TRUE(warm(true));
    EXPECT_EQ(jobs.load(), 1) << "the touch alone";
    EXPECT_EQ(touches.load(), 1);

    // Another connection's change: the next job reads plainly, and the
    // mapping is warmed again by the job itself.
    TestSql::Connection db(file);
    ASSERT_TRUE(TestSql::connect(db) && TestSql::exec(db, QStringLiteral("INSERT INTO T VALUES (8)"))
                && TestSql::commit(db));
    ASSERT_TRUE(read());
    ASSERT_TRUE(warm(false));
    EXPECT_EQ(jobs.load(), 3) << "the job, then the job again";
    EXPECT_EQ(touches.load(), 1);
}

// Closing a connection that maps the file unmaps it, which takes long for a
// large file: the thread that lets a reader go (the window's) leaves the
// close to another, whatever the reader's kind.
TEST_F(Workers, AReadersConnectionIsClosedOffTheThreadThatLetsItGo)
{
    // What earlier tests let go of closes first: only this test's closes count.
    Worker::waitForReleases();
    std::mutex mutex;
    std::vector<std::thread::id> closedOn;
    // The disk sees the readers' files closed, on the thread that closes them.
    const FaultyDisk disk({.closing = [&] {
        std::lock_guard lock(mutex);
        closedOn.push_back(std::this_thread::get_id());
    }});
    using Reads = ReadWorker::Reads;
    for (const Reads reads : {Reads::SamePagesOnceWarm, Reads::Plainly}) {
        QObject receiver;
        auto reader = std::make_unique<ReadWorker>(reads);
        bool read = false;
        reader->submit(file, &receiver, [&read](Database &db, quint64) -> ReadWorker::Delivery {
            const bool ok = TestSql::select(db, QStringLiteral("SELECT V FROM T")) != nullptr;
            return [&read, ok] { read = ok; };
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !reader->pending(); }, 10000));
        ASSERT_TRUE(read);
        if (reads == Reads::SamePagesOnceWarm) {
            reader->warm();
            ASSERT_TRUE(QTest::qWaitFor([] { return Worker::unsettled() == 0; }, 10000));
        }
        reader.reset();
        // The warmed reader has its mapped connection beside its plain one.
        const size_t connections = reads == Reads::SamePagesOnceWarm ? 2 : 1;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                std::lock_guard lock(mutex);
                return closedOn.size() >= connections;
            },
            10000));
        std::lock_guard lock(mutex);
        EXPECT_EQ(closedOn.size(), connections) << int(reads);
        for (const std::thread::id &thread : closedOn)
            EXPECT_NE(thread, std::this_thread::get_id()) << int(reads);
        closedOn.clear();
    }
}
