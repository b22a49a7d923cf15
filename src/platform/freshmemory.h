#pragma once

#include <cstddef>

// Memory the program has just been given costs a trap into the system on
// the first write of each of its pages, and that trap is dear on a virtual
// machine. Asking for all the pages in one call is many times cheaper.
namespace FreshMemory {

// Makes every page of [data, data + bytes) writable without a trap at its
// first write; the contents stay as they are. False where the system cannot
// (the pages then come one by one at their first write, as before).
bool prepare(const void *data, std::size_t bytes);

} // namespace FreshMemory
