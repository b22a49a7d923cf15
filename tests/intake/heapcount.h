#pragma once

#include <cstdint>

// The heap a piece of code takes, counted by the test program's own
// allocation functions (every malloc, new and Qt container goes through
// them): the most it held at once above what was held before, and how many
// blocks it asked for. One count at a time, on any thread.
namespace HeapCount {

struct Taken
{
    std::int64_t peakBytes = 0;
    std::int64_t allocations = 0;
};

// Counts from now on.
void start();
// What was taken since start().
Taken taken();

} // namespace HeapCount
