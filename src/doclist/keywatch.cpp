/*
 * Hands chosen key presses of one window to a handler before the focused control sees them.
 * Installed as an application event filter, eventFilter sees every key press on its way to any
 * widget; a listed, non-repeated key aimed at a widget of the watched window is consumed when the
 * handler says it used it. The static checks let the handler decide whether a press should act on
 * the window at all.
 */
#include "doclist/keywatch.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

// Parenting the filter to the window deletes it along with the window.
KeyWatch::KeyWatch(QWidget *window, QList<int> keys, Handler handler)
    : QObject(window), m_window(window), m_keys(std::move(keys)), m_handler(std::move(handler))
{
}

bool KeyWatch::eventFilter(QObject *watched, QEvent *event)
{
    // A press no control takes goes on to the parents of its receiver and
    // comes by here again; the handler, asked again, answers the same.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Comparing the receiver's top-level window keeps presses in other windows and dialogs
        // out; a false answer from the handler lets the press go on to the control.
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
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable();
    if (const auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    // A line edit or spin box counts as a text field even when it is read-only.
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

bool KeyWatch::windowHasKeys(const QWidget *window)
{
    // A popup or modal widget open anywhere in the application blocks the keys, not only one over
    // this window.
    if (!window || QApplication::activeWindow() != window || QApplication::activePopupWidget()
        || QApplication::activeModalWidget())
        return false;
    return !isTextField(QApplication::focusWidget());
}
