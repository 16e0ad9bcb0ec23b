#include "engine/batch/GrowingFileSaver.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/SystemError.h"
#include "platform/Utf.h"

namespace qv::batch {

namespace {

std::uint64_t TotalLength(const std::vector<std::string_view>& pieces) {
    std::uint64_t total = 0;
    for (std::string_view piece : pieces)
        total += piece.size();
    return total;
}

bool WriteAt(int fd, std::uint64_t& offset, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

// True when nobody but us has the file open: a write lease is granted only then. Readers open
// the file by its own name, so once it is the spare nobody new can come.
bool OnlyWeHaveItOpen(int fd) {
    if (fcntl(fd, F_SETLEASE, F_WRLCK) != 0)
        return false;
    fcntl(fd, F_SETLEASE, F_UNLCK);
    return true;
}

// The file at path, opened for writing and locked, before it becomes a spare; -1 when it cannot
// be (then it must not become one).
int OpenLocked(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The letters mkostemp puts in place of the six X.
bool IsTempSuffix(std::string_view text) {
    return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

constexpr std::string_view kSpareMark = ".qv-";

mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

GrowingFileSaver::~GrowingFileSaver() {
    Reset();
}

void GrowingFileSaver::Reset() {
    // Removed while still locked: nobody takes it for a stale one in between.
    if (!m_spareName.empty())
        unlink(m_spareName.c_str());
    if (m_spareFd >= 0)
        close(m_spareFd);
    m_spareFd = -1;
    m_spareName.clear();
    m_spareGrown = 0;
}

bool GrowingFileSaver::WriteFrom(int fd, std::uint64_t offset, const std::vector<std::string_view>& grown,
                                 const std::vector<std::string_view>& end) {
    std::uint64_t skip = offset;
    for (std::string_view piece : grown) {
        if (skip >= piece.size()) {
            skip -= piece.size();
            continue;
        }
        if (!WriteAt(fd, offset, piece.substr(static_cast<std::size_t>(skip))))
            return false;
        skip = 0;
    }
    for (std::string_view piece : end)
        if (!WriteAt(fd, offset, piece))
            return false;
    return ftruncate(fd, static_cast<off_t>(offset)) == 0;
}

bool GrowingFileSaver::Save(const std::u16string& path, const std::vector<std::string_view>& grown,
                            const std::vector<std::string_view>& end, std::u16string& errorText) {
    const std::string native = qv::PathToNative(path);
    if (native != m_path) {
        Reset();
        m_path = native;
        m_fileIsOurs = false;
        m_fileGrown = 0;
    }
    struct stat st;
    const bool exists = lstat(native.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        // A link or something else: replaced the ordinary way, which follows links.
        Reset();
        m_fileIsOurs = false;
        qv::AtomicFile file;
        file.SetSync(false);
        bool ok = file.Open(native);
        for (std::string_view piece : grown)
            ok = ok && file.Write(piece);
        for (std::string_view piece : end)
            ok = ok && file.Write(piece);
        if (ok && file.Commit())
            return true;
        errorText = file.ErrorText();
        return false;
    }

    const std::uint64_t grownLength = TotalLength(grown);
    if (m_spareFd >= 0 && exists && m_spareGrown <= grownLength) {
        // One descriptor per file: the lease counts every other open. The file in place is
        // locked before it becomes the spare.
        const bool written = OnlyWeHaveItOpen(m_spareFd) && WriteFrom(m_spareFd, m_spareGrown, grown, end);
        const int fileFd = written ? OpenLocked(native) : -1;
        if (fileFd >= 0 &&
            renameat2(AT_FDCWD, m_spareName.c_str(), AT_FDCWD, native.c_str(), RENAME_EXCHANGE) == 0) {
            // The file that was in place is the spare now; the new version keeps no lock.
            close(m_spareFd);
            m_spareFd = fileFd;
            m_spareGrown = m_fileIsOurs ? m_fileGrown : 0;
            m_fileGrown = grownLength;
            m_fileIsOurs = true;
            return true;
        }
        if (fileFd >= 0)
            close(fileFd);
    }
    Reset();
    return SaveWhole(path, grown, end, errorText);
}

bool GrowingFileSaver::SaveWhole(const std::u16string& path, const std::vector<std::string_view>& grown,
                                 const std::vector<std::string_view>& end, std::u16string& errorText) {
    const std::string& native = m_path;
    const std::size_t slash = native.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : native.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
    std::string temp = folder + "." + name + std::string(kSpareMark) + "XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    auto fail = [&](int error) {
        errorText = u"Cannot write " + path + u": " + qv::SystemErrorText(error);
        return false;
    };
    if (fd < 0)
        return fail(errno);
    // Locked before a byte is in it: only a killed saver leaves an unlocked one with content.
    flock(fd, LOCK_EX | LOCK_NB);
    struct stat st;
    const bool replaces = stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (replaces) {
        if (fchown(fd, st.st_uid, st.st_gid) != 0)
            st.st_mode &= ~(S_ISUID | S_ISGID);
    }
    const bool written =
        fchmod(fd, replaces ? st.st_mode & 07777 : NewFileMode()) == 0 && WriteFrom(fd, 0, grown, end);
    const int error = errno;
    if (!written) {
        close(fd);
        unlink(temp.c_str());
        return fail(error);
    }
    const int fileFd = replaces ? OpenLocked(native) : -1;
    if (fileFd >= 0 && renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, native.c_str(), RENAME_EXCHANGE) == 0) {
        // The old file leaves with the temporary name and serves as the spare.
        m_spareName = temp;
        m_spareFd = fileFd;
        m_spareGrown = m_fileIsOurs ? m_fileGrown : 0;
    } else {
        if (fileFd >= 0)
            close(fileFd);
        if (rename(temp.c_str(), native.c_str()) != 0) {
            const int renameError = errno;
            unlink(temp.c_str());
            close(fd);
            return fail(renameError);
        }
    }
    close(fd);
    m_fileGrown = TotalLength(grown);
    m_fileIsOurs = true;
    return true;
}

int GrowingFileSaver::RemoveStaleSpares(const std::u16string& path, std::string_view start) {
    const std::string native = qv::PathToNative(path);
    const std::size_t slash = native.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : native.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
    if (name.empty())
        return 0;
    const std::string prefix = "." + name + std::string(kSpareMark);
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    std::vector<std::string> candidates;
    while (dirent* entry = readdir(dir)) {
        const std::string_view entryName = entry->d_name;
        if (entryName.size() == prefix.size() + 6 && entryName.substr(0, prefix.size()) == prefix &&
            IsTempSuffix(entryName.substr(prefix.size())))
            candidates.emplace_back(entryName);
    }
    const int folderFd = dirfd(dir);
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    for (const std::string& candidate : candidates) {
        const int fd =
            openat(folderFd, candidate.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat st;
        // A live saver holds its spare locked.
        bool stale = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                     st.st_nlink == 1 && flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (stale && st.st_size == 0) {
            stale = now - st.st_mtime >= 60;
        } else if (stale) {
            std::string head(start.size(), '\0');
            stale =
                pread(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) && head == start;
        }
        // Removed while locked: a second run looking at the same time leaves it alone.
        if (stale && unlinkat(folderFd, candidate.c_str(), 0) == 0)
            ++removed;
        close(fd);
    }
    closedir(dir);
    return removed;
}

} // namespace qv::batch
