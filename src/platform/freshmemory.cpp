/*
 * Rounds the range's start down to its page and asks madvise to populate all its pages for writing
 * in one call; any madvise failure returns false.
 */
#include "platform/freshmemory.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23   // Linux 5.14; older kernels answer EINVAL
#endif

namespace FreshMemory {

bool prepare(const void *data, std::size_t bytes)
{
    if (!data || bytes == 0)
        return false;
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto from = std::uintptr_t(data) & ~(page - 1);
    const auto to = std::uintptr_t(data) + bytes;
    return ::madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE) == 0;
}

} // namespace FreshMemory
