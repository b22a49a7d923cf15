/*
 * Shows a month calendar in a pop-up balloon and makes the caller wait for a picked day. PopUp
 * builds the grid through SubCalender, places the balloon and fades it in, then runs a nested
 * event loop that onPoll quits once myClose is set by a day click, Escape, a press outside, lost
 * focus, hiding or the application going inactive. Each day cell and header button is a
 * CalenderCanvas that hands its painting and mouse events to the owner by role. Children keep
 * design positions and move with the right and bottom edges on resize.
 */
#include "editor/bvcalender.h"
#include "platform/translucency.h"

#include <QCursor>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <cmath>

#include "kit/closerequest.h"
#include "kit/languages.h"

using namespace BVCalenderLogic;

namespace {

// All child rectangles are given for this size; place() and resizeEvent() offset them by how far
// the real size differs.
constexpr QSize kDesignSize(268, 242);
// Pixel sizes of the month title, the day numbers and the weekday captions.
constexpr int kTitlePixels = 15;
constexpr int kDayPixels = 13;
constexpr int kCaptionPixels = 10;

// Opacity of a colour given with a transparency of 0 (opaque) ... 255.
QColor withTransparency(int r, int g, int b, int transparency)
{
    // Example: a transparency of 192 gives alpha 63; 0 gives an opaque colour.
    return QColor(r, g, b, 255 - transparency);
}

} // namespace

// ---------------------------------------------------------------------------
// CalenderCanvas

CalenderCanvas::CalenderCanvas(BVCalender *owner, Role role, int index)
    : QWidget(owner), m_owner(owner), m_role(role), m_index(index)
{
    // A click on a cell never moves focus off the balloon, which would set myClose through
    // focusOutEvent.
    setFocusPolicy(Qt::NoFocus);
}

void CalenderCanvas::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    if (m_role == Role::Day)
        m_owner->CanvasJour_Paint(this, g);
    else
        m_owner->Button_Paint(this, g);
}

void CalenderCanvas::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const bool taken = m_role == Role::Day ? m_owner->CanvasJour_MouseDown(this, at.x(), at.y())
                                           : m_owner->Button_MouseDown(this, at.x(), at.y());
    // Both owner handlers return true, so the press is accepted and its release comes back to this
    // same canvas.
    event->setAccepted(taken);
}

void CalenderCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (m_role == Role::Day)
        m_owner->CanvasJour_MouseUp(this, at.x(), at.y());
    else
        m_owner->Button_MouseUp(this, at.x(), at.y());
}

void CalenderCanvas::enterEvent(QEnterEvent *)
{
    if (m_role == Role::Day)
        m_owner->CanvasJour_MouseEnter(this);
    else
        m_owner->Button_MouseEnter(this);
}

void CalenderCanvas::leaveEvent(QEvent *)
{
    if (m_role == Role::Day)
        m_owner->CanvasJour_MouseExit(this);
    else
        m_owner->Button_MouseExit(this);
}

// ---------------------------------------------------------------------------
// BVCalender: construction

BVCalender::BVCalender(QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    // Strong focus lets the balloon receive Escape in keyPressEvent; losing focus ends the wait.
    setFocusPolicy(Qt::StrongFocus);
    // Sized before any child is placed, so place() computes a zero offset and the design
    // rectangles are used as they are.
    resize(kDesignSize);

    // The children in the order the layout builds them, so they stack and
    // chain the same way.
    m_timerClose = makeTimer(&BVCalender::TimerClose_Action);
    for (int i : {28, 29, 30, 31, 32, 33, 34, 40, 39, 38, 37, 36, 35, 41})
        makeCell(i);
    // The outer pair of arrows steps a year and the inner pair a month (stepMonth).
    m_leftB = makeButton(CalenderCanvas::Role::LeftB, QRect(180, 28, 12, 22));
    m_rightB = makeButton(CalenderCanvas::Role::RightB, QRect(238, 28, 12, 22));
    m_rightS = makeButton(CalenderCanvas::Role::RightS, QRect(226, 32, 8, 14));
    m_leftS = makeButton(CalenderCanvas::Role::LeftS, QRect(198, 32, 8, 14));
    for (int i : {1,  2,  3,  4,  5,  6,  12, 11, 10, 9,  8,  7,  13, 14,
                  15, 16, 17, 18, 19, 20, 26, 25, 24, 23, 22, 21, 27})
        makeCell(i);
    for (int column = 0; column < 7; ++column)
        makeCaption(column);
    makeCell(0);
    m_toDay = makeButton(CalenderCanvas::Role::ToDay, QRect(212, 35, 8, 8));
    m_timerStart = makeTimer(&BVCalender::TimerStart_Action);

    // Drives the wait: onPoll watches the pointer and quits the loop once myClose is set.
    m_poll = new QTimer(this);
    connect(m_poll, &QTimer::timeout, this, &BVCalender::onPoll);
    // Switching to another application dismisses the balloon like a press outside it.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive)
                    myClose = true;
            });
}

