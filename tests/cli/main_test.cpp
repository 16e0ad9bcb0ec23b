// What only the real program shows: the exit status the shell sees, and the start-up that makes
// non-ASCII file names work whatever locale the environment names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Each test copies the cli fixture folder into its own temporary folder. temp is declared before
// folder, so it already exists when folder is built from it, and files a test writes never reach
// the fixtures.
struct Work {
    qv::test::TempDir temp;
    fs::path folder = temp / "work";
    Work() { fs::copy(qv::test::DataPath("cli"), folder, fs::copy_options::recursive); }
};

// The real process runs here. noref.xml has no schema or DTD reference, so the shell sees status
// 255, the low byte of -1. XDG_DATA_HOME points into the temporary folder, not the user's own.
TEST(QuorvinProgram, FailedFilesExitWithStatus255) {
    Work work;
    const qv::test::ProgramRun run =
        qv::test::RunProgram({QV_TOOL_PATH, "-v", "valid.xml", "noref.xml"},
                             {.cwd = work.folder, .env = {"XDG_DATA_HOME=" + (work.temp / "data").string()}});
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(run.out, "XML Ostrelin command-line Tool\n\n\n"
                       "valid.xml: valid\n"
                       "noref.xml: no schema/DTD reference\n"
                       "\nFinished processing\n\n");
    EXPECT_EQ(run.err, "");
}

// LC_ALL and LANG both name the plain C locale. The name with é and ü must still be opened and
// printed as the same UTF-8 bytes.
TEST(QuorvinProgram, NonAsciiPathsUnderThePlainCLocale) {
    Work work;
    const qv::test::ProgramRun run = qv::test::RunProgram(
        {QV_TOOL_PATH, "-v", "dossier été/note ü.xml"},
        {.cwd = work.folder,
         .env = {"LC_ALL=C", "LANG=C", "XDG_DATA_HOME=" + (work.temp / "data").string()}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "XML Ostrelin command-line Tool\n\n\n"
                       "dossier été/note ü.xml: valid\n"
                       "\nFinished processing\n\n");
    EXPECT_EQ(run.err, "");
}

// libcurl is not mapped at start-up but loaded at the first fetch: a DTD over http still comes.
TEST(QuorvinProgram, FetchesARemoteDtd) {
    qv::test::RunningProgram peer({QV_PYTHON3, QV_NET_PEER});
    const std::string ports = peer.ReadLine();
    const std::size_t at = ports.find("\"http\": ");
    ASSERT_NE(at, std::string::npos) << "the loopback peer did not start: " << ports;
    // The peer's first line holds "http": followed by the port. The 8 skips those eight
    // characters, and atoi reads the digits after them.
    const std::string port = std::to_string(std::atoi(ports.c_str() + at + 8));
    Work work;
    // The document declares greet nowhere itself, so it can be valid only if the DTD really came
    // over http.
    qv::test::WriteFileBytes(work.folder / "remote.xml", "<!DOCTYPE doc SYSTEM \"http://127.0.0.1:" + port +
                                                             "/doc.dtd\">\n<doc>&greet;</doc>\n");
    const qv::test::ProgramRun run =
        qv::test::RunProgram({QV_TOOL_PATH, "-v", "-verbose", "remote.xml"},
                             {.cwd = work.folder, .env = {"XDG_DATA_HOME=" + (work.temp / "data").string()}});
    EXPECT_EQ(run.out, "XML Ostrelin command-line Tool\n\n\n"
                       "remote.xml: valid\n"
                       "\n"
                       "\nFinished processing\n\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitCode, 0);
}

} // namespace
