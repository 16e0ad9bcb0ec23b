// Runs an outside program with its standard output and standard error joined into one pipe.
// Programs start from an argument vector with posix_spawn, never through a shell.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct RunProcessOptions {
    // Wait for the end and collect the output; without it nothing is read and the program's
    // output goes to /dev/null, so that nobody reading it can hold the program up.
    bool wait = true;
    // Milliseconds; below 1 means no limit.
    int timeoutMs = 0;
    // On time-out the program is left running unless this asks for its process group to be killed.
    bool killOnTimeout = false;
    // A session of its own, so that the program outlives this one (a console run, a closed
    // terminal): for programs that open something for the user.
    bool detach = false;
    // Show "Unable to execute: %s" through the UI hooks when the program cannot be started;
    // without it that text is handed back as the output.
    bool reportStartFailure = true;
    // With wait: polled while waiting; once set, the program's process group is killed and the
    // run gives false with what it wrote so far (ProcessStatus::ended stays false).
    const std::atomic<bool>* cancel = nullptr;
};

// How a run went, for callers that look beyond the true or false of RunProcess.
struct ProcessStatus {
    bool started = false;
    // Ended within the time-out (always false without the wait flag).
    bool ended = false;
    // Once ended: the program's exit code, or 128 plus the signal that ended it.
    int exitCode = -1;
};

// Splits a command line with the quoting rules of the callers' Windows-style command lines:
// blanks and tabs separate arguments, "..." groups, \" is a literal quote, 2n backslashes before a
// quote give n backslashes, "" inside quotes is a literal quote. The program name (first
// argument) takes no backslash escapes.
std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine);
// Appends one argument to a command line, quoted where needed so that SplitCommandLine gives it
// back unchanged.
void AppendCommandLineArgument(std::u16string& commandLine, std::u16string_view argument);

// Starts the program (argv[0], searched on PATH when it has no '/'). With wait set, returns true
// when the program ended within the time-out; output then holds everything it wrote (NUL-terminated,
// outputSize bytes before the NUL) or stays null when it wrote nothing. On time-out the output is
// "A timeout occurred." and the result false. A program that cannot be started shows
// "Unable to execute: %s" through the UI hooks and gives false. Children are always reaped.
bool RunProcess(const std::vector<std::u16string>& argv, std::unique_ptr<char[]>& output,
                const RunProcessOptions& options, std::size_t* outputSize = nullptr,
                ProcessStatus* status = nullptr);
// The command-line form: split with SplitCommandLine.
bool RunProcess(std::u16string_view commandLine, std::unique_ptr<char[]>& output, bool wait, int timeoutMs);

} // namespace qv
