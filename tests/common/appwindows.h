#pragma once

#include <QApplication>
#include <QWidget>

// The window of type T that the program made and has not destroyed yet,
// shown or not, found among the application's windows as a user's desktop
// lists them; null when there is none.
//   if (WinExport *w = appWindow<WinExport>(); w && w->isVisible())
//       w->ButtonCancel->click();
template <typename T>
T *appWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<T *>(widget))
            return window;
    }
    return nullptr;
}

// The shown window of type T, among those appWindow<T>() would find: one
// that closed may wait there for its destruction.
template <typename T>
T *shownWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<T *>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}
