#pragma once

#include <functional>

class QEventLoop;

// A close request of the session (SIGTERM, SIGINT, SIGHUP, the end of the
// desktop session) arrives while the window may be waiting in a dialog, a
// menu or a pop-over's own event loop. Closing the main window from there
// would hand the dialog's answer to a destroyed window. So the request
// first ends every one of them as cancelled, and the close itself runs
// only once control is back in the outermost event loop:
//
//   CloseRequest::request([] { mainWindow->close(); });
//
// Until the program ends, a dialog opened after the request is cancelled
// at once (BVMsg answers "cancel" without showing anything).
namespace CloseRequest {

// Starts the request; a second one only keeps the first. `then` runs once,
// from the outermost event loop, when no modal dialog, pop-up or
// registered loop is open any more.
void request(std::function<void()> then);

// True from the first request on.
bool pending();

// Forgets the request (tests only: one program runs many windows).
void reset();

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

} // namespace CloseRequest
