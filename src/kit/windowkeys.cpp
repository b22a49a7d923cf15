#include "kit/windowkeys.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QKeyEvent>
#include <QWidget>

namespace WindowKeys {

namespace {

class Watch;
Watch *g_watch = nullptr;

class Watch : public QObject
{
public:
    ~Watch() override { g_watch = nullptr; }

    QHash<const QObject *, std::function<bool()>> windows;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window is the key's last stop: it gets there only when every
        // control on the way left it alone.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto *window = static_cast<QWidget *>(watched);
        if (!window->isWindow())
            return false;
        const QKeyCombination keys = static_cast<QKeyEvent *>(event)->keyCombination();
        const bool closeKey = keys == QKeyCombination(Qt::ControlModifier, Qt::Key_W);
        const bool escape = keys == QKeyCombination(Qt::NoModifier, Qt::Key_Escape);
        if (!closeKey && !escape)
            return false;
        const auto own = windows.constFind(window);
        if (own != windows.cend()) {
            if (!*own || (*own)())
                window->close();
            return true;
        }
        if (closeKey && qobject_cast<QDialog *>(window) && window->isModal()) {
            window->close();
            return true;
        }
        return false;
    }
};

} // namespace

void install()
{
    if (g_watch || !qApp)
        return;
    g_watch = new Watch;
    g_watch->setParent(qApp);
    qApp->installEventFilter(g_watch);
}

void closeWith(QWidget *window, std::function<bool()> mayClose)
{
    install();
    if (!window || !g_watch)
        return;
    g_watch->windows.insert(window, std::move(mayClose));
    QObject::connect(window, &QObject::destroyed, g_watch, [window] {
        if (g_watch)
            g_watch->windows.remove(window);
    });
}

} // namespace WindowKeys
