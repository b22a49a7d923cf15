/*
 * Shows the rename balloon and holds its caller inside PopUp's nested event loop until something
 * ends it. Return, Enter or Escape in the field, the field losing focus, or the host window
 * deactivating each quit the loop through the event filter. A button press outside the balloon, or
 * the application leaving the active state, only sets myClose; the polling timer then quits the
 * loop. newName starts as the given name and changes only on Return or Enter. paintEvent stacks
 * shadow polygons under a white balloon drawn from outline.
 */
#include "doclist/bvrename.h"

#include <QCursor>
#include <QEventLoop>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "kit/closerequest.h"
#include "kit/languages.h"

BVRename::BVRename(QWidget *parent) : QWidget(parent)
{
    resize(260, 80);
    hide();
    // Presses on the balloon itself must not take the focus from the field,
    // or the pop-over would close as the field loses it.
    setFocusPolicy(Qt::NoFocus);

    FieldName = new QLineEdit(this);
    FieldName->setGeometry(20, 45, 220, 22);
    FieldName->setMaxLength(24);
    FieldName->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette field = FieldName->palette();
    field.setColor(QPalette::Base, Qt::white);
    field.setColor(QPalette::Text, Qt::black);
    FieldName->setPalette(field);
    // The widget filters its own field, so keys and focus loss in it can end PopUp's wait; the
    // filter acts only while m_loop is set.
    FieldName->installEventFilter(this);

    Label1 = new QLabel(Languages::text(Languages::Cons_RenameField), this);
    Label1->setGeometry(20, 20, 220, 20);
    Label1->setFocusPolicy(Qt::NoFocus);
    Label1->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette label = Label1->palette();
    label.setColor(QPalette::WindowText, Qt::black);
    Label1->setPalette(label);

    m_poll = new QTimer(this);
    connect(m_poll, &QTimer::timeout, this, &BVRename::onPoll);
    // This handler only marks the close while a PopUp waits; onPoll quits the loop on its next
    // tick.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && m_loop)
            myClose = true;
    });
}

BVRename::~BVRename()
{
    // Ends a wait still under way; PopUp then finds `alive` null and returns the original name
    // without touching members.
    if (m_loop)
        m_loop->quit();
}

QString BVRename::PopUp(const QString &name, int x, int y, int arrow)
{
    // One caller waits at a time.
    if (m_loop)
        return name;
    FieldName->setText(name);
    newName = name;
    arrowPos = arrow;
    // Centred on x, then shifted left by arrowPos so the arrow, drawn arrowPos right of centre,
    // lands near x: x 300, width 260, arrow 10 gives a left edge of 160.
    move(int(std::trunc(double(x) - double(width()) / 2.0 - double(arrowPos))), y);
    show();
    raise();
    FieldName->setFocus(Qt::PopupFocusReason);
    myClose = false;
    // The host window is filtered too, so its WindowDeactivate ends the wait; the filter comes off
    // after the loop.
    if (QWidget *host = window(); host && host != this)
        host->installEventFilter(this);

    // Detects the pop-over being deleted during the nested loop, after which no member may be
    // used.
    QPointer<BVRename> alive(this);
    QEventLoop loop;
    const CloseRequest::LoopGuard guard(loop);
    m_loop = &loop;
    // The first polls ignore the button still held from the press that opened the pop-over;
    // polling runs every 16 ms, then every 8 ms once it is released.
    m_waitRelease = true;
    m_poll->start(16);
    loop.exec();
    if (!alive)
        return name;
    // Ended by a close of the program: the name stays as it was.
    if (guard.cancelled())
        newName = name;
    m_poll->stop();
    // Cleared before hide(), so the FocusOut that hiding may cause passes through the filter
    // instead of quitting a loop that no longer exists.
    m_loop = nullptr;
    if (QWidget *host = window(); host && host != this)
        host->removeEventFilter(this);
    hide();
    return newName;
}

void BVRename::setAlphaValue(int percent)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
    }
    // Out-of-range values are clamped: 150 gives full opacity, -5 none; the effect is made once
    // and reused.
    effect->setOpacity(std::clamp(percent, 0, 100) / 100.0);
}

BVRename::Pointer BVRename::pointer() const
{
    // A set probe replaces the real button state and cursor position.
    if (m_probe)
        return m_probe();
    return {QGuiApplication::mouseButtons() != Qt::NoButton, QCursor::pos()};
}

