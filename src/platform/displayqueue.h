#pragma once

// The requests the toolkit has queued for the X server wait in the
// connection's buffer until its next round trip or picture. On X11 they
// can be sent at once; elsewhere there is no such queue and nothing happens.
namespace DisplayQueue {

void send();

} // namespace DisplayQueue
