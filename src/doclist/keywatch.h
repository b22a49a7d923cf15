#pragma once

#include <QObject>
#include <QSet>

class QWidget;

// Whether a key is held down at this moment, whatever control has the
// keyboard focus: an application-wide watch of key presses and releases.
// The document view polls Escape and the space bar through it. Leaving the
// application forgets every key, since their releases go elsewhere.
class KeyWatch : public QObject
{
    Q_OBJECT

public:
    // The watch of the running application, installed at the first call.
    static KeyWatch &instance();

    bool isDown(int qtKey) const { return m_down.contains(qtKey); }

    // Whether keys may act on `window` as a whole: it is the active window,
    // no menu, pop-over or dialog is open over it, and no text field of it
    // (line, text, spin box, editable combo) holds the focus.
    static bool windowHasKeys(const QWidget *window);
    // Whether a control that edits text holds the focus.
    static bool isTextField(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyWatch();
    QSet<int> m_down;
};
