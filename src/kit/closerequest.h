#pragma once

#include <QTimer>

#include <functional>
#include <memory>

class QEventLoop;

namespace BVMsg {
class Dialog;
}

// A close request of the session (SIGTERM, SIGINT, SIGHUP, the end of the
// desktop session) arrives while the window may be waiting in a dialog, a
// menu or a pop-over's own event loop. Closing the main window from there
// would hand the dialog's answer to a destroyed window. So the request
// first ends every one of them as cancelled, and the close itself runs
// only once control is back in the outermost event loop. The request lasts
// as long as the object: its holder is the window it closes (the shell,
// WindowShell::closeForSession), or the program's start before there is one.
//
//   m_closeRequest = std::make_unique<CloseRequest>([this] { close(); });
//
// While a request lasts, a dialog opened is cancelled at once (BVMsg
// answers "cancel" without showing anything).
class CloseRequest
{
public:
    // Starts the request: `then` runs once, from the outermost event loop,
    // when no modal dialog, pop-up or registered loop is open any more.
    explicit CloseRequest(std::function<void()> then);
    ~CloseRequest();
    CloseRequest(const CloseRequest &) = delete;
    CloseRequest &operator=(const CloseRequest &) = delete;

    // Registers a pop-over's own event loop while it runs, so that a close
    // request quits it; cancelled() tells the pop-over to return as cancelled.
    class LoopGuard
    {
    public:
        explicit LoopGuard(QEventLoop &loop);
        ~LoopGuard();
        LoopGuard(const LoopGuard &) = delete;
        LoopGuard &operator=(const LoopGuard &) = delete;

        bool cancelled() const { return m_cancelled; }
        void cancel();

    private:
        QEventLoop &m_loop;
        bool m_cancelled = false;
    };

private:
    // The message dialog refuses to open while any request lasts.
    friend class BVMsg::Dialog;
    static bool pending();

    void tick();

    std::function<void()> m_then;
    QTimer m_timer;
};