BVCalender::~BVCalender()
{
    // Lets a PopUp still waiting return; it then finds the balloon gone and touches no member.
    if (m_loop)
        m_loop->quit();
}

void BVCalender::place(QWidget *child, QRect designRect)
{
    m_designPos.emplace_back(child, designRect.topLeft());
    // Example: a balloon of 300 x 242 shifts every child 32 pixels right of its design position.
    child->setGeometry(designRect.translated(width() - kDesignSize.width(),
                                             height() - kDesignSize.height()));
}

CalenderCanvas *BVCalender::makeCell(int index)
{
    auto *cell = new CalenderCanvas(this, CalenderCanvas::Role::Day, index);
    // Seven cells per row, 34 x 25 each: index 41 is column 6, row 5, at (219, 195) in design
    // coordinates.
    place(cell, QRect(15 + 34 * (index % 7), 70 + 25 * (index / 7), 34, 25));
    m_cells[index] = cell;
    return cell;
}

CalenderCanvas *BVCalender::makeButton(CalenderCanvas::Role role, QRect designRect)
{
    auto *button = new CalenderCanvas(this, role, -1);
    place(button, designRect);
    return button;
}

QLabel *BVCalender::makeCaption(int column)
{
    // Left edges of the seven caption columns, about 34 pixels apart like the day cells.
    static constexpr int kLeft[7] = {14, 48, 82, 116, 150, 184, 217};
    auto *caption = new QLabel(Languages::text(Cons_D[column]), this);
    QFont small = caption->font();
    small.setPixelSize(kCaptionPixels);
    small.setBold(false);
    caption->setFont(small);
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    caption->setWordWrap(false);
    caption->setTextInteractionFlags(Qt::NoTextInteraction);
    caption->setFocusPolicy(Qt::NoFocus);
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, QColor(191, 191, 191));
    caption->setPalette(palette);
    place(caption, QRect(kLeft[column], 53, 34, 12));
    m_captions[column] = caption;
    return caption;
}

QTimer *BVCalender::makeTimer(void (BVCalender::*action)())
{
    auto *timer = new QTimer(this);
    timer->setInterval(20);
    connect(timer, &QTimer::timeout, this, action);
    return timer;
}

// ---------------------------------------------------------------------------
// Opening, waiting, closing

QDate BVCalender::PopUp(const QDate &date, int x, int y, int arrowPos, int tag)
{
    // One caller waits at a time: a second call would re-initialise the state
    // the first one is waiting on and hand one pick to two fields.
    if (m_loop)
        return {};

    // Stopped first so a fade-out from the last closing cannot keep driving the reopened balloon's
    // opacity.
    m_timerClose->stop();
    Tag = tag;
    // An invalid date opens on the current month with today as the selected day.
    CalDate = date.isValid() ? date : QDate::currentDate();
    // The selection is kept as day of year and year apart from CalDate, so paging through months
    // keeps it marked.
    SelDay = CalDate.dayOfYear();
    SelYear = CalDate.year();
    SubCalender();
    this->arrowPos = arrowPos;
    chooseSurface();
    applyShape();

    // x and y are in the parent's coordinates; the balloon, a top-level pop-up, needs global ones.
    const QPoint at = parentWidget() ? parentWidget()->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
    setGeometry(placement(Arrow, at.x(), at.y(), arrowPos, geometry()));

    alphaValue = 0;
    setAlphaValue(0);
    show();
    setFocus(Qt::PopupFocusReason);
    // Cleared before waiting so a dismissal without a pick returns a null date.
    RetDate = QDate();
    myClose = false;
    m_timerStart->start();

    // First wait: as long as the press that opened the balloon is held;
    // then until a pick or a dismissal sets myClose (onPoll).
    QPointer<BVCalender> alive(this);
    QEventLoop loop;
    const CloseRequest::LoopGuard guard(loop);
    m_loop = &loop;
    m_firstWait = true;
    m_poll->start(16);
    loop.exec();
    // The balloon was destroyed during the wait; no member may be touched now.
    if (!alive)
        return {};
    // Ended by a close of the program: no day was picked.
    if (guard.cancelled())
        RetDate = QDate();
    m_poll->stop();
    m_loop = nullptr;

    // The opening fade must not fight the closing one, or the balloon would
    // stay on screen half faded.
    m_timerStart->stop();
    m_timerClose->start();
    return RetDate;
}

