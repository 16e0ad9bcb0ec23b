/*
 * Copies a byte range by copy_file_range in chunks of at most 1 GiB. Where the kernel refuses the
 * copy between these files, it falls back to pread and write through a 1 MiB buffer. Every read,
 * write and copy step is guarded so that tests can fail it, and EINTR retries in each loop.
 */
#include "platform/FileCopy.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include <unistd.h>

#include "platform/FaultPoint.h"

namespace qv {

namespace {

constexpr std::size_t kBlock = 1 << 20;

bool WriteAll(int fd, const char* data, std::size_t length, int& error) {
    while (length > 0) {
        // write may take fewer bytes than asked; the loop resumes after the bytes it took.
        const ssize_t n = FileOperationFails() ? -1 : write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

bool CopyByReads(int in, std::uint64_t offset, int out, std::uint64_t length, int& error) {
    std::unique_ptr<char[]> buffer(new char[kBlock]);
    while (length > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, kBlock));
        const ssize_t n =
            FileOperationFails() ? -1 : pread(in, buffer.get(), want, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        // A read of zero bytes means that in ended before length bytes.
        if (n == 0) {
            error = ENODATA;
            return false;
        }
        if (!WriteAll(out, buffer.get(), static_cast<std::size_t>(n), error))
            return false;
        offset += static_cast<std::uint64_t>(n);
        length -= static_cast<std::uint64_t>(n);
    }
    return true;
}

} // namespace

bool CopyFileBytes(int in, std::uint64_t offset, int out, std::uint64_t length, int& error) {
    error = 0;
    // The kernel advances position as it copies, so a fallback resumes where the kernel stopped:
    // after 1 GiB of 1.5 GiB, CopyByReads starts at offset + 1 GiB with 0.5 GiB left.
    auto position = static_cast<off_t>(offset);
    while (length > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, 1u << 30));
        // No offset is passed for out, so it is written at its own file position, which moves on.
        const ssize_t n = FileOperationFails() ? -1 : copy_file_range(in, &position, out, nullptr, want, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Across file systems, or where the kernel cannot: the same bytes by hand.
            if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)
                return CopyByReads(in, static_cast<std::uint64_t>(position), out, length, error);
            error = errno;
            return false;
        }
        if (n == 0) {
            error = ENODATA;
            return false;
        }
        length -= static_cast<std::uint64_t>(n);
    }
    return true;
}

} // namespace qv
