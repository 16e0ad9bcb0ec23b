#include "platform/LeftoverFiles.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Folders.h"
#include "platform/Utf.h"

namespace qv {

namespace {

constexpr std::string_view kMagic = "Quorvin leftover 1\n";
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

int RemoveLeftoverFiles(const std::string& ledger) {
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
        const std::string path = NamedPath(fd, st);
        struct stat file {};
        if (!path.empty() && lstat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode) &&
            file.st_uid == geteuid() && unlink(path.c_str()) == 0)
            ++removed;
        // Removed while locked: a second start looking at the same time leaves it alone.
        unlinkat(folderFd, record.c_str(), 0);
        close(fd);
    }
    closedir(dir);
    return removed;
}

} // namespace qv
