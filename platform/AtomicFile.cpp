#include "platform/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <climits>

#include <fcntl.h>
#include <grp.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/AbsolutePath.h"
#include "platform/FaultPoint.h"
#include "platform/FileCopy.h"
#include "platform/Folders.h"
#include "platform/SystemError.h"
#include "platform/Utf.h"

namespace qv {

namespace {

std::atomic<bool> g_unnamedAllowed{true};

} // namespace

std::string RandomTempName() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[10];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // Early boot without entropy: the name need not be secret, only unlikely to collide.
        unsigned seed = static_cast<unsigned>(std::time(nullptr)) ^ static_cast<unsigned>(getpid() << 16);
        for (auto& b : bytes)
            b = static_cast<unsigned char>(rand_r(&seed));
    }
    std::string name = ".qv-";
    for (unsigned char b : bytes)
        name += kLetters[b % (sizeof kLetters - 1)];
    name += ".tmp";
    return name;
}

bool FolderSyncUnsupported(int error) {
    return error == EINVAL || error == EROFS;
}

namespace {

// Closes fd and keeps errno as it was.
} // namespace

namespace {

// folder made absolute against the current folder, as the kernel resolved it on opening (no
// ".." is resolved as text: it may follow a link); empty when the current folder cannot be read.
std::string AbsoluteFolder(const std::string& folder) {
    if (!folder.empty() && folder.front() == '/')
        return folder;
    char current[PATH_MAX];
    if (!getcwd(current, sizeof current))
        return {};
    return folder == "." ? std::string(current) : std::string(current) + "/" + folder;
}

// Whether a new file of this user can take the file's owner and group.
bool CanKeepOwner(const struct stat& st) {
    if (geteuid() == 0)
        return true;
    if (st.st_uid != geteuid())
        return false;
    if (st.st_gid == getegid())
        return true;
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
    if (count <= 0 || getgroups(count, groups.data()) != count)
        return false;
    return std::find(groups.begin(), groups.end(), st.st_gid) != groups.end();
}

// The names of a file's extended attributes (of path, or of fd when path is empty); a file
// system without them has none.
bool ListAttributes(const std::string& path, int fd, std::vector<std::string>& names, int& error) {
    names.clear();
    std::vector<char> buffer;
    for (;;) {
        const ssize_t size = path.empty() ? flistxattr(fd, nullptr, 0) : listxattr(path.c_str(), nullptr, 0);
        if (size < 0) {
            if (errno == ENOTSUP)
                return true;
            error = errno;
            return false;
        }
        buffer.resize(static_cast<std::size_t>(size) + 1);
        const ssize_t got = path.empty() ? flistxattr(fd, buffer.data(), buffer.size())
                                         : listxattr(path.c_str(), buffer.data(), buffer.size());
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0) {
            error = errno;
            return false;
        }
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            const std::string name(buffer.data() + at);
            at += name.size() + 1;
            if (!name.empty())
                names.push_back(name);
        }
        return true;
    }
}

// An attribute that is part of what the user set on the file (its ACL, its user attributes),
// not one the system gives each file by its own rules (a security label).
bool UsersAttribute(const std::string& name) {
    return name.starts_with("user.") || name.starts_with("system.posix_acl_");
}

bool ReadAttribute(const std::string& path, const std::string& name, std::string& value) {
    for (;;) {
        const ssize_t size = getxattr(path.c_str(), name.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return false;
        value.resize(static_cast<std::size_t>(got));
        return true;
    }
}

} // namespace

void AtomicFile::EnterTempName(const std::string& name) {
    if (m_absoluteFolder.empty()) {
        m_tempRecord.Remove();
        return;
    }
    std::string path = m_absoluteFolder;
    if (path.back() != '/')
        path += '/';
    // Without a ledger the save goes on as before: only a kill would leave the file.
    m_tempRecord.Enter(path + name);
}

std::string ReplacedFile(const std::string& path) {
    struct stat st;
    std::string resolved;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && RealPath(path, resolved))
        return resolved;
    return path;
}

AtomicFile::~AtomicFile() {
    Discard();
}

bool AtomicFile::Fail(std::string_view step, const std::string& path, int error) {
    m_errorNumber = error;
    m_errorText = NativeToPath(std::string(step) + " " + path + ": ") + SystemErrorText(error);
    return false;
}

bool AtomicFile::Open(std::u16string_view path, unsigned createMode) {
    return Open(PathToNative(path), createMode);
}

