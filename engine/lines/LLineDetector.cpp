/*
 * Builds the line index of a file or of a memory buffer, and reads back the text of chosen lines.
 * BuildIndex reads the data block by block through an LLineSource, which uses pread on a
 * descriptor or copies from an LMemChunkBuffer. Each block goes to a LineScanner, which counts
 * breaks (narrow text finds them with BreakFinder) and records an entry every step lines,
 * optionally splitting long lines into segments. When the encoding flags are zero, the first four
 * bytes are sniffed first. ReadLineTexts captures the bytes of chosen 1-based lines in one pass;
 * StoreCapturedLine files one such line under its 0-based number.
 */
#include "engine/lines/LLineDetector.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/results/LValidateResults.h"
#include "engine/util/LMemChunkBuffer.h"
#include "engine/util/TextFiles.h"
#include "platform/FaultPoint.h"
#include "platform/FileKind.h"
#include "platform/SystemError.h"
#include "platform/Utf.h"

namespace {

constexpr char16_t kCR = 0x0D;
constexpr char16_t kLF = 0x0A;

// UTF-8 continuation bytes have the form 10xxxxxx (0x80 to 0xBF); a split must not fall on one.
bool IsContinuationByte(std::uint8_t b) {
    return (b & 0xC0) == 0x80;
}

// A low surrogate is the second unit of a surrogate pair, so a split before it would cut the pair.
bool IsLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// The positions of CR and LF bytes, a 64-byte window at a time: one mask per window, read bit by
// bit, so that short lines cost a few instructions each.
class BreakFinder {
public:
    // The data is not copied, so it must outlive the finder.
    BreakFinder(const std::uint8_t* data, std::size_t length) : m_data(data), m_length(length) {}

    // The first CR or LF at or after from; the length when there is none.
    std::size_t Next(std::size_t from) {
        while (from < m_length) {
            // Rounds down to the window's start, e.g. from 70 gives base 64.
            const std::size_t base = from & ~static_cast<std::size_t>(63);
            // The mask is built once per window and reused by later calls that land in the same
            // window.
            if (base != m_windowBase) {
                m_mask = WindowMask(base);
                m_windowBase = base;
            }
            // Clears the bits before from: from 70, base 64 shifts by 6 and drops bits 0 to 5.
            const std::uint64_t mask = m_mask & (~std::uint64_t{0} << (from - base));
            if (mask != 0)
                return base + static_cast<std::size_t>(__builtin_ctzll(mask));
            // No break is left in this window, so the search goes on at the next one.
            from = base + 64;
        }
        return m_length;
    }

private:
    std::uint64_t WindowMask(std::size_t base) const {
        const std::uint8_t* p = m_data + base;
        std::uint64_t mask = 0;
#if defined(__SSE2__)
        // Only a whole 64-byte window takes the vector path, so no load reads past the data; a
        // short last window falls through to the byte loop.
        if (base + 64 <= m_length) {
            const __m128i lf = _mm_set1_epi8('\n');
            const __m128i cr = _mm_set1_epi8('\r');
            // Each 16-byte part yields 16 mask bits, which are shifted to bit 16 * part.
            for (int part = 0; part < 4; ++part) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
                const auto bits = static_cast<std::uint32_t>(
                    _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
                mask |= std::uint64_t{bits} << (16 * part);
            }
            return mask;
        }
#endif
        // In the last window only the bytes that exist are tested, e.g. length 100 and base 64
        // test 36 bytes.
        const std::size_t end = std::min<std::size_t>(64, m_length - base);
        for (std::size_t i = 0; i < end; ++i)
            if (p[i] == '\n' || p[i] == '\r')
                mask |= std::uint64_t{1} << i;
        return mask;
    }

