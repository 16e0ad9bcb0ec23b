// Outside programs for the tests: the console tool itself, peers that the tests compare with
// (xmllint, python3) and loopback servers. Every program starts from an argument vector, never
// through a shell.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qv::test {

struct ProgramOptions {
    std::filesystem::path cwd;          // empty: the test's own folder
    std::vector<std::string> env;       // NAME=value, set or replaced in the test's environment
    std::chrono::seconds timeLimit{90}; // a program still running then is killed and fails the test
};

struct ProgramRun {
    bool started = false;
    std::string out;
    std::string err;
    int exitCode = -1; // as a shell sees it (0..255); -1 when the program did not end normally
};

// Runs the program (argv[0], searched on PATH when it has no '/') to its end, collecting both
// output streams. A program that cannot start, or outlives the time limit, fails the test.
ProgramRun RunProgram(const std::vector<std::string>& argv, const ProgramOptions& options = {});

// The exit status of a program whose output is of no interest; nullopt when it could not start or
// did not end normally.
std::optional<int> ProgramStatus(const std::vector<std::string>& argv);

// A program that keeps running while the test talks to it: its standard input is a pipe that
// the test holds, its standard output is read line by line. The destructor closes the input,
// which asks the program to end, waits up to 5 s, then kills it.
class RunningProgram {
public:
    explicit RunningProgram(const std::vector<std::string>& argv);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return m_pid > 0; }
    // The next line of its standard output without the newline; empty at its end.
    std::string ReadLine();

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
};

} // namespace qv::test
