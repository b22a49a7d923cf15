#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <array>
#include <functional>

#include "kit/dialogowner.h"
#include "kit/languages.h"

class QLabel;
class QProgressBar;
class QTimer;

// The waiting panel shown while an archive file is upgraded: a dark,
// translucent, borderless panel floating over the windows with a title, a
// message, a progress bar with "value/maximum" and a turning wheel. It does
// no work: every 500 ms it reads the progress counters it is given (the
// window's ThreadIndexMax, ThreadIndexValue) and closes itself 1250 ms after
// they are equal or after Finish. Non-modal; its controller keeps one at a
// time, made on first use.
class BVUpdate : public Owned<QWidget>
{
    Q_OBJECT

public:
    // Where the counters are read, afresh at every step of a poll.
    struct Counters
    {
        std::function<qint64()> maximum;
        std::function<qint64()> value;
    };
    // Made hidden over `window`, its timers running; it reads `counters`.
    BVUpdate(const DialogOwner &window, Counters counters);
    // Closes the window 1250 ms from now; the caller goes on at once.
    void Finish();

    // The panel's top-left corner over the main window's frame: centred
    // horizontally, a quarter of its height below its top, truncated:
    //   (100, 50, 1001 x 700) -> (390, 225)
    static QPoint placement(const QRect &main);
    // Frame k of the wheel: twelve white spokes, the one at k (clockwise
    // from 12 o'clock) opaque and those behind it fading.
    static QImage wheelFrame(int k);

    void Event_Open();
    void TimerWheel_Action();
    void TimerUpdate_Action();
    void TimerClose_Action();

    static constexpr Languages::Text Cons_Update{u"BVUpdate.Cons_Update", u"Mise à jour de la base de données"};
    static constexpr Languages::Text Cons_UpdateMsg{u"BVUpdate.Cons_UpdateMsg", u"merci de patienter..."};
    // Every text above, for the checks of the translation tables.
    static constexpr Languages::Text Texts[] = {Cons_Update, Cons_UpdateMsg};

    qint64 wheel = 0;
    std::array<QImage, 12> picWheel;
    // What the progress bar stands for (the bar itself cannot show 0 of 0).
    qint64 barMaximum = 100;
    qint64 barValue = 0;

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *LabelProgress = nullptr;
    QWidget *CanvasWheel = nullptr;
    QTimer *TimerWheel = nullptr;
    QTimer *TimerUpdate = nullptr;
    QTimer *TimerClose = nullptr;

    ~BVUpdate() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showBar();

    Counters m_counters;
};
