#include "heapcount.h"

#include <atomic>
#include <cstddef>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#define KARTOVEX_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KARTOVEX_SANITIZED_HEAP 1
#endif
#endif

#ifdef KARTOVEX_SANITIZED_HEAP
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// GCC's sanitizer runtime has these functions without shipping the header.
extern "C" {
std::size_t __sanitizer_get_allocated_size(const volatile void *p);
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void *, std::size_t),
                                              void (*freeHook)(const volatile void *));
}
#endif
#endif

namespace {

std::atomic<std::int64_t> g_current{0};
std::atomic<std::int64_t> g_peak{0};
std::atomic<std::int64_t> g_allocations{0};
std::int64_t g_base = 0;
std::int64_t g_allocationsBase = 0;

void added(std::int64_t bytes)
{
    const std::int64_t now = g_current.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    std::int64_t peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void removed(std::int64_t bytes) { g_current.fetch_sub(bytes, std::memory_order_relaxed); }

#ifdef KARTOVEX_SANITIZED_HEAP
// The sanitizer owns the allocation functions: its hooks see every block.
void onMalloc(const volatile void *, std::size_t size) { added(std::int64_t(size)); }
void onFree(const volatile void *p)
{
    if (p)
        removed(std::int64_t(__sanitizer_get_allocated_size(const_cast<const void *>(p))));
}
[[maybe_unused]] const int g_hooked = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
#endif

} // namespace

#ifndef KARTOVEX_SANITIZED_HEAP
// glibc's own functions under the names the program's calls reach.
extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void *__libc_memalign(std::size_t, std::size_t);
void __libc_free(void *);

static void *counted(void *p)
{
    if (p)
        added(std::int64_t(malloc_usable_size(p)));
    return p;
}

void *malloc(std::size_t size) { return counted(__libc_malloc(size)); }
void *calloc(std::size_t n, std::size_t size) { return counted(__libc_calloc(n, size)); }
void free(void *p)
{
    if (p)
        removed(std::int64_t(malloc_usable_size(p)));
    __libc_free(p);
}
void *realloc(void *p, std::size_t size)
{
    const std::int64_t before = p ? std::int64_t(malloc_usable_size(p)) : 0;
    void *moved = __libc_realloc(p, size);
    if (moved || size == 0) {
        removed(before);
        if (moved)
            added(std::int64_t(malloc_usable_size(moved)));
    }
    return moved;
}
void *memalign(std::size_t alignment, std::size_t size) { return counted(__libc_memalign(alignment, size)); }
void *aligned_alloc(std::size_t alignment, std::size_t size) { return counted(__libc_memalign(alignment, size)); }
int posix_memalign(void **out, std::size_t alignment, std::size_t size)
{
    void *p = counted(__libc_memalign(alignment, size));
    if (!p)
        return 12; // ENOMEM
    *out = p;
    return 0;
}
}
#endif

namespace HeapCount {

void start()
{
    g_base = g_current.load();
    g_peak.store(g_base);
    g_allocationsBase = g_allocations.load();
}

Taken taken() { return {g_peak.load() - g_base, g_allocations.load() - g_allocationsBase}; }

} // namespace HeapCount
