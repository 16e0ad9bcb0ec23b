#include "platform/NewFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/FaultPoint.h"
#include "platform/FileCopy.h"

namespace qv {

bool NewFile::Fail(int error) {
    m_errorNumber = error;
    Discard();
    return false;
}

bool NewFile::Open(const std::string& path, unsigned mode) {
    Discard();
    m_errorNumber = 0;
    m_placed = false;
    const std::size_t slash = path.rfind('/');
    m_name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string folder =
        slash == std::string::npos ? std::string(".") : path.substr(0, std::max<std::size_t>(slash, 1));
    if (m_name.empty() || m_name == "." || m_name == "..")
        return Fail(EISDIR);
    m_folderFd = FileOperationFails() ? -1 : open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd < 0)
        return Fail(errno);
    if (folder.front() != '/') {
        char current[PATH_MAX];
        folder = getcwd(current, sizeof current) ? std::string(current) + "/" + folder : std::string();
    }
    m_folder = folder;
    // Unnamed: a writer killed before the commit leaves nothing in the folder. A name is entered
    // before it exists: a kill in between leaves a record of nothing.
    std::string name;
    int error = 0;
    m_fd = OpenTempFileIn(
        m_folderFd, mode,
        [this](const std::string& tried) {
            if (!m_folder.empty())
                m_record.Enter(m_folder + (m_folder.back() == '/' ? "" : "/") + tried);
        },
        name, error);
    if (m_fd < 0)
        return Fail(error);
    m_unnamed = name.empty();
    if (!m_unnamed)
        m_tempName = std::move(name);
    return true;
}

bool NewFile::CopyFrom(int fd, std::uint64_t offset, std::uint64_t length) {
    if (m_fd < 0)
        return Fail(EBADF);
    int error = 0;
    if (FileOperationFails())
        return Fail(errno);
    if (!CopyFileBytes(fd, offset, m_fd, length, error))
        return Fail(error);
    return true;
}

// The content under the target's name, only where none is: the unnamed file is linked there
// (a name taken fails the link), a named one renamed without replacing.
bool NewFile::Named() {
    if (m_unnamed) {
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
        if (FileOperationFails())
            return false;
        if (linkat(AT_FDCWD, self.c_str(), m_folderFd, m_name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        // Without /proc the descriptor itself can be linked, given the capability for it.
        return errno == ENOENT && linkat(m_fd, "", m_folderFd, m_name.c_str(), AT_EMPTY_PATH) == 0;
    }
    if (FileOperationFails())
        return false;
    if (renameat2(m_folderFd, m_tempName.c_str(), m_folderFd, m_name.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a second name, then the temporary one goes.
    if (linkat(m_folderFd, m_tempName.c_str(), m_folderFd, m_name.c_str(), 0) != 0)
        return false;
    unlinkat(m_folderFd, m_tempName.c_str(), 0);
    return true;
}

bool NewFile::Commit() {
    if (m_fd < 0)
        return Fail(EBADF);
    if (FileOperationFails() || fsync(m_fd) != 0)
        return Fail(errno);
    if (!Named())
        return Fail(errno);
    m_placed = true;
    m_tempName.clear();
    m_record.Remove();
    CloseQuietly(m_fd);
    // The new name reaches the disk with the folder.
    const int folderSync = !FileOperationFails() && fsync(m_folderFd) == 0 ? 0 : errno;
    CloseQuietly(m_folderFd);
    if (folderSync != 0 && !FolderSyncUnsupported(folderSync)) {
        m_errorNumber = folderSync;
        return false;
    }
    return true;
}

void NewFile::Discard() {
    CloseQuietly(m_fd);
    if (!m_tempName.empty()) {
        const int saved = errno;
        unlinkat(m_folderFd, m_tempName.c_str(), 0);
        errno = saved;
        m_tempName.clear();
    }
    m_record.Remove();
    CloseQuietly(m_folderFd);
    m_unnamed = false;
}

} // namespace qv