void BVRename::onPoll()
{
    const Pointer now = pointer();
    if (m_waitRelease) {
        // The press that opened the pop-over is not a press outside it.
        if (now.buttonDown)
            return;
        m_waitRelease = false;
        m_poll->setInterval(8);
    }
    if (now.buttonDown) {
        // Mapped into the parent's coordinates, the same space as geometry(); without a parent
        // both are taken as global.
        const QPoint p = parentWidget() ? parentWidget()->mapFromGlobal(now.globalPos) : now.globalPos;
        const QRect r = geometry();
        // The edges count as inside.
        if (p.x() < r.left() || p.x() > r.left() + r.width() || p.y() < r.top() || p.y() > r.top() + r.height())
            myClose = true;
    }
    if (myClose && m_loop)
        m_loop->quit();
}

bool BVRename::eventFilter(QObject *watched, QEvent *event)
{
    // Outside a PopUp wait, events are only passed on.
    if (!m_loop)
        return QWidget::eventFilter(watched, event);
    if (watched == FieldName) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                // Escape leaves newName as the name PopUp was given.
                if (key != Qt::Key_Escape)
                    newName = FieldName->text();
                myClose = true;
                m_loop->quit();
                // Consumed, so neither the field nor anything else handles the key.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            myClose = true;
            m_loop->quit();
        }
    } else if (event->type() == QEvent::WindowDeactivate) {
        myClose = true;
        m_loop->quit();
    }
    return QWidget::eventFilter(watched, event);
}

void BVRename::mousePressEvent(QMouseEvent *event)
{
    // Consumed: a press on the balloon reaches nothing beneath it.
    event->accept();
}

QPolygon BVRename::outline(int x0, int y0, int c, int baseWidth, int h, int arrowPos)
{
    // The arrow centre sits at half the base width plus arrowPos, kept c + 13 from each end so its
    // 13-pixel half-base clears the corners: base 246, c 8, arrow 200 gives a = x0 + 225.
    const int w = std::max(baseWidth, 60);
    const int a = x0 + std::min(std::max(int(std::trunc(baseWidth / 2.0 + arrowPos)), c + 13), w - c - 13);
    const int x1 = x0 + w;
    const int y1 = y0 + h;
    // Goes clockwise from the left edge: top-left corner, the arrow rising 13 pixels above y0,
    // then the top-right, bottom-right and bottom-left corners.
    return QPolygon({{x0, y0 + c},     {x0 + 1, y0 + 6},  {x0 + 2, y0 + 4},  {x0 + 4, y0 + 2},  {x0 + 6, y0 + 1},
                     {x0 + c, y0},     {a - 13, y0},      {a - 10, y0 - 1},  {a - 1, y0 - 13},  {a + 1, y0 - 13},
                     {a + 10, y0 - 1}, {a + 13, y0},      {x1 - c, y0},      {x1 - 6, y0 + 1},  {x1 - 4, y0 + 2},
                     {x1 - 2, y0 + 4}, {x1 - 1, y0 + 6},  {x1, y0 + c},      {x1, y1 - c},      {x1 - 1, y1 - 6},
                     {x1 - 2, y1 - 4}, {x1 - 4, y1 - 2},  {x1 - 6, y1 - 1},  {x1 - c, y1},      {x0 + c, y1},
                     {x0 + 6, y1 - 1}, {x0 + 4, y1 - 2},  {x0 + 2, y1 - 4},  {x0 + 1, y1 - 6},  {x0, y1 - c}});
}

void BVRename::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing, false);
    const int W = width();
    const int H = height();
    g.setPen(Qt::NoPen);
    // Nine layers, largest first; alpha is 255 - min(252, 238 + n²/4), so n 8 gives alpha 3 and n
    // 0 gives 17, offset down and right of the balloon.
    for (int n = 8; n >= 0; --n) {
        const int t = int(std::trunc(std::min(252.0, 238.0 + n * n / 4.0)));
        g.setBrush(QColor(32, 32, 32, 255 - t));
        g.drawPolygon(outline(8 - n, 22 - n, int(std::trunc(8 + n / 2.0)), W + 2 * n - 15,
                              std::max(H + 2 * n - 28, 50), arrowPos));
    }
    // The balloon's top sits at y 18, leaving room for the arrow tip 13 pixels above.
    const QPolygon balloon = outline(6, 18, 8, W - 14, std::max(H - 23, 50), arrowPos);
    g.setBrush(Qt::white);
    g.drawPolygon(balloon);
    g.setBrush(Qt::NoBrush);
    g.setPen(QColor(32, 32, 32, 255 - 192));
    g.drawPolygon(balloon);
}