    const std::uint8_t* m_data;
    std::size_t m_length;
    // No 64-aligned base equals this value, so the first call always builds a mask.
    std::size_t m_windowBase = std::numeric_limits<std::size_t>::max();
    std::uint64_t m_mask = 0;
};

// The line counting state machine, fed block by block. A break is CR, LF or a pair of the two in
// either order (also across blocks); two equal characters are two breaks. A break is settled
// when the unit after it is seen or the data ends, so that an entry always lies after the whole
// break, wherever the blocks end.
class LineScanner {
public:
    // A step of 0 is treated as 1 (an entry for every line); counting resumes from start's line
    // and offset.
    LineScanner(LLineIndex& out, int flags, bool split, std::uint64_t step, const LLineIndexEntry& start,
                std::uint64_t stopLine)
        : m_out(out), m_wide((flags & kSniff16Bit) != 0),
          m_bigEndian(m_wide && !(flags & kSniffLittleEndian)), m_split(split), m_step(step == 0 ? 1 : step),
          m_stopLine(stopLine), m_position(start.offset), m_segmentStart(start.offset), m_line(start.line),
          m_lastEntryLine(start.line) {}

    void Feed(const std::uint8_t* data, std::size_t length) {
        if (m_wide)
            FeedWide(data, length);
        else
            FeedNarrow(data, length);
    }

    // The end of the data: settles a last break and adds the closing entry.
    void Finish() {
        if (m_stopped)
            return;
        // A break that ended the data with nothing after it is settled at its own end.
        if (m_pending != 0)
            SettleBreak(m_pendingEnd, false);
        if (m_stopped)
            return;
        // The closing entry is always added, whatever the step, and is not marked as a real line
        // start.
        m_out.push_back({m_line, m_position, false});
    }

    bool Stopped() const { return m_stopped; }
    std::uint64_t Line() const { return m_line; }
    std::uint32_t LineEnding() const { return m_lineEnding; }

private:
    void SettleBreak(std::uint64_t after, bool pair) {
        // The first break seen sets the line ending; a pair in either order (LF CR too) counts as
        // CRLF.
        if (m_lineEnding == kLineEndingNone)
            m_lineEnding = pair ? kLineEndingCRLF : (m_pending == kLF ? kLineEndingLF : kLineEndingCR);
        m_pending = 0;
        ++m_line;
        m_segmentStart = after;
        AddEntry(after, true);
    }

    // A split counts as a line in m_line and toward the step, but its entry is not marked real.
    void Split(std::uint64_t at) {
        ++m_line;
        m_segmentStart = at;
        AddEntry(at, false);
    }

    void AddEntry(std::uint64_t offset, bool real) {
        if (m_line - m_lastEntryLine < m_step)
            return;
        m_out.push_back({m_line, offset, real});
        m_lastEntryLine = m_line;
        // Scanning ends at the first entry at or beyond stopLine.
        if (m_stopLine != LLineDetector::kNoStopLine && m_line >= m_stopLine)
            m_stopped = true;
    }

    // The byte at an absolute offset: in the block, or one of the last bytes before it.
    std::uint8_t ByteAt(std::uint64_t offset, const std::uint8_t* data) const {
        if (offset >= m_position)
            return data[offset - m_position];
        // Earlier bytes come from the ring filled by Remember with the last bytes of earlier
        // blocks.
        const std::uint64_t back = m_position - offset; // 1 to 3
        return m_history[(m_historyCount - back) % 4];
    }

    // Splits of the units at [from, to) of the block (no break among them).
    void SplitNarrow(const std::uint8_t* data, std::size_t from, std::size_t to) {
        const std::uint64_t end = m_position + to;
        for (;;) {
            // The split point is kSplitAfter bytes past the segment's start, but never before the
            // part of the block being looked at.
            std::uint64_t at = std::max<std::uint64_t>(m_segmentStart + kSplitAfter, m_position + from);
            if (at >= end)
                return;
            // Back to the first byte of a UTF-8 character, never to the segment's start.
            for (int steps = 0; steps < 3 && at - 1 > m_segmentStart && IsContinuationByte(ByteAt(at, data));
                 ++steps)
                --at;
            // The split makes at the new segment start, so the next candidate lies kSplitAfter
            // past it.
            Split(at);
            if (m_stopped)
                return;
        }
    }

