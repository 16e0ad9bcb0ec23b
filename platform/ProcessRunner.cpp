/*
 * Converts between Windows-style command lines and argument vectors, and runs outside programs.
 * RunProcess turns the arguments into native strings and points standard input at /dev/null. It
 * points standard output and error at one pipe, or at /dev/null without waiting, and spawns the
 * program in a process group or session of its own with default signal handling. DrainUntilExit
 * then alternates a non-blocking waitpid with a poll on the pipe and, where the kernel gives one,
 * a pidfd, until the child is reaped, the deadline passes or the cancel flag is set. A child not
 * waited for, or left running after a time-out, goes to a detached thread that drains and reaps
 * it.
 */
#include "platform/ProcessRunner.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/UiHooks.h"
#include "platform/Utf.h"

// Handed to posix_spawnp so that the child inherits this process's environment.
extern char** environ;

namespace qv {

namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// Reads whatever the pipe holds now. False at end of file or on a read error.
bool ReadAvailable(int fd, std::string* sink) {
    // Reads until the pipe is empty, which needs the descriptor to be non-blocking (RunProcess
    // sets it); a blocking one would keep reading until end of file.
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            if (sink)
                sink->append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Empty for now but still open, so the caller polls again.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        // A read of 0 is end of file; any other read error is treated the same way, so the pipe is
        // no longer polled.
        return false;
    }
}

int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    // Where the kernel has pidfd_open, the descriptor becomes readable when the child ends, so
    // poll wakes at once instead of on a timer; otherwise the result is -1.
    long fd = syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        // Close-on-exec, so programs spawned later do not inherit it.
        fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#endif
    return -1;
}

int ExitCodeOf(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A program ended by SIGKILL (9) gives 137.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// Reads the pipe while the child runs and reaps it. Returns false when the deadline passed
// first (the child is then still running and not reaped). deadlineMs < 0: no limit.
bool DrainUntilExit(pid_t pid, int fd, int pidfd, std::string* sink, long long deadlineMs,
                    int* exitCode = nullptr, const std::atomic<bool>* cancel = nullptr) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // With no pipe, as in a background reap of a program not waited for, only the child is
    // watched.
    bool eof = fd < 0;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        // ECHILD means there is no such child left to wait for, so the run counts as ended with
        // exit code -1.
        if (r == pid || (r < 0 && errno == ECHILD)) {
            if (exitCode)
                *exitCode = r == pid ? ExitCodeOf(status) : -1;
            // Ended: take what is left; a grandchild that kept the pipe open is not waited for.
            if (!eof)
                ReadAvailable(fd, sink);
            return true;
        }
        // Cancelled: the result is false, with the child neither killed nor reaped; the caller
        // does both.
        if (cancel && cancel->load())
            return false;
        long long waitMs = -1;
        if (deadlineMs >= 0) {
            long long elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            if (elapsed >= deadlineMs)
                return false;
            // Example: with a 5000 ms deadline, after 4980 ms the wait is at most 20 ms more.
            waitMs = deadlineMs - elapsed;
        }
        // Without a pidfd the end of the child is only seen by polling.
        if (pidfd < 0 && (waitMs < 0 || waitMs > 20))
            waitMs = 20;
        // A cancel flag is only seen by polling too.
        if (cancel && (waitMs < 0 || waitMs > 50))
            waitMs = 50;
        pollfd fds[2];
        nfds_t n = 0;
        if (!eof)
            fds[n++] = {fd, POLLIN, 0};
        if (pidfd >= 0)
            fds[n++] = {pidfd, POLLIN, 0};
        // A wait of -1 stays -1 (no limit) through the min, and the 1 << 30 cap keeps larger waits
        // within int.
        int pr = poll(fds, n, static_cast<int>(std::min<long long>(waitMs, 1 << 30)));
        // A failing poll can no longer watch the pipe or the deadline, so the child is waited for
        // with a blocking call and its output is left unread.
        if (pr < 0 && errno != EINTR) {
            pid_t waited;
            while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
            }
            if (exitCode)
                *exitCode = waited == pid ? ExitCodeOf(status) : -1;
            return true;
        }
        // The pipe is fds[0] only while eof is false, since it is added first. Hang-up and error
        // are read too, so that end of file is seen. A ready pidfd needs no action here: the next
        // turn's waitpid reaps the child.
        if (pr > 0 && !eof && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            eof = !ReadAvailable(fd, sink);
    }
}

