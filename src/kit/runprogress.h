#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

#include "kit/dialogowner.h"

class QProgressBar;

// The progress of a run that holds the window (a copy into another archive,
// a move of many records, a share): a small panel with a caption and a bar
// over the items treated. It appears only when the run lasts, has no
// button, and Escape does not close it. From its making until finish(),
// the user's clicks and keys are dropped, as for any command that holds the
// window; the window goes on drawing. The keys that cancel a run reach it
// only when it can be cancelled.
//
// The user's quit is never dropped: the quit command's keys (Ctrl+Q) and a
// close of the window from its title bar cancel the run, which hands
// nothing on, and close the window. So the panel is not modal: a modal one
// would make the system drop the window's close.
class RunProgress : public Owned<QDialog>
{
public:
    RunProgress(const DialogOwner &over, const QString &title, const QString &caption, int total,
                std::shared_ptr<const std::atomic<int>> done);

    // The run has ended: the panel goes (deleted later) and the input is
    // the user's again.
    void finish();
    // A run that can be stopped: Escape, or "." with Ctrl, calls `cancel`.
    void setCancel(std::function<void()> cancel);

protected:
    void reject() override {}
    // The user asked the window to close: the run is cancelled, the window closed.
    void closeWindow();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    std::shared_ptr<const std::atomic<int>> m_done;
    std::function<void()> m_cancel;
    QProgressBar *m_bar = nullptr;
    QTimer m_poll;
    QElapsedTimer m_clock;
};
