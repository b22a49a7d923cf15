/*
 * Draws a pop-over balloon in two layers. The widget's own paintEvent fills nine nested shadow
 * polygons and then a white balloon with an arrow on its lower edge. An inset child canvas draws
 * the bold title and one row per "code|amount" line through CanvasInfo_Paint. PopUp sizes the
 * widget from the line count and places it so its bottom edge sits on y. Hide only starts a
 * single-shot timer, which a later PopUp stops.
 */
#include "doclist/bvinfolist.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "kit/languages.h"

namespace {

// Truncates toward zero, so -2.5 gives -2, not -3.
int cut(double v) { return int(std::trunc(v)); }

// Draws nothing itself: hands its paint to the pop-over.
class InfoCanvas : public QWidget
{
public:
    explicit InfoCanvas(BVInfoList *owner) : QWidget(owner), m_owner(owner)
    {
        // Presses pass through the canvas to the BVInfoList beneath, whose mousePressEvent accepts
        // them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter g(this);
        m_owner->CanvasInfo_Paint(g);
    }

private:
    BVInfoList *m_owner;
};

} // namespace

BVInfoList::BVInfoList(QWidget *parent) : QWidget(parent)
{
    resize(300, 160);
    hide();
    TimerClose = new QTimer(this);
    TimerClose->setSingleShot(true);
    TimerClose->setInterval(450);
    connect(TimerClose, &QTimer::timeout, this, [this] { setVisible(false); });
    CanvasInfo = new InfoCanvas(this);
    // With the starting 300x160 size this matches what layoutCanvas later computes (300-40 by
    // 160-40).
    CanvasInfo->setGeometry(20, 16, 260, 120);
}

// Example: 3 rows give 140; 18 rows would give 440, which is capped at 420.
int BVInfoList::heightFor(int rows) { return std::min(20 * rows + 80, 420); }

void BVInfoList::PopUp(const QString &title, const QString &lines, qint64 x, qint64 y, qint64 arrow)
{
    TimerClose->stop();
    myTitle = title;
    myInfo = lines;
    // An empty string still splits into one element, so it counts as one row.
    const int h = heightFor(int(myInfo.split(QLatin1Char('\n')).size()));
    arrowPos = arrow;
    // Example: x=500, width 300, arrow 0 gives left 350, the centre of the widget over x; an arrow
    // of 20 shifts the widget 20 px left, to 330.
    const int left = cut(double(x) - width() / 2.0 - double(arrowPos));
    setGeometry(left, int(y) - h, width(), h);
    // Called directly so the canvas fits the new height at once, not only when a resize event
    // arrives.
    layoutCanvas();
    setVisible(true);
    raise();
    update();
    CanvasInfo->update();
}

void BVInfoList::Hide() { TimerClose->start(); }

void BVInfoList::mousePressEvent(QMouseEvent *event) { event->accept(); }

void BVInfoList::resizeEvent(QResizeEvent *) { layoutCanvas(); }

void BVInfoList::layoutCanvas()
{
    // Anchored to all four edges: margins 20, 16, 20 and 24.
    CanvasInfo->setGeometry(20, 16, std::max(0, width() - 40), std::max(0, height() - 40));
}

// Each step of n pushes the outline one pixel outward (L = 8-n) and widens the corner cut F.
// Example: w=300, h=160, arrow 0. With n=0: L=8, R=293, S=140, U=150. With n=8: L=0, R=301, S=148,
// U=150.
QPolygon BVInfoList::shadowLayer(int n, int w, int h, int arrowPos)
{
    const int L = 8 - n;
    const int u = cut(6 + n / 2.0), v = cut(2 + n / 4.0), c = cut(4 + n / 3.0);
    const int F = n + 8;
    const int r = w + 2 * n - 15;
    const int E = std::max(r, 60);
    const int R = L + E;
    const int S = L + std::max(h + 2 * n - 28, 50);
    // The arrow centre U is clamped between n+21 and E-F-13, so the arrow never runs into a
    // rounded corner.
    const int U = L + std::min(std::max(cut(r / 2.0 + arrowPos), n + 21), E - F - 13);
    return QPolygon({{L, L + F},      {L + 1, L + u},  {L + v, L + c},   {L + c, L + v},   {L + u, L + 1},
                     {16, L},         {R - F, L},      {R - u, L + 1},   {R - c, L + v},   {R - v, L + c},
                     {R - 1, L + u},  {R, 16},         {R, S - F},       {R - 1, S - u},   {R - v, S - c},
                     {R - c, S - v},  {R - u, S - 1},  {R - F, S},       {U + 13, S},      {U + 10, S + 1},
                     {U + 1, S + 13}, {U - 1, S + 13}, {U - 10, S + 1},  {U - 13, S},      {16, S},
                     {L + u, S - 1},  {L + c, S - v},  {L + v, S - c},   {L + 1, S - u},   {L, S - F}});
}