bool AtomicFile::Open(const std::string& path, unsigned createMode) {
    Discard();
    m_errorNumber = 0;
    m_errorText.clear();
    m_replaced = false;
    m_oldContentPutBack = false;
    if (path.empty())
        return Fail("cannot write", path, ENOENT);
    m_target = ReplacedFile(path);
    const std::size_t slash = m_target.rfind('/');
    m_folder =
        slash == std::string::npos ? std::string(".") : m_target.substr(0, std::max<std::size_t>(slash, 1));
    if (slash == m_target.size() - 1)
        return Fail("cannot write", m_target, EISDIR);
    m_folderFd = FileOperationFails() ? -1 : open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd < 0)
        return Fail("cannot write", m_target, errno);
    // Read now, while it names the folder opened: the current folder may change before Commit.
    m_absoluteFolder = AbsoluteFolder(m_folder);
    // A file with several names is one file: written in place, each name keeps it. So is a file
    // whose owner or group a new file could not take (the mode would mean other people).
    struct stat existing {};
    if (stat(m_target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        (existing.st_nlink > 1 || !CanKeepOwner(existing))) {
        CloseQuietly(m_folderFd);
        int error = 0;
        if (OpenInPlace(error))
            return true;
        // Not writable: it is replaced as the user asked (a read-only file saved anyway). Any
        // other failure fails the save: a new file would break the links.
        if (error != EACCES && error != EPERM && error != EROFS)
            return Fail("cannot write", m_target, error);
        m_folderFd = open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_folderFd < 0)
            return Fail("cannot write", m_target, errno);
    }
    // Unnamed: a writer killed before the rename leaves nothing in the folder.
    std::string name;
    int error = 0;
    m_fd = OpenTempFileIn(
        m_folderFd, createMode, [this](const std::string& tried) { EnterTempName(tried); }, name, error);
    if (m_fd >= 0) {
        m_unnamed = name.empty();
        if (!m_unnamed)
            m_tempName = std::move(name);
        return true;
    }
    m_tempRecord.Remove();
    CloseQuietly(m_folderFd);
    // A folder that may not be changed still lets a writable file in it be written.
    int inPlaceError = 0;
    if ((error == EACCES || error == EPERM) && OpenInPlace(inPlaceError))
        return true;
    return Fail("cannot create a file beside", m_target, error);
}

bool AtomicFile::OpenInPlace(int& error) {
    struct stat st;
    if (stat(m_target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISREG(st.st_mode) ? errno : EISDIR;
        return false;
    }
    const std::string folder = PathToNative(TempFolder());
    if (folder.empty()) {
        error = ENOENT;
        return false;
    }
    const int target = FileOperationFails() ? -1 : open(m_target.c_str(), O_RDWR | O_CLOEXEC);
    if (target < 0) {
        error = errno;
        return false;
    }
    int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string name = folder + "qv-XXXXXX";
        fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            unlink(name.c_str());
    }
    if (fd < 0) {
        error = errno;
        close(target);
        return false;
    }
    m_targetFd = target;
    m_fd = fd;
    m_unnamed = true;
    return true;
}

int AtomicFile::MakeKeptCopy(const struct stat& old, const InPlaceContent& identity, LeftoverRecord& record,
                             std::string& path, int& error) {
    // In the state folder, else beside the file when its folder may be written: never where a
    // reboot empties it.
    std::string target;
    if (!RealPath(m_target, target)) {
        error = errno;
        return -1;
    }
    const std::string besideFolder = target.substr(0, std::max<std::size_t>(target.rfind('/'), 1));
    error = 0;
    std::string tried;
    for (const std::string& folder : {KeptCopyFolder(), besideFolder}) {
        if (folder == KeptCopyFolder() && !CreatePrivateFolders(folder)) {
            error = errno;
            tried = folder;
            continue;
        }
        tried = folder;
        path = folder + (folder == besideFolder ? "/.qv-kept-XXXXXX" : "/kept-XXXXXX");
        const int kept = FileOperationFails() ? -1 : mkostemp(path.data(), O_CLOEXEC);
        if (kept < 0) {
            error = errno;
            continue;
        }
        // In the ledger before a byte is copied: a later start removes a copy a kill cut short
        // and puts a whole one back over a write a kill cut short.
        if (!record.EnterInPlaceWrite(target, path, static_cast<unsigned long long>(old.st_dev),
                                      static_cast<unsigned long long>(old.st_ino), identity)) {
            error = errno != 0 ? errno : EIO;
            close(kept);
            unlink(path.c_str());
            path = LeftoverLedgerFolder();
            return -1;
        }
        int copyError = 0;
        if (CopyFileBytes(m_targetFd, 0, kept, static_cast<std::uint64_t>(old.st_size), copyError) &&
            !FileOperationFails() && fsync(kept) == 0 && !FileOperationFails() && record.MarkStep("writing"))
            return kept;
        error = copyError != 0 ? copyError : errno;
        close(kept);
        unlink(path.c_str());
        record.Remove();
    }
    if (error == 0)
        error = EACCES;
    path = tried;
    return -1;
}

