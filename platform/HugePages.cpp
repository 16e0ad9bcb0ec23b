/*
 * Asks the kernel for transparent huge pages over the 2 MB-aligned whole pages inside a block.
 */
#include "platform/HugePages.h"

#include <cstdint>

#include <sys/mman.h>

namespace qv {

void AdviseHugePages(void* data, std::size_t bytes) {
    constexpr std::uintptr_t kHuge = 2u << 20;
    if (bytes < 2 * kHuge)
        return;
    // Example: data at 1 MB with 5 MB of bytes gives begin 2 MB and end 6 MB, so 4 MB is advised.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

} // namespace qv
