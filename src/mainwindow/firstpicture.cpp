#include "mainwindow/firstpicture.h"

#include "archive/worker.h"
#include "platform/displayqueue.h"
#include "platform/freshmemory.h"

#include <QAbstractScrollArea>
#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QExposeEvent>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include <cstddef>
#include <utility>

FirstPicture::FirstPicture(QWidget *window, QObject *parent) : QObject(parent), m_window(window)
{
    m_window->installEventFilter(this);
}

void FirstPicture::painted(QAbstractScrollArea *scrollsLate)
{
    if (std::exchange(m_started, true))
        return;
    m_out = true;
    m_scrollsLate = scrollsLate;
    // The paint has just asked for the picture's off-screen copy, and that
    // request would go out only with the finished picture; sent now, the
    // copy is made while the window paints.
    DisplayQueue::send();
    // Asked once this paint's picture has gone out.
    QMetaObject::invokeMethod(this, [this] {
        DisplayQueue::whenCaughtUp(this, [this] { takenIn(); });
    }, Qt::QueuedConnection);
}

void FirstPicture::takenIn()
{
    m_out = false;
    m_takenIn = true;
    if (m_scrollsLate)
        m_scrollsLate->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (std::exchange(m_held, false))
        QCoreApplication::postEvent(m_window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    for (const std::function<void()> &step : std::exchange(m_afterTakenIn, {}))
        step();
}

void FirstPicture::whenTakenIn(std::function<void()> step)
{
    if (m_takenIn)
        step();
    else
        m_afterTakenIn.push_back(std::move(step));
}

// The picture is memory the display shares, made at the window's first
// paint, and that paint would take a trap into the system for each of its
// pages as it fills the background: several milliseconds on a virtual
// machine. Made just before, at the size the paint makes it, its pages are
// asked for in one call. From the showing on that call goes to a worker:
// the window's thread goes on to map the window and wait for its exposure.
// Should the memory go meanwhile, the call finds it unmapped, or fills in
// pages without changing what they hold.
void FirstPicture::prepareMemory(bool aside)
{
    QBackingStore *store = m_window->backingStore();
    if (!store)
        return;
    // The toolkit makes the display's handle of the picture's memory first.
    if (store->size() != m_window->size())
        m_shared = DisplayQueue::firstMadeDuring([&] { store->resize(m_window->size()); });
    const QPaintDevice *device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return;
    const auto *picture = static_cast<const QImage *>(device);
    const void *bits = picture->constBits();
    const auto bytes = std::size_t(picture->sizeInBytes());
    if (picture->depth() == 32 && picture->bytesPerLine() == picture->width() * 4)
        m_sharedSize = picture->size();
    else
        m_shared = 0;
    if (std::exchange(m_prepared, bits) == bits)
        return;
    if (!aside) {
        FreshMemory::prepare(bits, bytes);
        return;
    }
    if (!m_memory)
        m_memory = new Worker(this);
    m_memory->start([bits, bytes](const Worker::Cancel &) { return FreshMemory::prepare(bits, bytes); },
                    [](bool) {});
}

namespace {

// The area an exposure names: the event keeps it for the window's own
// handler only.
struct ExposedArea : QExposeEvent
{
    using QExposeEvent::m_region;
};

const QRegion &exposedArea(const QExposeEvent *event) { return event->*(&ExposedArea::m_region); }

} // namespace

bool FirstPicture::eventFilter(QObject *watched, QEvent *event)
{
    QWindow *handle = m_window->windowHandle();
    if (watched == m_window) {
        if (event->type() == QEvent::UpdateRequest && m_out) {
            m_held = true;
            return true;
        }
        if (event->type() == QEvent::Show && !m_started && handle) {
            handle->installEventFilter(this);
            prepareMemory(true);
        }
    } else if (watched == handle && event->type() == QEvent::Expose && handle->isExposed()) {
        const QRegion &area = exposedArea(static_cast<const QExposeEvent *>(event));
        if (!m_firstExposure.isEmpty())
            return !area.isEmpty() && (area - m_firstExposure).isEmpty();
        if (area.isEmpty())
            return QObject::eventFilter(watched, event);
        m_firstExposure = area;
        if (!m_started) {
            prepareMemory(false);
            // Read by the display while the window paints.
            if (const unsigned int shared = std::exchange(m_shared, 0))
                DisplayQueue::readAhead(shared, m_sharedSize, m_window->winId());
        }
        // Posted events come once the batch of the display's events is done.
        QMetaObject::invokeMethod(this, [this] {
            m_firstExposure = QRegion();
            if (QWindow *window = m_window->windowHandle())
                window->removeEventFilter(this);
        }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}
