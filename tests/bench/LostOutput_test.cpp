#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TestSupport.h"

namespace {

struct Ended {
    bool exited = false; // false: ended by a signal
    int code = -1;
    std::string err;
};

// Runs the program with its standard output on the file at target (created, emptied), under a
// file-size limit when one is given, as a shell's redirection and ulimit would; standard error is
// a pipe, out of the limit's reach. The signal a file-size limit raises keeps the disposition the
// caller gives it (a caller that ignores it, as some script runners do, passes that on).
Ended RunWithOutputTo(const std::vector<std::string>& argv, const std::string& target, rlim_t fileSizeLimit,
                      bool ignoreFileSizeSignal) {
    int errPipe[2];
    if (pipe(errPipe) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || dup2(out, 1) < 0 || dup2(errPipe[1], 2) < 0)
            _exit(120);
        close(errPipe[0]);
        std::signal(SIGXFSZ, ignoreFileSizeSignal ? SIG_IGN : SIG_DFL);
        if (fileSizeLimit != RLIM_INFINITY) {
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(121);
    }
    close(errPipe[1]);
    Ended ended;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(errPipe[0], buffer, sizeof buffer)) != 0) {
        if (n > 0)
            ended.err.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    }
    close(errPipe[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ended.exited = WIFEXITED(status);
    ended.code = ended.exited ? WEXITSTATUS(status) : -WTERMSIG(status);
    return ended;
}

} // namespace

// Results that cannot all be written, at a full device or past a file-size limit, fail the run
// with a word on standard error, whatever the check or conversion itself gave.
TEST(LostOutput, ResultsThatCannotBeWrittenFailTheRun) {
    qv::test::TempDir dir;
    qv::test::WriteFileBytes(
        dir / "a.xml", "<!DOCTYPE r [<!ELEMENT r (f*)><!ELEMENT f (#PCDATA)>]><r><f>1</f><f>2</f></r>\n");
    qv::test::WriteFileBytes(dir / "a.txt", "one\ntwo\n");
    const std::string xml = (dir / "a.xml").string();
    const std::filesystem::path bin = qv::test::BuildDir() / "bin";
    struct Program {
        std::vector<std::string> argv;
        int failedCode;
        const char* message;
    };
    const Program programs[] = {
        {{(bin / "quorvin").string(), "-wf", xml}, 10, "Error: The results could not all be written"},
        {{(bin / "quorvin").string(), "-v", xml}, 10, "Error: The results could not all be written"},
        {{(bin / "qv-pretty-xml").string(), xml}, 1, "qv-pretty-xml: cannot write the output"},
        {{(bin / "qv-xml-convert").string(), xml}, 1, "qv-xml-convert: cannot write the output"},
        {{(bin / "qv-lines").string(), (dir / "a.txt").string(), "1", "2"},
         1,
         "qv-lines: cannot write the output"},
        // Prints with the C library's printf and checks nothing itself.
        {{(bin / "qv-validate").string(), "-wf", xml}, 1, "qv-validate: cannot write the output"},
    };
    struct Target {
        const char* name;
        std::string path;
        rlim_t fileSizeLimit;
        bool ignoreFileSizeSignal;
    };
    const Target targets[] = {
        {"a full device", "/dev/full", RLIM_INFINITY, false},
        {"a file-size limit", (dir / "res.txt").string(), 4, false},
        {"a file-size limit whose signal is ignored", (dir / "res.txt").string(), 4, true},
    };
    for (const Program& program : programs) {
        // Written whole, the run passes.
        const Ended whole = RunWithOutputTo(program.argv, (dir / "whole.txt").string(), RLIM_INFINITY, false);
        SCOPED_TRACE(program.argv[0]);
        ASSERT_TRUE(whole.exited && whole.code == 0) << whole.code << " " << whole.err;
        ASSERT_GT(qv::test::ReadFileBytes(dir / "whole.txt").size(), 4u);
        for (const Target& target : targets) {
            SCOPED_TRACE(target.name);
            const Ended cut =
                RunWithOutputTo(program.argv, target.path, target.fileSizeLimit, target.ignoreFileSizeSignal);
            EXPECT_TRUE(cut.exited) << "ended by signal " << -cut.code;
            EXPECT_EQ(cut.code, program.failedCode) << cut.err;
            EXPECT_NE(cut.err.find(program.message), std::string::npos) << cut.err;
        }
    }
}
