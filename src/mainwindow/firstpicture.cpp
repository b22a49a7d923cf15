#include "mainwindow/firstpicture.h"

#include "platform/displayqueue.h"
#include "platform/freshmemory.h"

#include <QAbstractScrollArea>
#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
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
    if (m_scrollsLate)
        m_scrollsLate->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (std::exchange(m_held, false))
        QCoreApplication::postEvent(m_window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

// The picture is memory the display shares, made at the window's first
// paint, and that paint would take a trap into the system for each of its
// pages as it fills the background: several milliseconds on a virtual
// machine. Made just before, at the size the paint makes it, its pages are
// asked for in one call.
void FirstPicture::prepareMemory()
{
    QBackingStore *store = m_window->backingStore();
    if (!store)
        return;
    if (store->size() != m_window->size())
        store->resize(m_window->size());
    if (const QPaintDevice *device = store->paintDevice(); device && device->devType() == QInternal::Image) {
        const auto *picture = static_cast<const QImage *>(device);
        FreshMemory::prepare(picture->constBits(), std::size_t(picture->sizeInBytes()));
    }
}

bool FirstPicture::eventFilter(QObject *watched, QEvent *event)
{
    QWindow *handle = m_window->windowHandle();
    if (watched == m_window) {
        if (event->type() == QEvent::UpdateRequest && m_out) {
            m_held = true;
            return true;
        }
        if (event->type() == QEvent::Show && !m_started && handle)
            handle->installEventFilter(this);
    } else if (watched == handle && event->type() == QEvent::Expose && handle->isExposed()) {
        handle->removeEventFilter(this);
        if (!m_started)
            prepareMemory();
    }
    return QObject::eventFilter(watched, event);
}
