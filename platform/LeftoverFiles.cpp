/*
 * Keeps a ledger folder of small record files, each held under flock by the process that made it.
 * A plain record names one path to remove if its maker dies. An in-place record describes a file
 * being overwritten in place: its copy, its device and inode, chunk hashes of the new content, and
 * appended step lines. LeftoverRecord writes a record, MarkStep appends steps, and Remove deletes
 * it while still locked. At a later start, RemoveLeftoverFiles takes each record whose lock is
 * free: it deletes the named leftovers, or settles the in-place write by putting back the copy of
 * a torn file.
 */
#include "platform/LeftoverFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileCopy.h"
#include "platform/Folders.h"
#include "platform/Utf.h"

namespace qv {

namespace {

// A plain record is this header followed by one absolute path and '\n'.
constexpr std::string_view kMagic = "Quorvin leftover 1\n";
// The first form names no content: its file is never written over at a later start.
constexpr std::string_view kInPlaceMagic1 = "Quorvin in-place write 1\n";
// This form has five fixed lines: target, kept copy, "device inode", "oldSize newSize chunkSize",
// and the hex hashes.
constexpr std::string_view kInPlaceMagic = "Quorvin in-place write 2\n";
constexpr std::string_view kRecordPrefix = "record-";
constexpr std::string_view kRecordSuffix = ".txt";
constexpr std::size_t kMaxRecord = 8192;
// An in-place record holds a hash of each chunk of the new content (at most kMaxChunks).
constexpr std::size_t kMaxInPlaceRecord = 128 * 1024;
// Chunks are at least 1 MiB and at most kMaxChunks per file, which keeps the hash line within
// kMaxInPlaceRecord.
constexpr std::uint64_t kMinChunk = 1 << 20;
constexpr std::uint64_t kMaxChunks = 4096;
constexpr std::size_t kBlock = 1 << 20;
// A record still empty this long after it was made belongs to a maker killed as it made it.
constexpr std::time_t kEmptyRecordSeconds = 60;

// Retries on EINTR and continues after short writes. A write of zero bytes counts as failure.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// At least one character must sit between prefix and suffix, so "record-.txt" is rejected.
bool IsRecordName(std::string_view name) {
    return name.size() > kRecordPrefix.size() + kRecordSuffix.size() && name.starts_with(kRecordPrefix) &&
           name.ends_with(kRecordSuffix);
}

// The path a record names; empty for one that is no whole record.
std::string NamedPath(int fd, const struct stat& st) {
    // The record must be read whole, start with kMagic and end in '\n'; the path is what lies
    // between.
    if (st.st_size <= 0 || static_cast<std::size_t>(st.st_size) > kMaxRecord)
        return {};
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    if (pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        return {};
    if (!std::string_view(bytes).starts_with(kMagic) || bytes.back() != '\n')
        return {};
    std::string path = bytes.substr(kMagic.size(), bytes.size() - kMagic.size() - 1);
    if (path.empty() || path.front() != '/' || path.find('\n') != std::string::npos ||
        path.find('\0') != std::string::npos)
        return {};
    return path;
}

bool SafeLine(const std::string& line) {
    return !line.empty() && line.front() == '/' && line.find('\n') == std::string::npos &&
           line.find('\0') == std::string::npos;
}

// The trailing '\n' matters to ParseInPlaceRecord: it guarantees that every find('\n') in its line
// loop succeeds.
std::string ReadRecord(int fd, const struct stat& st) {
    if (st.st_size <= 0 || static_cast<std::size_t>(st.st_size) > kMaxInPlaceRecord)
        return {};
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    if (pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) ||
        bytes.back() != '\n')
        return {};
    return bytes;
}

// What an in-place record says: the file, its copy, the file's identity, the new content (when
// the record names it) and the last step.
struct InPlaceWrite {
    std::string target;
    std::string kept;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool contentKnown = false;
    InPlaceContent content;
    // A record with no step line is treated as "copying", which SettleInPlaceWrite handles by
    // dropping the copy.
    std::string step = "copying";
};

// A version-1 record has only three fixed lines and sets no content, so it can never be
// classified. Any line past the fixed ones is a step, and the last one wins.
std::optional<InPlaceWrite> ParseInPlaceRecord(const std::string& bytes) {
    const bool known = std::string_view(bytes).starts_with(kInPlaceMagic);
    if (!known && !std::string_view(bytes).starts_with(kInPlaceMagic1))
        return std::nullopt;
    std::vector<std::string> lines;
    std::size_t at = (known ? kInPlaceMagic : kInPlaceMagic1).size();
    while (at < bytes.size()) {
        const std::size_t end = bytes.find('\n', at);
        lines.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    const std::size_t fixed = known ? 5 : 3;
    if (lines.size() < fixed || !SafeLine(lines[0]) || !SafeLine(lines[1]))
        return std::nullopt;
    InPlaceWrite write;
    write.target = lines[0];
    write.kept = lines[1];
    if (std::sscanf(lines[2].c_str(), "%llu %llu", &write.device, &write.inode) != 2)
        return std::nullopt;
    if (known) {
        unsigned long long oldSize = 0, newSize = 0, chunk = 0;
        int used = 0;
        // %n checks that nothing follows the three numbers, and a zero chunk is rejected because
        // it is a divisor below.
        if (std::sscanf(lines[3].c_str(), "%llu %llu %llu%n", &oldSize, &newSize, &chunk, &used) != 3 ||
            static_cast<std::size_t>(used) != lines[3].size() || chunk == 0)
            return std::nullopt;
        write.content.oldSize = oldSize;
        write.content.newSize = newSize;
        write.content.chunkSize = chunk;
        const char* p = lines[4].c_str();
        while (*p) {
            char* next = nullptr;
            errno = 0;
            // errno catches hashes that overflow 64 bits, and next == p catches a non-hex
            // character.
            const unsigned long long hash = std::strtoull(p, &next, 16);
            if (next == p || errno != 0)
                return std::nullopt;
            write.content.chunkHashes.push_back(hash);
            p = next;
            while (*p == ' ')
                ++p;
        }
        // Example: newSize of 3 MiB + 1 with a 1 MiB chunk needs exactly 4 hashes. A newSize of 0
        // needs an empty hash line.
        if (write.content.chunkHashes.size() != (newSize + chunk - 1) / chunk)
            return std::nullopt;
        write.contentKnown = true;
    }
    if (lines.size() > fixed)
        write.step = lines.back();
    return write;
}

// A folder of a copy cut short has a temporary name (RandomTempName): no other folder goes.
bool IsTempFolderName(const std::string& path) {
    // ".qv-a.tmp" (9 characters) matches, while ".qv-.tmp" (8) does not.
    const std::string name = path.substr(path.rfind('/') + 1);
    return name.size() > 8 && name.starts_with(".qv-") && name.ends_with(".tmp");
}

bool RemoveFolderTree(const std::string& path) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
    return !error;
}

// lstat means a symlink at the path is never taken for the file.
bool IsOwnRegularFile(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
}

// Reading past end of file returns 0 bytes and so fails, which makes a short target fail
// HashRange.
bool ReadAt(int fd, char* data, std::size_t length, std::uint64_t offset) {
    while (length > 0) {
        const ssize_t n = pread(fd, data, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

// A 64-bit hash of bytes, eight at a time: it tells content apart, it is no secret.
class ChunkHash {
public:
    void Add(const char* data, std::size_t length) {
        m_length += length;
        std::size_t i = 0;
        for (; i + 8 <= length; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, data + i, 8);
            Mix(word);
        }
        for (; i < length; ++i)
            Mix(static_cast<unsigned char>(data[i]) | 0x100);
    }
    std::uint64_t Value() const {
        std::uint64_t h = m_hash ^ m_length;
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDULL;
        h ^= h >> 33;
        return h;
    }

private:
    void Mix(std::uint64_t word) {
        m_hash = (m_hash ^ word) * 0x9E3779B97F4A7C15ULL;
        m_hash ^= m_hash >> 29;
    }
    std::uint64_t m_hash = 0x6A09E667F3BCC909ULL;
    std::uint64_t m_length = 0;
};

// kBlock is a multiple of 8, so the pieces split on the same word boundaries as one pass. The
// writer and the checker therefore get equal hashes for equal bytes.
bool HashRange(int fd, std::uint64_t offset, std::uint64_t length, std::vector<char>& buffer,
               std::uint64_t& hash) {
    ChunkHash h;
    while (length > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer.size()));
        if (!ReadAt(fd, buffer.data(), want, offset))
            return false;
        h.Add(buffer.data(), want);
        offset += want;
        length -= want;
    }
    hash = h.Value();
    return true;
}

// Both buffers are read with one.size() bytes, so two must be at least as large as one.
bool SameRange(int a, int b, std::uint64_t offset, std::uint64_t length, std::vector<char>& one,
               std::vector<char>& two) {
    while (length > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, one.size()));
        if (!ReadAt(a, one.data(), want, offset) || !ReadAt(b, two.data(), want, offset) ||
            std::memcmp(one.data(), two.data(), want) != 0)
            return false;
        offset += want;
        length -= want;
    }
    return true;
}