void BVCalender::onPoll()
{
    const Pointer now = pointer();
    if (m_firstWait) {
        // Still the press that opened the balloon: neither an outside press nor myClose is looked
        // at yet.
        if (now.buttonDown)
            return;
        m_firstWait = false;
        // After the release it polls faster; myClose is checked from the next tick on.
        m_poll->setInterval(8);
        return;
    }
    const QRect balloon(mapToGlobal(QPoint(0, 0)), size());
    // A button held while the pointer is outside the balloon dismisses it.
    if (now.buttonDown && pointerOutside(balloon, now.globalPos))
        myClose = true;
    // Dismissals elsewhere only set myClose; the wait ends here at the next tick.
    if (myClose && m_loop)
        m_loop->quit();
}

BVCalender::Pointer BVCalender::pointer() const
{
    // A probe set through setPointerProbe replaces the real button state and cursor position.
    if (m_probe)
        return m_probe();
    return {QGuiApplication::mouseButtons() != Qt::NoButton, QCursor::pos()};
}

void BVCalender::setPointerProbe(std::function<Pointer()> probe)
{
    m_probe = std::move(probe);
}

void BVCalender::setAlphaValue(int percent)
{
    setWindowOpacity(percent / 100.0);
}

void BVCalender::TimerStart_Action()
{
    alphaValue = fadeInStep(alphaValue);
    setAlphaValue(alphaValue);
    // The fade-in stops once the step yields 98, just short of full opacity.
    if (alphaValue == 98)
        m_timerStart->stop();
}

void BVCalender::TimerClose_Action()
{
    alphaValue = fadeOutStep(alphaValue);
    setAlphaValue(alphaValue);
    if (alphaValue == 0) {
        // hide() raises hideEvent, which sets myClose; by then the wait has already ended.
        m_timerClose->stop();
        hide();
    }
}

// ---------------------------------------------------------------------------
// The month

void BVCalender::SubCalender()
{
    // Nothing is rebuilt for an invalid date; the previous grid and title stay.
    if (!CalDate.isValid())
        return;
    const QDate today = QDate::currentDate();
    Month = Languages::text(Cons_M[CalDate.month() - 1]) + QStringLiteral("  ") + QString::number(CalDate.year());
    for (int column = 0; column < 7; ++column)
        m_captions[column]->setText(Languages::text(Cons_D[captionDay(column, FirstDayOfWeek)]));
    // Items holds one entry per cell index, whose fields give the day text, state, marks and
    // seconds that painting and clicks use.
    Items = monthGrid(CalDate, SelDay, SelYear, FirstDayOfWeek, today);
    for (CalenderCanvas *cell : m_cells)
        cell->update();
    update();
}

void BVCalender::stepMonth(CalenderCanvas *button)
{
    switch (button->role()) {
    case CalenderCanvas::Role::LeftB:
        CalDate = stepped(CalDate, Step::YearBack);
        break;
    case CalenderCanvas::Role::RightB:
        CalDate = stepped(CalDate, Step::YearForward);
        break;
    case CalenderCanvas::Role::LeftS:
        CalDate = stepped(CalDate, Step::MonthBack);
        break;
    case CalenderCanvas::Role::RightS:
        CalDate = stepped(CalDate, Step::MonthForward);
        break;
    // Jumps to the current month; SelDay and SelYear are left, so the picked day stays as it was.
    case CalenderCanvas::Role::ToDay:
        CalDate = QDate::currentDate();
        break;
    case CalenderCanvas::Role::Day:
        return;
    }
    SubCalender();
}

// ---------------------------------------------------------------------------
// Day cells

