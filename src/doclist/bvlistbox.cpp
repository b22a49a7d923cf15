/*
 * Builds a list control from three child widgets: the row canvas, a header strip and a scroll
 * track nested inside the row canvas. All three send input to one BVListModel and paint from it.
 * The model answers through Sink, which turns its calls into the control's signals, host calls,
 * child repaints, child geometry and timer switches. Row data is read on a Worker thread: readRows
 * reads the ids given to it and hands the batch back to the model through rowsRead. The sink is
 * set before the children exist and Open runs, and it is cleared in the destructor after the
 * worker is deleted.
 */
#include "doclist/bvlistbox.h"

#include "kit/controlwindow.h"
#include "archive/worker.h"
#include "doclist/bvlistbox_gfx.h"
#include "doclist/bvlistbox_paint.h"
#include "kit/keytext.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using bvlist::Timer;

namespace {

bool shiftHeld(Qt::KeyboardModifiers m)
{
    return m & Qt::ShiftModifier;
}

// "Command" of the list's rules is Ctrl; Ctrl+click stays the toggle.
bool commandHeld(Qt::KeyboardModifiers m)
{
    return m & Qt::ControlModifier;
}

} // namespace

// --- the children

class BVListCanvas : public QWidget
{
public:
    explicit BVListCanvas(BVListBox *box) : QWidget(box), m_box(box)
    {
        // StrongFocus lets both clicks and Tab give keys to the canvas, which is also the
        // control's focus proxy.
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        // Qt skips erasing the background, so paintList has to cover every pixel.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        BVGfx g(painter, width(), height());
        bvpaint::Environment env;
        env.appActive = ControlWindow::activeLookOf(this);
        // m_host is read at each call, so a host set later is seen; with no host the folder text
        // is empty.
        env.folderText = [box = m_box](const QString &code) {
            return box->m_host ? box->m_host->FolderText(code) : QString();
        };
        bvpaint::paintList(g, m_box->m_model, env);
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        // Other buttons neither take focus nor reach the model.
        if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton)
            return;
        setFocus(Qt::MouseFocusReason);
        const QPoint p = e->position().toPoint();
        const Qt::KeyboardModifiers mods = e->modifiers();
        // The model's answer decides whether later moves drag and whether the release reaches
        // mouseUp.
        m_tracking = m_box->m_model.mouseDown(p.x(), p.y(), shiftHeld(mods), commandHeld(mods),
                                              e->button() == Qt::RightButton, m_box->ticks());
    }

    void mouseMoveEvent(QMouseEvent *e) override
    {
        const QPoint p = e->position().toPoint();
        if (m_tracking && (e->buttons() & Qt::LeftButton)) {
            m_box->m_model.mouseDrag(p.x(), p.y());
            // A drag of documents keeps the mouse until the drop, so the
            // release of this press never reaches us.
            if (QGuiApplication::mouseButtons() == Qt::NoButton)
                release(p, e->modifiers());
        } else if (e->buttons() == Qt::NoButton) {
            // Adding the canvas's x gives the hover position in the box's coordinates, as the
            // other children report it.
            m_box->hover(p.x() + x());
        }
    }

    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (m_tracking && e->button() == Qt::LeftButton)
            release(e->position().toPoint(), e->modifiers());
    }

    void wheelEvent(QWheelEvent *e) override
    {
        const bool shift = shiftHeld(e->modifiers());
        const QPoint pixel = e->pixelDelta();
        // A non-null pixel delta marks a precise device; its pixels go to the model as they are.
        const bool precise = !pixel.isNull();
        qint64 deltaY = 0;
        if (precise) {
            // The vertical delta is used if present, else the horizontal one; the sign is flipped
            // as for wheels.
            deltaY = -(pixel.y() != 0 ? pixel.y() : pixel.x());
        } else {
            // Positive deltas move the content up, away from Qt's sign; high
            // resolution wheels send fractions of a notch.
            const QPoint angle = e->angleDelta();
            m_box->m_wheelRemainder -= double(angle.y() != 0 ? angle.y() : angle.x()) / 120.0;
            deltaY = bvlist::towardZero(m_box->m_wheelRemainder);
            m_box->m_wheelRemainder -= double(deltaY);
        }
        // Kept for SubRealScroll, which reads it after the event has gone.
        m_box->m_preciseWheel = precise;
        m_box->m_model.mouseWheel(deltaY, precise, shift);
        e->accept();
    }

    void keyPressEvent(QKeyEvent *e) override
    {
        const QString key = KeyText::of(e->key(), e->modifiers(), e->text());
        // Keys with no text form, or that the model declines, are ignored so they reach the
        // parent.
        if (key.isEmpty() || !m_box->m_model.keyDown(key, shiftHeld(e->modifiers()), commandHeld(e->modifiers())))
            e->ignore();
    }

