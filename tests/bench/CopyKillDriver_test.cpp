// The File Explorer's Copy of a large file, killed from outside (SIGKILL) at random moments:
// no file under the copy's name is ever less than the whole file, and what a cut copy left (a
// named temporary file, on file systems without unnamed ones) goes at the next start.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/LeftoverFiles.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Starts the driver copying source; its pid, or -1.
pid_t StartCopy(const fs::path& source, bool named) {
    const std::string driver = (qv::test::BuildDir() / "bin" / "qv-file-ops").string();
    std::vector<std::string> args{driver};
    if (named)
        args.push_back("--named-temp");
    args.push_back("copy");
    args.push_back(source.string());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, driver.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

} // namespace

TEST(CopyKillDriver, AKilledCopyNeverLeavesAPartOfTheFileUnderItsName) {
    qv::test::TempDir dir;
    const qv::test::ScopedEnv state("XDG_STATE_HOME", (dir / "state").string());
    fs::create_directories(dir / "work");
    const fs::path source = dir / "work" / "big.xml";
    const fs::path copy = dir / "work" / "big - Copy.xml";
    // Real content, no runs a file system could keep as holes.
    std::mt19937_64 random(20240611);
    std::string content(64u << 20, '\0');
    for (std::size_t i = 0; i + 8 <= content.size(); i += 8) {
        const std::uint64_t word = random();
        std::memcpy(content.data() + i, &word, 8);
    }
    qv::test::WriteFileBytes(source, content);
    const auto others = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir / "work"))
            if (entry.path() != source && entry.path() != copy)
                names.push_back(entry.path().filename().string());
        return names;
    };
    // How long a whole copy takes here, so that the kills fall before, during and after it.
    const auto started = std::chrono::steady_clock::now();
    const pid_t whole = StartCopy(source, false);
    ASSERT_GT(whole, 0);
    int status = 0;
    ASSERT_EQ(waitpid(whole, &status, 0), whole);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto took =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    ASSERT_EQ(qv::test::ReadFileBytes(copy), content);
    fs::remove(copy);

    std::uniform_int_distribution<long> moment(0, took.count() * 5 / 4);
    int killed = 0; // kills that ended the driver before it ended itself
    for (int run = 0; run < 20; ++run) {
        const bool named = run % 2 == 1;
        const auto delay = std::chrono::microseconds(moment(random));
        SCOPED_TRACE("run " + std::to_string(run) + (named ? " named" : " unnamed") + ", killed after " +
                     std::to_string(delay.count()) + " us");
        const pid_t pid = StartCopy(source, named);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(delay);
        kill(pid, SIGKILL);
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        if (WIFSIGNALED(status))
            ++killed;
        if (fs::exists(copy)) {
            EXPECT_EQ(fs::file_size(copy), content.size());
            EXPECT_TRUE(qv::test::ReadFileBytes(copy) == content) << "the copy is not the file";
        }
        for (const std::string& name : others())
            EXPECT_TRUE(named && name.starts_with(".qv-")) << name;
        // The next start.
        qv::RemoveLeftoverFiles();
        EXPECT_TRUE(others().empty());
        fs::remove(copy);
    }
    // Not a verdict on the machine's speed: how many runs the kill met, for the record.
    RecordProperty("killed", killed);
}