bool BVCalender::CanvasJour_MouseDown(CalenderCanvas *cell, int, int)
{
    MouseOver = cell;
    cell->update();
    return true;
}

void BVCalender::CanvasJour_MouseUp(CalenderCanvas *cell, int x, int y)
{
    // Only a release that completesClick accepts for this cell's size picks its day; any other
    // just clears the pressed look.
    if (completesClick(cell->size(), QPoint(x, y))) {
        if (CalDate.isValid())
            RetDate = dateOfSeconds(Items[cell->Index()][FieldSeconds]);
        // Set even without a valid date: the click still ends the wait, with RetDate left null.
        myClose = true;
    }
    MouseOver = nullptr;
    cell->update();
}

void BVCalender::CanvasJour_MouseEnter(CalenderCanvas *cell)
{
    // Only MouseOver moves; day cells repaint on press and release, not on enter or exit.
    MouseOver = cell;
}

void BVCalender::CanvasJour_MouseExit(CalenderCanvas *)
{
    MouseOver = nullptr;
}

void BVCalender::CanvasJour_Paint(CalenderCanvas *cell, QPainter &g)
{
    const Cell &item = Items[cell->Index()];
    const QString &state = item[FieldState];
    // An X among the marks flags today, drawn in red unless the cell is pressed or in state 1.
    const bool today = item[FieldMarks].contains(QLatin1Char('X'));
    // Pressed means a button is still down over this cell; it outranks the cell's state.
    const bool pressed = QGuiApplication::mouseButtons() != Qt::NoButton && MouseOver == cell;

    QColor background, disc, text;
    bool bold = false;
    if (pressed) {
        background = state == QLatin1String("0") ? QColor(255, 255, 255) : QColor(242, 242, 242);
        disc = QColor(64, 64, 64);
        bold = true;
        text = QColor(252, 252, 252);
    } else if (state == QLatin1String("0")) {
        background = QColor(255, 255, 255);
        bold = today;
        text = today ? QColor(255, 32, 32) : QColor(182, 182, 182);
    } else if (state == QLatin1String("1")) {
        background = QColor(242, 242, 242);
        disc = QColor(255, 64, 64);
        bold = true;
        text = QColor(252, 252, 252);
    } else if (state == QLatin1String("2")) {
        background = QColor(242, 242, 242);
        bold = true;
        text = today ? QColor(255, 32, 32) : QColor(64, 64, 64);
    } else {
        return;
    }

    const QRect whole = cell->rect();
    g.fillRect(whole, background);
    if (disc.isValid()) {
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(Qt::NoPen);
        g.setBrush(disc);
        g.drawEllipse(whole);
    }
    QFont font = this->font();
    font.setPixelSize(kDayPixels);
    font.setBold(bold);
    g.setFont(font);
    g.setPen(text);
    const QString &day = item[FieldDay];
    const int w = QFontMetrics(font).horizontalAdvance(day);
    // Centred with a fixed baseline of 18: a cell 34 wide and a day 15 wide give x = trunc(9.5) =
    // 9.
    g.drawText(static_cast<int>(std::trunc((whole.width() - w) / 2.0)), 18, day);
}

// ---------------------------------------------------------------------------
// Header buttons

bool BVCalender::Button_MouseDown(CalenderCanvas *button, int, int)
{
    MouseOver = button;
    button->update();
    return true;
}

void BVCalender::Button_MouseUp(CalenderCanvas *button, int x, int y)
{
    if (completesClick(button->size(), QPoint(x, y)))
        stepMonth(button);
    MouseOver = nullptr;
    button->update();
}

void BVCalender::Button_MouseEnter(CalenderCanvas *button)
{
    MouseOver = button;
    button->update();
}

void BVCalender::Button_MouseExit(CalenderCanvas *button)
{
    MouseOver = nullptr;
    button->update();
}

void BVCalender::Button_Paint(CalenderCanvas *button, QPainter &g)
{
    const QColor fill = MouseOver == button ? QColor(252, 252, 252) : QColor(202, 202, 202);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(fill);
    switch (button->role()) {
    case CalenderCanvas::Role::LeftB:
    case CalenderCanvas::Role::LeftS:
        g.drawPolygon(leftTriangle(button->size()));
        break;
    case CalenderCanvas::Role::RightB:
    case CalenderCanvas::Role::RightS:
        g.drawPolygon(rightTriangle(button->size()));
        break;
    case CalenderCanvas::Role::ToDay:
        g.drawEllipse(button->rect());
        break;
    case CalenderCanvas::Role::Day:
        break;
    }
}

