// Line-numbered access to a text file of any size without loading it: the file is indexed once
// (an entry every 5000 lines), a range of lines is read by re-scanning only the stretch between
// two entries (the stretch last scanned is kept, so reading line after line scans each stretch
// once), and lines are decoded with the file's code page. Edits go to a working copy beside the
// file, each one replacing the copy whole; the copy is put in place of the file by one rename,
// and only while the file is as it was when the copy was made. A file that changes under an
// open object is not followed (reopen it), but one cut short can drop its lines past the end.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "engine/lines/LLineDetector.h"
#include "engine/util/LMemChunkBuffer.h"
#include "platform/LeftoverFiles.h"

namespace qv {
class AtomicFile;
}

// One line handed out by GetLines.
struct LLineContent {
    std::u16string text;       // decoded, with the line's own line-end characters
    std::uint64_t line = 0;    // 0-based
    std::uint64_t offset = 0;  // of the line's first byte
    bool realLineStart = true; // false for a segment of a split line
};

// Status codes of GetLines.
constexpr int kLinesOk = 0;
constexpr int kLinesNoIndex = 1;
constexpr int kLinesOutOfRange = 2;
constexpr int kLinesTooLong = 3;
constexpr int kLinesReadFailed = 4; // the file could not be read (GetErrorText says why)

class LLineBasedFile {
public:
    static constexpr std::uint64_t kIndexStep = 5000;
    static constexpr std::uint64_t kMaxLineBytes = 8000;

    LLineBasedFile() = default;
    ~LLineBasedFile();
    LLineBasedFile(const LLineBasedFile&) = delete;
    LLineBasedFile& operator=(const LLineBasedFile&) = delete;

    // Indexes the file at path, or (path null or empty) a copy of the bytes of memoryText.
    // direct: work on the file itself; otherwise a working copy is made at once (and deleted by
    // Close). False, with the error text, when the file cannot be read, its encoding cannot be
    // indexed or the copy cannot be made.
    bool Open(const std::u16string* path, LMemChunkBuffer* memoryText, LLineDetectionCallBacks* callbacks,
              bool splitLongLines, bool direct);
    void Close();
    bool IsOpen() const;

    // The decoded lines first to last (those that exist: a range running past the end gives
    // the lines up to the end; a line of no bytes, the empty last line after a final break, is
    // left out). status: one of kLines*. False for a missing index, an empty or missing range, a
    // line of more than 8000 bytes, or a failed read.
    bool GetLines(std::uint64_t first, std::uint64_t last, std::vector<LLineContent>& lines, int& status);
    // The same lines' raw bytes.
    bool GetLineBytes(std::uint64_t first, std::uint64_t last, std::vector<std::string>& lines, int& status);
    // Whether lines first to last decode and encode again in the code page to the very same
    // bytes, so that an edit of their text can be written back without changing the others.
    bool LinesReencodeExactly(std::uint64_t first, std::uint64_t last);

    // Where lines first..last lie in the data read now: the offset of first and the length up to
    // the start of last + 1 (or the end of the data).
    bool GetLineSpan(std::uint64_t first, std::uint64_t last, std::uint64_t& offset, std::uint64_t& length);
    // Replaces lines first..last of the working copy by the bytes (already encoded, with their
    // own line ends); no bytes delete the lines. The new copy is written beside the copy, synced
    // and renamed over it, then indexed again; on any failure the copy stays as it was.
    // progress (may be null) is told the bytes written and then scanned; it may stop the writing
    // until the new copy is put in place (the copy then stays as it was, WasStopped is true).
    bool ReplaceLines(std::uint64_t first, std::uint64_t last, const void* bytes, std::size_t length,
                      LLineDetectionCallBacks* progress = nullptr);
    // The same for length bytes at offset of the working copy: a span that GetLineSpan gave, or
    // the bytes an earlier replacement wrote there.
    bool ReplaceBytes(std::uint64_t offset, std::uint64_t length, const void* bytes, std::size_t size,
                      LLineDetectionCallBacks* progress = nullptr);
    // Replacements put in the working copy since it was made (the copy holds them even when the
    // call then failed to read the copy back).
    std::uint64_t GetCopyEditCount() const { return m_copyEdits; }
    // Copies the file to "<GUID>.bak" in its folder (a link's target's folder), with the file's
    // mode; reads and edits then use the copy. The copy is entered in the leftover ledger for as
    // long as it lives, so that a later start removes it when this process is killed. progress (may be null)
    // is told the bytes copied and may stop the copy: no copy is left, WasStopped is true.
    bool CreateWorkingCopy(LLineDetectionCallBacks* progress = nullptr);
    // Puts the working copy in place of the file (synced, one rename, folder synced). Refused
    // when the file changed on disk since the copy was made, unless overwrite is set.
    bool CommitWorkingCopy(bool overwrite = false);
    // Deletes the working copy unsaved: reads go to the file again (indexed again when the copy
    // was edited or the file changed). The file itself is never written. False when the copy
    // could not be deleted (it is given up all the same) or the file cannot be read.
    bool DiscardWorkingCopy();
    // Whether the file is no longer the one the working copy was made of (changed, replaced or
    // gone); false without a working copy.
    bool FileChangedOnDisk() const;
    // Follows data cut short where it lies (the file truncated or written over in place since
    // it was indexed): the lines from the new end on are dropped and the last one left ends
    // there. Only the stretch of kIndexStep lines before the new end is read again. cut: whether
    // the data was shorter. False when its size or that stretch cannot be read.
    bool FollowShorterData(bool& cut);
    bool IsWorkingCopyActive() const { return m_workingCopyActive; }
    const std::u16string& GetWorkingPath() const { return m_workingPath; }

