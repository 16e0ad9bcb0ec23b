/*
 * Carries each xsl:result-document output from a temporary file to its target. Begin makes the
 * target's folder and a new, uniquely named temporary file beside it, entering that file in the
 * leftovers ledger before it exists. Refusal and RefusalOfAny ask the output check, the second
 * once more for every output begun. Commit then puts each file in place through PutInPlace, while
 * Discard (also run by the destructor) deletes them. The pending list is guarded by one mutex,
 * because Begin may be called from several transformation threads.
 */
#include "engine/xslt/LXSLSecondaryOutputs.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/util/OutputTarget.h"
#include "engine/xslt/LSaxonJavaVM.h"
#include "platform/AtomicFile.h"
#include "platform/SystemError.h"
#include "platform/Utf.h"

namespace {

// The parts are joined with colons: step "cannot write" and path "/a/b.xml" give "Unable to write
// output file to /a/b.xml: cannot write: " followed by the system's text for error.
std::u16string FailureText(const std::string& step, const std::string& path, int error) {
    return qv::Utf8ToUtf16("Unable to write output file to " + path + ": " + step) + u": " +
           qv::SystemErrorText(error);
}

// The temporary file takes the replaced file's mode and owner, reaches the disk, then its name;
// the folder is synced so that the name lasts.
bool PutInPlace(const std::string& temp, const std::string& target, std::u16string& errorText) {
    // The transformation already wrote the data through the temporary path; this descriptor serves
    // only fchown, fchmod and fsync.
    const int fd = open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        errorText = FailureText("cannot open its temporary file", target, errno);
        return false;
    }
    struct stat st {};
    // Owner and mode are copied only from an existing regular file; a new target keeps the mode
    // the temporary file got when Begin created it (0666 less the umask).
    if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        // Not our file to give away: the mode without set-id bits still holds.
        if (fchown(fd, st.st_uid, st.st_gid) != 0)
            st.st_mode &= ~(S_ISUID | S_ISGID);
        // The mask keeps the permission, sticky and set-id bits and drops the file-type bits of
        // st_mode.
        if (fchmod(fd, st.st_mode & 07777) != 0) {
            errorText = FailureText("cannot set the mode of it", target, errno);
            close(fd);
            return false;
        }
    }
    // The data reaches the disk before the rename, so the target's name never points at contents
    // that are not yet written.
    if (fsync(fd) != 0) {
        errorText = FailureText("cannot write", target, errno);
        close(fd);
        return false;
    }
    close(fd);
    if (rename(temp.c_str(), target.c_str()) != 0) {
        errorText = FailureText("cannot replace", target, errno);
        return false;
    }
    // Syncing the folder makes the rename last; a folder that cannot be opened is not reported,
    // and an error that FolderSyncUnsupported accepts counts as success.
    const auto [folder, name] = SplitFolder(target);
    if (const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folderFd >= 0) {
        // errno is saved before close, which could change it.
        const int synced = fsync(folderFd) == 0 ? 0 : errno;
        close(folderFd);
        if (synced != 0 && !qv::FolderSyncUnsupported(synced)) {
            errorText = FailureText("cannot sync the folder of", target, synced);
            return false;
        }
    }
    return true;
}

} // namespace

std::u16string LXSLSecondaryOutputs::Refusal(JNIEnv* env, const std::u16string& path) const {
    return m_check.Refusal(env, path);
}

bool LXSLSecondaryOutputs::Begin(const std::u16string& path, std::u16string& tempPath,
                                 std::u16string& errorText) {
    // Each Pending is held by a unique_ptr, so it stays at one address, record included, while
    // m_pending grows.
    auto pending = std::make_unique<Pending>();
    pending->path = path;
    // The target is the file behind a link, so the link itself stays.
    pending->target = qv::ReplacedFile(qv::PathToNative(path));
    const std::string folder = SplitFolder(pending->target).first;
    // A result document may name folders that do not exist yet: they are made first.
    std::error_code made;
    // A folder that already exists is no error; the error_code form reports a failure instead of
    // throwing.
    std::filesystem::create_directories(folder, made);
    if (made) {
        errorText = FailureText("cannot create its folder", pending->target, made.value());
        return false;
    }
    // The loop starts at EEXIST so that it runs at least once. It draws a new name only while the
    // last one collided, up to 100 times; any other error ends it at once.
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        // In the root folder this avoids a name beginning with "//".
        pending->temp = (folder == "/" ? std::string() : folder) + "/" + qv::RandomTempName();
        // Entered before it exists: a kill in between leaves a record of nothing.
        pending->record.Enter(pending->temp);
        // O_EXCL ensures that this call made the file. It is closed at once, because the
        // transformation writes to it through tempPath.
        const int fd = open(pending->temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            tempPath = qv::NativeToPath(pending->temp);
            std::lock_guard lock(m_mutex);
            m_pending.push_back(std::move(pending));
            return true;
        }
        error = errno;
    }
    errorText = FailureText("cannot create a file beside it", pending->target, error);
    return false;
}

std::u16string LXSLSecondaryOutputs::RefusalOfAny(JNIEnv* env) {
    // The paths are copied under the lock, and the check runs after the lock is released, so the
    // check (which gets env) never holds m_mutex.
    std::vector<std::u16string> paths;
    {
        std::lock_guard lock(m_mutex);
        for (const std::unique_ptr<Pending>& pending : m_pending)
            paths.push_back(pending->path);
    }
    for (const std::u16string& path : paths)
        if (std::u16string refusal = m_check.Refusal(env, path); !refusal.empty())
            return refusal;
    return {};
}

// Every pending output is attempted, and only the first failure's text is kept. The list is
// cleared at the end, so the destructor's Discard then finds nothing.
bool LXSLSecondaryOutputs::Commit(std::u16string& errorText) {
    std::lock_guard lock(m_mutex);
    bool ok = true;
    for (const std::unique_ptr<Pending>& pending : m_pending) {
        std::u16string failure;
        if (!PutInPlace(pending->temp, pending->target, failure)) {
            // When only the folder sync failed, the rename has already happened; this unlink then
            // finds no file, and the target is already replaced.
            unlink(pending->temp.c_str());
            if (ok)
                errorText = failure;
            ok = false;
        }
        pending->record.Remove();
    }
    m_pending.clear();
    return ok;
}

// Uncommitted outputs are deleted here, so each target keeps its old contents.
void LXSLSecondaryOutputs::Discard() {
    std::lock_guard lock(m_mutex);
    for (const std::unique_ptr<Pending>& pending : m_pending) {
        unlink(pending->temp.c_str());
        pending->record.Remove();
    }
    m_pending.clear();
}