// ---------------------------------------------------------------------------
// The balloon itself

void BVCalender::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);

    const QPolygon body = bodyOutline(Arrow, size(), arrowPos);
    if (!body.isEmpty()) {
        g.setPen(Qt::NoPen);
        // A shaped balloon has no room around it for the shadow.
        for (int n = 8; n >= 0 && !m_shaped; --n) {
            // Nine layers, n from 8 down to 0, each drawn over the last.
            g.setBrush(withTransparency(32, 32, 32, shadowTransparency(n)));
            g.drawPolygon(shadowOutline(Arrow, size(), arrowPos, n));
        }
        g.setBrush(QColor(255, 255, 255));
        g.drawPolygon(body);
        g.setBrush(Qt::NoBrush);
        // A transparency of 192 makes the outline alpha 63; the header band below uses 32, alpha
        // 223.
        g.setPen(withTransparency(32, 32, 32, 192));
        g.drawPolygon(body);
        g.setPen(Qt::NoPen);
        g.setBrush(withTransparency(32, 32, 32, 32));
        g.drawPolygon(headerBand(Arrow, size(), arrowPos));
    }

    QFont title = font();
    title.setPixelSize(kTitlePixels);
    title.setBold(true);
    g.setFont(title);
    // Anchored to CanvasJour(0) and ButtonLeftB() rather than fixed numbers, so the title follows
    // the children on resize.
    const int x = CanvasJour(0)->x() + 4;
    const int y = ButtonLeftB()->y() + 18;
    g.setPen(QColor(0, 0, 0));
    g.drawText(x, y, Month);
    g.setPen(QColor(255, 255, 255));
    g.drawText(x, y - 1, Month);
}

void BVCalender::resizeEvent(QResizeEvent *event)
{
    // Every child keeps its distance to the right and bottom edges.
    const QPoint shift(width() - kDesignSize.width(), height() - kDesignSize.height());
    for (const auto &[child, designPos] : m_designPos)
        child->move(designPos + shift);
    // The outline depends on the size, so a shaped balloon is cut again.
    applyShape();
    QWidget::resizeEvent(event);
}

void BVCalender::chooseSurface()
{
    if (m_surfaceChosen)
        return;
    m_surfaceChosen = true;
    // Without a compositing manager a translucent window shows black where it
    // is transparent: the balloon is then an opaque window cut to its outline.
    // Asked at the first opening, not when the main window makes the balloon:
    // the answer is a round trip to the display server, which at start-up
    // would wait behind the main window's first paint.
    m_shaped = !Translucency::available();
    setAttribute(Qt::WA_TranslucentBackground, !m_shaped);
}

void BVCalender::applyShape()
{
    // A translucent balloon needs no mask: its transparent pixels already show what lies beneath.
    if (m_shaped)
        setMask(QRegion(bodyOutline(Arrow, size(), arrowPos)));
}

void BVCalender::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        myClose = true;
        event->accept();
        return;
    }
    // Other keys are ignored so they travel on to the parent.
    event->ignore();
}

void BVCalender::wheelEvent(QWheelEvent *event)
{
    update();
    // Accepted so the wheel reaches no widget beneath; the grid itself does not scroll.
    event->accept();
}

void BVCalender::mousePressEvent(QMouseEvent *event)
{
    // A pop-up sees every press; one beyond its edges dismisses it.
    const QRect balloon(mapToGlobal(QPoint(0, 0)), size());
    if (pointerOutside(balloon, event->globalPosition().toPoint())) {
        // With no wait running, the default handler closes the pop-up, as Qt does for presses
        // outside it.
        if (!m_loop) {
            QWidget::mousePressEvent(event);
            return;
        }
        // During a wait only the flag is set, so the loop ends and PopUp starts the closing fade.
        myClose = true;
    }
    event->accept();
}

void BVCalender::focusOutEvent(QFocusEvent *event)
{
    myClose = true;
    QWidget::focusOutEvent(event);
}

void BVCalender::hideEvent(QHideEvent *event)
{
    // Hidden by anyone but the closing fade (the system closing pop-ups):
    // the wait must end too.
    myClose = true;
    QWidget::hideEvent(event);
}
