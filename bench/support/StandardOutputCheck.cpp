// Linked into every driver: results that did not all reach standard output (a full disk, a
// file-size limit, a closed pipe) fail the run whatever main answered, with the reason on standard
// error; an output cut short must never pass for a whole one.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

void FailOnLostStandardOutput() {
    std::cout.flush();
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = flushed ? 0 : errno;
    if (flushed && !std::ferror(stdout) && !std::cout.bad())
        return;
    // A write that failed earlier left no reason behind: the C library drops its buffer then.
    if (error != 0)
        std::fprintf(stderr, "%s: cannot write the output: %s\n", program_invocation_short_name,
                     std::strerror(error));
    else
        std::fprintf(stderr, "%s: cannot write the output\n", program_invocation_short_name);
    std::_Exit(1);
}

struct Registration {
    Registration() {
        // Past a file-size limit a write fails with its reason instead of ending the process
        // without a word.
        std::signal(SIGXFSZ, SIG_IGN);
        std::atexit(FailOnLostStandardOutput);
    }
} registration;

} // namespace
