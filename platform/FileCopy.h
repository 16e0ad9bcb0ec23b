// Copies a byte range between two open files: in the kernel where it can (copy_file_range, which
// may share blocks on file systems that allow it), else by reads and writes.
#pragma once

#include <cstdint>

namespace qv {

// Copies length bytes from offset of the file in to the current position of out. False with the
// system's error number when a read or write fails, or ENODATA when in ends before length bytes.
bool CopyFileBytes(int in, std::uint64_t offset, int out, std::uint64_t length, int& error);

} // namespace qv
