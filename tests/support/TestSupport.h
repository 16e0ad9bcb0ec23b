// Helpers shared by the tests: fixture paths, temporary folders, whole-file I/O.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::test {

// Gives the process a private HOME and XDG folders below a fresh root folder, and the UTF-8
// character locale. False (with a message) when the root cannot be made.
bool SetUpPrivateEnvironment();
// Removes that root with everything below it.
void RemovePrivateEnvironment();

// tests/data in the source tree.
std::filesystem::path DataDir();
std::filesystem::path DataPath(std::string_view relative);
// The build tree (bin/ holds the programs, share/quorvin/ the program folder).
std::filesystem::path BuildDir();
// The per-process root under which TestMain put HOME and the XDG folders.
std::filesystem::path TestRoot();

// A fresh folder, removed with its contents at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

std::string ReadFileBytes(const std::filesystem::path& path);
// A file under /proc as far as it can be read: empty (or cut) when its process or thread ended
// meanwhile, where a stream's read would throw.
std::string ReadProcFile(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);

// Counts how often a file is put in place (created, or renamed onto) while it lives, by
// watching its folder with inotify: the number of rewrites seen from outside the writer.
class FileRewriteCounter {
public:
    explicit FileRewriteCounter(const std::filesystem::path& file);
    ~FileRewriteCounter();
    FileRewriteCounter(const FileRewriteCounter&) = delete;
    FileRewriteCounter& operator=(const FileRewriteCounter&) = delete;
    // The rewrites since construction or the last Take, and starts counting afresh.
    int Take();

private:
    int m_fd = -1;
    std::string m_name;
};

// The names in a folder, sorted.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);

// Runs check in a child process, as an unprivileged user when the tests run as root (whose
// rights ignore file modes); returns its exit status (0 when check gave true).
int RunUnprivileged(const std::function<bool()>& check);

// Saves oldContent's file (which must be written in place: a second name, a locked folder) with
// newContent in a process killed at one guarded file operation after another until a kill
// leaves the file torn (the new content's start over the old), with its record and kept copy as
// a killed save leaves them; each earlier cut is settled first. False when no kill left it torn.
bool CutInPlaceSave(const std::filesystem::path& file, const std::string& oldContent,
                    const std::string& newContent);

// A libFuzzer target's entry point.
using FuzzTarget = int (*)(const std::uint8_t* data, std::size_t size);
struct FuzzReplay {
    int files = 0;
    std::vector<std::string> failed; // the files for which the target did not return 0
};
// Feeds every file of a fixture folder (below tests/data) to a fuzz target, in name order. A
// target traps on a finding, which ends the test.
FuzzReplay ReplayFuzzInputs(std::string_view folder, FuzzTarget target);

// How long a test waits for something that a working program does at once: only a hang runs into
// it, however busy the machine.
constexpr std::chrono::seconds kHangBound{120};

// Checks the condition every few milliseconds until it holds (true) or the bound passed (false).
bool PollUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = kHangBound);

// The processes of this machine, zombies left out, whose command line holds the text.
int CountLivingProcessesWith(std::string_view text);

// UTF-16 path text for the engine's functions.
std::u16string U16Path(const std::filesystem::path& path);

} // namespace qv::test
