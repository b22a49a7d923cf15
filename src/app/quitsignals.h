#pragma once

#include <functional>

class QObject;

// SIGTERM, SIGINT and SIGHUP (the end of the session) reach the event loop
// as a call of `onQuit`: the handler only writes a byte to a socket pair,
// the only work it may do safely, and a notifier owned by `owner` reads it.
// A later call replaces the earlier one. False when no socket pair can be made.
namespace QuitSignals {

bool install(QObject *owner, std::function<void()> onQuit);

} // namespace QuitSignals