// What the file of a cut in-place write holds now.
enum class CutFile {
    Old,     // its old content, whole
    New,     // the new content, whole
    Torn,    // new chunks and old, as a cut write leaves it
    Changed, // anything else: written since by someone else
};

// kept: the old content, -1 when it is gone (then only New can be told).
CutFile ClassifyCutFile(int target, int kept, const InPlaceContent& content) {
    struct stat st {};
    if (fstat(target, &st) != 0)
        return CutFile::Changed;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    std::vector<char> one(kBlock), two(kBlock);
    const std::uint64_t chunk = content.chunkSize;
    // Each chunk of the new content: there whole (New), still the old bytes (Old), or neither.
    std::size_t newChunks = 0, oldChunks = 0, mixed = 0;
    for (std::size_t c = 0; c < content.chunkHashes.size(); ++c) {
        const std::uint64_t from = c * chunk;
        const std::uint64_t to = std::min(from + chunk, content.newSize);
        std::uint64_t hash = 0;
        if (to <= size && HashRange(target, from, to - from, one, hash) && hash == content.chunkHashes[c]) {
            ++newChunks;
            continue;
        }
        const std::uint64_t end = std::min(to, size);
        if (kept >= 0 && end <= content.oldSize && SameRange(target, kept, from, end - from, one, two))
            ++oldChunks;
        else
            ++mixed;
    }
    if (size == content.newSize && newChunks == content.chunkHashes.size())
        return CutFile::New;
    if (kept < 0)
        return CutFile::Changed;
    if (size == content.oldSize && SameRange(target, kept, 0, size, one, two))
        return CutFile::Old;
    // The write goes from the start: the file is at least as long as the shorter content, at
    // most as long as the longer; past the new content it still holds the old.
    const std::uint64_t shorter = std::min(content.oldSize, content.newSize);
    const std::uint64_t longer = std::max(content.oldSize, content.newSize);
    // Example: old 5 MiB, new 3 MiB, chunk 1 MiB, and a file of 5 MiB. If chunks 0–1 are new,
    // chunk 2 is half-written (one mixed chunk), and bytes 3–5 MiB equal the copy, the result is
    // Torn.
    if (size < shorter || size > longer || mixed > 1)
        return CutFile::Changed;
    if (size > content.newSize && !SameRange(target, kept, content.newSize, size - content.newSize, one, two))
        return CutFile::Changed;
    return CutFile::Torn;
}

