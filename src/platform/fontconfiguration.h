#pragma once

// The system's font configuration, read once per process. Reading it (its
// files parsed, the font caches mapped) takes about as long as making the
// application object, and the window's first text waits for it.
namespace FontConfiguration {

// Reads the configuration, on the calling thread, unless it was read: any
// thread may call it, before the application object exists too, and a call
// while another one reads waits for that one. The toolkit then finds it
// read. False when it could not be read: the toolkit tries again itself
// and reports the error.
bool load();

} // namespace FontConfiguration
