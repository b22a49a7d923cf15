#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <memory>

class QProgressBar;

// The progress of a run that holds the window (a copy into another archive,
// a move of many records): a small application-modal panel with a caption
// and a bar over the items treated. It appears only when the run lasts, has
// no button, and Escape does not close it. From its making until finish(),
// the user's clicks and keys are dropped, as for any command that holds the
// window; the window goes on drawing, and a close request still ends it.
class RunProgress : public QDialog
{
public:
    RunProgress(QWidget *over, const QString &title, const QString &caption, int total,
                std::shared_ptr<const std::atomic<int>> done);

    // The run has ended: the panel goes (deleted later) and the input is
    // the user's again.
    void finish();

protected:
    void reject() override {}
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::shared_ptr<const std::atomic<int>> m_done;
    QProgressBar *m_bar = nullptr;
    QTimer m_poll;
    QElapsedTimer m_clock;
};
