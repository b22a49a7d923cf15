#pragma once

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

// Work on another thread than the window's held where it calls arrival(),
// until open(); an arrival on the window's thread is only noted (holding it
// there would hold the test). The state outlives the gate in work still
// under way.
class HeldStep
{
public:
    HeldStep() = default;
    HeldStep(const HeldStep &) = delete;
    HeldStep &operator=(const HeldStep &) = delete;

    std::function<void()> arrival() const
    {
        return [state = m_state] {
            if (QThread::currentThread() == qApp->thread()) {
                state->onWindow = true;
                return;
            }
            ++state->reached;
            state->opened.wait(false);
        };
    }
    void open()
    {
        m_state->opened = true;
        m_state->opened.notify_all();
    }
    bool onWindow() const { return m_state->onWindow; }
    int reached() const { return m_state->reached; }

private:
    struct State
    {
        std::atomic<bool> onWindow{false};
        std::atomic<int> reached{0};
        std::atomic<bool> opened{false};
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
