#include "kit/closerequest.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QList>
#include <QThread>
#include <QWidget>

#include <utility>

namespace {

// The requests that last and the pop-overs' loops that run: the program's
// modal loops are the whole application's, so these are too.
QList<const CloseRequest *> &requests()
{
    static QList<const CloseRequest *> list;
    return list;
}

QList<CloseRequest::LoopGuard *> &loops()
{
    static QList<CloseRequest::LoopGuard *> list;
    return list;
}

// Ends what is open now; true when anything was (or still is) open.
bool endWhatIsOpen()
{
    bool open = false;
    if (QWidget *popup = QApplication::activePopupWidget()) {
        popup->close();
        open = true;
    }
    // The modal dialogs, the topmost first, as Qt stacks them: ending one
    // uncovers the one it was opened over.
    QWidget *ended = nullptr;
    while (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
        if (dialog == ended)
            break;
        ended = dialog;
        dialog->reject();
        // A dialog whose own cancel keeps it open still ends.
        if (dialog->isVisible())
            dialog->done(QDialog::Rejected);
        open = true;
    }
    for (CloseRequest::LoopGuard *loop : std::as_const(loops())) {
        loop->cancel();
        open = true;
    }
    return open || QApplication::activeModalWidget() != nullptr;
}

// The outermost loop is QApplication::exec (level 1); tests wait without
// any loop (level 0).
bool backInTheOutermostLoop() { return QThread::currentThread()->loopLevel() <= 1; }

} // namespace

CloseRequest::CloseRequest(std::function<void()> then) : m_then(std::move(then))
{
    requests().append(this);
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { tick(); });
    // Whatever is open is ended at once; the close waits for the next tick,
    // when the code after the dialogs has returned to the event loop.
    endWhatIsOpen();
    m_timer.start();
}

CloseRequest::~CloseRequest() { requests().removeOne(this); }

bool CloseRequest::pending() { return !requests().isEmpty(); }

void CloseRequest::tick()
{
    if (endWhatIsOpen() || !backInTheOutermostLoop())
        return;
    m_timer.stop();
    // Last: what it runs may end the request's holder.
    if (const std::function<void()> then = std::exchange(m_then, {}))
        then();
}

CloseRequest::LoopGuard::LoopGuard(QEventLoop &loop) : m_loop(loop) { loops().append(this); }

CloseRequest::LoopGuard::~LoopGuard() { loops().removeOne(this); }

void CloseRequest::LoopGuard::cancel()
{
    m_cancelled = true;
    m_loop.quit();
}