private:
    void release(const QPoint &p, Qt::KeyboardModifiers mods)
    {
        // Cleared first, so a release seen both through the move path and a real release event
        // reaches mouseUp only once.
        m_tracking = false;
        m_box->m_model.mouseUp(p.x(), p.y(), shiftHeld(mods), commandHeld(mods));
    }

    BVListBox *m_box;
    bool m_tracking = false;
};

class BVListTrackCanvas : public QWidget
{
public:
    explicit BVListTrackCanvas(BVListBox *box, QWidget *parent) : QWidget(parent), m_box(box)
    {
        setMouseTracking(true);
    }

    // The thumb in the track's coordinates.
    QRect thumbRect() const
    {
        const BVListModel &m = m_box->m_model;
        // The track is a child of the list canvas, so the model's thumb position is shifted left
        // by the track's left (listWidth - TrackWidth) and up by listTop.
        return QRect(int(m.thumbLeft - (m.listWidth() - BVListModel::TrackWidth)), int(m.thumbTop - m.listTop),
                     int(m.thumbWidth), int(m.thumbHeight));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const BVListModel &m = m_box->m_model;
        QPainter painter(this);
        // The whole track is drawn at 0.8 opacity; the thumb is also scaled by thumbAlpha, capped
        // at 1.
        painter.setOpacity(0.8);
        BVGfx g(painter, width(), height());
        bvpaint::paintTrack(g, m);
        if (m.thumbVisible()) {
            painter.setOpacity(0.8 * std::min(1.0, m.thumbAlpha));
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0x3F, 0x3F, 0x3F));
            painter.drawRoundedRect(thumbRect(), 4, 5);
        }
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        const QPoint p = e->position().toPoint();
        const QRect thumb = thumbRect();
        // A press on a visible thumb starts a drag and passes the grip offset inside the thumb;
        // any other press gives the model the y in the track.
        m_dragging = m_box->m_model.thumbVisible() && thumb.contains(p);
        if (m_dragging)
            m_box->m_model.thumbMouseDown(p.y() - thumb.top());
        else
            m_box->m_model.trackMouseDown(p.y());
    }

    void mouseMoveEvent(QMouseEvent *e) override
    {
        const QPoint p = e->position().toPoint();
        if (m_dragging && (e->buttons() & Qt::LeftButton))
            m_box->m_model.thumbMouseDrag(p.y() - thumbRect().top());
        else if (e->buttons() == Qt::NoButton)
            m_box->hover(mapTo(m_box, p).x());
    }

    // A release of any button ends the thumb drag.
    void mouseReleaseEvent(QMouseEvent *) override { m_dragging = false; }

private:
    BVListBox *m_box;
    bool m_dragging = false;
};

class BVListHeaderCanvas : public QWidget
{
public:
    explicit BVListHeaderCanvas(BVListBox *box) : QWidget(box), m_box(box)
    {
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        BVGfx g(painter, width(), height());
        // Runs with the header's own painter before paintHeader, on every repaint.
        bvpaint::settleWidths(g, m_box->m_model);
        bvpaint::paintHeader(g, m_box->m_model);
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        const QPoint p = e->position().toPoint();
        m_box->m_model.headerMouseDown(p.x(), p.y(), e->button() == Qt::RightButton);
    }

