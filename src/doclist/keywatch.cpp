#include "doclist/keywatch.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

KeyWatch &KeyWatch::instance()
{
    static KeyWatch *watch = new KeyWatch;
    return *watch;
}

KeyWatch::KeyWatch() : QObject(qApp)
{
    qApp->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            m_down.clear();
    });
}

bool KeyWatch::eventFilter(QObject *watched, QEvent *event)
{
    // A key event travels up the parents of its receiver; the first delivery
    // (to a widget or window) is enough.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!key->isAutoRepeat() && watched->isWidgetType()) {
            if (event->type() == QEvent::KeyPress)
                m_down.insert(key->key());
            else
                m_down.remove(key->key());
        }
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
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

bool KeyWatch::windowHasKeys(const QWidget *window)
{
    if (!window || QApplication::activeWindow() != window || QApplication::activePopupWidget()
        || QApplication::activeModalWidget())
        return false;
    return !isTextField(QApplication::focusWidget());
}
