#pragma once

#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QSize>

#include <functional>
#include <vector>

class QAbstractScrollArea;
class QWidget;
class Worker;

// A window's first picture keeps the display busy for tens of milliseconds
// (for a process's first window: the picture's off-screen copy made and
// cleared, then the picture taken in). The toolkit's next paint would wait
// for that on the window's thread, and so would anything else that asks the
// display a question. From the first paint until the display has answered,
// the window's paints are held back and its thread stays free; the held
// paint comes as soon as the display answers, when it would have come
// anyway. Before that paint, the picture's memory is asked for in one call,
// off the window's thread from the window's showing on (the display's
// answer with the first exposure takes a while): on a loaded machine that
// call costs the window's thread as long as the paint itself. At the first
// exposure the display is asked to read that memory: its own first read of
// each page is as dear, and it then comes while the window paints, not
// after the picture is sent.
// A window's mapping brings two exposures of the whole window, which come
// together: the first paints and sends the whole picture, and the second
// would only send it again: a second copy of the whole window for the
// display to take in.
// It is dropped when it comes before the window's thread is back in its
// event loop: the display made it before it had the picture, so the picture
// covers it.
class FirstPicture : public QObject
{
public:
    // Watches `window`, a top-level widget, from its first showing on.
    FirstPicture(QWidget *window, QObject *parent);

    // Called during the window's first paint. `scrollsLate` shows its
    // vertical scroll bar until the display has answered and then only when
    // needed: showing one on a window on screen asks the display where the
    // pointer is, and hiding it does not.
    void painted(QAbstractScrollArea *scrollsLate);
    // Paints are held back.
    bool holding() const { return m_out; }
    // Runs `step` once the display has taken the first picture in: at once
    // when it has.
    void whenTakenIn(std::function<void()> step);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The picture's memory at the window's size: off the window's thread
    // when `aside`, and then not again for the same memory.
    void prepareMemory(bool aside);
    void takenIn();

    QWidget *m_window;
    Worker *m_memory = nullptr;
    const void *m_prepared = nullptr;
    // The display's handle of the picture's memory, until it has read it.
    unsigned int m_shared = 0;
    QSize m_sharedSize;
    QPointer<QAbstractScrollArea> m_scrollsLate;
    bool m_started = false;
    bool m_out = false;
    bool m_held = false;
    bool m_takenIn = false;
    // The first exposure's area while its batch of events lasts.
    QRegion m_firstExposure;
    std::vector<std::function<void()>> m_afterTakenIn;
};
