/*
 * Starts child programs for tests with posix_spawnp. RunProgram runs one to its end. Its stdout
 * and stderr go to pipes that a poll loop drains into ProgramRun until both close or the time
 * limit passes, when the child is killed. The child is then reaped for its exit code.
 * ProgramStatus reduces that run to the exit code alone. RunningProgram keeps a child alive with
 * its stdin and stdout pipes held open for line-by-line exchange. Its destructor closes both and
 * waits about five seconds before killing.
 */
#include "tests/support/Programs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qv::test {

namespace {

// argv as the C library wants it; the strings stay with the caller.
std::vector<char*> CArgs(std::vector<std::string>& store) {
    // The pointers point into store's strings, so store must outlive them and not grow. The
    // trailing null ends the array as exec expects.
    std::vector<char*> args;
    for (std::string& s : store)
        args.push_back(s.data());
    args.push_back(nullptr);
    return args;
}

// The test's environment with the given NAME=value entries set or replaced.
std::vector<std::string> Environment(const std::vector<std::string>& overrides) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // The name is the text before the first '='. An override matches on the "NAME=" prefix:
        // "LANG=C" drops an inherited "LANG=en" and is appended at the end.
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& o : overrides)
            replaced = replaced || o.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), overrides.begin(), overrides.end());
    return env;
}

int WaitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // -1 stands for a child ended by a signal, such as the SIGKILL on timeout.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

ProgramRun RunProgram(const std::vector<std::string>& argv, const ProgramOptions& options) {
    ProgramRun run;
    std::vector<std::string> argStore = argv;
    std::vector<std::string> envStore = Environment(options.env);
    std::vector<char*> args = CArgs(argStore);
    std::vector<char*> envp = CArgs(envStore);

    int outPipe[2], errPipe[2];
    // O_CLOEXEC keeps the original pipe descriptors out of the child. The dup2 copies on 1 and 2
    // do not carry the flag.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    if (!options.cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write ends at once; otherwise its reads would never see end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(spawned);
        close(outPipe[0]);
        close(errPipe[0]);
        return run;
    }
    run.started = true;

    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    // One deadline covers the whole loop, and each poll waits only for the time left.
    const auto deadline = std::chrono::steady_clock::now() + options.timeLimit;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // A ready count of 0 means poll timed out or the time was already used up. The child is
        // then killed and its unread output is left behind.
        const int ready = left.count() > 0 ? poll(fds, 2, static_cast<int>(left.count())) : 0;
        if (ready == 0) {
            ADD_FAILURE() << argv[0] << " ran longer than " << options.timeLimit.count() << " s; killed";
            kill(pid, SIGKILL);
            break;
        }
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // POLLHUP and POLLERR are read too, so a closed pipe yields 0 and gets closed.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // This closes the pipes left open after a kill or a poll error.
    for (pollfd& f : fds)
        if (f.fd >= 0)
            close(f.fd);
    // The wait blocks, since a child may close its output before it exits.
    run.exitCode = WaitFor(pid);
    return run;
}

std::optional<int> ProgramStatus(const std::vector<std::string>& argv) {
    const ProgramRun run = RunProgram(argv);
    // nullopt means the child never started or was ended by a signal.
    if (!run.started || run.exitCode < 0)
        return std::nullopt;
    return run.exitCode;
}

RunningProgram::RunningProgram(const std::vector<std::string>& argv) {
    std::vector<std::string> argStore = argv;
    std::vector<char*> args = CArgs(argStore);
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        return;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent keeps the write end of the child's stdin and the read end of its stdout. The
    // child gets the test's environment unchanged.
    close(in[0]);
    close(out[1]);
    m_input = in[1];
    m_output = out[0];
    // On a failed start the descriptors are kept for the destructor to close, and m_pid is left
    // unset.
    if (rc != 0) {
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(rc);
        return;
    }
    m_pid = pid;
}

RunningProgram::~RunningProgram() {
    // Closing stdin first gives a child that reads until end of input the chance to exit before
    // the wait.
    if (m_input >= 0)
        close(m_input);
    if (m_output >= 0)
        close(m_output);
    if (m_pid <= 0)
        return;
    int status = 0;
    // The destructor polls up to 50 times at 100 ms each, about five seconds, then kills the child
    // and waits for it.
    for (int i = 0; i < 50 && waitpid(m_pid, &status, WNOHANG) == 0; ++i)
        usleep(100000);
    if (waitpid(m_pid, &status, WNOHANG) == 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
    }
}

// ReadLine reads one byte at a time so nothing past the newline is taken from the pipe. It returns
// the line without its newline, and at end of file or on error returns what it has, possibly
// empty.
std::string RunningProgram::ReadLine() {
    std::string line;
    char c = 0;
    while (m_output >= 0) {
        const ssize_t n = read(m_output, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        line += c;
    }
    return line;
}

} // namespace qv::test
