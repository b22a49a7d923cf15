#pragma once

#include <cstddef>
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

// A fault planted in the heap of the test program's other threads while it
// lives: blocks of at least `atLeast` bytes asked by any thread but the one
// that made it. One at a time.
//   OutOfMemory: malloc, calloc and realloc give null, and operator new
//     throws std::bad_alloc: Qt's containers throw std::bad_alloc as they
//     do when the system has no memory left.
//   Throws: the first such block asked through operator new throws a
//     std::runtime_error instead; the fault is then spent.
// A sanitized build's malloc is the sanitizer's: there only Throws can be
// planted, and a fault of another kind plants nothing (canPlant() says so).
class Fault
{
public:
    enum Kind { OutOfMemory, Throws };
    Fault(Kind kind, std::size_t atLeast);
    ~Fault();
    Fault(const Fault &) = delete;
    Fault &operator=(const Fault &) = delete;

    static bool canPlant(Kind kind);
    // Blocks refused or thrown for so far.
    static std::int64_t hits();
};

} // namespace HeapCount