bool AtomicFile::WriteInPlace(struct stat* written) {
    struct stat content, old;
    if (fstat(m_fd, &content) != 0 || fstat(m_targetFd, &old) != 0)
        return FailCommit("cannot write", errno);
    // What tells the file this write leaves from one written since, for a later start.
    InPlaceContent identity;
    int error = 0;
    if (!HashInPlaceContent(m_fd, static_cast<std::uint64_t>(content.st_size), identity, error))
        return FailCommit("cannot write", error);
    identity.oldSize = static_cast<std::uint64_t>(old.st_size);
    // The old content is kept, synced, until the new one is whole in the file.
    LeftoverRecord record;
    std::string keptPath;
    const int kept = MakeKeptCopy(old, identity, record, keptPath, error);
    if (kept < 0) {
        FailCommit("cannot keep a copy of", error);
        if (!keptPath.empty())
            m_errorText += NativeToPath(" (in " + keptPath + ")");
        return false;
    }
    const auto put = [this](int from, off_t size, int& failure) {
        if (lseek(m_targetFd, 0, SEEK_SET) != 0) {
            failure = errno;
            return false;
        }
        if (!CopyFileBytes(from, 0, m_targetFd, static_cast<std::uint64_t>(size), failure))
            return false;
        if (FileOperationFails() || ftruncate(m_targetFd, size) != 0 || fsync(m_targetFd) != 0) {
            failure = errno;
            return false;
        }
        return true;
    };
    if (!put(m_fd, content.st_size, error)) {
        int restoreError = 0;
        const bool restored = put(kept, old.st_size, restoreError);
        close(kept);
        if (restored) {
            unlink(keptPath.c_str());
            record.Remove();
            if (written)
                fstat(m_targetFd, written);
            FailCommit("cannot write", error);
            m_oldContentPutBack = true;
            return false;
        }
        // Neither content is whole in the file: the copy stays where the user is told, and the
        // record, so that a later start puts it back.
        FailCommit("cannot write", error);
        m_errorText += NativeToPath("; its old content is kept in " + keptPath);
        return false;
    }
    record.MarkStep("written");
    close(kept);
    unlink(keptPath.c_str());
    record.Remove();
    if (written && fstat(m_targetFd, written) != 0)
        return FailCommit("cannot write", errno);
    return true;
}

