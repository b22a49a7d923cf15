#pragma once
// The heap a reading takes at its peak, measured through the sanitizer's
// allocation hooks (not taken from the reader's own reckoning).
//   HeapPeak::install();                      // once, at the fuzzer's start
//   HeapPeak::start(); read(); const auto peak = HeapPeak::stop();
#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstdint>

namespace HeapPeak {

inline std::atomic<bool> counting{false};
inline std::atomic<std::int64_t> current{0};
inline std::atomic<std::int64_t> peak{0};

inline void onMalloc(const volatile void *, std::size_t size)
{
    if (!counting.load(std::memory_order_relaxed))
        return;
    const std::int64_t now = current.fetch_add(std::int64_t(size)) + std::int64_t(size);
    std::int64_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
}

inline void onFree(const volatile void *p)
{
    if (p && counting.load(std::memory_order_relaxed))
        current.fetch_sub(std::int64_t(__sanitizer_get_allocated_size(const_cast<const void *>(p))));
}

inline void install() { __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree); }

inline void start()
{
    current = 0;
    peak = 0;
    counting = true;
}

// The peak since start().
inline std::int64_t stop()
{
    counting = false;
    return peak.load();
}

} // namespace HeapPeak
