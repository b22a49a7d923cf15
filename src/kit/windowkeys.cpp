/*
 * Binds Escape and Ctrl+W to close secondary windows, and installs one application filter. That
 * filter gives modal dialogs Ctrl+W on their first show and leaves both keys to any open popup.
 * closeWith installs the filter itself, and a static pointer makes repeated installs do nothing.
 */
#include "kit/windowkeys.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

namespace WindowKeys {

namespace {

// This object name marks the shortcuts made here, so a dialog that is shown again is not given a
// second Ctrl+W.
const char *const kCloseKey = "WindowKeys.close";

bool isCloseKey(const QKeyEvent *key)
{
    const QKeyCombination keys = key->keyCombination();
    // The match is exact: Shift+Escape or Ctrl+Shift+W do not count.
    return keys == QKeyCombination(Qt::Key_Escape) || keys == (Qt::ControlModifier | Qt::Key_W);
}

QShortcut *closeKey(QWidget *window, const QKeySequence &keys, const std::function<bool()> &mayClose)
{
    auto *shortcut = new QShortcut(keys, window);
    shortcut->setObjectName(QLatin1String(kCloseKey));
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, [window, mayClose] {
        // An empty mayClose, as dialogs get, always closes.
        if (!mayClose || mayClose())
            window->close();
    });
    return shortcut;
}

// Gives each modal dialog its Ctrl+W when it first shows. While a pop-up
// is open (a list, a completer, a menu) the close keys are its own: no
// window's shortcut takes them, Escape reaches the pop-up, which closes,
// and Ctrl+W closes it here.
class Watch : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            QWidget *popup = QApplication::activePopupWidget();
            if (!popup || !isCloseKey(key))
                return false;
            if (event->type() == QEvent::ShortcutOverride) {
                // Accepting the override keeps every window shortcut from taking the key, so it
                // arrives as a KeyPress.
                key->accept();
                return true;
            }
            // Escape goes on to the popup, which closes itself. Ctrl+W is closed here instead.
            if (key->key() != Qt::Key_W)
                return false;
            popup->close();
            return true;
        }
        if (event->type() != QEvent::Show)
            return false;
        auto *dialog = qobject_cast<QDialog *>(watched);
        // Only modal dialogs get Ctrl+W, and the direct-child search makes it once per dialog.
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
    // The QPointer turns null if the watch dies with the application, so a later application gets
    // a new one.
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
    install();
    closeKey(window, QKeySequence(Qt::Key_Escape), mayClose);
    closeKey(window, QKeySequence(Qt::ControlModifier | Qt::Key_W), mayClose);
}

} // namespace WindowKeys