    void mouseReleaseEvent(QMouseEvent *e) override
    {
        const QPoint p = e->position().toPoint();
        m_box->m_model.headerMouseUp(p.x(), p.y(), e->button() == Qt::RightButton);
    }

    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (e->buttons() == Qt::NoButton)
            m_box->hover(e->position().toPoint().x());
    }

private:
    BVListBox *m_box;
};

// --- what the model reports, turned into signals, host calls and repaints

class BVListBox::Sink : public BVListModelSink
{
public:
    explicit Sink(BVListBox *box) : b(box) {}

    void Change() override { emit b->Change(); }
    void CellClick(qint64 row) override { emit b->CellClick(row); }
    void DoubleClick(qint64 row) override { emit b->DoubleClick(row); }
    void DragDocument(qint64 x, qint64 y) override { emit b->DragDocument(x, y); }
    void HeaderPressed(qint64 column, bool descending) override { emit b->HeaderPressed(column, descending); }
    void HeaderMenu(qint64 column, qint64 x, qint64 y) override { emit b->HeaderMenu(column, x, y); }
    void NextFocus() override { emit b->NextFocus(); }
    void ModeChanged() override { emit b->ModeChanged(); }
    // With no host the key counts as not handled.
    bool KeyDown(const QString &key) override { return b->m_host && b->m_host->KeyDown(key); }
    void readRows(const QStringList &ids) override
    {
        // The reader is taken once on this thread and shared into the job. With no reader, each id
        // gets an empty BVRowData.
        std::shared_ptr<BVRowReader> reader = b->m_host ? b->m_host->RowReader() : nullptr;
        b->m_rowReads->start(
            [reader, ids](const Worker::Cancel &cancel) {
                BVRowBatch rows;
                for (const QString &id : ids) {
                    // Cancellation is checked between ids, so a stopped batch holds only the rows
                    // read before the stop.
                    if (cancel.load())
                        break;
                    rows.append({id, reader ? reader->read(id, cancel) : BVRowData()});
                }
                return rows;
            },
            [box = b](const BVRowBatch &rows) {
                // The model gets the whole batch first; then only the first row with a read error
                // is reported to the host, once per batch.
                box->m_model.rowsRead(rows);
                const auto failed = std::find_if(rows.begin(), rows.end(),
                                                 [](const auto &row) { return row.second.readError.has_value(); });
                if (failed != rows.end() && box->m_host)
                    box->m_host->RowsUnreadable(*failed->second.readError);
            });
    }

    void invalidateHeader() override
    {
        // The children are created after setSink, so calls made before then find null pointers and
        // do nothing.
        if (b->m_header)
            b->m_header->update();
    }
    void invalidateList() override
    {
        if (b->m_list)
            b->m_list->update();
    }
    void invalidateListRect(qint64 x, qint64 y, qint64 w, qint64 h) override
    {
        if (b->m_list)
            b->m_list->update(int(x), int(y), int(w), int(h));
    }
    void invalidateTrack() override
    {
        if (b->m_track)
            b->m_track->update();
    }
    void layoutChanged() override
    {
        if (!b->m_list)
            return;
        const BVListModel &m = b->m_model;
        // The header spans the full width at HeaderHeight, and the list starts at listTop. The
        // track is a child of the list, so its y of 0 is the list's top.
        b->m_header->setGeometry(0, 0, int(m.controlWidth), int(BVListModel::HeaderHeight));
        b->m_header->setVisible(m.headerVisible);
        // Heights are clamped at zero because listHeight can be negative.
        b->m_list->setGeometry(0, int(m.listTop), int(m.controlWidth), int(std::max<qint64>(0, m.listHeight)));
        b->m_track->setGeometry(int(m.controlWidth - BVListModel::TrackWidth), 0, int(BVListModel::TrackWidth),
                                int(std::max<qint64>(0, m.listHeight)));
        // Raised so the header stays above the list canvas where they overlap.
        b->m_header->raise();
        b->m_track->update();
    }
    void timerChanged(Timer timer, int mode, bool restart) override
    {
        QTimer *t = b->m_timers[size_t(timer)];
        if (!t)
            return;
        if (mode == bvlist::TimerOff) {
            t->stop();
            return;
        }
        // Without restart, a timer that is already running keeps its current countdown.
        t->setSingleShot(mode == bvlist::TimerSingle);
        if (restart || !t->isActive())
            t->start();
    }

private:
    BVListBox *b;
};

