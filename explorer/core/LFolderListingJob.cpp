/*
 * Lists a folder tree with POSIX directory calls into WSFileStorage records. A Lister walks one
 * folder per List call: it reads all of the folder's entries, closes it, and only then recurses
 * into the sub-folders it collected. The visited set and the entry count are shared across the
 * whole recursion. ListFolder prepares the storage, runs the Lister, turns an early end into the
 * user's message and appends the parent entry. LFolderListingJob runs ListFolder on its own thread
 * and keeps the storage only when it was not stopped; TakeStorage and GetOutcome wait for that
 * thread before reading what Run wrote.
 */
#include "explorer/core/LFolderListingJob.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/SystemError.h"
#include "platform/Utf.h"

namespace {

using FolderKey = std::pair<std::uint64_t, std::uint64_t>; // (device, inode)

class Lister {
public:
    Lister(const LFolderListingOptions& options, LFolderListingOutcome& outcome,
           const std::atomic<bool>* stop, const std::function<void(std::size_t)>& onRecord,
           const std::atomic<bool>* finish)
        : m_options(options), m_outcome(outcome), m_stop(stop), m_finish(finish), m_onRecord(onRecord),
          m_scanTime(static_cast<std::int64_t>(std::time(nullptr))) {}

    // The listed folder and every folder above it: a link there would list the tree again (a
    // link to "/" the whole system), so it is listed and not entered.
    void KeepOutOfAncestors(const std::string& folder);
    // False when the listing must end: stopped, cut short, or the top folder failed.
    bool List(const std::u16string& path, WSFileStorage& into, WSFileStorage& top, bool topLevel);
    std::size_t GetCount() const { return m_count; }
    bool IsCutShort() const { return m_cutShort; }

private:
    bool Stopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }
    // The bound reached, or the user's Stop: the listing ends with what it has.
    bool CutShort() {
        // Once set, the flag stays set, so every later check in the recursion agrees. With a bound
        // of 1,000,000, the loop stops after the millionth record, counted over all folders.
        if (!m_cutShort &&
            (m_count >= m_options.m_entryBound || (m_finish && m_finish->load(std::memory_order_relaxed))))
            m_cutShort = true;
        return m_cutShort;
    }
    // A folder that cannot be read: the listing ends for the top folder, else it goes on.
    bool Fail(const std::u16string& path, std::u16string reason, bool topLevel) {
        if (topLevel) {
            m_outcome.m_error = u"The folder " + path + u" cannot be listed: " + reason;
            return false;
        }
        m_outcome.m_skipped.push_back(path + u": " + reason);
        return true;
    }

    const LFolderListingOptions& m_options;
    LFolderListingOutcome& m_outcome;
    const std::atomic<bool>* m_stop;
    const std::atomic<bool>* m_finish;
    const std::function<void(std::size_t)>& m_onRecord;
    const std::int64_t m_scanTime;
    std::size_t m_count = 0;
    bool m_cutShort = false;
    std::set<FolderKey> m_visited; // folders entered, and those never to be entered
};

void Lister::KeepOutOfAncestors(const std::string& folder) {
    // realpath resolves every link. When it fails, no ancestor is recorded, and only the visited
    // check in List guards against loops.
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real)
        return;
    std::string path = real;
    std::free(real);
    // A real path has no links left: its prefixes are the folders above it.
    for (;;) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0)
            m_visited.emplace(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino));
        if (path == "/")
            break;
        const std::size_t slash = path.rfind('/');
        // Example: "/a/b" gives "/a", then slash 0 gives "/", which is recorded before the loop
        // breaks. Keys are kept for "/a/b", "/a" and "/".
        path = slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
    }
}

bool Lister::List(const std::u16string& path, WSFileStorage& into, WSFileStorage& top, bool topLevel) {
    const std::string native = qv::PathToNative(path);
    // O_DIRECTORY makes this fail for anything but a folder. Once fdopendir succeeds it owns fd,
    // so closedir closes it; only the failure path below closes fd itself.
    const int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Fail(path, qv::SystemErrorText(errno), topLevel);
    struct stat st {};
    // The folder itself is marked before its entries are read, so a link inside it that points
    // back to it is listed but not entered.
    if (::fstat(fd, &st) == 0)
        m_visited.emplace(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino));
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        return Fail(path, qv::SystemErrorText(error), topLevel);
    }
    // Avoids "//name" when listing the root.
    const std::u16string prefix = path == u"/" ? path : path + u'/';
    // Sub-folders are entered only after closedir, so at most one directory stream is open at any
    // depth.
    std::vector<WSFileRecord*> folders;
    int readError = 0;
    while (!Stopped() && !CutShort()) {
        // Cleared so that a null from readdir can be told apart: errno 0 means the end of the
        // folder, anything else is a read error.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            readError = errno;
            break;
        }
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (name[0] == '.' && !m_options.m_includeHidden)
            continue;
        auto record = std::make_unique<WSFileRecord>(prefix + qv::NativeToPath(name));
        record->SetScanTime(m_scanTime);
        // An entry deleted since the folder was read is no longer there to show.
        if (!record->FillFromDisk(::dirfd(dir), entry->d_name) && errno == ENOENT)
            continue;
        WSFileRecord* added = into.AddRecord(std::move(record));
        ++m_count;
        if (m_onRecord)
            m_onRecord(m_count);
        // Every folder becomes a row; it is collected for entering only when recursing.
        if (m_options.m_recurse && added->IsFolder())
            folders.push_back(added);
    }
    // A folder removed while it is read has no links left; reading it just stops.
    const bool vanished = ::fstat(::dirfd(dir), &st) == 0 && st.st_nlink == 0;
    ::closedir(dir);
    // A stop or an early end returns false without an error. ListFolder tells them apart through
    // IsCutShort.
    if (Stopped() || m_cutShort)
        return false;
    if (vanished)
        return Fail(path, u"it was removed while it was listed", topLevel);
    if (readError != 0)
        return Fail(path, qv::SystemErrorText(readError), topLevel);
    for (WSFileRecord* folder : folders) {
        // Checked at entry time, because each List call marks its own folder. A folder reached
        // twice through links is entered once.
        if (m_visited.count({folder->GetDevice(), folder->GetInode()}))
            continue;
        // Flat listings put every record into the top storage; otherwise each folder's records go
        // below its own record.
        WSFileStorage& target = m_options.m_flat ? top : folder->GetChildren();
        if (!List(folder->GetPath(), target, top, false))
            return false;
    }
    // Checked again because a sub-folder may have reached the bound or been stopped.
    return !Stopped() && !CutShort();
}

} // namespace

