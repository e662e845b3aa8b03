#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <sys/mman.h>

// Asks the kernel to back the whole 2 MiB stretches of a large buffer that is about to be filled with
// huge pages. A fresh 4 KiB page costs a fault when it is first written; a dictionary of a million
// pairs touches some twenty thousand of them while it loads, and on a virtual machine each fault is
// dear. With the hint, each 2 MiB stretch costs one. It is only a hint: the buffer works the same
// without it, where the system has no transparent huge pages or keeps them for itself.
inline void adviseHugePages(void *data, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHugePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

// Room for count elements in table, on huge pages where the system has them: a table that is read all
// over the place needs a few dozen page table entries for a million of them instead of thousands that
// no cache holds.
template <typename T> void reserveOnHugePages(std::vector<T> &table, std::size_t count)
{
    table.clear();
    table.shrink_to_fit();
    table.reserve(count);
    adviseHugePages(table.data(), count * sizeof(T));
}

// table as count zeroed elements, on huge pages where the system has them.
template <typename T> void assignOnHugePages(std::vector<T> &table, std::size_t count)
{
    reserveOnHugePages(table, count);
    table.assign(count, T {});
}
