// The scanner behind the line-based file model: counts the lines of a file or memory text in
// blocks, detects the encoding and the line ending, optionally splits very long lines, and
// collects the text of chosen lines. Lines are counted in 64 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class LMemChunkBuffer;
class LValidateResults;

// One entry of a line index, in data order.
struct LLineIndexEntry {
    std::uint64_t line = 0;    // the first line that starts here (0-based)
    std::uint64_t offset = 0;  // byte offset where that line starts
    bool realLineStart = true; // false at a split inside a long line and for the closing entry
};
using LLineIndex = std::vector<LLineIndexEntry>;

// Told of every block read; false stops the scan (the window that asked for it is closing).
class LLineDetectionCallBacks {
public:
    virtual bool OnProgress(std::uint64_t bytes) = 0;

protected:
    ~LLineDetectionCallBacks() = default;
};

// Line endings, as the first break of the data has it.
constexpr std::uint32_t kLineEndingLF = 0;
constexpr std::uint32_t kLineEndingCR = 1;
constexpr std::uint32_t kLineEndingCRLF = 2;
constexpr std::uint32_t kLineEndingNone = 3;

// Flags of encodings that cannot be indexed.
constexpr int kUnindexableEncoding = 0xFF00;

// Where the scanned bytes come from: an open file (read with pread, never moved) or a memory
// text. Neither is owned.
class LLineSource {
public:
    static LLineSource File(int fd) {
        LLineSource source;
        source.m_fd = fd;
        return source;
    }
    static LLineSource Memory(const LMemChunkBuffer* text) {
        LLineSource source;
        source.m_memory = text;
        return source;
    }
    // Up to length bytes from offset into data: the count read (short only at the end of the
    // data), or -1 with errno set.
    long long Read(std::uint64_t offset, void* data, std::size_t length) const;
    // The size of the data now; false with errno set when a file cannot tell.
    bool Size(std::uint64_t& size) const;
    bool IsFile() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    const LMemChunkBuffer* m_memory = nullptr;
};

class LLineDetector {
public:
    static constexpr std::uint32_t kBlockSize = 32768;
    static constexpr std::uint64_t kNoStopLine = UINT64_MAX;
    // A line longer than this many bytes without a break is split when splitting is asked for.
    static constexpr std::uint64_t kSplitLength = 400;
    // Bytes captured of a line by ReadLineTexts.
    static constexpr std::size_t kCaptureLength = 4096;
    using LineTexts = std::map<std::uint64_t, std::vector<std::uint8_t>>;

    // encodingFlags: as DetectTextEncoding gives them, or 0 to detect them from the data.
    explicit LLineDetector(LLineDetectionCallBacks* callbacks = nullptr, int encodingFlags = 0,
                           std::uint32_t blockSize = kBlockSize);

    // Indexes the file at path (when not null) or the memory text from the start entry on: one
    // entry every step lines, then a closing entry at the end of the data (line = the last line,
    // offset = the end, not a real start). With a stop line the scan ends once an entry for that
    // line was added (no closing entry then); without one the line count is set. False, with the
    // error text, when the file cannot be opened or read.
    bool BuildIndex(const std::u16string* path, const LMemChunkBuffer* memoryText, LLineIndex& out,
                    bool split, std::uint64_t step, const LLineIndexEntry& start,
                    std::uint64_t stopLine = kNoStopLine);
    bool BuildIndex(const LLineSource& source, LLineIndex& out, bool split, std::uint64_t step,
                    const LLineIndexEntry& start, std::uint64_t stopLine = kNoStopLine);

    // The first 4096 bytes (line ends left out) of each wanted line of the file, by 1-based line
    // number, as zero-terminated bytes followed by 5 zero bytes in all. A wanted line that ends
    // the file without a break is not stored. Nothing for an empty list or an unreadable file.
    static void ReadLineTexts(const std::u16string& path, std::vector<std::uint64_t> lines, LineTexts& out);
    // Stores a line's raw bytes into the results' snippets under the 0-based index line - 1,
    // followed by 5 zero bytes.
    static void StoreCapturedLine(LValidateResults& results, std::uint64_t line, const void* bytes,
                                  std::size_t length);

    int GetEncodingFlags() const { return m_encodingFlags; }
    std::uint64_t GetLineCount() const { return m_lineCount; }
    std::uint32_t GetLineEnding() const { return m_lineEnding; }
    const std::u16string& GetErrorText() const { return m_errorText; }
    // Whether the last scan ended because the callbacks asked it to.
    bool WasStopped() const { return m_stopped; }

private:
    std::u16string m_errorText;
    std::uint32_t m_blockSize;
    std::vector<char> m_buffer;
    int m_encodingFlags;
    std::uint64_t m_lineCount = 0;
    std::uint32_t m_lineEnding = kLineEndingNone;
    bool m_stopped = false;
    LLineDetectionCallBacks* m_callbacks;
};