bool ListFolder(const LFolderListingOptions& options, WSFileStorage& storage, LFolderListingOutcome& outcome,
                const std::atomic<bool>* stop, const std::function<void(std::size_t)>& onRecord,
                const std::atomic<bool>* finish) {
    std::u16string folder = options.m_folder;
    // Example: "/a//" becomes "/a", while "/" stays "/".
    while (folder.size() > 1 && folder.back() == u'/')
        folder.pop_back();
    storage.Clear();
    storage.SetFolderPath(folder);
    // Reset so that an outcome passed in carries nothing from an earlier listing.
    outcome = LFolderListingOutcome();
    if (folder.empty()) {
        outcome.m_error = u"No folder to list.";
        return false;
    }
    Lister lister(options, outcome, stop, onRecord, finish);
    // Without recursion no folder is entered, so there are no ancestors to keep out.
    if (options.m_recurse)
        lister.KeepOutOfAncestors(qv::PathToNative(folder));
    // A real failure empties the storage. An early end is still a success and keeps its partial
    // records.
    if (!lister.List(folder, storage, storage, true) && !lister.IsCutShort()) {
        storage.Clear();
        return false;
    }
    if (lister.IsCutShort()) {
        const std::u16string count = qv::U16(std::to_string(lister.GetCount()));
        // The message is chosen by the count. A finish request that arrives exactly at the bound
        // therefore reads as the bound message.
        outcome.m_cutShort = lister.GetCount() >= options.m_entryBound
                                 ? u"The listing ended at " + count + u" entries, the most one listing shows."
                                 : u"The listing was stopped at " + count + u" entries.";
    }
    if (folder != u"/") {
        // The parent entry comes after every record, and progress counts it as one more.
        storage.AddPath(folder + u"/..", true);
        if (onRecord)
            onRecord(lister.GetCount() + 1);
    }
    return true;
}

LFolderListingJob::LFolderListingJob(LFolderListingOptions options, LNotifyCallback notify)
    : m_options(std::move(options)), m_notify(std::move(notify)) {}

bool LFolderListingJob::Start() {
    return m_thread.Start([this] { Run(); });
}

void LFolderListingJob::Run() {
    using Clock = std::chrono::steady_clock;
    constexpr auto kProgressInterval = std::chrono::milliseconds(100);
    auto storage = std::make_unique<WSFileStorage>();
    // The first record is reported at once, so that the count shows from the start.
    Clock::time_point lastProgress = Clock::now() - kProgressInterval;
    auto onRecord = [&](std::size_t count) {
        m_count.store(count, std::memory_order_relaxed);
        const Clock::time_point now = Clock::now();
        if (now - lastProgress >= kProgressInterval) {
            lastProgress = now;
            if (m_notify && m_options.m_progressId != 0)
                m_notify(m_options.m_progressId, GetId());
        }
    };
    ListFolder(m_options, *storage, m_outcome, &m_thread.GetStopFlag(), onRecord, &m_finish);
    // A finish request leaves this false, so the partial storage is kept and done is still sent.
    const bool stopped = m_thread.IsStopRequested();
    if (!stopped)
        m_storage = std::move(storage);
    if (m_notify) {
        if (!stopped)
            m_notify(m_options.m_doneId, GetId());
        m_notify(m_options.m_endedId, GetId());
    }
}

std::unique_ptr<WSFileStorage> LFolderListingJob::TakeStorage() {
    m_thread.WaitForEnd(std::chrono::milliseconds(-1));
    // Moved out, so a second call returns null.
    return std::move(m_storage);
}

const LFolderListingOutcome& LFolderListingJob::GetOutcome() {
    m_thread.WaitForEnd(std::chrono::milliseconds(-1));
    return m_outcome;
}
