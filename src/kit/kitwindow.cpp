/*
 * Finds the first top-level QMainWindow of the application, or null when there is none.
 */
#include "kit/kitwindow.h"

#include <QApplication>
#include <QMainWindow>

namespace Kit {

QWidget *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow *>(w))
            return w;
    }
    return nullptr;
}

} // namespace Kit