// Copies kept over target whole; false (target as the failure left it) when it cannot.
bool PutBack(int from, int to) {
    struct stat keptStat {};
    int error = 0;
    return fstat(from, &keptStat) == 0 && lseek(to, 0, SEEK_SET) == 0 &&
           CopyFileBytes(from, 0, to, static_cast<std::uint64_t>(keptStat.st_size), error) &&
           ftruncate(to, keptStat.st_size) == 0 && fsync(to) == 0;
}

void Note(std::vector<std::u16string>* notes, const std::string& text) {
    if (notes)
        notes->push_back(NativeToPath(text));
}

// A dead maker's in-place write. A file cut in its write gets its copy back while it is as the
// cut left it; one changed since keeps its content, the copy staying where the note says.
void SettleInPlaceWrite(const InPlaceWrite& write, std::vector<std::u16string>* notes,
                        std::vector<std::string>* mended) {
    const bool keptThere = IsOwnRegularFile(write.kept);
    if (write.step != "writing") {
        // Cut before the file's first byte changed, or after its last: the copy is of no use.
        if (keptThere)
            unlink(write.kept.c_str());
        return;
    }
    const std::string cutShort = "The save of " + write.target + " was cut short when the program was ended";
    // O_NOFOLLOW refuses a symlink now at the path. O_NONBLOCK and O_NOCTTY keep open from
    // blocking on a FIFO or adopting a terminal.
    const int target = open(write.target.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    const int kept = keptThere ? open(write.kept.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW) : -1;
    struct stat targetStat {};
    // Matching device and inode tell that the file is the one written, not another file put under
    // its name.
    const bool same = target >= 0 && fstat(target, &targetStat) == 0 && S_ISREG(targetStat.st_mode) &&
                      static_cast<unsigned long long>(targetStat.st_dev) == write.device &&
                      static_cast<unsigned long long>(targetStat.st_ino) == write.inode;
    CutFile state = CutFile::Changed;
    if (same && write.contentKnown)
        state = ClassifyCutFile(target, kept, write.content);
    bool keepCopy = false;
    if (state == CutFile::Torn) {
        if (PutBack(kept, target)) {
            Note(notes, cutShort + "; the file's earlier content was put back.");
            if (mended)
                mended->push_back(write.target);
        } else {
            Note(notes, cutShort + "; the file may not be whole. Its earlier content is kept in " +
                            write.kept + ".");
            keepCopy = true;
        }
    } else if (state == CutFile::Changed) {
        if (kept < 0) {
            // Without a matching file, a missing copy gets no note.
            if (same)
                Note(notes,
                     cutShort + ", and the copy of its earlier content is gone: the file may not be whole.");
        } else {
            Note(notes, cutShort +
                            ", and the file was changed since; it was left as it is. Its content from "
                            "before that save is kept in " +
                            write.kept + ".");
            keepCopy = true;
        }
    }
    if (target >= 0)
        close(target);
    if (kept >= 0)
        close(kept);
    if (keptThere && !keepCopy)
        unlink(write.kept.c_str());
}

} // namespace

