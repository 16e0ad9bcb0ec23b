// Shared by the drivers: a file read whole, and a chunk buffer of UTF-16 text written to a
// stream as UTF-8.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include "engine/util/LMemChunkBuffer.h"
#include "engine/util/TextFiles.h"
#include "platform/Utf.h"

namespace qv::driver {

// The file's bytes as they are; false when it cannot be opened or read (errno tells why).
inline bool ReadWholeFile(const char* path, std::string& bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// A FIFO named on the command line is read as named, once, as the XML drivers read one: its bytes
// up to the writer's end, decoded as the text reader decodes a file. False when the path names no
// FIFO (read it as a file).
inline bool ReadFifoText(const char* path, std::u16string& text) {
    struct stat st {};
    if (::stat(path, &st) != 0 || !S_ISFIFO(st.st_mode))
        return false;
    std::string bytes;
    LTextEncoding code = kEncodingDetect;
    if (!ReadWholeFile(path, bytes) || !DecodeTextBytes(bytes.data(), bytes.size(), code, text))
        text.clear();
    return true;
}

// Chunk by chunk, in slices so that the UTF-8 block is reused while it is in cache; a surrogate
// pair split between chunks is joined first. False when the stream refuses the bytes.
inline bool WriteBuffer(const LMemChunkBuffer& buffer, std::FILE* out) {
    constexpr std::size_t kSlice = 65536; // code units
    std::u16string carry;
    std::string bytes;
    for (const auto& chunk : buffer.Chunks()) {
        if (!chunk || chunk->Used() == 0) {
            continue;
        }
        std::u16string_view units(reinterpret_cast<const char16_t*>(chunk->Data()), chunk->Used() / 2);
        std::u16string joined;
        if (!carry.empty()) {
            joined = carry + std::u16string(units);
            units = joined;
            carry.clear();
        }
        if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) {
            carry.assign(1, units.back());
            units.remove_suffix(1);
        }
        while (!units.empty()) {
            std::size_t n = units.size() < kSlice ? units.size() : kSlice;
            if (n < units.size() && units[n - 1] >= 0xD800 && units[n - 1] <= 0xDBFF) {
                --n;
            }
            bytes.clear();
            qv::AppendUtf16ToUtf8(units.substr(0, n), bytes);
            if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
                return false;
            }
            units.remove_prefix(n);
        }
    }
    if (!carry.empty()) {
        bytes = qv::Utf16ToUtf8(carry);
        if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
            return false;
        }
    }
    return std::fflush(out) == 0;
}

// Tells on standard error, with the reason, that the output could not be written (call it right
// after the write that failed). The check every driver makes at its end has nothing more to tell
// then; the driver's exit code says the run failed.
inline void TellLostOutput() {
    const int error = errno;
    std::fprintf(stderr, "%s: cannot write the output: %s\n", program_invocation_short_name,
                 std::strerror(error));
    std::clearerr(stdout);
}

} // namespace qv::driver
