#pragma once

#include <QCoreApplication>
#include <QString>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

#include "app/cachescleanup.h"
#include "common/heldstep.h"

// The caches clean-up's removal of `path` held on `gate`, and every removal
// made on the window's thread counted. When it goes, the gate opens, and
// the watcher is put back once `settled` holds (the work that removes has
// ended).
class HeldRemoval
{
public:
    HeldRemoval(const QString &path, std::function<bool()> settled) : m_settled(std::move(settled))
    {
        CachesCleanup::setRemoveWatcher([arrive = gate.arrival(), path, onWindow = m_onWindow](const QString &removed) {
            if (QThread::currentThread() == qApp->thread())
                ++*onWindow;
            if (removed == path)
                arrive();
        });
    }
    ~HeldRemoval()
    {
        gate.open();
        static_cast<void>(QTest::qWaitFor(m_settled, 20000));
        CachesCleanup::setRemoveWatcher({});
    }
    HeldRemoval(const HeldRemoval &) = delete;
    HeldRemoval &operator=(const HeldRemoval &) = delete;

    // The removals made on the window's thread.
    int onWindow() const { return *m_onWindow; }

    HeldStep gate;

private:
    std::function<bool()> m_settled;
    std::shared_ptr<std::atomic<int>> m_onWindow = std::make_shared<std::atomic<int>>(0);
};
