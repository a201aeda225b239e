/*
 * Rounds the start up and the end down to 2 MiB boundaries, then advises only the whole pages in
 * between.
 */
#include "platform/core/memory.h"

#include <sys/mman.h>

#include <cstdint>

void AdviseHugePages(const void* data, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    const uintptr_t at = reinterpret_cast<uintptr_t>(data);
    // at 0x201000 with 4 MiB gives begin 0x400000 and end 0x600000: one page.
    const uintptr_t begin = (at + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (at + bytes) & ~(kHuge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}
