// Built with ThreadSanitizer only: 2,000 documents of every kind (valid, invalid, not
// well-formed, DTDs, schemas shared and not, remote schemas from a loopback server) checked on
// eight threads twenty times. Any data race ends the process with a report; every run must print
// the same bytes, and those of one thread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/CheckFolder.h"
#include "tests/cli/InProcessTool.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"

namespace {

using qv::test::RunToolInProcess;
using qv::test::ToolRun;

// Where two outputs part, with a few lines of each from there.
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    const std::size_t line = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
    return "one thread:\n" + a.substr(line, 400) + "\n---- eight threads:\n" + b.substr(line, 400);
}

TEST(ParallelStress, EightWorkersTwentyTimes) {
    // Serving for as long as the test may take.
    qv::test::RunningProgram peer({QV_PYTHON3, QV_NET_PEER, "3600"});
    const std::string ports = peer.ReadLine();
    const std::size_t at = ports.find("\"http\": ");
    ASSERT_NE(at, std::string::npos) << "the loopback peer did not start: " << ports;
    const std::string base = "http://127.0.0.1:" + std::to_string(std::atoi(ports.c_str() + at + 8));

    qv::test::TempDir temp;
    std::vector<std::string> args{"-v", "-verbose"};
    for (const std::string& name : qv::test::WriteCheckFolder(temp.path(), 121, base))
        args.push_back(name);
    ASSERT_GE(args.size(), 2002u);

    // The reference: one thread, every document compiling its own schemas.
    const ToolRun reference = RunToolInProcess(temp.path(), temp / "data", 1, args, false);
    ASSERT_NE(reference.out.find("remote/ok0.xml: valid\n"), std::string::npos)
        << "the remote schema was not fetched";
    for (int run = 0; run < 20; ++run) {
        const ToolRun eight = RunToolInProcess(temp.path(), temp / "data", 8, args);
        ASSERT_TRUE(eight == reference)
            << "run " << run << " differs (exit " << eight.exitCode << ", " << reference.exitCode << ")\n"
            << FirstDifference(reference.out + reference.err, eight.out + eight.err);
    }
}

} // namespace
