/*
 * Counts the test program's heap and plants faults in it. A plain build defines malloc, calloc,
 * realloc, free and the aligned forms over glibc's own functions and counts each block by its
 * usable size. A sanitized build counts through the sanitizer's malloc and free hooks and wraps
 * only operator new. start() sets the base that taken() subtracts. Fault publishes a kind, a size
 * threshold and a spared thread that faulted() checks on each allocation.
 */
#include "heapcount.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <new>
#include <stdexcept>

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>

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
// Plain values, written only by start() and read by taken().
std::int64_t g_base = 0;
std::int64_t g_allocationsBase = 0;

void added(std::int64_t bytes)
{
    // fetch_add returns the old total, so the bytes are added again to get the new one.
    const std::int64_t now = g_current.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    std::int64_t peak = g_peak.load(std::memory_order_relaxed);
    // On failure peak reloads the stored value, so the loop ends once a higher peak is there.
    // Example: peak 100, now 150 stores 150; if 200 was stored meanwhile, the loop stops.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void removed(std::int64_t bytes) { g_current.fetch_sub(bytes, std::memory_order_relaxed); }

// The planted fault: 0 none, else HeapCount::Fault::Kind + 1.
std::atomic<int> g_fault{0};
std::atomic<std::size_t> g_faultAtLeast{0};
pthread_t g_faultSpared{};
std::atomic<std::int64_t> g_faultHits{0};

// Whether a block of `size` asked now falls to the fault of `kind` + 1.
[[maybe_unused]] bool faulted(int kind, std::size_t size)
{
    // The acquire load pairs with the store in Fault's constructor, so the threshold and the
    // spared thread are seen set.
    if (g_fault.load(std::memory_order_acquire) != kind
        || size < g_faultAtLeast.load(std::memory_order_relaxed) || pthread_equal(pthread_self(), g_faultSpared))
        return false;
    // The fault that throws does so once.
    if (kind == 2 && !g_fault.compare_exchange_strong(kind, 0))
        return false;
    g_faultHits.fetch_add(1);
    return true;
}

#ifdef KARTOVEX_SANITIZED_HEAP
// The sanitizer owns the allocation functions: its hooks see every block.
void onMalloc(const volatile void *, std::size_t size) { added(std::int64_t(size)); }
// The hook gets no size, so the sanitizer is asked for the block's.
void onFree(const volatile void *p)
{
    if (p)
        removed(std::int64_t(__sanitizer_get_allocated_size(const_cast<const void *>(p))));
}
// Installing the hooks in a global's initializer counts blocks from program start.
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

// A usable size can exceed the size asked, and free subtracts the same measure, so the two
// balance.
static void *counted(void *p)
{
    if (p)
        added(std::int64_t(malloc_usable_size(p)));
    return p;
}

static bool refused(std::size_t size)
{
    if (!faulted(1, size))
        return false;
    errno = ENOMEM;
    return true;
}

void *malloc(std::size_t size) { return refused(size) ? nullptr : counted(__libc_malloc(size)); }
void *calloc(std::size_t n, std::size_t size)
{
    // The fault is checked only when n * size fits a size_t; otherwise the call goes straight to
    // glibc's calloc.
    return n != 0 && size <= ~std::size_t(0) / n && refused(n * size) ? nullptr : counted(__libc_calloc(n, size));
}
void free(void *p)
{
    if (p)
        removed(std::int64_t(malloc_usable_size(p)));
    __libc_free(p);
}
void *realloc(void *p, std::size_t size)
{
    if (refused(size))
        return nullptr;
    // Measured before the call, as the old block may be gone afterwards.
    const std::int64_t before = p ? std::int64_t(malloc_usable_size(p)) : 0;
    void *moved = __libc_realloc(p, size);
    // A null result with a nonzero size leaves the old block in place, so nothing changes. A size
    // of 0 with a null result removes the old block.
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

// The library's own operator new, but for the fault that throws.
void *operator new(std::size_t size)
{
    if (faulted(2, size))
        throw std::runtime_error("a fault planted in the heap");
    for (;;) {
        // A size of 0 asks 1 byte. With no new_handler, a null from malloc, including a refused
        // one, becomes std::bad_alloc.
        if (void *p = malloc(size ? size : 1))
            return p;
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}
void *operator new[](std::size_t size) { return ::operator new(size); }
#else
// The sanitizer's operator new, but for the fault that throws. Only the
// plain form: its operator delete stays the sanitizer's, which still tells
// a block of new[] or malloc freed by delete.
void *operator new(std::size_t size)
{
    if (faulted(2, size))
        throw std::runtime_error("a fault planted in the heap");
    using New = void *(*)(std::size_t);
    // Looked up once: the next definition of operator new(size_t), the sanitizer's.
    static const New sanitizers = reinterpret_cast<New>(dlsym(RTLD_NEXT, "_Znwm"));
    return sanitizers(size);
}
#endif

namespace HeapCount {

void start()
{
    g_base = g_current.load();
    // The peak restarts at the current total, so taken() measures from it. Example: base 1000,
    // later peak 5000 gives peakBytes 4000.
    g_peak.store(g_base);
    g_allocationsBase = g_allocations.load();
}

Taken taken() { return {g_peak.load() - g_base, g_allocations.load() - g_allocationsBase}; }

bool Fault::canPlant(Kind kind)
{
#ifdef KARTOVEX_SANITIZED_HEAP
    return kind == Throws;
#else
    (void)kind;
    return true;
#endif
}

Fault::Fault(Kind kind, std::size_t atLeast)
{
    // The fields are set before the kind is stored, which arms the fault last.
    g_faultSpared = pthread_self();
    g_faultAtLeast.store(atLeast);
    g_faultHits.store(0);
    // OutOfMemory stores 1 and Throws stores 2; a kind that cannot be planted stores 0.
    g_fault.store(canPlant(kind) ? int(kind) + 1 : 0);
}

Fault::~Fault() { g_fault.store(0); }

std::int64_t Fault::hits() { return g_faultHits.load(); }

} // namespace HeapCount
