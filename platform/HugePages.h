// Large blocks are asked to use huge pages: filling hundreds of megabytes otherwise spends most
// of its time faulting in fresh 4 KB pages.
#pragma once

#include <cstddef>

namespace qv {

// Advises the whole 2 MB pages inside the block (nothing for blocks under 4 MB).
void AdviseHugePages(void* data, std::size_t bytes);

} // namespace qv
