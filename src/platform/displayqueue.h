#pragma once

#include <functional>

class QObject;

// The requests the toolkit has queued for the X server wait in the
// connection's buffer until its next round trip or picture. On X11 they
// can be sent at once; elsewhere there is no such queue and nothing happens.
namespace DisplayQueue {

void send();

// Runs `then` on this thread once the display has handled every request
// sent before this call, without waiting for it: the display is asked for
// an answer and the answer is looked for between events. Where there is no
// such display `then` runs at the next turn of the event loop; a display
// that does not answer within a quarter of a second is not waited for
// longer. Nothing runs once `context` is gone.
void whenCaughtUp(QObject *context, std::function<void()> then);

} // namespace DisplayQueue
