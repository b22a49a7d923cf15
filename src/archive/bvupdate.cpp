/*
 * Shows a floating waiting panel whose progress bar and "value/maximum" label follow two counters
 * polled every 500 ms, with a wheel turning on a 60 ms timer. The constructor lays out the
 * controls and starts both timers, then Event_Open places the panel and renders the twelve wheel
 * frames into picWheel. WheelCanvas paints the frame chosen by its owner's wheel field. When the
 * polled value reaches the maximum, or when Finish is called, the single-shot close timer starts,
 * and its close() destroys the panel because it is deleted on close.
 */
#include "archive/bvupdate.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "kit/dialogparts.h"
#include "kit/languages.h"

namespace {

// A text of the band: light on the dark backdrop.
QLabel *label(QWidget *parent, const QString &text, int pixels, bool bold, const QColor &colour,
              Qt::Alignment alignment, QRect geometry)
{
    // Builds the label with a pixel-sized font, then sets its text colour.
    return DialogParts::inked(
        DialogParts::label(parent, text, DialogParts::pixelFont(pixels, bold), alignment, geometry), colour);
}

// Parented to the panel, so the timer is deleted with it.
QTimer *timer(QObject *parent, int interval, bool singleShot)
{
    auto *t = new QTimer(parent);
    t->setInterval(interval);
    t->setSingleShot(singleShot);
    return t;
}

class WheelCanvas : public QWidget
{
public:
    WheelCanvas(BVUpdate *owner) : QWidget(owner), m_owner(owner) { setAttribute(Qt::WA_TranslucentBackground); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const qint64 k = m_owner->wheel;
        // Nothing is painted if the index is outside 0..11 or if that frame has not been rendered
        // yet, which is the case before Event_Open has run.
        if (k < 0 || k > 11 || m_owner->picWheel[size_t(k)].isNull())
            return;
        QPainter p(this);
        p.drawImage(QPoint(0, 0), m_owner->picWheel[size_t(k)]);
    }

private:
    BVUpdate *m_owner;
};

} // namespace

QPoint BVUpdate::placement(const QRect &main)
{
    return QPoint(int(std::trunc((main.width() - 420) / 2.0 + main.x())),
                  int(std::trunc(main.height() / 4.0 + main.y())));
}

QImage BVUpdate::wheelFrame(int k)
{
    // Alpha for each step behind the current spoke, running from opaque down to faint.
    static constexpr int fading[12] = {255, 242, 224, 204, 184, 158, 135, 115, 89, 77, 64, 51};
    QImage frame(32, 32, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);
    for (int spoke = 0; spoke < 12; ++spoke) {
        // The double modulo keeps the result in 0..11 when k < spoke. For example, k=2 and spoke=5
        // give (-3%12+12)%12 = 9, so the spoke just ahead of k is among the faintest.
        const int behind = ((k - spoke) % 12 + 12) % 12;
        const double angle = spoke * M_PI / 6.0;
        // With y pointing down, angle 0 points straight up and the angle grows clockwise in 30°
        // steps.
        const QPointF direction(std::sin(angle), -std::cos(angle));
        p.setPen(QPen(QColor(255, 255, 255, fading[behind]), 2, Qt::SolidLine, Qt::FlatCap));
        // Draws each spoke from radius 8 to radius 16 around the centre of the 32x32 frame.
        p.drawLine(QPointF(16, 16) + 8 * direction, QPointF(16, 16) + 16 * direction);
    }
    return frame;
}

BVUpdate::BVUpdate(const DialogOwner &window, Counters counters)
    : Owned(window, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_counters(std::move(counters))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(420, 100);

    Label1 = label(this, Languages::text(Cons_Update), 18, true, QColor(255, 255, 255), Qt::AlignLeft | Qt::AlignTop,
                   QRect(20, 14, 380, 30));
    Label1->setWordWrap(true);
    Label2 = label(this, Languages::text(Cons_UpdateMsg), 13, false, QColor(230, 230, 230),
                   Qt::AlignLeft | Qt::AlignVCenter, QRect(20, 45, 206, 20));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(238, 45, 162, 20);
    ProgressBar1->setTextVisible(false);
    LabelProgress = label(this, QStringLiteral("0/0"), 11, false, QColor(230, 230, 230), Qt::AlignCenter,
                          QRect(308, 60, 92, 20));
    CanvasWheel = new WheelCanvas(this);
    CanvasWheel->setGeometry(194, 60, 32, 32);
    // The initial barMaximum 100 and barValue 0 show an empty bar until the first poll.
    showBar();

    TimerWheel = timer(this, 60, false);
    TimerUpdate = timer(this, 500, false);
    TimerClose = timer(this, 1250, true);
    connect(TimerWheel, &QTimer::timeout, this, &BVUpdate::TimerWheel_Action);
    connect(TimerUpdate, &QTimer::timeout, this, &BVUpdate::TimerUpdate_Action);
    connect(TimerClose, &QTimer::timeout, this, &BVUpdate::TimerClose_Action);
    TimerWheel->start();
    TimerUpdate->start();
    Event_Open();
}

BVUpdate::~BVUpdate() = default;

void BVUpdate::Event_Open()
{
    // Only what the panel paints is seen; without a compositor it stays opaque.
    setAttribute(Qt::WA_TranslucentBackground);
    // The panel is moved only over a visible parent; otherwise it keeps its default position.
    if (const QWidget *main = parentWidget(); main && main->isVisible())
        move(placement(main->geometry()));
    for (int k = 0; k < 12; ++k)
        picWheel[size_t(k)] = wheelFrame(k);
}

void BVUpdate::Finish() { TimerClose->start(); }

void BVUpdate::showBar()
{
    // A floor of 1 keeps the range from being 0..0, which QProgressBar shows as a busy indicator.
    const qint64 maximum = std::max<qint64>(barMaximum, 1);
    // QProgressBar takes int, so larger maxima are capped at INT_MAX.
    ProgressBar1->setRange(0, int(std::min<qint64>(maximum, INT_MAX)));
    ProgressBar1->setValue(int(std::clamp<qint64>(barValue, 0, maximum)));
}

void BVUpdate::TimerWheel_Action()
{
    // Steps through 0..11 and wraps, so one full turn takes 12 × 60 ms = 720 ms.
    wheel = wheel + 1 > 11 ? 0 : wheel + 1;
    CanvasWheel->update();
}

void BVUpdate::TimerUpdate_Action()
{
    const Counters &source = m_counters;
    if (const qint64 maximum = source.maximum(); barMaximum != maximum) {
        barMaximum = maximum;
        showBar();
    }
    if (const qint64 value = source.value(); barValue != value) {
        barValue = value;
        showBar();
        // The text changes only when the value changes, so a change to the maximum alone leaves
        // the old label.
        LabelProgress->setText(QString::number(value) + u'/' + QString::number(source.maximum()));
    }
    // Counters at 0 of 0 also match here, so such a panel closes 500 + 1250 ms after it opens.
    if (source.value() == source.maximum()) {
        TimerUpdate->stop();
        TimerClose->start();
    }
}

void BVUpdate::TimerClose_Action() { close(); }

void BVUpdate::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(32, 32, 32, 180));
    p.drawRoundedRect(QRectF(0, 0, width(), height()), 8, 8);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(252, 252, 252, 180), 1));
    // Inset by 1.5 so the 1-pixel pen falls on pixel centres inside the filled shape.
    p.drawRoundedRect(QRectF(1.5, 1.5, width() - 3, height() - 3), 8, 8);
}
