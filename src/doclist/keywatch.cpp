#include "doclist/keywatch.h"

#include <QGuiApplication>
#include <QKeyEvent>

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