// Example: w=300, h=160, arrow 0 gives bw=286, C=137, A=143. The arrow tip then lies between x 148
// and 150 at y 156. The minimums 60 and 50 keep the polygon whole for a tiny widget.
QPolygon BVInfoList::balloon(int w, int h, int arrowPos)
{
    const int bw = std::max(w - 14, 60);
    const int C = std::max(h - 23, 50);
    const int A = std::min(std::max(cut((w - 14) / 2.0 + arrowPos), 21), bw - 21);
    return QPolygon({{6, 14},          {7, 12},          {8, 10},          {10, 8},          {12, 7},
                     {14, 6},          {bw - 2, 6},      {bw, 7},          {bw + 2, 8},      {bw + 4, 10},
                     {bw + 5, 12},     {bw + 6, 14},     {bw + 6, C - 2},  {bw + 5, C},      {bw + 4, C + 2},
                     {bw + 2, C + 4},  {bw, C + 5},      {bw - 2, C + 6},  {A + 19, C + 6},  {A + 16, C + 7},
                     {A + 7, C + 19},  {A + 5, C + 19},  {A - 4, C + 7},   {A - 7, C + 6},   {14, C + 6},
                     {12, C + 5},      {10, C + 4},      {8, C + 2},       {7, C},           {6, C - 2}});
}

void BVInfoList::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    g.setPen(Qt::NoPen);
    // Outer layers are drawn first and are the faintest. n=8 gives t=252 and alpha 3; n=4 gives
    // t=242 and alpha 13; n=0 gives alpha 17. Each smaller layer is painted over the larger ones,
    // so the shadow darkens toward the balloon.
    for (int n = 8; n >= 0; --n) {
        const int t = cut(std::min(252.0, 238.0 + n * n / 4.0));
        g.setBrush(QColor(32, 32, 32, 255 - t));
        g.drawPolygon(shadowLayer(n, width(), height(), int(arrowPos)));
    }
    const QPolygon body = balloon(width(), height(), int(arrowPos));
    g.setBrush(Qt::white);
    g.drawPolygon(body);
    g.setBrush(Qt::NoBrush);
    g.setPen(QColor(32, 32, 32, 255 - 192));
    // This second pass has no brush, so it draws only a faint outline (alpha 63) over the white
    // fill.
    g.drawPolygon(body);
}

void BVInfoList::CanvasInfo_Paint(QPainter &g)
{
    const int wc = CanvasInfo->width();
    QFont font = g.font();
    // Measures with the painter's current font, so it gives the bold height after the first
    // setFont and the regular height after the second.
    auto lineHeight = [&] {
        return QFontMetrics(g.font()).boundingRect(QRect(0, 0, 100, 1000), Qt::TextWordWrap, QStringLiteral("USD")).height();
    };

    font.setBold(true);
    g.setFont(font);
    g.setPen(QColor(2, 108, 182));
    int e = lineHeight() + 4;
    const int titleWidth = QFontMetrics(font).horizontalAdvance(myTitle);
    const int ascent = QFontMetrics(font).ascent();
    // The title rect's top is e minus the ascent, so the title's baseline lands on e. A title
    // wider than the canvas starts at 0 and wraps.
    g.drawText(QRect(cut(std::max(0.0, (wc - titleWidth) / 2.0)), e - ascent, wc, 1000),
               Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, myTitle);
    g.drawLine(0, e + 4, wc, e + 4);

    font.setBold(false);
    g.setFont(font);
    const QFontMetrics metrics(font);
    const int h = lineHeight() + 4;
    // The first row's baseline sits 20 px below the title baseline; each later row adds h.
    e += 20;
    const QStringList lines = myInfo.split(QLatin1Char('\n'));
    // i counts from 1, so the grey band falls on the second, fourth and later rows.
    for (int i = 1; i <= lines.size(); ++i) {
        const QStringList fields = lines.at(i - 1).split(QLatin1Char('|'));
        // value() returns an empty string for a missing field, so a line without '|' draws a blank
        // amount.
        const QString code = fields.value(0);
        const QString amount = fields.value(1);
        if (i % 2 == 0)
            g.fillRect(0, e - h + 4, wc, h + 2, QColor(222, 222, 222));
        g.setPen(QColor(64, 64, 64));
        g.drawText(0, e, Languages::totalLine(code));
        // The x is the canvas width minus the amount's advance, which right-aligns the amount.
        g.drawText(cut(wc - metrics.horizontalAdvance(amount)), e, amount);
        e += h;
    }
}