void ReapInBackground(pid_t pid, int fd, int pidfd) {
    // The thread owns fd and pidfd and closes them after the reap; output is read and dropped, so
    // a program writing into a full pipe does not stall.
    std::thread([pid, fd, pidfd] {
        DrainUntilExit(pid, fd, pidfd, nullptr, -1);
        if (fd >= 0)
            close(fd);
        if (pidfd >= 0)
            close(pidfd);
    }).detach();
}

std::unique_ptr<char[]> MakeBlock(std::string_view bytes) {
    // One byte more for the terminating NUL; callers get the length separately, since the output
    // may hold NUL bytes itself.
    auto block = std::make_unique<char[]>(bytes.size() + 1);
    std::memcpy(block.get(), bytes.data(), bytes.size());
    block[bytes.size()] = '\0';
    return block;
}

std::u16string StartFailureText(const std::vector<std::u16string>& argv) {
    std::u16string commandLine;
    for (const auto& arg : argv)
        AppendCommandLineArgument(commandLine, arg);
    // Quoted as AppendCommandLineArgument quotes, so the shown line splits back into the same
    // argv.
    return u"Unable to execute: " + commandLine;
}

void ReportStartFailure(const std::vector<std::u16string>& argv) {
    GetUiHooks().ShowMessage(StartFailureText(argv), u"Quorvin", MessageKind::Error);
}

} // namespace

