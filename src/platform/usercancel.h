#pragma once

#include <QObject>

// The user's request to stop a long run of the window's thread: Escape, or
// Ctrl with ".", pressed while the run goes on. While a watch exists every
// key press, shortcut and mouse button of the application is swallowed, so
// nothing can start a second command inside the running one; paint and timer
// events go on, and key releases pass so no key stays down for the watchers.
class UserCancel : public QObject
{
    Q_OBJECT

public:
    UserCancel();
    ~UserCancel() override;

    // Delivers the events waiting so far (progress bars redraw) and tells
    // whether a cancel key came among them or earlier during the watch.
    bool requested();

    // Whether a key press asks for a cancel: Escape, or "." with Ctrl.
    static bool isCancelKey(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_requested = false;
};
