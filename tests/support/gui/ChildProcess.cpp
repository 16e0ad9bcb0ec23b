/*
 * Starts a program with posix_spawn, with both of its output streams in one file, and tracks it by
 * pid. Once the child is reaped, its exit code is kept in m_exit, and from then on Signal,
 * HoldMainThread and the destructor leave the pid alone. HoldMainThread attaches with ptrace, so
 * every waitpid uses __WALL and treats stop reports as no end. WaitUntilIdle samples /proc for the
 * child, the X server and the window manager. Destruction kills and reaps a child that was not
 * reaped, then fails the test for each toolkit complaint in the output.
 */
#include "tests/support/gui/ChildProcess.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <spawn.h>
#include <sstream>
#include <thread>

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

extern char** environ;

namespace qv::test::gui {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                           const std::filesystem::path& outputFile)
    : m_outputFile(outputFile) {
    // Keyed on the text before the first '=': an entry from environment replaces an inherited one
    // with the same name. An entry without '=' uses its whole text as the name. The child receives
    // its variables sorted by name.
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        merged[text.substr(0, text.find('='))] = text;
    }
    for (const std::string& text : environment)
        merged[text.substr(0, text.find('='))] = text;
    std::vector<char*> envp;
    // envp points into the map's strings, which outlive the posix_spawn call below.
    for (auto& [name, text] : merged)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    // The copy gives writable buffers, since data() on a const string yields const char*.
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& arg : args)
        argp.push_back(arg.data());
    argp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens the file as descriptor 1, owner-only and truncated, then duplicates it onto
    // 2, so stdout and stderr interleave in the order they were written.
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // posix_spawn, not posix_spawnp: argv[0] is taken as a path, not searched on PATH. A failed
    // spawn leaves started() false, and the other methods then do nothing.
    if (posix_spawn(&m_pid, argp[0], &actions, nullptr, argp.data(), envp.data()) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    // Only a child not yet reaped is killed, because a reaped pid may already belong to another
    // process.
    if (m_pid > 0 && !m_exit) {
        kill(m_pid, SIGKILL);
        int status = 0;
        // A held thread reports its stops before the end.
        while (waitpid(m_pid, &status, __WALL) == m_pid && WIFSTOPPED(status)) {
        }
    }
    // This runs after the kill and reap, so the output file is complete, and it runs however the
    // program ended.
    for (const std::string& line : ToolkitComplaints())
        ADD_FAILURE() << "the program wrote: " << line;
}

std::vector<std::string> ChildProcess::ToolkitComplaints() const {
    // The marks run-gui-test.sh looks for in a test's own standard error.
    static const char* const kMarks[] = {"Gtk-CRITICAL",
                                         "Gtk-WARNING",
                                         "Gdk-CRITICAL",
                                         "Gdk-WARNING",
                                         "GLib-CRITICAL",
                                         "GLib-WARNING",
                                         "GLib-GObject-CRITICAL",
                                         "GLib-GObject-WARNING",
                                         "GLib-GIO-CRITICAL",
                                         "GLib-GIO-WARNING",
                                         "dconf-CRITICAL",
                                         "dconf-WARNING",
                                         "pixman",
                                         "*** BUG ***",
                                         "Disabled hardware acceleration"};
    std::vector<std::string> lines;
    std::istringstream output(Output());
    std::string line;
    while (std::getline(output, line))
        for (const char* mark : kMarks)
            if (line.find(mark) != std::string::npos) {
                lines.push_back(line);
                // Stopping at the first mark reports each line once, even when it holds several
                // marks.
                break;
            }
    return lines;
}

bool ChildProcess::Signal(int signal) {
    // False once the child is reaped, so a signal never reaches a reused pid.
    return m_pid > 0 && !m_exit && kill(m_pid, signal) == 0;
}

