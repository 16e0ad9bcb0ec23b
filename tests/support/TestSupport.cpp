/*
 * Builds a fresh folder tree and points HOME and the XDG variables into it, and records its root
 * in QV_TEST_ROOT, which the other helpers read back. TestRoot, TempDir and RunUnprivileged throw
 * or fail unless SetUpPrivateEnvironment ran first. FileRewriteCounter turns inotify events in a
 * file's folder into a count of the times that file was put in place. CutInPlaceSave forks writers
 * that are killed at later and later guarded operations. The /proc readers accept a process that
 * vanishes mid-read.
 */
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/FaultPoint.h"
#include "platform/LeftoverFiles.h"
#include "platform/Utf.h"

namespace qv::test {

namespace fs = std::filesystem;

// A missing or empty variable throws, so a run without the build's settings fails loudly instead
// of resolving paths against the current folder.
static fs::path EnvPath(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v)
        throw std::runtime_error(std::string("environment variable not set: ") + name);
    return fs::path(v);
}

bool SetUpPrivateEnvironment() {
    std::setlocale(LC_ALL, "C.UTF-8");
    const char* base = std::getenv("TMPDIR");
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable buffer that
    // ends in exactly those six characters. An empty TMPDIR counts as unset.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qv-test-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        perror("mkdtemp");
        return false;
    }
    const fs::path root(pattern);
    // create_directories throws on failure instead of making this function return false.
    for (const char* sub : {"home", "config", "data", "cache", "runtime"})
        fs::create_directories(root / sub);
    setenv("QV_TEST_ROOT", root.c_str(), 1);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    // XDG_RUNTIME_DIR must be owner-only (0700) by the XDG base directory rules.
    fs::permissions(root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    return true;
}

void RemovePrivateEnvironment() {
    const char* root = std::getenv("QV_TEST_ROOT");
    if (!root || !*root)
        return;
    std::error_code ec;
    // The error_code overload keeps a root that is already gone, or partly unremovable, from
    // throwing at exit.
    fs::remove_all(fs::path(root), ec);
}

fs::path DataDir() {
    return EnvPath("QV_TEST_DATA");
}
fs::path DataPath(std::string_view relative) {
    return DataDir() / fs::path(std::string(relative));
}
fs::path BuildDir() {
    return EnvPath("QV_BUILD_DIR");
}
fs::path TestRoot() {
    return EnvPath("QV_TEST_ROOT");
}

TempDir::TempDir() {
    // Each TempDir lies under the test root, so RemovePrivateEnvironment also removes one whose
    // destructor never ran.
    std::string pattern = (TestRoot() / "tmp-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Owner rights are added back to the folder itself first, since a test may have made it
    // unreadable or unwritable and remove_all could not then empty it.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

std::string ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    // Missing parent folders are made above, and an existing file is truncated, not appended to.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // This single check after the write catches both a failed open and a short write.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

FileRewriteCounter::FileRewriteCounter(const fs::path& file) : m_name(file.filename().string()) {
    // Non-blocking, so Take can drain the queue and stop at EAGAIN instead of waiting for another
    // event.
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The folder is watched, not the file. IN_MOVED_TO catches a new file renamed onto the name,
    // and IN_CREATE catches one created under it.
    if (m_fd < 0 || inotify_add_watch(m_fd, file.parent_path().c_str(), IN_CREATE | IN_MOVED_TO) < 0)
        throw std::runtime_error("cannot watch " + file.parent_path().string());
}

FileRewriteCounter::~FileRewriteCounter() {
    if (m_fd >= 0)
        close(m_fd);
}

int FileRewriteCounter::Take() {
    int count = 0;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        ssize_t n = read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            break; // EAGAIN: every event so far was read (they are queued as they happen)
        // Each record is a fixed header plus len bytes of padded name. With a 16-byte header and
        // len 16, the next record starts 32 bytes on.
        for (char* p = buffer; p < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(p);
            // Events without a name concern the folder itself.
            if (event->len && m_name == event->name)
                ++count;
            p += sizeof(inotify_event) + event->len;
        }
    }
    return count;
}

std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory order is arbitrary. Sorting fixes the order of fuzz replays and makes listings
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
}

int RunUnprivileged(const std::function<bool()>& check) {
    // The other user has to reach the test's folders (it may only pass through the root).
    chmod(TestRoot().c_str(), 0711);
    const pid_t pid = fork();
    if (pid == 0) {
        // Only a root child drops to 65534, and the group goes first because after setuid it can
        // no longer be changed. Exit 99 marks a failed drop.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(99);
        // _exit skips the atexit handlers and static destructors the child inherited, so the
        // parent's cleanup runs only once.
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // 98 stands for a child that did not end normally, apart from check's 0 or 1 and the failed
    // drop's 99.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

bool CutInPlaceSave(const fs::path& file, const std::string& oldContent, const std::string& newContent) {
    // Step 1 kills the writer at its first guarded operation, step 2 at its second, and so on up
    // to 199.
    for (long step = 1; step < 200; ++step) {
        // The old content is written afresh each round, so the cut is judged against a known
        // start.
        WriteFileBytes(file, oldContent);
        const pid_t pid = fork();
        if (pid == 0) {
            ArmFileOperationKill(step);
            AtomicFile out;
            _exit(out.Open(file.string()) && out.Write(newContent) && out.Commit() ? 0 : 1);
        }
        int status = 0;
        // A child that ended without a signal finished or failed its save, and that ends the
        // search with false.
        if (waitpid(pid, &status, 0) != pid || !WIFSIGNALED(status))
            return false;
        const std::string cut = ReadFileBytes(file);
        // Equal to either content means this kill fell before or after the rewrite. Only a mix
        // counts as torn.
        if (cut != oldContent && cut != newContent)
            return true;
        RemoveLeftoverFiles();
    }
    return false;
}

std::u16string U16Path(const fs::path& path) {
    return Utf8ToUtf16(path.string());
}

FuzzReplay ReplayFuzzInputs(std::string_view folder, FuzzTarget target) {
    FuzzReplay replay;
    for (const std::string& name : FolderEntries(DataPath(folder))) {
        const std::string bytes = ReadFileBytes(DataPath(folder) / name);
        // Any nonzero return counts as a failure, yet every file is still fed, so one run names
        // all the failing files.
        if (target(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) != 0)
            replay.failed.push_back(name);
        ++replay.files;
    }
    return replay;
}

bool PollUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    // The condition is checked before the deadline, so a zero bound still checks it once.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string ReadProcFile(const fs::path& path) {
    std::string text;
    // A path that cannot be opened gives empty text.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // An interrupted read is retried. End of file or any other error stops with what was read
        // so far.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

int CountLivingProcessesWith(std::string_view text) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        // Only all-digit names are processes. Entries such as "self" are skipped.
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string command = ReadProcFile(entry.path() / "cmdline");
        const std::string stat = ReadProcFile(entry.path() / "stat");
        // A process that ended between the listing and the reads has nothing left to read.
        if (!stat.empty() && command.find(text) != std::string::npos &&
            stat.find(") Z ") == std::string::npos)
            ++count;
    }
    return count;
}

} // namespace qv::test
