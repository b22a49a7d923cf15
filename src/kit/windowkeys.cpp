#include "kit/windowkeys.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

namespace WindowKeys {

namespace {

const char *const kCloseKey = "WindowKeys.close";

QShortcut *closeKey(QWidget *window, const QKeySequence &keys, const std::function<bool()> &mayClose)
{
    auto *shortcut = new QShortcut(keys, window);
    shortcut->setObjectName(QLatin1String(kCloseKey));
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, [window, mayClose] {
        if (!mayClose || mayClose())
            window->close();
    });
    return shortcut;
}

// Gives each modal dialog its Ctrl+W when it first shows.
class Watch : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (dialog && dialog->isModal() && !dialog->findChild<QShortcut *>(QLatin1String(kCloseKey),
                                                                          Qt::FindDirectChildrenOnly))
            closeKey(dialog, QKeySequence(Qt::ControlModifier | Qt::Key_W), {});
        return false;
    }
};

} // namespace

void install()
{
    static QPointer<Watch> watch;
    if (watch || !qApp)
        return;
    watch = new Watch;
    watch->setParent(qApp);
    qApp->installEventFilter(watch);
}

void closeWith(QWidget *window, std::function<bool()> mayClose)
{
    if (!window)
        return;
    closeKey(window, QKeySequence(Qt::Key_Escape), mayClose);
    closeKey(window, QKeySequence(Qt::ControlModifier | Qt::Key_W), mayClose);
}

} // namespace WindowKeys
