#pragma once

// The desktop session's message bus, as the toolkit's bus library will look
// for it: the address in DBUS_SESSION_BUS_ADDRESS, else the user's socket
// "$XDG_RUNTIME_DIR/bus", else it starts a bus of its own by running
// dbus-launch, which forks the whole program first.
namespace SessionBus {

// Where none of the three can give a bus, the address says so ("disabled:"),
// and the library fails at once instead of forking the program at every
// start to run a dbus-launch that is not there. Otherwise nothing changes.
// To be called before the first use of the bus (the menu bar, the
// accessibility bridge).
void settleMissing();

} // namespace SessionBus
