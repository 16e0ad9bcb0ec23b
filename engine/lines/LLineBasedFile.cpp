/*
 * Gives access to a large text, on disk or in memory, by line number without loading it whole.
 * LLineDetector builds a coarse index with step kIndexStep once. A fine index of every line start
 * between two coarse entries is rebuilt on demand, and a read-ahead window serves the bytes. Edits
 * go to a working copy: Open copies the file beside its target under a random name, ReplaceBytes
 * rewrites the copy through an AtomicFile and reindexes it, and CommitWorkingCopy renames it over
 * the file while DiscardWorkingCopy deletes it. Every reopen goes through OpenWorkingFile, which
 * also forgets the fine index and the window.
 */
#include "engine/lines/LLineBasedFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include "engine/lines/ByteSearch.h"
#include "engine/util/TextFiles.h"
#include "platform/AtomicFile.h"
#include "platform/FaultPoint.h"
#include "platform/FileCopy.h"
#include "platform/FileKind.h"
#include "platform/MessageTemplate.h"
#include "platform/SystemError.h"
#include "platform/Utf.h"

namespace {

// Bytes read ahead for the lines that follow.
constexpr std::size_t kWindowSize = 1 << 16;

std::u16string Number(std::uint64_t value) {
    return qv::U16(std::to_string(value));
}

std::u16string Reason(int error) {
    return qv::SystemErrorText(error);
}

// For example, "a/b/c" gives "a/b", "/c" gives "/", and "c" gives ".".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A random GUID in its registry text form without the braces (36 characters).
std::string GuidText() {
    unsigned char b[16];
    // A short or failed read from getrandom leaves the bytes unusable, so they are filled from
    // rand_r instead.
    if (getrandom(b, sizeof b, 0) != static_cast<ssize_t>(sizeof b)) {
        // Without entropy the name need only be unlikely to be taken.
        unsigned seed = static_cast<unsigned>(time(nullptr)) ^ static_cast<unsigned>(getpid());
        for (auto& x : b)
            x = static_cast<unsigned char>(rand_r(&seed));
    }
    // Sets the version and variant bits that a random GUID's standard layout carries.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    // 32 hex digits and 4 dashes make 36 characters, plus the terminator.
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

// The same file with the same content, as far as the system tells.
bool SameState(const struct stat& a, const struct stat& b) {
    // Comparing the change time as well catches a rewrite that kept the size and set the
    // modification time back.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Lines are read by their offsets, which only a regular file has; a FIFO would block the open
// itself. -1 with the reason.
int OpenForReading(const std::string& path, std::u16string& reason) {
    std::u16string kind;
    // Whenever qv::FileOperationFails returns true, the system call that follows is treated as
    // failed with errno as it stands.
    const int fd = qv::FileOperationFails() ? -1 : qv::OpenRegularFileForReading(path, kind);
    if (fd < 0)
        reason = kind.empty() ? Reason(errno) : u"not a regular file: " + kind;
    return fd;
}

// Syncs a folder so that a rename in it lasts; file systems that cannot sync folders say EINVAL.
int SyncFolder(const std::string& folder) {
    const int fd = qv::FileOperationFails() ? -1 : open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = !qv::FileOperationFails() && fsync(fd) == 0 ? 0 : errno;
    close(fd);
    // EINVAL and EROFS count as success: there the folder cannot be synced at all.
    return error == EINVAL || error == EROFS ? 0 : error;
}

// Bytes copied between two progress reports (and stop checks).
constexpr std::uint64_t kCopyStep = 8u << 20;

// Tells the progress on but ignores its stop: the work is past the point where it can stop.
class UnstoppableProgress final : public LLineDetectionCallBacks {
public:
    explicit UnstoppableProgress(LLineDetectionCallBacks* progress) : m_progress(progress) {}
    // Always answers true, so the caller's scan runs to its end whatever the user asked.
    bool OnProgress(std::uint64_t bytes) override {
        if (m_progress)
            m_progress->OnProgress(bytes);
        return true;
    }

private:
    LLineDetectionCallBacks* m_progress;
};

// Stops heeding a stop when it goes, whichever way the work ends.
class HeedingStop {
public:
    // The flag is set for the guard's lifetime and cleared by the destructor, also on an early
    // return.
    explicit HeedingStop(std::atomic<bool>& flag) : m_flag(flag) { m_flag.store(true); }
    ~HeedingStop() { m_flag.store(false); }
    HeedingStop(const HeedingStop&) = delete;
    HeedingStop& operator=(const HeedingStop&) = delete;

private:
    std::atomic<bool>& m_flag;
};

} // namespace

// Closing also deletes a working copy that was never committed.
LLineBasedFile::~LLineBasedFile() {
    Close();
}

// Returns false so that callers can write return Fail(...). The text stays readable afterwards.
bool LLineBasedFile::Fail(std::u16string text) {
    m_errorText = std::move(text);
    return false;
}

LLineSource LLineBasedFile::Source() const {
    // The open descriptor wins; the memory buffer serves only when no file is open.
    return m_fd >= 0 ? LLineSource::File(m_fd) : LLineSource::Memory(&m_memoryText);
}

bool LLineBasedFile::OpenWorkingFile() {
    // Closing first also forgets the caches, so a fine index or window never outlives the data it
    // was read from.
    CloseWorkingFile();
    std::u16string reason;
    m_fd = OpenForReading(qv::PathToNative(m_workingPath), reason);
    if (m_fd < 0)
        return Fail(m_workingPath + u": " + reason);
    return true;
}

void LLineBasedFile::CloseWorkingFile() {
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    ForgetCaches();
}

void LLineBasedFile::ForgetCaches() {
    m_fine.clear();
    m_fineToEnd = false;
    m_window.clear();
    m_windowOffset = 0;
}

// On failure the coarse index is emptied. ReplaceBytes takes an empty index as the sign that the
// copy must be reindexed.
bool LLineBasedFile::Reindex(LLineDetectionCallBacks* callbacks) {
    LLineDetector detector(callbacks, m_encodingFlags);
    LLineIndex index;
    if (!detector.BuildIndex(Source(), index, m_splitLongLines, kIndexStep, LLineIndexEntry{})) {
        const std::u16string& name = m_workingPath.empty() ? std::u16string(u"text") : m_workingPath;
        m_stopped = detector.WasStopped();
        m_index->clear();
        return Fail(name + u": " + detector.GetErrorText());
    }
    m_encodingFlags = detector.GetEncodingFlags();
    m_lineCount = detector.GetLineCount();
    m_lineEnding = detector.GetLineEnding();
    // The last entry marks the end of the data, so its offset is the data's size.
    m_dataSize = index.empty() ? 0 : index.back().offset;
    *m_index = std::move(index);
    ForgetCaches();
    return true;
}

bool LLineBasedFile::Open(const std::u16string* path, LMemChunkBuffer* memoryText,
                          LLineDetectionCallBacks* callbacks, bool splitLongLines, bool direct) {
    Close();
    m_errorText.clear();
    m_stopped = false;
    const bool fromFile = path && !path->empty();
    // Memory text is used only when no path is given.
    if (!fromFile && memoryText)
        m_memoryText.AppendBuffer(*memoryText, true);
    m_splitLongLines = splitLongLines;
    m_direct = direct;
    m_index = std::make_unique<LLineIndex>();
    auto fail = [this]() {
        const std::u16string reason = m_errorText;
        Close();
        m_errorText = reason;
        return false;
    };
    if (fromFile) {
        m_filePath = *path;
        m_workingPath = *path;
        if (!OpenWorkingFile())
            return fail();
    }
    if (!Reindex(callbacks))
        return fail();
    // The encoding is known only after a full scan, so an unindexable one is rejected after
    // indexing.
    if (m_encodingFlags & kUnindexableEncoding) {
        m_errorText = (fromFile ? m_filePath : std::u16string(u"text")) + u": the encoding cannot be indexed";
        return fail();
    }
    if (m_encodingFlags & kSniff16Bit)
        m_codePage = (m_encodingFlags & kSniffLittleEndian) ? kCodePageUtf16LE : kCodePageUtf16BE;
    else
        m_codePage = kCodePageUtf8;
    // Unless direct, a file is edited only through a copy, made right after indexing.
    if (fromFile && !direct && !CreateWorkingCopy())
        return fail();
    return true;
}

void LLineBasedFile::Close() {
    // The working file is deleted only when it is a separate copy. Directly opened files and the
    // original are kept.
    if (!m_direct && !m_workingPath.empty() && m_workingPath != m_filePath) {
        if (!qv::FileOperationFails())
            unlink(qv::PathToNative(m_workingPath).c_str());
    }
    m_copyRecord.Remove();
    CloseWorkingFile();
    m_filePath.clear();
    m_workingPath.clear();
    if (m_index)
        m_index->clear();
    m_encodingFlags = 0;
    m_workingCopyActive = false;
    m_copyEdits = 0;
    m_lineCount = 0;
    m_dataSize = 0;
    m_memoryText.Clear();
}

bool LLineBasedFile::IsOpen() const {
    return (!m_filePath.empty() && !m_workingPath.empty()) || m_memoryText.HasData();
}

bool LLineBasedFile::SetCodePage(std::uint32_t codePage) {
    // Decoding zero bytes only tests whether the code page is supported. On failure m_codePage
    // stays as it was.
    std::u16string probe;
    if (!DecodeCodePageBytes(codePage, "", 0, probe))
        return false;
    m_codePage = codePage;
    return true;
}

bool LLineBasedFile::FineIndexFor(std::uint64_t first, std::uint64_t last, int& status) {
    // The cached fine index is reused when it starts at or before first and either runs to the
    // data's end or has an entry past last; a line's length needs the start of the line after it.
    if (!m_fine.empty() && m_fine.front().line <= first && (m_fineToEnd || m_fine.back().line > last))
        return true;
    const LLineIndex& coarse = *m_index;
    auto byLine = [](std::uint64_t line, const LLineIndexEntry& entry) { return line < entry.line; };
    const auto stop = std::upper_bound(coarse.begin(), coarse.end(), last, byLine);
    // The closing entry marks the end of the data, not the start of the last line.
    const auto starts = coarse.size() > 1 ? coarse.end() - 1 : coarse.end();
    auto start = std::upper_bound(coarse.begin(), std::min(stop, starts), first, byLine);
    if (start != coarse.begin())
        --start;
    const std::uint64_t stopLine = stop == coarse.end() ? LLineDetector::kNoStopLine : stop->line;
    LLineDetector detector(nullptr, m_encodingFlags);
    if (!detector.BuildIndex(Source(), m_fine, m_splitLongLines, 1, *start, stopLine)) {
        m_fine.clear();
        status = kLinesReadFailed;
        return Fail(m_workingPath + u": " + detector.GetErrorText());
    }
    // With no stop line the scan reached the data's end, which the reuse test above relies on.
    m_fineToEnd = stopLine == LLineDetector::kNoStopLine;
    return true;
}

bool LLineBasedFile::LineOffset(std::uint64_t line, std::uint64_t& offset, int& status) {
    if (!m_index || m_index->empty()) {
        status = kLinesNoIndex;
        return false;
    }
    if (line >= m_lineCount) {
        status = kLinesOutOfRange;
        return false;
    }
    if (!FineIndexFor(line, line, status))
        return false;
    // The fine index holds one entry per line from its first, so a line's entry sits at line minus
    // that first line.
    const std::uint64_t at = line - m_fine.front().line;
    if (at >= m_fine.size() || m_fine[at].line != line) {
        status = kLinesOutOfRange;
        return false;
    }
    offset = m_fine[at].offset;
    return true;
}

bool LLineBasedFile::ReadBytes(std::uint64_t offset, std::size_t length, std::string& bytes) {
    // The window is refilled whenever the requested bytes are not all inside it. It reads at least
    // kWindowSize bytes from offset, so following lines come from the same read.
    if (offset < m_windowOffset || offset + length > m_windowOffset + m_window.size()) {
        m_window.resize(std::max(kWindowSize, length));
        const long long got = Source().Read(offset, m_window.data(), m_window.size());
        if (got < 0) {
            m_window.clear();
            return Fail(m_workingPath + u": " + Reason(errno));
        }
        m_window.resize(static_cast<std::size_t>(got));
        m_windowOffset = offset;
        // A short read means the data is now shorter than the index says.
        if (m_window.size() < length)
            return Fail(m_workingPath +
                        u": the file ended before the line did; it changed since it was opened");
    }
    bytes.assign(m_window, static_cast<std::size_t>(offset - m_windowOffset), length);
    return true;
}

bool LLineBasedFile::ReadLines(std::uint64_t first, std::uint64_t last, std::vector<RawLine>& lines,
                               int& status) {
    lines.clear();
    status = kLinesOk;
    if (!m_index || m_index->empty()) {
        status = kLinesNoIndex;
        return false;
    }
    if (last < first || first >= m_lineCount) {
        status = kLinesOutOfRange;
        return false;
    }
    // A range that runs past the end is cut to the last line; only a first line beyond it fails.
    last = std::min(last, m_lineCount - 1);
    if (!FineIndexFor(first, last, status))
        return false;
    const std::uint64_t base = m_fine.front().line;
    for (std::uint64_t line = first; line <= last; ++line) {
        const std::uint64_t at = line - base;
        // Entry at + 1 must exist because a line's length is the next line's start minus its own.
        if (at + 1 >= m_fine.size() || m_fine[at].line != line) {
            status = kLinesOutOfRange;
            return false;
        }
        const std::uint64_t length = m_fine[at + 1].offset - m_fine[at].offset;
        if (length > kMaxLineBytes) {
            status = kLinesTooLong;
            return Fail(u"Line " + Number(line + 1) + u" is longer than " + Number(kMaxLineBytes) +
                        u" bytes");
        }
        // Skipped lines make the result hold fewer lines than the range.
        if (length == 0)
            continue; // the empty last line after a final break
        RawLine raw{m_fine[at], std::string()};
        if (!ReadBytes(m_fine[at].offset, static_cast<std::size_t>(length), raw.bytes)) {
            status = kLinesReadFailed;
            return false;
        }
        lines.push_back(std::move(raw));
    }
    return true;
}

bool LLineBasedFile::GetLineBytes(std::uint64_t first, std::uint64_t last, std::vector<std::string>& lines,
                                  int& status) {
    lines.clear();
    std::vector<RawLine> raw;
    if (!ReadLines(first, last, raw, status))
        return false;
    lines.reserve(raw.size());
    for (RawLine& line : raw)
        lines.push_back(std::move(line.bytes));
    return true;
}

bool LLineBasedFile::GetLines(std::uint64_t first, std::uint64_t last, std::vector<LLineContent>& lines,
                              int& status) {
    lines.clear();
    std::vector<RawLine> raw;
    if (!ReadLines(first, last, raw, status))
        return false;
    lines.reserve(raw.size());
    for (const RawLine& line : raw) {
        LLineContent content;
        content.line = line.entry.line;
        content.offset = line.entry.offset;
        content.realLineStart = line.entry.realLineStart;
        // A line that does not decode cleanly still yields whatever text the decoder produced.
        DecodeCodePageBytes(m_codePage, line.bytes.data(), line.bytes.size(), content.text);
        lines.push_back(std::move(content));
    }
    return true;
}

// True only when every line decodes and re-encodes to exactly its own bytes, so the lines can be
// rewritten from their text without changing anything else.
bool LLineBasedFile::LinesReencodeExactly(std::uint64_t first, std::uint64_t last) {
    std::vector<std::string> raw;
    int status = kLinesOk;
    if (!GetLineBytes(first, last, raw, status))
        return false;
    for (const std::string& bytes : raw) {
        std::u16string text;
        std::string again;
        std::u16string error;
        if (!DecodeCodePageBytes(m_codePage, bytes.data(), bytes.size(), text) ||
            !EncodeCodePageText(m_codePage, text, again, error) || again != bytes)
            return false;
    }
    return true;
}

bool LLineBasedFile::GetLineSpan(std::uint64_t first, std::uint64_t last, std::uint64_t& offset,
                                 std::uint64_t& length) {
    m_errorText.clear();
    if (!m_index || m_index->empty() || last < first)
        return Fail(u"No lines " + Number(first + 1) + u" to " + Number(last + 1));
    int status = kLinesOk;
    std::uint64_t head = 0;
    if (!LineOffset(first, head, status))
        return m_errorText.empty() ? Fail(u"Line " + Number(first + 1) + u" does not exist") : false;
    std::uint64_t tail = m_dataSize;
    if (last + 1 < m_lineCount && !LineOffset(last + 1, tail, status))
        return m_errorText.empty() ? Fail(u"Line " + Number(last + 2) + u" does not exist") : false;
    offset = head;
    length = tail - head;
    return true;
}

bool LLineBasedFile::ReplaceLines(std::uint64_t first, std::uint64_t last, const void* bytes,
                                  std::size_t length, LLineDetectionCallBacks* progress) {
    // Lines can be replaced only in an open working copy, never in the file itself or in memory
    // text.
    if (!m_index || last < first || (m_encodingFlags & kUnindexableEncoding) || !m_workingCopyActive ||
        m_fd < 0)
        return Fail(u"Lines can be replaced only in a working copy");
    std::uint64_t offset = 0, span = 0;
    return GetLineSpan(first, last, offset, span) && ReplaceBytes(offset, span, bytes, length, progress);
}

// Checks for a stop before and after each step of at most kCopyStep bytes, calling OnProgress(0)
// for the first check. Without progress, everything is copied in one call.
bool LLineBasedFile::CopyWithProgress(qv::AtomicFile& out, int fd, std::uint64_t offset, std::uint64_t length,
                                      LLineDetectionCallBacks* progress) {
    while (length > 0) {
        if (progress && !progress->OnProgress(0)) {
            m_stopped = true;
            return false;
        }
        const std::uint64_t step = progress ? std::min(length, kCopyStep) : length;
        if (!out.CopyFrom(fd, offset, step))
            return false;
        if (progress && !progress->OnProgress(step)) {
            m_stopped = true;
            return false;
        }
        offset += step;
        length -= step;
    }
    return true;
}

// Builds the new content as head, then bytes, then tail, written through an AtomicFile at the
// working copy's path. It then reopens and reindexes the copy.
bool LLineBasedFile::ReplaceBytes(std::uint64_t offset, std::uint64_t length, const void* bytes,
                                  std::size_t size, LLineDetectionCallBacks* progress) {
    m_errorText.clear();
    m_stopped = false;
    if (!m_index || (m_encodingFlags & kUnindexableEncoding) || !m_workingCopyActive)
        return Fail(u"Lines can be replaced only in a working copy");
    // A replacement that landed but could not be read back left the copy closed or unindexed.
    if ((m_fd < 0 || m_index->empty()) && !(OpenWorkingFile() && Reindex(nullptr)))
        return false;
    std::uint64_t dataSize = 0;
    if (!Source().Size(dataSize))
        return Fail(m_workingPath + u": " + Reason(errno));
    // The offsets came from the index, so data of another size would put them in the wrong places.
    if (dataSize != m_dataSize)
        return Fail(m_workingPath + u": the working copy changed since it was indexed");
    // Written as length > dataSize - offset so that a huge offset plus length cannot wrap around
    // past the check.
    if (offset > dataSize || length > dataSize - offset)
        return Fail(m_workingPath + u": the bytes to replace lie beyond its end");
    if (!bytes)
        size = 0;

    qv::AtomicFile out;
    const std::string working = qv::PathToNative(m_workingPath);
    const std::uint64_t tail = offset + length;
    bool written = false;
    {
        // m_heedsStop reads true only while a stop can still take effect, before the commit below.
        HeedingStop heeding(m_heedsStop);
        written = out.Open(working, 0600) && CopyWithProgress(out, m_fd, 0, offset, progress) &&
                  (size == 0 || out.Write(bytes, size)) &&
                  CopyWithProgress(out, m_fd, tail, dataSize - tail, progress);
        // The last moment to stop: the copy is still as it was.
        if (written && progress && !progress->OnProgress(size)) {
            m_stopped = true;
            written = false;
        }
    }
    written = written && out.Commit();
    if (!written && !out.Replaced()) {
        const std::u16string reason = m_stopped ? std::u16string(u"Stopped") : out.ErrorText();
        out.Discard();
        return Fail(reason);
    }
    // In place, also when only the folder's sync failed: the commit syncs the copy and the
    // folder again, and until then the file itself is untouched.
    ++m_copyEdits;
    UnstoppableProgress scan(progress);
    // The replacement is on disk, so the index must follow it even if the user asks to stop. If
    // this fails, the next ReplaceBytes restores the copy first.
    return OpenWorkingFile() && Reindex(progress ? &scan : nullptr);
}

// The copy goes into the target's folder so that the later rename stays on one file system.
bool LLineBasedFile::CreateWorkingCopy(LLineDetectionCallBacks* progress) {
    m_stopped = false;
    if (m_workingCopyActive)
        return Fail(u"A working copy is in use already");
    if (m_filePath.empty() || m_fd < 0)
        return Fail(u"No file is open");
    const std::string target = qv::ReplacedFile(qv::PathToNative(m_filePath));
    const std::string copy = FolderOf(target) + "/" + GuidText() + ".bak";
    // The copy is made of the bytes that were indexed: the open file, whatever its name holds now.
    struct stat before;
    if (qv::FileOperationFails() || fstat(m_fd, &before) != 0)
        return Fail(m_filePath + u": " + Reason(errno));
    // Entered before it exists: a copy this process leaves when killed is found again.
    m_copyRecord.Enter(copy);
    qv::AtomicFile out;
    {
        HeedingStop heeding(m_heedsStop);
        // Copies exactly before.st_size bytes. The state check below confirms the file did not
        // change meanwhile.
        if (!out.Open(copy, 0600) ||
            !CopyWithProgress(out, m_fd, 0, static_cast<std::uint64_t>(before.st_size), progress)) {
            m_copyRecord.Remove();
            return Fail(m_stopped ? std::u16string(u"Stopped") : out.ErrorText());
        }
    }
    struct stat after;
    if (qv::FileOperationFails() || fstat(m_fd, &after) != 0) {
        m_copyRecord.Remove();
        return Fail(m_filePath + u": " + Reason(errno));
    }
    if (!SameState(before, after)) {
        m_copyRecord.Remove();
        return Fail(m_filePath + u": the file changed while its working copy was made");
    }
    if (!out.Commit()) {
        // In place but not synced: a copy that may not last is no copy.
        if (out.Replaced())
            unlink(copy.c_str());
        m_copyRecord.Remove();
        return Fail(out.ErrorText());
    }
    // The copy takes the file's mode (and its owner, where that is allowed).
    if (qv::FileOperationFails() || chmod(copy.c_str(), before.st_mode & 07777) != 0) {
        const int error = errno;
        unlink(copy.c_str());
        m_copyRecord.Remove();
        return Fail(qv::NativeToPath(copy) + u": " + Reason(error));
    }
    // The result is ignored.
    if (chown(copy.c_str(), before.st_uid, before.st_gid) != 0) {
        // Not ours to give away: the mode still holds.
    }
    const std::u16string filePath = m_filePath;
    m_workingPath = qv::NativeToPath(copy);
    // If the copy cannot be opened it is deleted, and the object goes back to reading the original
    // file.
    if (!OpenWorkingFile()) {
        const std::u16string reason = m_errorText;
        unlink(copy.c_str());
        m_copyRecord.Remove();
        m_workingPath = filePath;
        OpenWorkingFile();
        return Fail(reason);
    }
    // Commit and discard compare the file against this state to see whether it changed on disk.
    m_fileState = before;
    m_workingCopyActive = true;
    m_copyEdits = 0;
    return true;
}

bool LLineBasedFile::CommitWorkingCopy(bool overwrite) {
    m_errorText.clear();
    if (!m_workingCopyActive || m_filePath.empty() || m_workingPath.empty())
        return Fail(u"No working copy is in use");
    const std::string target = qv::ReplacedFile(qv::PathToNative(m_filePath));
    const std::string working = qv::PathToNative(m_workingPath);
    struct stat now;
    const bool exists = !qv::FileOperationFails() && stat(target.c_str(), &now) == 0;
    // A missing file, or one changed since the copy was made, is replaced only with overwrite.
    if ((!exists || !SameState(now, m_fileState)) && !overwrite) {
        return Fail(qv::FillTemplate(
            u"%s changed on disk after its working copy was made; it was not replaced", {m_filePath}));
    }
    std::u16string reason;
    const int fd = OpenForReading(working, reason);
    if (fd < 0)
        return Fail(m_workingPath + u": " + reason);
    int error = 0;
    if (exists) {
        // The file's mode as it is now: the user may have changed it meanwhile.
        if (fchown(fd, now.st_uid, now.st_gid) != 0)
            now.st_mode &= ~(S_ISUID | S_ISGID);
        if (qv::FileOperationFails() || fchmod(fd, now.st_mode & 07777) != 0)
            error = errno;
    }
    // The copy is synced before the rename, so the name never points at unsynced data.
    if (error == 0 && (qv::FileOperationFails() || fsync(fd) != 0))
        error = errno;
    close(fd);
    if (error != 0)
        return Fail(m_workingPath + u": " + Reason(error));
    if (qv::FileOperationFails() || rename(working.c_str(), target.c_str()) != 0)
        return Fail(qv::NativeToPath(target) + u": " + Reason(errno));
    // In place: from now on the object works on the file again.
    m_copyRecord.Remove();
    const int folderError = SyncFolder(FolderOf(target));
    m_workingPath = m_filePath;
    m_workingCopyActive = false;
    m_copyEdits = 0;
    // The index still holds, since the renamed copy is the data it was built from. A failed reopen
    // leaves m_fd closed.
    OpenWorkingFile();
    if (folderError != 0)
        return Fail(qv::NativeToPath(FolderOf(target)) + u": " + Reason(folderError));
    return true;
}

bool LLineBasedFile::DiscardWorkingCopy() {
    m_errorText.clear();
    if (!m_workingCopyActive)
        return Fail(u"No working copy is in use");
    const std::u16string copy = m_workingPath;
    // The index follows the data it is read from: the file again, unless both hold the same.
    const bool reindex = m_copyEdits > 0 || FileChangedOnDisk();
    m_workingPath = m_filePath;
    m_workingCopyActive = false;
    m_copyEdits = 0;
    // errno is taken at once, before the calls below can change it.
    const int error = !qv::FileOperationFails() && unlink(qv::PathToNative(copy).c_str()) == 0 ? 0 : errno;
    m_copyRecord.Remove();
    if (!OpenWorkingFile() || (reindex && !Reindex(nullptr)))
        return false;
    if (error != 0)
        return Fail(copy + u": " + Reason(error));
    return true;
}

// A file that can no longer be statted counts as changed.
bool LLineBasedFile::FileChangedOnDisk() const {
    if (!m_workingCopyActive)
        return false;
    struct stat now;
    return stat(qv::ReplacedFile(qv::PathToNative(m_filePath)).c_str(), &now) != 0 ||
           !SameState(now, m_fileState);
}

// Only shrinking data is followed. The index is rescanned from the last coarse entry at or before
// the new size, so with entries at offsets 0, 4096 and 8192 and a new size of 5000, the scan
// starts at 4096 and the later entries are replaced.
bool LLineBasedFile::FollowShorterData(bool& cut) {
    cut = false;
    if (!m_index || m_index->empty() || m_fd < 0)
        return true;
    std::uint64_t size = 0;
    if (!Source().Size(size))
        return Fail(m_workingPath + u": " + Reason(errno));
    if (size >= m_dataSize)
        return true;
    // The coarse entries before the new end stand; the scan goes on from the last of them.
    LLineIndex& coarse = *m_index;
    const auto after = std::upper_bound(
        coarse.begin(), coarse.end(), size,
        [](std::uint64_t value, const LLineIndexEntry& entry) { return value < entry.offset; });
    const LLineIndexEntry start = after == coarse.begin() ? LLineIndexEntry{} : *std::prev(after);
    LLineDetector detector(nullptr, m_encodingFlags);
    LLineIndex tail;
    if (!detector.BuildIndex(Source(), tail, m_splitLongLines, kIndexStep, start))
        return Fail(m_workingPath + u": " + detector.GetErrorText());
    coarse.erase(after == coarse.begin() ? coarse.begin() : std::prev(after), coarse.end());
    coarse.insert(coarse.end(), tail.begin(), tail.end());
    m_lineCount = detector.GetLineCount();
    m_dataSize = coarse.empty() ? 0 : coarse.back().offset;
    ForgetCaches();
    cut = true;
    return true;
}

// The line of the last coarse entry at or before offset; 0 without an index or before the first
// entry.
std::uint64_t LLineBasedFile::IndexedLineAtOrBefore(std::uint64_t offset) const {
    if (!m_index || m_index->empty())
        return 0;
    const LLineIndex& coarse = *m_index;
    const auto after = std::upper_bound(
        coarse.begin(), coarse.end(), offset,
        [](std::uint64_t value, const LLineIndexEntry& entry) { return value < entry.offset; });
    return after == coarse.begin() ? 0 : std::prev(after)->line;
}

// Reads the range in chunks of kChunk plus the overlap and advances by kChunk, so a place starting
// near a chunk's end is still read whole. With an overlap of 2, each read asks for 262146 bytes
// and moves on by 262144.
bool LLineBasedFile::FindBytes(std::uint64_t from, std::uint64_t to, std::string_view needle,
                               std::uint64_t& found, bool foldAscii, bool utf8) {
    found = kNotFound;
    if (needle.empty() || from >= to)
        return true;
    // A block that stays in the processor's cache between the read and the look.
    constexpr std::size_t kChunk = 256 << 10;
    const LByteSearch search(needle, foldAscii, utf8);
    const std::size_t overlap = search.Overlap();
    std::vector<char>& block = m_findBlock;
    const LLineSource source = Source();
    for (std::uint64_t at = from; at < to;) {
        // Starts before to only, so that the bytes read end the overlap after it.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, to - at)) + overlap;
        block.resize(want);
        const long long got = source.Read(at, block.data(), want);
        if (got < 0)
            return Fail(m_workingPath + u": " + Reason(errno));
        const auto length = static_cast<std::size_t>(got);
        // The hit may be the needle or a character that only might fold to one of its letters;
        // found reports either, and the caller sees which.
        if (const char* hit = search.Find(block.data(), length)) {
            const std::uint64_t offset = at + static_cast<std::uint64_t>(hit - block.data());
            // A hit in the overlap past to lies outside the range. Since it is the first place in
            // the block, nothing else falls inside, and found stays kNotFound.
            if (offset < to)
                found = offset;
            return true;
        }
        // A short read means the data has ended.
        if (length < want)
            return true; // the end of the data
        at += want - overlap;
    }
    return true;
}

// Copies at most the bytes the source holds from start. A start at or past its end copies nothing
// and succeeds.
bool LLineBasedFile::CopyRange(int source, int target, std::uint64_t start, std::uint64_t length) {
    struct stat st;
    if (qv::FileOperationFails() || fstat(source, &st) != 0)
        return false;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (start >= size)
        return true;
    int error = 0;
    return qv::CopyFileBytes(source, start, target, std::min(length, size - start), error);
}
