/*
 * Tests the process runner in two parts: splitting and quoting command lines by Windows rules, and
 * running programs through RunProcess. The RunProcess cases cover captured and merged output,
 * time-outs with and without a kill, start failures, exit status and detaching into a new session.
 * CountZombieChildren reads /proc to find ended but unreaped children of the test process, and
 * several cases end by checking that none remain. FakeUiHooks collects the messages the runner
 * would show. FifoGate holds a child at a named pipe until the test releases it, so a time-out can
 * be forced without a long sleep.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform/ProcessRunner.h"
#include "platform/UiHooks.h"
#include "platform/Utf.h"
#include "tests/support/FakeUiHooks.h"
#include "tests/support/FifoGate.h"
#include "tests/support/TestSupport.h"

using namespace qv;
namespace fs = std::filesystem;

namespace {

// Children of this process that have ended but were not reaped.
int CountZombieChildren() {
    int zombies = 0;
    const std::string self = std::to_string(getpid());
    // Every /proc entry is tried; entries that are not processes have no readable stat line and
    // are skipped.
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!stat || !std::getline(stat, line))
            continue;
        // pid (comm) state ppid ...
        const std::size_t close = line.rfind(')');
        // The state sits two past ')' and the parent id starts four past it. For "12 (sh) Z 345
        // ..." ')' is at 6, so the state is line[8] = 'Z' and the parent id is "345".
        if (close == std::string::npos || close + 4 > line.size())
            continue;
        char state = line[close + 2];
        std::string rest = line.substr(close + 4);
        std::string ppid = rest.substr(0, rest.find(' '));
        if (ppid == self && state == 'Z')
            ++zombies;
    }
    return zombies;
}

// Waits for the background reapers.
bool NoZombiesSoon() {
    return test::PollUntil([] { return CountZombieChildren() == 0; });
}

std::string Output(const std::unique_ptr<char[]>& block) {
    return block ? std::string(block.get()) : std::string("<none>");
}

} // namespace

TEST(SplitCommandLine, WindowsQuotingRules) {
    struct Case {
        std::u16string line;
        std::vector<std::u16string> args;
    };
    // Each row gives a source line and the arguments it must yield. For example, the text p a\\\"b
    // (three backslashes, then a quote) gives a\"b: the pair of backslashes becomes one, and the
    // third makes the quote literal.
    const Case cases[] = {
        {u"prog a b", {u"prog", u"a", u"b"}},
        {u"  prog\t a  ", {u"prog", u"a"}},
        {u"\"/opt/my tools/prog\" \"a b\" c", {u"/opt/my tools/prog", u"a b", u"c"}},
        // backslashes are literal unless they precede a quote
        {u"p C:\\dir\\file.xml", {u"p", u"C:\\dir\\file.xml"}},
        {u"p \"C:\\dir\\\\\" x", {u"p", u"C:\\dir\\", u"x"}},
        {u"p a\\\"b", {u"p", u"a\"b"}},
        {u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},
        // "" inside quotes is a quote; an empty pair is an empty argument
        {u"p \"say \"\"hi\"\"\"", {u"p", u"say \"hi\""}},
        {u"p \"\" x", {u"p", u"", u"x"}},
        // the program name takes no escapes
        {u"\"C:\\a\\\" b", {u"C:\\a\\", u"b"}},
        {u"", {}},
    };
    // Streaming the line names the failing row in the test output.
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.args) << U8(c.line);
}

// The arguments are chosen to need quoting or escaping: a blank in the program name, embedded
// quotes, trailing backslashes, an empty argument and a lone tab. AppendCommandLineArgument must
// quote each so that SplitCommandLine gives it back exactly.
TEST(SplitCommandLine, AppendedArgumentsComeBackUnchanged) {
    const std::vector<std::u16string> args = {u"/usr/bin/my prog", u"plain",         u"a b", u"q\"uote",
                                              u"tr\\ail\\",        u"back\\\"slash", u"",    u"\t"};
    std::u16string line;
    for (const auto& arg : args)
        AppendCommandLineArgument(line, arg);
    EXPECT_EQ(SplitCommandLine(line), args) << U8(line);
}

// A failed start is shown through the UI hooks once per call, quoting the command line. The second
// call uses a bare name with no path and must add exactly one more message.
TEST(RunProcess, MissingProgramIsReportedOnce) {
    test::FakeUiHooks hooks;
    std::unique_ptr<char[]> output;
    EXPECT_FALSE(RunProcess(u"/nonexistent/quorvin-no-such-program --flag", output, true, 0));
    EXPECT_FALSE(output);
    ASSERT_EQ(hooks.messages.size(), 1u);
    EXPECT_EQ(hooks.messages[0].text, u"Unable to execute: /nonexistent/quorvin-no-such-program --flag");
    EXPECT_FALSE(RunProcess(u"quorvin-no-such-program-on-path", output, true, 0));
    EXPECT_EQ(hooks.messages.size(), 2u);
}

// With reportStartFailure off, nothing is shown. The message lands in the output block instead,
// with size giving its length. The argument vector appears in the text as a quoted command line.
TEST(RunProcess, StartFailureTextIsHandedBackWhenNotShown) {
    test::FakeUiHooks hooks;
    RunProcessOptions options;
    options.reportStartFailure = false;
    std::unique_ptr<char[]> output;
    std::size_t size = 0;
    ProcessStatus status;
    EXPECT_FALSE(
        RunProcess({u"/nonexistent/no such program", u"-o", u"a b.xml"}, output, options, &size, &status));
    EXPECT_TRUE(hooks.messages.empty());
    ASSERT_TRUE(output);
    EXPECT_EQ(std::string(output.get(), size),
              "Unable to execute: \"/nonexistent/no such program\" -o \"a b.xml\"");
    EXPECT_FALSE(status.started);
}

// A program that writes nothing leaves the output null, not an empty block.
TEST(RunProcess, NoOutputGivesNoBlock) {
    std::unique_ptr<char[]> output;
    EXPECT_TRUE(RunProcess(u"true", output, true, 0));
    EXPECT_FALSE(output);
    EXPECT_TRUE(NoZombiesSoon());
}

// Standard error must arrive interleaved with standard output in the order the shell wrote them.
TEST(RunProcess, StandardErrorJoinsStandardOutputInOrder) {
    std::unique_ptr<char[]> output;
    ASSERT_TRUE(
        RunProcess(u"sh -c \"echo one; echo two >&2; echo three; echo four >&2\"", output, true, 120000));
    EXPECT_EQ(Output(output), "one\ntwo\nthree\nfour\n");
}

TEST(RunProcess, LargeOutputDoesNotBlock) {
    // Far more than a pipe holds; the program only ends when it is read while it runs.
    std::unique_ptr<char[]> output;
    std::size_t size = 0;
    RunProcessOptions options;
    options.timeoutMs = 120000;
    ASSERT_TRUE(RunProcess({u"sh", u"-c", u"head -c 1048576 /dev/zero | tr '\\0' x; echo end >&2"}, output,
                           options, &size));
    // 1048576 'x' bytes from the pipeline, plus the 4 bytes "end\n" from standard error.
    ASSERT_EQ(size, 1048576u + 4);
    std::string text(output.get(), size);
    EXPECT_EQ(text.find_first_not_of('x'), 1048576u);
    EXPECT_EQ(text.substr(1048576), "end\n");
    // The block holds a terminating NUL one past size, so it can also be used as a C string.
    EXPECT_EQ(output[size], '\0');
}

TEST(RunProcess, TimeOutLeavesTheProgramRunningAndStillReapsIt) {
    test::TempDir dir;
    const fs::path marker = dir / "marker";
    // The program waits at the gate until the test lets it go, long after the time-out.
    test::FifoGate gate(dir / "gate");
    std::unique_ptr<char[]> output;
    std::u16string line = u"sh -c";
    // The whole script goes in as one quoted argument after -c. The single quotes inside guard
    // blanks in the temporary paths.
    AppendCommandLineArgument(line, u"cat '" + test::U16Path(gate.path()) +
                                        u"' >/dev/null; echo late; touch '" + test::U16Path(marker) + u"'");
    // A 100 ms time-out without killOnTimeout: RunProcess returns false and hands back the
    // time-out text as output.
    EXPECT_FALSE(RunProcess(line, output, true, 100));
    EXPECT_EQ(Output(output), "A timeout occurred.");
    // No marker yet shows the program was still held at the gate when RunProcess returned.
    EXPECT_FALSE(fs::exists(marker));
    gate.Release("go");
    // The marker appears only after the release, so the program outlived the time-out. It must
    // still be reaped afterwards.
    EXPECT_TRUE(test::PollUntil([&] { return fs::exists(marker); })) << "the program was not left running";
    EXPECT_TRUE(NoZombiesSoon());
}

TEST(RunProcess, TimeOutCanKillTheProcessGroup) {
    test::TempDir dir;
    // The grandchild waits at a gate that stays shut: only the kill ends it.
    test::FifoGate gate(dir / "gate");
    RunProcessOptions options;
    options.timeoutMs = 100;
    options.killOnTimeout = true;
    std::unique_ptr<char[]> output;
    // The grandchild belongs to the group and goes with it.
    const std::u16string gatePath = test::U16Path(gate.path());
    // The shell backgrounds a subshell running cat and then waits for it, so the kill must reach a
    // process that is not the direct child.
    EXPECT_FALSE(RunProcess({u"sh", u"-c", u"(cat '" + gatePath + u"' >/dev/null) & wait"}, output, options));
    EXPECT_EQ(Output(output), "A timeout occurred.");
    // Checked without polling: the killed child is expected to be reaped by the time RunProcess
    // returns.
    EXPECT_EQ(CountZombieChildren(), 0);
    // The grandchild is not a child of this process, so it is looked up by the gate path it was
    // started with.
    EXPECT_TRUE(test::PollUntil([&] { return test::CountLivingProcessesWith(Utf16ToUtf8(gatePath)) == 0; }))
        << "a program of the group still waits at the gate";
}

TEST(RunProcess, FileNamesWithBlanksAndQuotes) {
    test::TempDir dir;
    const fs::path blank = dir / "a b.txt";
    // The name holds both a single and a double quote, covering both quoting hazards in a shell
    // and on a command line.
    const fs::path quote = dir / "it's \"q\".txt";
    test::WriteFileBytes(blank, "blank\n");
    test::WriteFileBytes(quote, "quote\n");
    std::unique_ptr<char[]> output;
    // As a command line, quoted as the callers quote paths ...
    std::u16string line = u"cat";
    AppendCommandLineArgument(line, test::U16Path(blank));
    AppendCommandLineArgument(line, test::U16Path(quote));
    ASSERT_TRUE(RunProcess(line, output, true, 120000));
    EXPECT_EQ(Output(output), "blank\nquote\n");
    // A path quoted by hand, as callers write it.
    ASSERT_TRUE(RunProcess(u"cat \"" + test::U16Path(blank) + u"\"", output, true, 120000));
    EXPECT_EQ(Output(output), "blank\n");
    // ... and as an argument vector, which needs no quoting at all.
    ASSERT_TRUE(RunProcess({u"cat", test::U16Path(quote)}, output, RunProcessOptions{}));
    EXPECT_EQ(Output(output), "quote\n");
}

TEST(RunProcess, WithoutWaitingNothingIsReadAndNothingLingers) {
    std::unique_ptr<char[]> output;
    // Writes more than a pipe holds: must not be held up although nobody reads.
    EXPECT_TRUE(RunProcess(u"sh -c \"head -c 300000 /dev/zero\"", output, false, 0));
    EXPECT_FALSE(output);
    EXPECT_TRUE(NoZombiesSoon());
}

// Each row gives the arguments, time-out, expected return value, started and ended flags, and exit
// code. A run that timed out or never started reports -1.
TEST(RunProcess, StatusTellsHowTheProgramEnded) {
    struct Case {
        std::vector<std::u16string> argv;
        int timeoutMs;
        bool result, started, ended;
        int exitCode;
    } cases[] = {
        {{u"true"}, 0, true, true, true, 0},
        {{u"sh", u"-c", u"exit 3"}, 0, true, true, true, 3},
        {{u"sh", u"-c", u"kill -TERM $$"}, 0, true, true, true, 128 + 15},
        {{u"sleep", u"1000"}, 100, false, true, false, -1},
        {{u"/nonexistent/quorvin-no-such-program"}, 0, false, false, false, -1},
    };
    test::FakeUiHooks hooks;
    for (const auto& c : cases) {
        // The trace names the program and its last argument, to tell the rows apart.
        SCOPED_TRACE(U8(c.argv[0]) + " " + U8(c.argv.back()));
        RunProcessOptions options;
        options.timeoutMs = c.timeoutMs;
        options.killOnTimeout = true;
        options.reportStartFailure = false;
        ProcessStatus status;
        std::unique_ptr<char[]> output;
        EXPECT_EQ(RunProcess(c.argv, output, options, nullptr, &status), c.result);
        EXPECT_EQ(status.started, c.started);
        EXPECT_EQ(status.ended, c.ended);
        EXPECT_EQ(status.exitCode, c.exitCode);
    }
    EXPECT_TRUE(hooks.messages.empty()); // start failures not shown when asked so
}

TEST(RunProcess, ADetachedProgramHasASessionOfItsOwn) {
    // The child prints its own process id and its session id.
    for (bool detach : {false, true}) {
        RunProcessOptions options;
        options.timeoutMs = 120000;
        options.detach = detach;
        std::unique_ptr<char[]> output;
        // Field 6 of /proc/<pid>/stat is the session id. Splitting on blanks is reliable here
        // because the command name "sh" holds none.
        ASSERT_TRUE(RunProcess({u"sh", u"-c", u"echo $$ $(cut -d' ' -f6 /proc/$$/stat)"}, output, options));
        std::istringstream words(Output(output));
        long pid = 0, sid = 0;
        words >> pid >> sid;
        ASSERT_GT(pid, 0);
        // A process that leads its own session has a session id equal to its process id.
        EXPECT_EQ(pid == sid, detach) << Output(output);
        // A child that is not detached stays in the test's own session.
        EXPECT_EQ(getsid(0) == sid, !detach);
    }
}
