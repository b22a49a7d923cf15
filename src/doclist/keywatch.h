#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QWidget;

// Keys that act on a window as a whole, whatever control of it has the
// keyboard focus: each press (not its auto-repeats) of one of them that
// reaches a control of the window is handed over as it arrives, before that
// control sees it, so a tap of a few milliseconds counts like any other.
// The handler tells whether it used the press; a used press goes no further.
// Installed as an application event filter.
class KeyWatch : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<bool(int qtKey)>;

    KeyWatch(QWidget *window, QList<int> keys, Handler handler);

    // Whether keys may act on `window` as a whole: it is the active window,
    // no menu, pop-over or dialog is open over it, and no text field of it
    // (line, text, spin box, editable combo) holds the focus.
    static bool windowHasKeys(const QWidget *window);
    // Whether a control that edits text holds the focus.
    static bool isTextField(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QList<int> m_keys;
    Handler m_handler;
};
