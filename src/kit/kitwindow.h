#pragma once

#include <QtGlobal>

class QWidget;

namespace Kit {

// The application's main window when one exists: messages without a parent
// are placed over it and the pane dividers measure the pointer against it.
// The kit sits below the main window's layer, so it finds it among the
// top-level windows instead of knowing its class.
QWidget *mainWindow();

// The inside test of the drawn buttons: all four comparisons strict, so the
// first column and row count as outside, the last ones (w - 1, h - 1) inside.
constexpr bool strictlyInside(qint64 x, qint64 y, qint64 width, qint64 height)
{
    return 0 < x && x < width && 0 < y && y < height;
}

} // namespace Kit
