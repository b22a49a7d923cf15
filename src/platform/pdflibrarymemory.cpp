// Part of the two programs that run the PDF library, kartovex-pdftext and
// kartovex-pdfview, compiled into each: how the library's memory is handed
// back to the system in them.
//
// The library's allocator gives back the memory of every block of slots
// that emptied (madvise MADV_DONTNEED) and takes it again at the next use:
// at each document, and while it draws a page, after each path (about two
// calls a path, so a plan of 200,000 line segments makes 400,000 of them).
// Each call is a flush of the processor's address cache and then a fault
// for every page of memory touched again: on a virtual machine two to five
// times the cost of reading a small page, ten times that of drawing a
// plan. kartovex-pdfview is started anew for each file, kartovex-pdftext
// once it holds too much memory, so the library's blocks are kept here:
// zeroed, which is what the system would give back, and left in place.
// Only the library's own calls are answered so, and only up to kKeptBytes
// of distinct blocks; every other call goes to the system.

#include <QPdfDocument>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_map>

namespace {

constexpr std::size_t kKeptBytes = std::size_t(32) << 20;

// The address range of the PDF library's code.
struct Range
{
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    bool holds(std::uintptr_t address) const { return address >= start && address < end; }
};

Range pdfLibrary()
{
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<const void *>(&QPdfDocument::staticMetaObject), &info) || !info.dli_fbase)
        return {};
    struct Search
    {
        std::uintptr_t base;
        Range found;
    } search{reinterpret_cast<std::uintptr_t>(info.dli_fbase), {}};
    ::dl_iterate_phdr(
        [](dl_phdr_info *object, std::size_t, void *data) {
            auto &s = *static_cast<Search *>(data);
            // dli_fbase is the object's first loaded byte; dlpi_addr its load bias.
            for (int i = 0; i < object->dlpi_phnum; ++i) {
                const ElfW(Phdr) &segment = object->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD || object->dlpi_addr + segment.p_vaddr > s.base
                    || object->dlpi_addr + segment.p_vaddr + segment.p_memsz <= s.base)
                    continue;
                for (int j = 0; j < object->dlpi_phnum; ++j) {
                    const ElfW(Phdr) &code = object->dlpi_phdr[j];
                    if (code.p_type != PT_LOAD || !(code.p_flags & PF_X))
                        continue;
                    const std::uintptr_t start = object->dlpi_addr + code.p_vaddr;
                    const std::uintptr_t end = start + code.p_memsz;
                    s.found.start = s.found.start ? std::min(s.found.start, start) : start;
                    s.found.end = std::max(s.found.end, end);
                }
                return 1;
            }
            return 0;
        },
        &search);
    return search.found;
}

std::mutex keptLock;

// Whether the block at `address` may be kept: a block kept before always,
// a new one while the blocks kept stay under kKeptBytes.
bool keep(std::uintptr_t address, std::size_t length)
{
    static std::unordered_map<std::uintptr_t, std::size_t> kept;
    static std::size_t keptBytes = 0;
    const std::lock_guard lock(keptLock);
    std::size_t &known = kept[address];
    if (length <= known)
        return true;
    if (keptBytes + (length - known) > kKeptBytes) {
        if (known == 0)
            kept.erase(address);
        return false;
    }
    keptBytes += length - known;
    known = length;
    return true;
}

} // namespace

extern "C" int madvise(void *address, std::size_t length, int advice)
{
    static const Range library = pdfLibrary();
    const auto caller = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    if (advice == MADV_DONTNEED && library.holds(caller) && keep(reinterpret_cast<std::uintptr_t>(address), length)) {
        std::memset(address, 0, length);
        return 0;
    }
    return int(::syscall(SYS_madvise, address, length, advice));
}
