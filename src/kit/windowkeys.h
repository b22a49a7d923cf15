#pragma once

#include <functional>

class QWidget;

// Escape and Ctrl+W in the application's secondary windows. They close the
// innermost open thing only: a control that uses the key itself keeps it
// (an open in-place editor ends with Escape), an open pop-up (a list, a
// completer, a menu) closes and the window stays; the window closes when
// nothing inside it is open. Nothing happens while a modal dialog covers it.
namespace WindowKeys {

// Watches the application's windows from now on (once; later calls do
// nothing): Ctrl+W then closes a modal dialog as its Escape or close button
// does, through its reject, which a dialog running a job refuses; while a
// pop-up is open, both keys close the pop-up alone. The main window is
// never closed by it.
void install();

// A window of its own (not a dialog): Escape and Ctrl+W close it as its
// close button does, unless `mayClose` answers false at that moment, so
// that a key never loses what the window holds.
void closeWith(QWidget *window, std::function<bool()> mayClose = {});

} // namespace WindowKeys