bool ChildProcess::HoldMainThread() {
    if (m_pid <= 0 || m_exit || m_held)
        return false;
    // The main thread's id is the process's.
    if (ptrace(PTRACE_SEIZE, m_pid, nullptr, nullptr) != 0)
        return false;
    // PTRACE_SEIZE attaches without stopping, and PTRACE_INTERRUPT then stops the thread. If that
    // fails, detaching leaves the child untraced.
    if (ptrace(PTRACE_INTERRUPT, m_pid, nullptr, nullptr) != 0) {
        ptrace(PTRACE_DETACH, m_pid, nullptr, nullptr);
        return false;
    }
    int status = 0;
    if (waitpid(m_pid, &status, __WALL) != m_pid || !WIFSTOPPED(status)) {
        // If the child ended instead of stopping, its code is recorded here so that later calls
        // see it as gone.
        if (WIFEXITED(status) || WIFSIGNALED(status))
            m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    m_held = true;
    return true;
}

void ChildProcess::ReleaseMainThread() {
    // Detaching resumes the stopped thread. Once the child has ended there is nothing left to
    // release.
    if (m_held && !m_exit)
        ptrace(PTRACE_DETACH, m_pid, nullptr, nullptr);
    m_held = false;
}

namespace {

// User and system clock ticks of a process so far; -1 when it cannot be read.
long long CpuTicks(pid_t pid) {
    const std::string text = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
    // The fields after the command name, which is in parentheses and may hold blanks.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Skipping ") " starts the stream at field 3, the state. For "42 (a b) S 1 …" the loop counts
    // S as 3 and reaches utime at 14 and stime at 15.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoll(field);
        if (i == 15)
            stime = std::stoll(field);
    }
    // A short line leaves its missing fields at 0, not -1.
    return utime + stime;
}

// True when a thread of the process is running, waiting for a processor or waiting on the
// disk: a program starved on a loaded machine uses no processor time, yet is not idle.
bool AnyThreadBusy(pid_t pid) {
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    // The error_code form gives an ended process an empty listing and false instead of a throw.
    for (const auto& entry : std::filesystem::directory_iterator(tasks, error)) {
        const std::string text = ReadProcFile(entry.path() / "stat");
        const std::size_t close = text.rfind(')');
        // The state letter follows ") ". R is running or runnable, and D is uninterruptible sleep.
        if (close != std::string::npos && close + 2 < text.size() &&
            (text[close + 2] == 'R' || text[close + 2] == 'D'))
            return true;
    }
    return false;
}

// The private X server of run-gui-test.sh and its window manager: a program waiting for their
// answers looks idle while the server still draws for it or the manager still places its window.
pid_t PidFromEnvironment(const char* name) {
    const char* text = std::getenv(name);
    // Unset or non-numeric text gives 0, which WaitUntilIdle takes as no such process.
    return text ? static_cast<pid_t>(std::strtol(text, nullptr, 10)) : 0;
}

} // namespace

bool ChildProcess::WaitUntilIdle(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    const pid_t server = PidFromEnvironment("QV_X_SERVER_PID");
    const pid_t windowManager = PidFromEnvironment("QV_WINDOW_MANAGER_PID");
    long long last = -1;
    int quiet = 0;
    while (std::chrono::steady_clock::now() < end) {
        // A zero timeout polls once without blocking, so a child that ended during the wait is
        // reaped and the wait gives up.
        if (m_exit || WaitForExit(std::chrono::milliseconds(0)))
            return false;
        const long long ticks = CpuTicks(m_pid);
        const bool busy = AnyThreadBusy(m_pid) || (server > 0 && AnyThreadBusy(server)) ||
                          (windowManager > 0 && AnyThreadBusy(windowManager));
        // One sample with unchanged ticks and nothing busy adds one, and anything else resets to
        // 0. Ticks 50, 52, 52, 52, 52 give quiet 0, 0, 1, 2, 3, so success needs at least four
        // samples about 100 ms apart.
        quiet = ticks >= 0 && ticks == last && !busy ? quiet + 1 : 0;
        if (quiet >= 3)
            return true;
        last = ticks;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
    if (m_pid <= 0 || m_exit)
        return m_exit;
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        // WNOHANG with 5 ms sleeps keeps the timeout, and __WALL is needed while the main thread
        // is traced.
        const pid_t done = waitpid(m_pid, &status, WNOHANG | __WALL);
        // A held thread's stops are no end.
        if (done == m_pid && !WIFSTOPPED(status)) {
            // A death by signal is reported shell-style: SIGKILL (9) gives 137.
            m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return m_exit;
        }
        if (std::chrono::steady_clock::now() >= end)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string ChildProcess::Output() const {
    try {
        // A missing output file gives empty text, so the destructor's complaint check never
        // throws.
        return ReadFileBytes(m_outputFile);
    } catch (...) {
        return {};
    }
}

} // namespace qv::test::gui
