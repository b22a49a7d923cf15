#pragma once

#include <functional>

class QWidget;

// Escape and Ctrl+W in the application's secondary windows. A key reaches
// the window only when no control in it used the key first, so an open
// in-place editor still ends with Escape and a combo box still closes its
// list.
namespace WindowKeys {

// Watches the application's keys from now on (once; later calls do
// nothing). Ctrl+W then closes the modal dialog in front as its Escape or
// close button does: through its reject, which a dialog running a job
// refuses. The main window is never closed by it.
void install();

// A window of its own (not a dialog): Escape and Ctrl+W close it as its
// close button does, unless `mayClose` answers false at that moment, so
// that a key never loses what the window holds. Installs the watch.
void closeWith(QWidget *window, std::function<bool()> mayClose = {});

} // namespace WindowKeys
