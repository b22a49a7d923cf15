#include "platform/usercancel.h"

#include <QCoreApplication>
#include <QKeyEvent>

UserCancel::UserCancel()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

UserCancel::~UserCancel()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool UserCancel::requested()
{
    QCoreApplication::processEvents();
    return m_requested;
}

bool UserCancel::isCancelKey(int key, Qt::KeyboardModifiers modifiers)
{
    return key == Qt::Key_Escape || (key == Qt::Key_Period && (modifiers & Qt::ControlModifier));
}

bool UserCancel::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (isCancelKey(key->key(), key->modifiers()))
            m_requested = true;
        return true;
    }
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Drop:
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}
