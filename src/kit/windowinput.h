#pragma once

#include <QList>
#include <QObject>
#include <QPoint>

#include <functional>

class QMimeData;
class QWidget;

// The watches of the input that reaches a window, which the shell installs
// for the controllers that subscribe (WindowShell::watchKeys, ...): each
// hands its subscriber what it asked for, never the window or the control
// the input went to. Each goes with its owner (the subscriber); all but
// DropWatch are application event filters, as input goes to the control
// under the pointer or with the focus.

// Keys that act on a window as a whole, whatever control of it has the
// keyboard focus: each press (not its auto-repeats) of one of them that
// reaches a control of the window is handed over as it arrives, before that
// control sees it, so a tap of a few milliseconds counts like any other.
// The handler tells whether it used the press; a used press goes no further.
class KeyWatch : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<bool(int qtKey)>;

    KeyWatch(QObject *owner, const QWidget *window, QList<int> keys, Handler handler);

    // Whether keys may act on `window` as a whole: it is the active window,
    // no menu, pop-over or dialog is open over it, and no text field of it
    // (line, text, spin box, editable combo) holds the focus.
    static bool windowHasKeys(const QWidget *window);
    // Whether a control that edits text holds the focus.
    static bool isTextField(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const QWidget *m_window;
    QList<int> m_keys;
    Handler m_handler;
};

// Ctrl+. pressed in any window of the program: `cancel` tells whether it
// cancelled something; the press then goes no further.
class CancelKeyWatch : public QObject
{
public:
    CancelKeyWatch(QObject *owner, std::function<bool()> cancel);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<bool()> m_cancel;
};

// A drag entering or moving over any control of a window, handed over with
// its point on the screen. It only looks: the drag goes on as if unseen.
class DragWatch : public QObject
{
public:
    using Handler = std::function<void(QPoint globalPos, const QMimeData *data)>;

    DragWatch(QObject *owner, const QWidget *window, Handler over);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const QWidget *m_window;
    Handler m_over;
};

// Drags and drops that reach the window it is installed on (a control that
// takes a drop of its own keeps it): a drag whose data `takes` accepts is
// accepted; a drop is handed to `dropped`, accepted and goes no further.
class DropWatch : public QObject
{
public:
    DropWatch(QObject *owner, std::function<bool(const QMimeData *)> takes,
              std::function<void(const QMimeData *)> dropped);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<bool(const QMimeData *)> m_takes;
    std::function<void(const QMimeData *)> m_dropped;
};

// Input to a window dropped while the watch lives, so that what it shows
// stays as it is (a save writes it): the window keeps its look and its
// focus, as disabling it would redraw every control twice.
//
// The quit command alone is taken, by its shortcut or from the menu bar
// (whose menus open, their other items doing nothing), so that the window's
// close can wait for the end of what holds it instead of being lost.
class InputHold : public QObject
{
public:
    InputHold(QObject *owner, const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A control of the window, or a shortcut while it is active.
    bool belongsToWindow(QObject *watched) const;

    const QWidget *m_window;
};
