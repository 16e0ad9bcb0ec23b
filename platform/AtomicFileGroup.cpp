#include "platform/AtomicFileGroup.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FaultPoint.h"

namespace qv {

namespace {

// Each pending file holds two descriptors (its content, and its folder or, written in place, the
// file itself): a quarter of what the process may open, within bounds.
std::size_t CapacityFromLimit() {
    struct rlimit limit {};
    rlim_t open = 1024;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        open = limit.rlim_cur;
    return std::clamp<std::size_t>(static_cast<std::size_t>(open / 8), 4, 1024);
}

} // namespace

AtomicFileGroup::AtomicFileGroup() : m_capacity(CapacityFromLimit()) {}

AtomicFileGroup::~AtomicFileGroup() = default;

void AtomicFileGroup::Add(AtomicFile& file) {
    auto taken = std::make_unique<AtomicFile>();
    std::swap(taken->m_fd, file.m_fd);
    std::swap(taken->m_folderFd, file.m_folderFd);
    std::swap(taken->m_targetFd, file.m_targetFd);
    std::swap(taken->m_unnamed, file.m_unnamed);
    std::swap(taken->m_sync, file.m_sync);
    taken->m_target = file.m_target;
    taken->m_folder = file.m_folder;
    taken->m_absoluteFolder = file.m_absoluteFolder;
    std::swap(taken->m_tempName, file.m_tempName);
    taken->m_tempRecord.Swap(file.m_tempRecord);
    file.Discard();
    m_pending.push_back(std::move(taken));
}

std::vector<AtomicFileGroup::Failure>
AtomicFileGroup::Commit(const std::function<std::u16string(const std::string& target)>& refusal) {
    std::vector<std::unique_ptr<AtomicFile>> files = std::move(m_pending);
    m_pending.clear();
    std::vector<bool> failed(files.size(), false);
    auto fail = [&](std::size_t i) {
        failed[i] = true;
        files[i]->Discard();
    };

    // Mode and owner first: the content is then whole on disk as it will be named.
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!files[i]->PrepareCommit(false, nullptr))
            fail(i);

    // One sync of each file system holding contents. It reports a write error of any file there
    // since the descriptor was opened; then each content is synced on its own, which tells whose
    // it was. Each content is then checked for a write error of its own. A file written in place
    // already is, synced: its temporary content is left out.
    std::map<dev_t, std::vector<std::size_t>> byDevice;
    for (std::size_t i = 0; i < files.size(); ++i) {
        struct stat st;
        if (failed[i] || files[i]->InPlace())
            continue;
        if (fstat(files[i]->m_fd, &st) != 0) {
            files[i]->Fail("cannot write", files[i]->m_target, errno);
            fail(i);
            continue;
        }
        byDevice[st.st_dev].push_back(i);
    }
    for (const auto& [device, members] : byDevice) {
        const bool synced = !FileOperationFails() && syncfs(files[members.front()]->m_fd) == 0;
        for (std::size_t i : members) {
            const int fd = files[i]->m_fd;
            const bool whole = synced ? sync_file_range(fd, 0, 0,
                                                        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                                            SYNC_FILE_RANGE_WAIT_AFTER) == 0
                                      : !FileOperationFails() && fsync(fd) == 0;
            if (!whole) {
                files[i]->Fail("cannot write", files[i]->m_target, errno);
                fail(i);
            }
        }
    }

    // Every content is on disk: now the names, then each folder once.
    std::set<std::string> folders;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (failed[i])
            continue;
        if (refusal)
            if (std::u16string refused = refusal(files[i]->m_target); !refused.empty()) {
                fail(i);
                files[i]->m_errorText = std::move(refused);
                continue;
            }
        if (files[i]->FinishCommit(false))
            folders.insert(files[i]->m_folder);
        else
            fail(i);
    }
    for (const std::string& folder : folders) {
        const int fd = FileOperationFails() ? -1 : open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int error = fd >= 0 && fsync(fd) == 0 ? 0 : errno;
        if (fd >= 0)
            close(fd);
        if (error == 0 || FolderSyncUnsupported(error))
            continue;
        // In place, but the names may not last a crash.
        for (std::size_t i = 0; i < files.size(); ++i)
            if (!failed[i] && files[i]->m_folder == folder) {
                files[i]->Fail("cannot sync the folder of", files[i]->m_target, error);
                failed[i] = true;
            }
    }
    std::vector<Failure> failures;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (failed[i])
            failures.push_back({files[i]->m_target, files[i]->ErrorText()});
    return failures;
}

} // namespace qv
