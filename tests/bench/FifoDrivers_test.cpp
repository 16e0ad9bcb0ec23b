// The drivers meet a FIFO: those over the Large File Viewer and the File Explorer refuse it at
// once with its reason, and qv-json-schema reads one named on its command line as named, as the
// other drivers do, instead of blocking on it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

// Writes text into the FIFO once a reader has opened it (none within the limit: nothing).
void FeedFifo(const std::string& fifo, const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + 120s;
    int fd = -1;
    while ((fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == ENXIO &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    if (fd < 0)
        return;
    ::fcntl(fd, F_SETFL, 0);
    ssize_t ignored = ::write(fd, text.data(), text.size());
    (void)ignored;
    ::close(fd);
}

TEST(FifoDrivers, RefusedAtOnceWhereFilesAreReadByOffsetOrPassedOver) {
    qv::test::TempDir dir;
    const std::string fifo = (dir / "pipe.xml").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    qv::test::WriteFileBytes(dir / "s.xsl", "<xsl:stylesheet version='2.0' "
                                            "xmlns:xsl='http://www.w3.org/1999/XSL/Transform'/>");
    const std::string bin = (qv::test::BuildDir() / "bin").string() + "/";
    const std::string reason = fifo + ": not a regular file: a FIFO";
    struct Case {
        std::vector<std::string> argv;
        std::string out; // a part of standard output and error together
    };
    const Case cases[] = {
        {{bin + "qv-large-view", fifo}, reason},
        {{bin + "qv-lines", fifo}, reason},
        {{bin + "qv-lines", "--split", fifo}, reason},
        {{bin + "qv-explorer-run", "--wf", fifo}, "not a regular file: a FIFO"},
        {{bin + "qv-explorer-run", "--validate", fifo}, "not a regular file: a FIFO"},
        {{bin + "qv-explorer-transform", "-o", (dir / "out").string(), (dir / "s.xsl").string(), fifo},
         "not a regular file: a FIFO"},
        {{bin + "qv-explorer-convert", "xml2json", fifo}, "files 1 errors 1"},
        {{bin + "qv-explorer-convert", "json2xml", fifo}, "not a regular file: a FIFO"},
    };
    qv::test::ProgramOptions options;
    options.timeLimit = 120s; // a driver blocked on the FIFO is killed then and fails the test
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv[0]);
        const qv::test::ProgramRun run = qv::test::RunProgram(c.argv, options);
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_NE((run.out + run.err).find(c.out), std::string::npos) << run.out << run.err;
    }
}

TEST(FifoDrivers, JSONSchemaReadsAFIFOOnItsCommandLineAsNamed) {
    qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir / "s.json", R"({"type": "object", "required": ["a"]})");
    qv::test::WriteFileBytes(dir / "i.json", R"({"a": 1})");
    const std::string fifo = (dir / "pipe.json").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string driver = (qv::test::BuildDir() / "bin" / "qv-json-schema").string();
    qv::test::ProgramOptions options;
    options.timeLimit = 120s;
    struct Case {
        std::vector<std::string> argv;
        std::string fed;
        int exitCode;
        std::string out;
    };
    const Case cases[] = {
        {{driver, (dir / "s.json").string(), fifo}, R"({"a": 1})", 0, fifo + ": valid\n"},
        {{driver, (dir / "s.json").string(), fifo}, R"({"b": 1})", 1, fifo + ": invalid\n"},
        {{driver, fifo, (dir / "i.json").string()},
         R"({"required": ["b"]})",
         1,
         (dir / "i.json").string() + ": invalid\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fed);
        std::thread writer(FeedFifo, fifo, c.fed);
        const qv::test::ProgramRun run = qv::test::RunProgram(c.argv, options);
        writer.join();
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.out.substr(0, c.out.size()), c.out);
    }
}

// A $ref names a FIFO: refused with what it is, as everywhere else, never read as an empty text
// (nor waited on).
TEST(FifoDrivers, JSONSchemaRefusesAReferenceToAFIFO) {
    qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir / "s.json", R"({"$ref": "pipe.json"})");
    qv::test::WriteFileBytes(dir / "i.json", R"({"a": 1})");
    ASSERT_EQ(mkfifo((dir / "pipe.json").c_str(), 0600), 0);
    qv::test::ProgramOptions options;
    options.timeLimit = 120s;
    const qv::test::ProgramRun run =
        qv::test::RunProgram({(qv::test::BuildDir() / "bin" / "qv-json-schema").string(),
                              (dir / "s.json").string(), (dir / "i.json").string()},
                             options);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("not a regular file: a FIFO"), std::string::npos) << run.out << run.err;
    EXPECT_EQ(run.out.find("Unexpected character"), std::string::npos) << run.out;
}

} // namespace
