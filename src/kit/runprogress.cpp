#include "kit/runprogress.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>

#include <algorithm>

#include "kit/dialogparts.h"
#include "platform/usercancel.h"

namespace {

// Shown only after this long, so a short run shows nothing.
constexpr int kShowAfterMs = 700;

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// Whether `actions`, or the menus they open, hold a quit item taking `pressed`.
bool holdsQuit(const QList<QAction *> &actions, const QKeySequence &pressed)
{
    for (const QAction *action : actions) {
        if (action->menuRole() == QAction::QuitRole && action->shortcuts().contains(pressed))
            return true;
        if (action->menu() && holdsQuit(action->menu()->actions(), pressed))
            return true;
    }
    return false;
}

// The window's quit command: its action's keys (the menu's quit item, whose
// menus a menu bar shows without owning them), or the platform's quit keys.
// While the panel is the active window the item's shortcut does not fire,
// so the key reaches the filter.
bool isQuitKey(const QWidget *window, const QKeyEvent &key)
{
    const QKeySequence pressed(key.keyCombination());
    if (window) {
        if (holdsQuit(window->findChildren<QAction *>(), pressed))
            return true;
        const QList<QMenuBar *> bars = window->findChildren<QMenuBar *>();
        for (const QMenuBar *bar : bars)
            if (holdsQuit(bar->actions(), pressed))
                return true;
    }
    return key.matches(QKeySequence::Quit);
}

} // namespace

RunProgress::RunProgress(const DialogOwner &over, const QString &title, const QString &caption, int total,
                         std::shared_ptr<const std::atomic<int>> done)
    : Owned(over, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_window(parentWidget() ? parentWidget()->window() : nullptr), m_done(std::move(done))
{
    // Held by the input filter below, not by modality (see the header).
    setWindowModality(Qt::NonModal);
    setWindowTitle(title);
    setFixedSize(420, 92);
    DialogParts::label(this, caption, DialogParts::pixelFont(13), Qt::AlignLeft | Qt::AlignVCenter,
                       QRect(20, 16, 380, 22));
    m_bar = new QProgressBar(this);
    m_bar->setGeometry(20, 50, 380, 20);
    m_bar->setRange(0, std::max(total, 1));
    m_poll.setInterval(100);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        m_bar->setValue(m_done->load());
        if (!isVisible() && m_clock.elapsed() >= kShowAfterMs)
            show();
    });
    m_clock.start();
    m_poll.start();
    qApp->installEventFilter(this);
}

void RunProgress::finish()
{
    qApp->removeEventFilter(this);
    m_poll.stop();
    hide();
    deleteLater();
}

void RunProgress::setCancel(std::function<void()> cancel) { m_cancel = std::move(cancel); }

void RunProgress::closeWindow()
{
    const QPointer<QWidget> window = m_window;
    // The cancel may end the panel; the window's close ends the run in any case.
    if (m_cancel)
        m_cancel();
    if (window)
        window->close();
}

bool RunProgress::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && isQuitKey(m_window, *static_cast<QKeyEvent *>(event))) {
        QMetaObject::invokeMethod(this, &RunProgress::closeWindow, Qt::QueuedConnection);
        return true;
    }
    if (event->type() == QEvent::KeyPress && m_cancel) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (UserCancel::isCancelKey(key->key(), key->modifiers())) {
            // The cancel may end the panel: it runs once the filter is left.
            QMetaObject::invokeMethod(this, m_cancel, Qt::QueuedConnection);
            return true;
        }
    }
    if (isUserInput(event->type()))
        return true;
    return QDialog::eventFilter(watched, event);
}