    void FeedNarrow(const std::uint8_t* data, std::size_t length) {
        BreakFinder finder(data, length);
        std::size_t i = 0;
        while (i < length && !m_stopped) {
            // A break left pending by the previous byte, perhaps in the previous block, is paired
            // or settled by this byte.
            if (m_pending != 0) {
                const std::uint8_t c = data[i];
                // CR LF and LF CR form one break; CR CR or LF LF are two.
                if ((c == kLF && m_pending == kCR) || (c == kCR && m_pending == kLF)) {
                    SettleBreak(m_position + i + 1, true);
                    ++i;
                    continue;
                }
                // The pending break ends at its own byte; this byte is then handled normally and
                // may start a new break.
                SettleBreak(m_pendingEnd, false);
                if (m_stopped)
                    break;
            }
            const std::size_t j = finder.Next(i);
            // Splits are placed only in the run [i, j), which holds no break.
            if (m_split) {
                SplitNarrow(data, i, j);
                if (m_stopped)
                    break;
            }
            // No break is left in this block; a pending break waits for the next block or Finish.
            if (j >= length)
                break;
            // The break is held until the following byte shows whether it is part of a pair.
            m_pending = data[j];
            m_pendingEnd = m_position + j + 1;
            i = j + 1;
        }
        // Keeps up to three trailing bytes so that a split in the next block can step back into
        // this one.
        Remember(data, length);
        m_position += length;
    }

    void FeedWide(const std::uint8_t* data, std::size_t length) {
        std::size_t i = 0;
        // A unit whose first byte ended the last block.
        if (m_halfUnit && length > 0) {
            const std::uint8_t pair[2] = {m_halfByte, data[0]};
            m_halfUnit = false;
            Unit(pair, m_position - 1);
            i = 1;
        }
        for (; i + 1 < length && !m_stopped; i += 2)
            Unit(data + i, m_position + i);
        // An odd trailing byte is kept for the next block.
        if (i < length && !m_stopped) {
            m_halfUnit = true;
            m_halfByte = data[i];
        }
        m_position += length;
    }

    void Unit(const std::uint8_t* bytes, std::uint64_t at) {
        const char16_t u = m_bigEndian ? static_cast<char16_t>((bytes[0] << 8) | bytes[1])
                                       : static_cast<char16_t>(bytes[0] | (bytes[1] << 8));
        if (m_pending != 0) {
            if ((u == kLF && m_pending == kCR) || (u == kCR && m_pending == kLF)) {
                SettleBreak(at + 2, true);
                return;
            }
            SettleBreak(m_pendingEnd, false);
            if (m_stopped)
                return;
        }
        if (u == kLF || u == kCR) {
            m_pending = u;
            m_pendingEnd = at + 2;
            return;
        }
        // A split falls on the first unit at or beyond kSplitAfter bytes into the segment.
        if (m_split && at >= m_segmentStart + kSplitAfter) {
            // A surrogate pair stays whole.
            Split(IsLowSurrogate(u) && at - 2 > m_segmentStart ? at - 2 : at);
        }
    }

    void Remember(const std::uint8_t* data, std::size_t length) {
        // Stores at most three bytes into the four-slot ring, with m_historyCount counting all
        // bytes stored.
        const std::size_t keep = std::min<std::size_t>(length, 3);
        for (std::size_t k = length - keep; k < length; ++k)
            m_history[m_historyCount++ % 4] = data[k];
    }

    // A split falls on the first unit more than kSplitLength bytes after the segment's start.
    static constexpr std::uint64_t kSplitAfter = LLineDetector::kSplitLength + 1;

    LLineIndex& m_out;
    const bool m_wide;
    const bool m_bigEndian;
    const bool m_split;
    const std::uint64_t m_step;
    const std::uint64_t m_stopLine;
    std::uint64_t m_position;     // offset of the next byte fed
    std::uint64_t m_segmentStart; // where the current line (or segment) starts
    std::uint64_t m_line;
    std::uint64_t m_lastEntryLine;
    // CR or LF while waiting for its possible pair, otherwise 0.
    char16_t m_pending = 0; // a break character not yet settled
    // The offset just past the pending break's unit.
    std::uint64_t m_pendingEnd = 0;
    std::uint32_t m_lineEnding = kLineEndingNone;
    bool m_stopped = false;
    // Set when a block ended in the middle of a 16-bit unit; m_halfByte holds that unit's first
    // byte.
    bool m_halfUnit = false;
    std::uint8_t m_halfByte = 0;
    std::uint8_t m_history[4] = {};
    std::uint64_t m_historyCount = 0;
};

std::u16string ErrorText(const std::u16string& path, int error) {
    // The text is capped at 1024 units.
    std::u16string text = path + u": " + qv::SystemErrorText(error);
    if (text.size() > 1024)
        text.resize(1024);
    return text;
}

} // namespace

