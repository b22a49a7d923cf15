/*
 * Event filters that pass chosen input reaching a window to callbacks, or drop it. KeyWatch,
 * CancelKeyWatch and DragWatch call their handler as events pass; the first two consume an event
 * only when their bool handler says it was used, and DragWatch never does. DropWatch accepts drags
 * whose data its predicate takes and consumes every drop. InputHold sorts each event first by
 * type, then by whether it reaches a menu, the menu bar or another receiver, and drops what
 * belongs to its window but for what leads to the quit item.
 */
#include "kit/windowinput.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

KeyWatch::KeyWatch(QObject *owner, const QWidget *window, QList<int> keys, Handler handler)
    : QObject(owner), m_window(window), m_keys(std::move(keys)), m_handler(std::move(handler))
{
}

bool KeyWatch::eventFilter(QObject *watched, QEvent *event)
{
    // A press no control takes goes on to the parents of its receiver and
    // comes by here again; the handler, asked again, answers the same.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *key = static_cast<QKeyEvent *>(event);
        // An auto-repeat never counts. The key must be in the list and the receiving widget must
        // sit in the watched window. The handler is asked last, so it is never called for keys or
        // windows it did not subscribe to.
        if (!key->isAutoRepeat() && m_keys.contains(key->key()) && static_cast<QWidget *>(watched)->window() == m_window
            && m_handler(key->key()))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

bool KeyWatch::isTextField(const QWidget *widget)
{
    if (!widget)
        return false;
    // An editable combo box types into its line edit. Text and plain-text edits count only when
    // they accept typing, so a read-only one leaves the keys to the window.
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable();
    if (const auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    // Line edits and spin boxes count as they are, with no read-only test.
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

bool KeyWatch::windowHasKeys(const QWidget *window)
{
    // Any open popup or modal widget in the program blocks the keys, even one that belongs to
    // another window.
    if (!window || QApplication::activeWindow() != window || QApplication::activePopupWidget()
        || QApplication::activeModalWidget())
        return false;
    // A null focus widget is not a text field, so an active window with nothing focused has the
    // keys.
    return !isTextField(QApplication::focusWidget());
}

CancelKeyWatch::CancelKeyWatch(QObject *owner, std::function<bool()> cancel)
    : QObject(owner), m_cancel(std::move(cancel))
{
}

bool CancelKeyWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only the Ctrl bit is tested, so other modifiers may be held as well. No window is
        // checked, and the press is consumed only when the callback reports that it cancelled
        // something.
        if (key->key() == Qt::Key_Period && (key->modifiers() & Qt::ControlModifier) && m_cancel())
            return true;
    }
    return QObject::eventFilter(watched, event);
}

DragWatch::DragWatch(QObject *owner, const QWidget *window, Handler over)
    : QObject(owner), m_window(window), m_over(std::move(over))
{
}

bool DragWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w->window() == m_window) {
            const auto *drag = static_cast<QDragMoveEvent *>(event);
            // The drag position is in the receiving widget's coordinates and is mapped to the
            // screen before it is handed over.
            m_over(w->mapToGlobal(drag->position().toPoint()), drag->mimeData());
        }
    }
    return QObject::eventFilter(watched, event);
}

DropWatch::DropWatch(QObject *owner, std::function<bool(const QMimeData *)> takes,
                     std::function<void(const QMimeData *)> dropped)
    : QObject(owner), m_takes(std::move(takes)), m_dropped(std::move(dropped))
{
}

bool DropWatch::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        // Data the predicate refuses stays unaccepted. Either way false is returned, so the
        // receiver still handles the drag.
        if (m_takes(drag->mimeData()))
            drag->acceptProposedAction();
        return false;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        // A drop is handed over and consumed without asking the predicate again.
        m_dropped(drop->mimeData());
        drop->acceptProposedAction();
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

namespace {

// actionAt and activeAction give null where no item is under the pointer or highlighted, so null
// must be handled here.
bool isQuit(const QAction *action) { return action && action->menuRole() == QAction::QuitRole; }

// Of the input to a menu open over the window, what chooses an item is
// taken for the quit item only; moving through the menus and closing them
// is always taken.
bool takenInMenu(QMenu &menu, QEvent *event)
{
    switch (event->type()) {
    // A press only opens submenus or closes the menu, so it always passes. A release or double
    // click chooses the item under the pointer, whose screen position is first mapped into menu
    // coordinates.
    case QEvent::MouseButtonPress:
        return true;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        return isQuit(menu.actionAt(menu.mapFromGlobal(mouse->globalPosition().toPoint())));
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_Select:
            // Keys that trigger the highlighted item pass only when that item is the quit action.
            return isQuit(menu.activeAction());
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Escape:
            return true;
        default:
            // A letter would choose the item it underlines.
            return false;
        }
    default:
        return false;
    }
}

} // namespace

InputHold::InputHold(QObject *owner, const QWidget *window) : QObject(owner), m_window(window) {}

bool InputHold::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Only asks whether the focused control keeps the key; the
        // shortcut itself comes as QEvent::Shortcut.
        return false;
    case QEvent::Shortcut:
        // A shortcut is dropped unless its action has the quit role. A receiver that is not a
        // widget is judged by whether the held window is active.
        return !isQuit(qobject_cast<QAction *>(watched)) && belongsToWindow(watched);
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        break;
    default:
        return false;
    }
    // A window hands its input on to a control, which is judged.
    if (qobject_cast<QWindow *>(watched))
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Input to a widget inside a menu popup is held only while the held window is active, and then
    // only when it would choose an item other than quit.
    if (auto *menu = widget ? qobject_cast<QMenu *>(widget->window()) : nullptr)
        return QApplication::activeWindow() == m_window && !takenInMenu(*menu, event);
    // The menu bar opens its menus.
    if (qobject_cast<QMenuBar *>(watched) && event->type() != QEvent::Wheel && event->type() != QEvent::ContextMenu)
        return false;
    return belongsToWindow(watched);
}

bool InputHold::belongsToWindow(QObject *watched) const
{
    if (auto *widget = qobject_cast<QWidget *>(watched))
        return widget->window() == m_window;
    // A receiver that is not a widget, such as an action getting a shortcut, belongs to the window
    // only while that window is active.
    return QApplication::activeWindow() == m_window;
}
