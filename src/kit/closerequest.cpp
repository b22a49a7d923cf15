#include "kit/closerequest.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QList>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace CloseRequest {

namespace {

struct State
{
    bool pending = false;
    std::function<void()> then;
    QList<LoopGuard *> loops;
    QTimer *timer = nullptr;
};

State &state()
{
    static State s;
    return s;
}

// Ends what is open now; true when anything was (or still is) open.
bool endWhatIsOpen()
{
    bool open = false;
    if (QWidget *popup = QApplication::activePopupWidget()) {
        popup->close();
        open = true;
    }
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        auto *dialog = qobject_cast<QDialog *>(window);
        if (!dialog || !dialog->isVisible() || dialog->windowModality() == Qt::NonModal)
            continue;
        dialog->reject();
        // A dialog whose own cancel keeps it open still ends.
        if (dialog->isVisible())
            dialog->done(QDialog::Rejected);
        open = true;
    }
    for (LoopGuard *loop : std::as_const(state().loops)) {
        loop->cancel();
        open = true;
    }
    return open || QApplication::activeModalWidget() != nullptr;
}

// The outermost loop is QApplication::exec (level 1); tests wait without
// any loop (level 0).
bool backInTheOutermostLoop() { return QThread::currentThread()->loopLevel() <= 1; }

void tick()
{
    State &s = state();
    if (endWhatIsOpen() || !backInTheOutermostLoop())
        return;
    s.timer->stop();
    const std::function<void()> then = std::move(s.then);
    s.then = {};
    if (then)
        then();
}

} // namespace

void request(std::function<void()> then)
{
    State &s = state();
    if (s.pending)
        return;
    s.pending = true;
    s.then = std::move(then);
    if (!s.timer) {
        s.timer = new QTimer(qApp);
        s.timer->setInterval(10);
        QObject::connect(s.timer, &QTimer::timeout, s.timer, &tick);
    }
    // Whatever is open is ended at once; the close waits for the next tick,
    // when the code after the dialogs has returned to the event loop.
    endWhatIsOpen();
    s.timer->start();
}

bool pending() { return state().pending; }

void reset()
{
    State &s = state();
    if (s.timer)
        s.timer->stop();
    s.pending = false;
    s.then = {};
}

LoopGuard::LoopGuard(QEventLoop &loop) : m_loop(loop) { state().loops.append(this); }

LoopGuard::~LoopGuard() { state().loops.removeOne(this); }

void LoopGuard::cancel()
{
    m_cancelled = true;
    m_loop.quit();
}

} // namespace CloseRequest