// --- the control

BVListBox::BVListBox(QWidget *parent)
    : QWidget(parent), m_sink(std::make_unique<Sink>(this))
{
    m_model.setSink(m_sink.get());
    setMouseTracking(true);
    resize(400, 200);

    m_list = new BVListCanvas(this);
    m_track = new BVListTrackCanvas(this, m_list);
    // One QTimer per bvlist::Timer, with its interval from TimerPeriod. Timeouts go to the model,
    // which starts and stops the timers through timerChanged.
    for (int i = 0; i < bvlist::TimerCount; ++i) {
        auto *timer = new QTimer(this);
        timer->setInterval(bvlist::TimerPeriod[size_t(i)]);
        connect(timer, &QTimer::timeout, this, [this, i] { m_model.timerFired(Timer(i)); });
        m_timers[size_t(i)] = timer;
    }
    m_header = new BVListHeaderCanvas(this);
    setFocusProxy(m_list);
    // Parented to the box, but deleted explicitly in the destructor so the order of teardown is
    // fixed.
    m_rowReads = new Worker(this);

    // The model gets the size before Open.
    m_model.setControlSize(width(), height());
    m_model.Open();
}

BVListBox::~BVListBox()
{
    // The read under way stops before the model it reports to goes.
    delete m_rowReads;
    // After this the model holds no pointer to the Sink, before the control's members are
    // destroyed.
    m_model.setSink(nullptr);
}

void BVListBox::SetFocus()
{
    m_list->setFocus(Qt::OtherFocusReason);
}

QString BVListBox::Heading(qint64 column) const
{
    // An out-of-range column gives an empty string.
    if (column < 0 || column >= qint64(m_model.Heading.size()))
        return {};
    return m_model.Heading[size_t(column)];
}

void BVListBox::setColumnSortDirection(qint64 column, qint64 direction)
{
    m_model.Items.setColumnSortDirection(column, direction);
}

qint64 BVListBox::SubRealScroll(qint64 delta) const
{
    // Combines the device kind of the last wheel event with the Shift state at the moment of the
    // call.
    return bvlist::SubRealScroll(delta, m_preciseWheel, QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
}

bool BVListBox::HideColumn(qint64 column) const
{
    // Out-of-range columns read as not hidden, and setHideColumn ignores them.
    return column >= 0 && column < qint64(m_model.HideColumn.size()) && m_model.HideColumn[size_t(column)];
}

void BVListBox::setHideColumn(qint64 column, bool hidden)
{
    if (column >= 0 && column < qint64(m_model.HideColumn.size()))
        m_model.HideColumn[size_t(column)] = hidden;
}

qint64 BVListBox::ticks() const
{
    QElapsedTimer clock;
    clock.start();
    // Milliseconds on the monotonic clock become sixtieths of a second; for example, 2500 ms gives
    // 150 ticks.
    return clock.msecsSinceReference() * 60 / 1000;
}

void BVListBox::resizeEvent(QResizeEvent *)
{
    m_model.setControlSize(width(), height());
}

void BVListBox::leaveEvent(QEvent *)
{
    // The model is told whether a button is still held as the mouse leaves.
    m_model.mouseExit(QGuiApplication::mouseButtons() != Qt::NoButton);
}

void BVListBox::mouseMoveEvent(QMouseEvent *event)
{
    // Hover is reported only while no button is held.
    if (event->buttons() == Qt::NoButton)
        hover(event->position().toPoint().x());
}
