#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

class QProgressBar;

// The progress of a run that holds the window (a copy into another archive,
// a move of many records): a small application-modal panel with a caption
// and a bar over the items treated. It appears only when the run lasts, has
// no button, and Escape does not close it. From its making until finish(),
// the user's clicks and keys are dropped, as for any command that holds the
// window; the window goes on drawing, and a close request still ends it.
// The keys that cancel a run reach it only when it can be cancelled.
class RunProgress : public QDialog
{
public:
    RunProgress(QWidget *over, const QString &title, const QString &caption, int total,
                std::shared_ptr<const std::atomic<int>> done);

    // The run has ended: the panel goes (deleted later) and the input is
    // the user's again.
    void finish();
    // A run that can be stopped: Escape, or "." with Ctrl, calls `cancel`.
    void setCancel(std::function<void()> cancel);

protected:
    void reject() override {}
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::shared_ptr<const std::atomic<int>> m_done;
    std::function<void()> m_cancel;
    QProgressBar *m_bar = nullptr;
    QTimer m_poll;
    QElapsedTimer m_clock;
};
