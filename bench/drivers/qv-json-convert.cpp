// qv-json-convert --pretty|--strip|--xml FILE: pretty-prints the JSON file, removes its
// whitespace or converts it to XML, and writes the result to standard output as UTF-8. Exit 0
// when the operation succeeded, 1 when it failed (a message on standard error; what was produced
// is still written), 2 on bad usage.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/util/LMemChunkBuffer.h"
#include "platform/Utf.h"
#include "json/convert/JSONToXML.h"
#include "json/format/JSONFormat.h"

namespace {

constexpr std::size_t kSlice = 65536; // code units

// Writes the buffer chunk by chunk; a surrogate pair split between chunks is joined first.
bool WriteBuffer(const LMemChunkBuffer& buffer, std::FILE* out) {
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
        // In slices, so that the UTF-8 block is reused while it is in cache.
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

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "--pretty") != 0 && std::strcmp(argv[1], "--strip") != 0 &&
                      std::strcmp(argv[1], "--xml") != 0)) {
        std::fprintf(stderr, "usage: qv-json-convert --pretty|--strip|--xml FILE\n");
        return 2;
    }
    static char outBuffer[1 << 20];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof(outBuffer));
    const std::string mode = argv[1];
    const std::u16string path = qv::NativeToPath(argv[2]);
    LMemChunkBuffer output;
    bool ok = false;
    if (mode == "--pretty") {
        ok = PrettyPrintJSON(u"", path, output);
    } else if (mode == "--strip") {
        ok = RemoveJSONWhitespace(u"", path, output);
    } else {
        ok = ConvertJSONToXML(u"", path, output);
    }
    if (!WriteBuffer(output, stdout)) {
        std::fprintf(stderr, "%s: cannot write the output\n", argv[2]);
        return 1;
    }
    if (!ok) {
        std::fprintf(stderr, "%s: %s failed (unreadable file, syntax error or unreadable character)\n",
                     argv[2], mode.c_str() + 2);
        return 1;
    }
    return 0;
}