    const std::u16string& GetFilePath() const { return m_filePath; }
    std::uint64_t GetLineCount() const { return m_lineCount; }
    // The bytes of the data the index was built from.
    std::uint64_t GetDataSize() const { return m_dataSize; }
    std::uint32_t GetLineEnding() const { return m_lineEnding; }
    std::uint32_t GetCodePage() const { return m_codePage; }
    int GetEncodingFlags() const { return m_encodingFlags; }
    // A code page the program cannot decode is refused (false) and the old one kept.
    bool SetCodePage(std::uint32_t codePage);
    // Why the last operation failed.
    const std::u16string& GetErrorText() const { return m_errorText; }

    // The last line of the coarse index (an entry every kIndexStep lines) that starts at or
    // before offset: the line holding offset is that one or one of the kIndexStep after it.
    // Costs no read.
    std::uint64_t IndexedLineAtOrBefore(std::uint64_t offset) const;
    // The first place at or after from where needle's bytes start, among starts before to: its
    // offset in found, or kNotFound. False when a read fails. With foldAscii, ASCII letters match
    // in either case and every byte above 0x7F is a place too (a character beyond ASCII may fold
    // to one of the needle's), so that no caseless match of an ASCII needle is passed over; in
    // UTF-8 (utf8) only the two characters that fold to ASCII letters are such places: the
    // Kelvin sign (k) and the long s (s), when the needle has that letter.
    static constexpr std::uint64_t kNotFound = UINT64_MAX;
    bool FindBytes(std::uint64_t from, std::uint64_t to, std::string_view needle, std::uint64_t& found,
                   bool foldAscii = false, bool utf8 = false);
    // Whether the last Open, copy or replacement ended because its callbacks stopped it.
    bool WasStopped() const { return m_stopped; }
    // Whether a stop is still heeded by the copy or replacement under way (any thread may ask):
    // false once its result is being put in place.
    bool HeedsStop() const { return m_heedsStop.load(std::memory_order_relaxed); }

    // Copies length bytes of source from start to the current position of target, stopping at
    // the end of source. False when a read or write fails.
    static bool CopyRange(int source, int target, std::uint64_t start, std::uint64_t length);

private:
    bool Fail(std::u16string text);
    bool OpenWorkingFile();
    void CloseWorkingFile();
    bool Reindex(LLineDetectionCallBacks* callbacks);
    LLineSource Source() const;
    // Makes sure the kept fine index holds lines first..last (as far as they exist).
    bool FineIndexFor(std::uint64_t first, std::uint64_t last, int& status);
    // The offset where line starts (the end of the data for the line after the last one).
    bool LineOffset(std::uint64_t line, std::uint64_t& offset, int& status);
    bool ReadBytes(std::uint64_t offset, std::size_t length, std::string& bytes);
    struct RawLine {
        LLineIndexEntry entry;
        std::string bytes;
    };
    bool ReadLines(std::uint64_t first, std::uint64_t last, std::vector<RawLine>& lines, int& status);
    // Copies length bytes of fd from offset to out in steps that progress is told of; false when
    // a write fails or progress stops it (m_stopped).
    bool CopyWithProgress(qv::AtomicFile& out, int fd, std::uint64_t offset, std::uint64_t length,
                          LLineDetectionCallBacks* progress);
    void ForgetCaches();

    std::u16string m_filePath;
    std::u16string m_workingPath;
    bool m_workingCopyActive = false;
    qv::LeftoverRecord m_copyRecord; // of the working copy
    bool m_direct = true;
    LMemChunkBuffer m_memoryText;
    int m_encodingFlags = 0;
    std::unique_ptr<LLineIndex> m_index; // null until the first Open
    bool m_splitLongLines = false;
    std::uint64_t m_lineCount = 0;
    std::uint32_t m_lineEnding = kLineEndingNone;
    std::uint32_t m_codePage = 65001;
    std::u16string m_errorText;

    int m_fd = -1;                // the working path, open for reading
    struct stat m_fileState = {}; // the file when its working copy was made
    std::uint64_t m_copyEdits = 0;
    bool m_stopped = false;
    std::atomic<bool> m_heedsStop{false};
    std::vector<char> m_findBlock;
    std::uint64_t m_dataSize = 0; // of the data the index was built from

    // The stretch scanned last, one entry per line (and the closing entry when it reaches the
    // end of the data).
    LLineIndex m_fine;
    bool m_fineToEnd = false;
    // Bytes read last, so that line after line costs no system call each.
    std::string m_window;
    std::uint64_t m_windowOffset = 0;
};
