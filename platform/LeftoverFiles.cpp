#include "platform/LeftoverFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

constexpr std::string_view kMagic = "Quorvin leftover 1\n";
constexpr std::string_view kInPlaceMagic = "Quorvin in-place write 1\n";
constexpr std::string_view kRecordPrefix = "record-";
constexpr std::string_view kRecordSuffix = ".txt";
constexpr std::size_t kMaxRecord = 8192;
// A record still empty this long after it was made belongs to a maker killed as it made it.
constexpr std::time_t kEmptyRecordSeconds = 60;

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

bool IsRecordName(std::string_view name) {
    return name.size() > kRecordPrefix.size() + kRecordSuffix.size() && name.starts_with(kRecordPrefix) &&
           name.ends_with(kRecordSuffix);
}

// The path a record names; empty for one that is no whole record.
std::string NamedPath(int fd, const struct stat& st) {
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

std::string ReadRecord(int fd, const struct stat& st) {
    if (st.st_size <= 0 || static_cast<std::size_t>(st.st_size) > kMaxRecord)
        return {};
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    if (pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) ||
        bytes.back() != '\n')
        return {};
    return bytes;
}

// What an in-place record says: the file, its copy, the file's identity and the last step.
struct InPlaceWrite {
    std::string target;
    std::string kept;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    std::string step = "copying";
};

std::optional<InPlaceWrite> ParseInPlaceRecord(const std::string& bytes) {
    if (!std::string_view(bytes).starts_with(kInPlaceMagic))
        return std::nullopt;
    std::vector<std::string> lines;
    std::size_t at = kInPlaceMagic.size();
    while (at < bytes.size()) {
        const std::size_t end = bytes.find('\n', at);
        lines.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    if (lines.size() < 3 || !SafeLine(lines[0]) || !SafeLine(lines[1]))
        return std::nullopt;
    InPlaceWrite write;
    write.target = lines[0];
    write.kept = lines[1];
    if (std::sscanf(lines[2].c_str(), "%llu %llu", &write.device, &write.inode) != 2)
        return std::nullopt;
    if (lines.size() > 3)
        write.step = lines.back();
    return write;
}

// A folder of a copy cut short has a temporary name (RandomTempName): no other folder goes.
bool IsTempFolderName(const std::string& path) {
    const std::string name = path.substr(path.rfind('/') + 1);
    return name.size() > 8 && name.starts_with(".qv-") && name.ends_with(".tmp");
}

bool RemoveFolderTree(const std::string& path) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
    return !error;
}

bool IsOwnRegularFile(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
}

// Copies kept over target whole; false (target as the failure left it) when it cannot.
bool PutBack(const InPlaceWrite& write) {
    const int from = open(write.kept.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (from < 0)
        return false;
    const int to = open(write.target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    struct stat keptStat {
    }, targetStat{};
    bool ok = to >= 0 && fstat(from, &keptStat) == 0 && fstat(to, &targetStat) == 0 &&
              S_ISREG(targetStat.st_mode) &&
              static_cast<unsigned long long>(targetStat.st_dev) == write.device &&
              static_cast<unsigned long long>(targetStat.st_ino) == write.inode;
    int error = 0;
    ok = ok && CopyFileBytes(from, 0, to, static_cast<std::uint64_t>(keptStat.st_size), error) &&
         ftruncate(to, keptStat.st_size) == 0 && fsync(to) == 0;
    if (to >= 0)
        close(to);
    close(from);
    return ok;
}

// A dead maker's in-place write: the copy goes back over a file cut in its write; the copy goes.
void SettleInPlaceWrite(const InPlaceWrite& write, std::vector<std::u16string>* notes) {
    if (!IsOwnRegularFile(write.kept))
        return;
    if (write.step == "writing") {
        if (!PutBack(write)) {
            if (notes)
                notes->push_back(NativeToPath("The save of " + write.target +
                                              " was cut short when the program was ended; the file may "
                                              "not be whole. Its earlier content is kept in " +
                                              write.kept + "."));
            return;
        }
        if (notes)
            notes->push_back(NativeToPath("The save of " + write.target +
                                          " was cut short when the program was ended; the file's earlier "
                                          "content was put back."));
    }
    unlink(write.kept.c_str());
}

} // namespace

std::string LeftoverLedgerFolder() {
    return XdgStateHome() + "/" + U8(kProductFolderName) + "/leftovers";
}

bool LeftoverRecord::Enter(const std::string& path, const std::string& ledger) {
    Remove();
    if (path.empty() || path.front() != '/' || path.find('\n') != std::string::npos ||
        !CreatePrivateFolders(ledger))
        return false;
    std::string name = ledger + "/" + std::string(kRecordPrefix) + "XXXXXX" + std::string(kRecordSuffix);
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

bool LeftoverRecord::EnterInPlaceWrite(const std::string& target, const std::string& kept,
                                       unsigned long long device, unsigned long long inode,
                                       const std::string& ledger) {
    Remove();
    if (!SafeLine(target) || !SafeLine(kept) || !CreatePrivateFolders(ledger))
        return false;
    std::string name = ledger + "/" + std::string(kRecordPrefix) + "XXXXXX" + std::string(kRecordSuffix);
    const int fd = mkostemps(name.data(), static_cast<int>(kRecordSuffix.size()), O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string content(kInPlaceMagic);
    content += target + "\n" + kept + "\n" + std::to_string(device) + " " + std::to_string(inode) + "\n";
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !WriteAll(fd, content) || fsync(fd) != 0) {
        unlink(name.c_str());
        close(fd);
        return false;
    }
    m_fd = fd;
    m_recordPath = std::move(name);
    return true;
}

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

int RemoveLeftoverFiles(const std::string& ledger, std::vector<std::u16string>* notes) {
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
        if (!dead || (st.st_size == 0 && now - st.st_mtime < kEmptyRecordSeconds)) {
            close(fd);
            continue;
        }
        if (const auto write = ParseInPlaceRecord(ReadRecord(fd, st))) {
            SettleInPlaceWrite(*write, notes);
            unlinkat(folderFd, record.c_str(), 0);
            close(fd);
            continue;
        }
        const std::string path = NamedPath(fd, st);
        struct stat file {};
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