// Both folders sit below XdgStateHome, in the product subfolder.
std::string LeftoverLedgerFolder() {
    return XdgStateHome() + "/" + U8(kProductFolderName) + "/leftovers";
}

std::string KeptCopyFolder() {
    return XdgStateHome() + "/" + U8(kProductFolderName) + "/kept";
}

// Example: 10 GiB needs at least 2.5 MiB per chunk, rounded up to 3 MiB, which gives 3414 hashes.
// A 5 MiB file gets 1 MiB chunks and 5 hashes. oldSize is left for the caller.
bool HashInPlaceContent(int fd, std::uint64_t size, InPlaceContent& content, int& error) {
    content.newSize = size;
    const std::uint64_t least = (size + kMaxChunks - 1) / kMaxChunks;
    content.chunkSize = std::max(kMinChunk, (least + kMinChunk - 1) / kMinChunk * kMinChunk);
    content.chunkHashes.clear();
    std::vector<char> buffer(kBlock);
    for (std::uint64_t from = 0; from < size; from += content.chunkSize) {
        std::uint64_t hash = 0;
        if (!HashRange(fd, from, std::min(content.chunkSize, size - from), buffer, hash)) {
            // A read that stops at end of file leaves errno at 0, so EIO is reported instead.
            error = errno != 0 ? errno : EIO;
            return false;
        }
        content.chunkHashes.push_back(hash);
    }
    return true;
}

// Remove first, so one object holds at most one record. A newline is refused because the record is
// read line by line.
bool LeftoverRecord::Enter(const std::string& path, const std::string& ledger) {
    Remove();
    if (path.empty() || path.front() != '/' || path.find('\n') != std::string::npos ||
        !CreatePrivateFolders(ledger))
        return false;
    std::string name = ledger + "/" + std::string(kRecordPrefix) + "XXXXXX" + std::string(kRecordSuffix);
    // mkostemps keeps the .txt suffix after the XXXXXX, so the name still passes IsRecordName.
    const int fd = mkostemps(name.data(), static_cast<int>(kRecordSuffix.size()), O_CLOEXEC);
    if (fd < 0)
        return false;
    // Locked before a byte is in it: a record with content and no lock is a dead maker's.
    std::string content(kMagic);
    content += path;
    content += '\n';
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !WriteAll(fd, content)) {
        unlink(name.c_str());
        close(fd);
        return false;
    }
    m_fd = fd;
    m_recordPath = std::move(name);
    return true;
}

