#pragma once

#include <QCoreApplication>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "common/faultydisk.h"
#include "common/testsql.h"

// A disk that holds the statements of the window's workers under way, as a
// slow one would: once hold() was asked, a read of an archive made off the
// window's thread inside a statement (its read lock taken) waits there until
// open(), `until()` holds, or ten seconds have passed. The reads of a
// connection's opening (the file's first page) and reads on the window's
// thread never wait. Made with a `part`, only reads inside statements whose
// text holds it wait (it then sets the connections' statement observer).
//
// It is SQLite's default disk while it lives (a FaultyDisk): only connections
// opened meanwhile read through it, and they must be closed before it goes.
//   HeldReads reads;          // before the window opens its archive
//   reads.hold();             // every worker's statement waits from now on
//   ASSERT_TRUE(QTest::qWaitFor([&] { return reads.reached() > 0; }));
//   reads.open();
class HeldReads
{
public:
    explicit HeldReads(const QString &part = {}) : m_part(part)
    {
        if (!part.isEmpty())
            TestSql::setStatementObserver([](const QString &sql) { statement() = sql; });
    }
    ~HeldReads()
    {
        open();
        if (!m_part.isEmpty())
            TestSql::setStatementObserver({});
    }
    HeldReads(const HeldReads &) = delete;
    HeldReads &operator=(const HeldReads &) = delete;

    // `firstOnly`: only the first read that comes waits, the others go on.
    void hold(bool firstOnly = false, std::function<bool()> until = {})
    {
        std::lock_guard lock(m_state->mutex);
        m_state->until = std::move(until);
        m_state->firstOnly = firstOnly;
        m_state->opened = false;
        m_state->holding = true;
    }
    void open()
    {
        std::lock_guard lock(m_state->mutex);
        m_state->opened = true;
        m_state->holding = false;
    }
    // The reads that waited or wait, since the first hold().
    int reached() const { return m_state->reached.load(); }

private:
    struct State
    {
        explicit State(const QString &part) : part(part) {}
        const QString part;
        std::mutex mutex;
        bool holding = false;
        bool firstOnly = false;
        std::function<bool()> until;
        std::atomic<bool> opened{false};
        std::atomic<int> reached{0};
    };

    // The text of the statement the thread runs (its last begun).
    static QString &statement()
    {
        static thread_local QString text;
        return text;
    }

    static void arrive(State &state, const FaultyDisk::Read &read)
    {
        // Every connection reads the first page as it opens; a statement's
        // first read is of the file's change counter (past the page's start)
        // or of a page after it.
        if (read.offset == 0 || QThread::currentThread() == qApp->thread())
            return;
        if (!state.part.isEmpty() && !statement().contains(state.part))
            return;
        std::function<bool()> until;
        {
            std::lock_guard lock(state.mutex);
            if (!state.holding)
                return;
            if (state.firstOnly)
                state.holding = false;
            until = state.until;
        }
        ++state.reached;

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!state.opened && !(until && until()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    QString m_part;
    std::shared_ptr<State> m_state = std::make_shared<State>(m_part);
    FaultyDisk m_disk{{.beforeRead = [state = m_state](const FaultyDisk::Read &read) { arrive(*state, read); }}};
};