std::vector<std::u16string> SplitCommandLine(std::u16string_view s) {
    std::vector<std::u16string> args;
    std::size_t i = 0;
    const std::size_t n = s.size();
    // Leading blanks are skipped; a blank or empty line gives no arguments.
    while (i < n && IsBlank(s[i]))
        ++i;
    if (i == n)
        return args;
    // The program name: quotes group, no escapes.
    std::u16string program;
    bool inQuotes = false;
    // Example: the line "C:\a b\x.exe" -v gives the name C:\a b\x.exe, with its backslashes kept
    // and the quotes dropped.
    while (i < n && (inQuotes || !IsBlank(s[i]))) {
        if (s[i] == u'"')
            inQuotes = !inQuotes;
        else
            program += s[i];
        ++i;
    }
    args.push_back(std::move(program));
    for (;;) {
        while (i < n && IsBlank(s[i]))
            ++i;
        if (i == n)
            break;
        std::u16string arg;
        inQuotes = false;
        while (i < n && (inQuotes || !IsBlank(s[i]))) {
            // j - i counts the run of backslashes at i, if any, to learn whether a quote follows
            // it.
            std::size_t j = i;
            while (j < n && s[j] == u'\\')
                ++j;
            const std::size_t backslashes = j - i;
            // Before a quote, backslashes halve. Three backslashes and a quote give one backslash
            // and a literal quote; two backslashes and a quote give one backslash and then open or
            // close quotes.
            if (j < n && s[j] == u'"') {
                arg.append(backslashes / 2, u'\\');
                if (backslashes % 2) {
                    arg += u'"';
                    i = j + 1;
                } else if (inQuotes && j + 1 < n && s[j + 1] == u'"') {
                    arg += u'"';
                    i = j + 2;
                } else {
                    inQuotes = !inQuotes;
                    i = j + 1;
                }
            } else if (backslashes) {
                arg.append(backslashes, u'\\');
                i = j;
            } else {
                arg += s[i++];
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

void AppendCommandLineArgument(std::u16string& commandLine, std::u16string_view argument) {
    const bool first = commandLine.empty();
    if (!first)
        commandLine += u' ';
    // An empty argument is not plain, so it is written as "" and is not lost between blanks.
    const bool plain = !argument.empty() && argument.find_first_of(u" \t\"") == std::u16string_view::npos;
    if (plain) {
        commandLine += argument;
        return;
    }
    commandLine += u'"';
    if (first) {
        // The program name takes no escapes; a quote in it cannot be written (use the vector form).
        commandLine += argument;
        commandLine += u'"';
        return;
    }
    // Counts the run of backslashes written so far, since their number doubles only before a
    // quote.
    std::size_t backslashes = 0;
    for (char16_t c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') {
            // A run before a quote doubles and gains one backslash to escape the quote: a\"b is
            // written as "a\\\"b".
            commandLine.append(backslashes * 2 + 1, u'\\');
        } else {
            commandLine.append(backslashes, u'\\');
        }
        backslashes = 0;
        commandLine += c;
    }
    commandLine.append(backslashes * 2, u'\\');
    commandLine += u'"';
}

bool RunProcess(const std::vector<std::u16string>& argv, std::unique_ptr<char[]>& output,
                const RunProcessOptions& options, std::size_t* outputSize, ProcessStatus* status) {
    // The outputs are reset first, so every return path leaves them defined.
    output.reset();
    if (outputSize)
        *outputSize = 0;
    ProcessStatus ignored;
    ProcessStatus& result = status ? *status : ignored;
    result = ProcessStatus{};
    auto startFailed = [&] {
        if (options.reportStartFailure) {
            ReportStartFailure(argv);
        } else {
            // Handed back instead, for callers that report it where their user looks.
            const std::string text = PathToNative(StartFailureText(argv));
            output = MakeBlock(text);
            if (outputSize)
                *outputSize = text.size();
        }
        return false;
    };
    // A missing program name is a start failure, just like a failed spawn.
    if (argv.empty() || argv[0].empty())
        return startFailed();
    std::vector<std::string> args;
    args.reserve(argv.size());
    for (const auto& arg : argv)
        args.push_back(PathToNative(arg));
    // cargs points into the strings of args, which stay unchanged until posix_spawnp is done.
    std::vector<char*> cargs;
    for (auto& arg : args)
        cargs.push_back(arg.data());
    cargs.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    // A pipe is made only when waiting; O_CLOEXEC keeps both ends out of the child, whose copies
    // on descriptors 1 and 2 made by dup2 do not carry the flag.
    if (options.wait && pipe2(pipeFds, O_CLOEXEC) != 0)
        return startFailed();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is /dev/null, so the program never reads this process's input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (options.wait) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group (a detached program: its own session, which is one too), so that a
    // time-out can end the program with its children; signals as a fresh program expects them,
    // whatever this process (or a JVM in it) changed.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    const short group = options.detach ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setflags(&attr, group | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Group 0 makes the child's pid the group id, which is what kill(-pid) targets later.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);

    pid_t pid = -1;
    // posix_spawnp returns the error itself rather than setting errno; rc is used only to tell
    // success.
    int rc = posix_spawnp(&pid, args[0].c_str(), &actions, &attr, cargs.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The parent's write end is closed so that the pipe reaches end of file once the child, and
    // anything that inherited its output, close theirs.
    if (pipeFds[1] >= 0)
        close(pipeFds[1]);
    if (rc != 0) {
        if (pipeFds[0] >= 0)
            close(pipeFds[0]);
        return startFailed();
    }
    result.started = true;
    // This is -1 where no pidfd can be had; the drain then polls every 20 ms.
    const int pidfd = OpenPidFd(pid);
    if (!options.wait) {
        // A true here only means the program started; the background thread reaps it.
        ReapInBackground(pid, -1, pidfd);
        return true;
    }

    const int fd = pipeFds[0];
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::string collected;
    // A timeoutMs of 0 or less becomes -1, meaning no limit.
    const long long deadline = options.timeoutMs < 1 ? -1 : options.timeoutMs;
    if (!DrainUntilExit(pid, fd, pidfd, &collected, deadline, &result.exitCode, options.cancel)) {
        // A false drain comes from either a cancel or a time-out, and the flag tells which.
        if (options.cancel && options.cancel->load()) {
            // Cancelled: the program and its children end; what it wrote so far is handed back.
            kill(-pid, SIGKILL);
            int waitStatus = 0;
            while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
            }
            ReadAvailable(fd, &collected);
            close(fd);
            if (pidfd >= 0)
                close(pidfd);
            if (!collected.empty()) {
                output = MakeBlock(collected);
                if (outputSize)
                    *outputSize = collected.size();
            }
            return false;
        }
        static constexpr std::string_view kTimeout = "A timeout occurred.";
        output = MakeBlock(kTimeout);
        if (outputSize)
            *outputSize = kTimeout.size();
        if (options.killOnTimeout) {
            kill(-pid, SIGKILL);
            int waitStatus = 0;
            while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
            }
            // The read end is closed unread after the kill; only the time-out text is handed back.
            close(fd);
            if (pidfd >= 0)
                close(pidfd);
        } else {
            // Left running as asked; still drained and reaped, so it neither blocks nor lingers.
            ReapInBackground(pid, fd, pidfd);
        }
        return false;
    }
    // Only here does ended turn true, with exitCode already filled by the drain.
    result.ended = true;
    close(fd);
    if (pidfd >= 0)
        close(pidfd);
    if (!collected.empty()) {
        output = MakeBlock(collected);
        if (outputSize)
            *outputSize = collected.size();
    }
    return true;
}

// The other options keep their defaults: start failures are shown, and there is no cancel flag.
bool RunProcess(std::u16string_view commandLine, std::unique_ptr<char[]>& output, bool wait, int timeoutMs) {
    RunProcessOptions options;
    options.wait = wait;
    options.timeoutMs = timeoutMs;
    return RunProcess(SplitCommandLine(commandLine), output, options);
}

} // namespace qv