// The record is synced before returning, so it is on disk before the target is touched.
bool LeftoverRecord::EnterInPlaceWrite(const std::string& target, const std::string& kept,
                                       unsigned long long device, unsigned long long inode,
                                       const InPlaceContent& inPlace, const std::string& ledger) {
    Remove();
    if (!SafeLine(target) || !SafeLine(kept) || !CreatePrivateFolders(ledger))
        return false;
    std::string name = ledger + "/" + std::string(kRecordPrefix) + "XXXXXX" + std::string(kRecordSuffix);
    const int fd = mkostemps(name.data(), static_cast<int>(kRecordSuffix.size()), O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string content(kInPlaceMagic);
    content += target + "\n" + kept + "\n" + std::to_string(device) + " " + std::to_string(inode) + "\n";
    content += std::to_string(inPlace.oldSize) + " " + std::to_string(inPlace.newSize) + " " +
               std::to_string(inPlace.chunkSize) + "\n";
    for (std::size_t i = 0; i < inPlace.chunkHashes.size(); ++i) {
        // 24 bytes hold a space, 16 hex digits and the terminator.
        char hex[24];
        std::snprintf(hex, sizeof hex, i == 0 ? "%llx" : " %llx",
                      static_cast<unsigned long long>(inPlace.chunkHashes[i]));
        content += hex;
    }
    content += '\n';
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !WriteAll(fd, content) || fsync(fd) != 0) {
        unlink(name.c_str());
        close(fd);
        return false;
    }
    m_fd = fd;
    m_recordPath = std::move(name);
    return true;
}

// Steps are appended as lines; ParseInPlaceRecord reads back only the last one.
bool LeftoverRecord::MarkStep(const char* step) {
    if (m_fd < 0)
        return false;
    return WriteAll(m_fd, std::string(step) + "\n") && fsync(m_fd) == 0;
}

void LeftoverRecord::Remove() {
    if (m_fd < 0)
        return;
    // Removed while still locked: nobody takes it for a dead maker's in between.
    unlink(m_recordPath.c_str());
    close(m_fd);
    m_fd = -1;
    m_recordPath.clear();
}

void LeftoverRecord::Swap(LeftoverRecord& other) noexcept {
    std::swap(m_fd, other.m_fd);
    m_recordPath.swap(other.m_recordPath);
}

// Names are collected before any record is removed, so unlinking does not disturb readdir. The
// count covers removed files and folders only, not settled in-place writes.
int RemoveLeftoverFiles(const std::string& ledger, std::vector<std::u16string>* notes,
                        std::vector<std::string>* mended) {
    DIR* dir = opendir(ledger.c_str());
    if (!dir)
        return 0;
    std::vector<std::string> records;
    while (dirent* entry = readdir(dir))
        if (IsRecordName(entry->d_name))
            records.emplace_back(entry->d_name);
    const int folderFd = dirfd(dir);
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    for (const std::string& record : records) {
        const int fd =
            openat(folderFd, record.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat st {};
        // A live maker holds its record locked.
        const bool dead = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                          flock(fd, LOCK_EX | LOCK_NB) == 0;
        // A record that is empty and less than 60 s old may be one whose maker has not yet locked
        // it. At 90 s it is processed, names nothing, and is deleted.
        if (!dead || (st.st_size == 0 && now - st.st_mtime < kEmptyRecordSeconds)) {
            close(fd);
            continue;
        }
        if (const auto write = ParseInPlaceRecord(ReadRecord(fd, st))) {
            SettleInPlaceWrite(*write, notes, mended);
            unlinkat(folderFd, record.c_str(), 0);
            close(fd);
            continue;
        }
        const std::string path = NamedPath(fd, st);
        struct stat file {};
        // Only regular files owned by this user are unlinked, and lstat keeps a symlink from being
        // followed. Folders go only when they bear a temporary name.
        if (!path.empty() && lstat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode) &&
            file.st_uid == geteuid() && unlink(path.c_str()) == 0)
            ++removed;
        else if (!path.empty() && S_ISDIR(file.st_mode) && file.st_uid == geteuid() && IsTempFolderName(path))
            removed += RemoveFolderTree(path) ? 1 : 0;
        // Removed while locked: a second start looking at the same time leaves it alone.
        unlinkat(folderFd, record.c_str(), 0);
        close(fd);
    }
    closedir(dir);
    return removed;
}

} // namespace qv
