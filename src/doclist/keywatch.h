#pragma once

#include <QObject>
#include <QSet>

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyWatch();
    QSet<int> m_down;
};