bool AtomicFile::Write(const void* data, std::size_t length) {
    if (m_fd < 0)
        return Fail("cannot write", m_target, EBADF);
    const auto* bytes = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n =
            FileOperationFails() ? -1 : write(m_fd, bytes, std::min<std::size_t>(length, 1u << 30));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail("cannot write", m_target, errno);
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

bool AtomicFile::CopyFrom(int fd, std::uint64_t offset, std::uint64_t length) {
    if (m_fd < 0)
        return Fail("cannot write", m_target, EBADF);
    int error = 0;
    if (!CopyFileBytes(fd, offset, m_fd, length, error))
        return Fail("cannot write", m_target, error);
    return true;
}

// Gives the unnamed content a short name in the folder, just before the rename.
bool AtomicFile::LinkUnnamed(std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = RandomTempName();
        EnterTempName(name);
        if (FileOperationFails())
            return false;
        if (linkat(AT_FDCWD, self.c_str(), m_folderFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        // Without /proc the descriptor itself can be linked, given the capability for it.
        if (errno == ENOENT && linkat(m_fd, "", m_folderFd, name.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool AtomicFile::Commit(struct stat* written) {
    return PrepareCommit(m_sync, written) && FinishCommit(m_sync, written);
}

bool AtomicFile::FailCommit(std::string_view step, int error) {
    Discard();
    return Fail(step, m_target, error);
}

bool AtomicFile::PrepareCommit(bool sync, struct stat* written) {
    m_replaced = false;
    m_oldContentPutBack = false;
    if (m_fd < 0)
        return Fail("cannot write", m_target, EBADF);
    if (InPlace())
        return WriteInPlace(written);
    // The replaced file's owner, mode, ACL and extended attributes.
    struct stat st;
    m_replacesFile = stat(m_target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (m_replacesFile && !KeepAttributes(st))
        return false;
    if (FileOperationFails() || (sync && fsync(m_fd) != 0))
        return FailCommit("cannot write", errno);
    if (written && fstat(m_fd, written) != 0)
        return FailCommit("cannot write", errno);
    return true;
}

bool AtomicFile::KeepAttributes(struct stat& st) {
    std::vector<std::string> had, given;
    int error = 0;
    if (!ListAttributes(m_target, -1, had, error) || !ListAttributes({}, m_fd, given, error))
        return FailCommit("cannot read the attributes of", error);
    // What the new file got from its folder (a default ACL) and the old one did not have goes.
    for (const std::string& name : given)
        if (std::find(had.begin(), had.end(), name) == had.end() && fremovexattr(m_fd, name.c_str()) != 0 &&
            UsersAttribute(name))
            return FailCommit("cannot set the attributes of", errno);
    if (fchown(m_fd, st.st_uid, st.st_gid) != 0) {
        // Not our file to give away: the mode without set-id bits still holds.
        st.st_mode &= ~(S_ISUID | S_ISGID);
    }
    if (FileOperationFails() || fchmod(m_fd, st.st_mode & 07777) != 0)
        return FailCommit("cannot set the mode of", errno);
    // After the mode: an ACL sets the group's bits to its mask, as they were.
    std::string value;
    for (const std::string& name : had) {
        if (!ReadAttribute(m_target, name, value) || FileOperationFails() ||
            fsetxattr(m_fd, name.c_str(), value.data(), value.size(), 0) != 0) {
            if (UsersAttribute(name))
                return FailCommit("cannot keep the attribute " + name + " of", errno);
        }
    }
    return true;
}

bool AtomicFile::FinishCommit(bool syncFolder, struct stat* written) {
    if (InPlace()) {
        // Written and synced by the preparation.
        Discard();
        m_replaced = true;
        return true;
    }
    if (m_unnamed && !LinkUnnamed(m_tempName)) {
        const int error = errno;
        m_tempName.clear();
        return FailCommit("cannot create a file beside", error);
    }
    const int fd = m_fd;
    m_fd = -1;
    // The file's status is taken again once it has its name (a rename changes its status time).
    int status = written ? dup(fd) : -1;
    if (close(fd) != 0) {
        CloseQuietly(status);
        return FailCommit("cannot write", errno);
    }
    const std::size_t slash = m_target.rfind('/');
    const std::string name = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
    // Unsynced, the names are exchanged instead: a rename over a file makes ext4 write the new
    // data out at once, which would cost a file rewritten often more than its writing. The old
    // content then leaves with the temporary name.
    bool exchanged = false;
    if (!m_sync && m_replacesFile && !FileOperationFails() &&
        renameat2(m_folderFd, m_tempName.c_str(), m_folderFd, name.c_str(), RENAME_EXCHANGE) == 0) {
        exchanged = true;
        unlinkat(m_folderFd, m_tempName.c_str(), 0);
    }
    if (!exchanged &&
        (FileOperationFails() || renameat(m_folderFd, m_tempName.c_str(), m_folderFd, name.c_str()) != 0)) {
        CloseQuietly(status);
        return FailCommit("cannot replace", errno);
    }
    if (status >= 0)
        fstat(status, written);
    CloseQuietly(status);
    m_tempName.clear();
    m_tempRecord.Remove();
    m_replaced = true;
    // The rename reaches the disk with the folder. A file system that cannot sync folders
    // says so with EINVAL; any other failure means the new name may not last.
    const int folderSync = !FileOperationFails() && (!syncFolder || fsync(m_folderFd) == 0) ? 0 : errno;
    CloseQuietly(m_folderFd);
    if (folderSync != 0 && !FolderSyncUnsupported(folderSync))
        return Fail("cannot sync the folder of", m_target, folderSync);
    return true;
}

void AtomicFile::Discard() {
    CloseQuietly(m_fd);
    CloseQuietly(m_targetFd);
    if (!m_tempName.empty()) {
        const int saved = errno;
        unlinkat(m_folderFd, m_tempName.c_str(), 0);
        errno = saved;
        m_tempName.clear();
    }
    m_tempRecord.Remove();
    CloseQuietly(m_folderFd);
    m_unnamed = false;
}

void AllowUnnamedTempFiles(bool allow) {
    g_unnamedAllowed = allow;
}

int OpenTempFileIn(int folderFd, unsigned mode, const std::function<void(const std::string&)>& enter,
                   std::string& name, int& error) {
    const auto bits = static_cast<mode_t>(mode & 07777);
    name.clear();
    int fd = g_unnamedAllowed && !FileOperationFails()
                 ? openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, bits)
                 : -1;
    if (fd >= 0)
        return fd;
    // Not every file system has unnamed files: a short random name instead.
    error = errno;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string tried = RandomTempName();
        enter(tried);
        fd = FileOperationFails()
                 ? -1
                 : openat(folderFd, tried.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, bits);
        if (fd >= 0) {
            name = std::move(tried);
            return fd;
        }
        error = errno;
        if (error != EEXIST)
            break;
    }
    return -1;
}

void CloseQuietly(int& fd) {
    if (fd < 0)
        return;
    const int saved = errno;
    close(fd);
    fd = -1;
    errno = saved;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::u16string& errorText,
                         unsigned createMode) {
    AtomicFile file;
    if (file.Open(path, createMode) && file.Write(bytes) && file.Commit())
        return true;
    errorText = file.ErrorText();
    return false;
}

} // namespace qv
