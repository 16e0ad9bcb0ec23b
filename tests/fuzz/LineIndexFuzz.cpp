// Fuzz target over the line index. Input: one byte of settings (block size, split flag), then
// the text. Traps when the index depends on the block size, when a fine scan from a coarse entry
// disagrees with the full per-line index, or when the lines read back do not add up to the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/lines/LLineBasedFile.h"
#include "engine/lines/LLineDetector.h"
#include "engine/util/LMemChunkBuffer.h"

namespace {

bool Same(const LLineIndex& a, const LLineIndex& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].line != b[i].line || a[i].offset != b[i].offset || a[i].realLineStart != b[i].realLineStart)
            return false;
    return true;
}

void Check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::uint32_t block = 1 + data[0] % 97;
    const bool split = (data[0] & 0x80) != 0;
    LMemChunkBuffer text;
    if (size > 1)
        text.AppendBytes(data + 1, static_cast<std::uint32_t>(size - 1));
    const LLineSource source = LLineSource::Memory(&text);

    LLineIndex whole, cut, coarse;
    LLineDetector first(nullptr, 0);
    Check(first.BuildIndex(source, whole, split, 1, LLineIndexEntry{}));
    LLineDetector second(nullptr, 0, block);
    Check(second.BuildIndex(source, cut, split, 1, LLineIndexEntry{}));
    Check(Same(whole, cut));
    Check(first.GetLineCount() == second.GetLineCount());
    LLineDetector third(nullptr, 0, block);
    Check(third.BuildIndex(source, coarse, split, 3, LLineIndexEntry{}));
    // Every coarse entry is an entry of the per-line index, and a fine scan from it to the next
    // one gives the per-line entries between them.
    for (std::size_t i = 0; i + 1 < coarse.size(); ++i) {
        LLineIndex fine;
        LLineDetector scan(nullptr, first.GetEncodingFlags(), block);
        Check(scan.BuildIndex(source, fine, split, 1, coarse[i], coarse[i + 1].line));
        Check(!fine.empty() && coarse[i].line < whole.size());
        for (std::size_t k = 0; k + 1 < fine.size(); ++k) {
            const LLineIndexEntry& expected = whole[fine[k].line];
            Check(expected.offset == fine[k].offset && expected.realLineStart == fine[k].realLineStart);
        }
    }

    // The lines read back are the text, but for a last line that is empty.
    LLineBasedFile file;
    if (!file.Open(nullptr, &text, nullptr, split, true))
        return 0;
    std::vector<std::string> lines;
    int status = 0;
    if (file.GetLineBytes(0, file.GetLineCount() - 1, lines, status)) {
        std::string joined;
        for (const auto& line : lines)
            joined += line;
        Check(joined == std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    } else {
        Check(status == kLinesTooLong);
    }
    return 0;
}