// Returns the bytes copied (fewer at the end of the data, 0 at or past it), or -1 with errno set.
long long LLineSource::Read(std::uint64_t offset, void* data, std::size_t length) const {
    if (m_memory) {
        const std::uint64_t size = m_memory->GetSize();
        if (offset >= size || length == 0)
            return 0;
        // Memory reads are clipped to the buffer's end.
        std::uint64_t count = std::min<std::uint64_t>(length, size - offset);
        m_memory->CopyRange(offset, count, static_cast<std::uint8_t*>(data));
        return static_cast<long long>(count);
    }
    // A source with neither memory nor a descriptor fails as a bad descriptor.
    if (m_fd < 0) {
        errno = EBADF;
        return -1;
    }
    auto* bytes = static_cast<char*>(data);
    std::size_t got = 0;
    while (got < length) {
        // When qv::FileOperationFails() reports true, the read takes the same path as a failed
        // pread.
        const ssize_t n = qv::FileOperationFails()
                              ? -1
                              : pread(m_fd, bytes + got, length - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            // An interrupted read is retried from where it stopped.
            if (errno == EINTR)
                continue;
            return -1;
        }
        // End of file: the bytes read so far are returned.
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(got);
}

bool LLineSource::Size(std::uint64_t& size) const {
    if (m_memory) {
        size = m_memory->GetSize();
        return true;
    }
    struct stat st;
    if (qv::FileOperationFails() || fstat(m_fd, &st) != 0)
        return false;
    // For a file, the size is what fstat reports now, not the size the index was built from.
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

// A block size of 0 means kBlockSize.
LLineDetector::LLineDetector(LLineDetectionCallBacks* callbacks, int encodingFlags, std::uint32_t blockSize)
    : m_blockSize(blockSize == 0 ? kBlockSize : blockSize), m_encodingFlags(encodingFlags),
      m_callbacks(callbacks) {}

bool LLineDetector::BuildIndex(const std::u16string* path, const LMemChunkBuffer* memoryText, LLineIndex& out,
                               bool split, std::uint64_t step, const LLineIndexEntry& start,
                               std::uint64_t stopLine) {
    out.clear();
    // A null path indexes the memory buffer instead.
    if (!path)
        return BuildIndex(LLineSource::Memory(memoryText), out, split, step, start, stopLine);
    const std::string native = qv::PathToNative(*path);
    // Lines are found by offset, which only a regular file has; a FIFO would block the open.
    std::u16string kind;
    // Only a regular file is opened; otherwise kind names what the path is.
    const int fd = qv::FileOperationFails() ? -1 : qv::OpenRegularFileForReading(native, kind);
    if (fd < 0) {
        m_errorText = kind.empty() ? ErrorText(*path, errno) : *path + u": not a regular file: " + kind;
        return false;
    }
    const bool ok = BuildIndex(LLineSource::File(fd), out, split, step, start, stopLine);
    // The path is put before the error text of the inner build.
    if (!ok && !m_errorText.empty())
        m_errorText = *path + u": " + m_errorText;
    close(fd);
    return ok;
}

bool LLineDetector::BuildIndex(const LLineSource& source, LLineIndex& out, bool split, std::uint64_t step,
                               const LLineIndexEntry& start, std::uint64_t stopLine) {
    out.clear();
    m_errorText.clear();
    m_stopped = false;
    // Flags of 0 mean the encoding is not known yet, so it is sniffed once and kept.
    if (m_encodingFlags == 0) {
        // The sniffer looks at the first four bytes at most, whatever the block size.
        std::uint8_t head[4];
        // A file shorter than four bytes gives fewer bytes to the sniffer.
        const long long got = source.Read(0, head, sizeof head);
        if (got < 0) {
            m_errorText = qv::SystemErrorText(errno);
            return false;
        }
        m_encodingFlags = DetectTextEncoding(head, static_cast<std::size_t>(got));
        // An encoding that cannot be indexed gives true with an empty index, so callers must check
        // the flags.
        if (m_encodingFlags & kUnindexableEncoding)
            return true;
    }
    // The start entry is always the index's first entry.
    out.push_back(start);
    LineScanner scanner(out, m_encodingFlags, split, step, start, stopLine);
    // The buffer is kept between builds and reallocated only when its size differs.
    if (m_buffer.size() != m_blockSize)
        m_buffer.assign(m_blockSize, 0);
    std::uint64_t offset = start.offset;
    while (!scanner.Stopped()) {
        const long long got = source.Read(offset, m_buffer.data(), m_blockSize);
        if (got < 0) {
            m_errorText = qv::SystemErrorText(errno);
            return false;
        }
        if (got == 0)
            break;
        // The callbacks are told of each block before it is scanned; a false answer stops the
        // build, sets m_stopped and fails it.
        if (m_callbacks && !m_callbacks->OnProgress(static_cast<std::uint64_t>(got))) {
            m_stopped = true;
            m_errorText = u"The scan was stopped";
            return false;
        }
        scanner.Feed(reinterpret_cast<const std::uint8_t*>(m_buffer.data()), static_cast<std::size_t>(got));
        offset += static_cast<std::uint64_t>(got);
    }
    scanner.Finish();
    m_lineEnding = scanner.LineEnding();
    if (stopLine == kNoStopLine)
        m_lineCount = scanner.Line() + 1;
    return true;
}

// lines is taken by value, so sorting it leaves the caller's list alone.
void LLineDetector::ReadLineTexts(const std::u16string& path, std::vector<std::uint64_t> lines,
                                  LineTexts& out) {
    if (lines.empty())
        return;
    std::u16string kind;
    const int fd =
        qv::FileOperationFails() ? -1 : qv::OpenRegularFileForReading(qv::PathToNative(path), kind);
    // When the file cannot be opened, out is left unchanged.
    if (fd < 0)
        return;
    // Sorted and deduplicated so that all wanted lines are met in one forward pass.
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    if (!lines.empty() && lines.front() == 0)
        lines.erase(lines.begin()); // lines count from 1
    std::size_t wanted = 0;
    std::uint64_t line = 1;
    std::vector<std::uint8_t> captured;
    // A break character waiting for its pair; NUL bytes right after it are passed over.
    std::uint8_t pending = 0;
    std::vector<char> block(kBlockSize);
    const LLineSource source = LLineSource::File(fd);
    std::uint64_t offset = 0;
    auto store = [&]() {
        // Five zero bytes follow the captured text, the same padding StoreCapturedLine adds.
        captured.resize(captured.size() + 5, 0);
        out[lines[wanted]] = std::move(captured);
        captured.clear();
        ++wanted;
    };
    while (wanted < lines.size()) {
        const long long got = source.Read(offset, block.data(), block.size());
        if (got <= 0)
            break;
        offset += static_cast<std::uint64_t>(got);
        // The scan stops as soon as every wanted line has been stored.
        for (long long k = 0; k < got && wanted < lines.size(); ++k) {
            const auto c = static_cast<std::uint8_t>(block[static_cast<std::size_t>(k)]);
            if (pending != 0) {
                // NUL bytes after a break are skipped while it waits for its pair, so a NUL
                // between the two halves does not split them.
                if (c == 0)
                    continue;
                const std::uint8_t first = pending;
                pending = 0;
                // Two different break bytes are one break; two equal ones, e.g. "\r\r", are two.
                if ((c == '\n' || c == '\r') && c != first)
                    continue; // the second half of a pair
            }
            if (c == '\n' || c == '\r') {
                pending = c;
                // A wanted line is stored when its break is reached; the break bytes are not part
                // of its text.
                if (line == lines[wanted])
                    store();
                ++line;
                continue;
            }
            // At most kCaptureLength bytes of a wanted line are kept.
            if (line == lines[wanted] && captured.size() < kCaptureLength)
                captured.push_back(c);
        }
    }
    close(fd);
}

void LLineDetector::StoreCapturedLine(LValidateResults& results, std::uint64_t line, const void* bytes,
                                      std::size_t length) {
    // line is 1-based: 0 is ignored, and so is any line whose 0-based number does not fit in
    // int32.
    if (line == 0 || line - 1 > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return;
    // The snippet is the bytes followed by five zero bytes and is filed under line - 1.
    std::vector<std::uint8_t> block(length + 5, 0);
    if (length > 0)
        std::memcpy(block.data(), bytes, length);
    results.m_lineSnippets[static_cast<std::int32_t>(line - 1)] = std::move(block);
}
