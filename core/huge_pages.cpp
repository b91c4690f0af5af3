/*
 * Passes two memory hints to the system, each compiled to nothing where the platform lacks it.
 */
#include "core/huge_pages.h"

#include <cstdint>

#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void adviseHugePages(const void *data, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    // Rounds begin up and end down: 3 MiB starting at address 1 MiB leaves the block from 2 to 4
    // MiB.
    const std::uintptr_t begin = (std::uintptr_t(data) + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (std::uintptr_t(data) + bytes) & ~(kHugePage - 1);
    // A buffer without a whole block fails this test.
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), std::size_t(end - begin), MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void trimHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
