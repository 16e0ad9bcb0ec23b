/*
 * Runs the built qv-batch-launch program as a child process against generated settings files and
 * checks its exit codes, its "name: value" output lines and the files it leaves. Settings builds a
 * batch document with one XercesC-SAX validation unit over a folder and a log path, and Line reads
 * a single value from the program's output. Every run uses the temporary folder as its working
 * directory and its TMPDIR, so the private launch folder is created inside it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using qv::test::ReadFileBytes;
using qv::test::WriteFileBytes;

namespace {

std::string Settings(const fs::path& folder, const std::string& log) {
    // The folder and the log are spliced in as they are, with no XML escaping. The strings passed
    // here therefore contain no quotes or ampersands.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<batch_settings><batch_units>"
           "<log_document path=\"" +
           log +
           "\"/><options notify_finish=\"false\" run_as_test=\"false\"/>"
           "<batch_unit type=\"validation\" validator=\"XercesC-SAX\"><folder_settings folder=\"" +
           folder.string() +
           "\" subfolders=\"false\"/><file_extensions><extension>xml</extension></file_extensions>"
           "</batch_unit></batch_units></batch_settings>\n";
}

// The value of a "name: value" line of the driver's output.
std::string Line(const std::string& out, const std::string& name) {
    // The first match anywhere in the output counts, even in the middle of a line; if the name is
    // missing the result is empty. For "exit: 0\n" and the name exit, start is 6 and the result is
    // "0". With no trailing newline, substr stops at the end of the string.
    const std::size_t at = out.find(name + ": ");
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + name.size() + 2;
    return out.substr(start, out.find('\n', start) - start);
}

} // namespace

// The batch launch as the desktop program does it, as a program: a relative log lands beside the
// unit's folder, the settings go to a private launch folder (removed after the run) or to the
// kept path whatever its characters, the tool's exit code is printed and a failure is told with
// its last output lines.
TEST(BatchLaunchDriver, SettingsLogAndExitCode) {
    qv::test::TempDir dir;
    const std::string driver = (qv::test::BuildDir() / "bin" / "qv-batch-launch").string();
    fs::create_directories(dir / "data");
    WriteFileBytes(dir / "data" / "good.xml", "<a/>");
    WriteFileBytes(dir / "data" / "bad.xml", "<a>");
    WriteFileBytes(dir / "in.xml", Settings(dir / "data", "run log.xml"));
    WriteFileBytes(dir / "unwritable.xml", Settings(dir / "data", (dir / "no such" / "log.xml").string()));
    WriteFileBytes(dir / "broken.xml", "<batch_settings>");
    qv::test::ProgramOptions options;
    options.cwd = dir.path();
    options.env = {"TMPDIR=" + dir.path().string()};
    // This is the expected private launch folder under TMPDIR: "quorvin-" followed by the user id.
    const std::string privateTemp = (dir / ("quorvin-" + std::to_string(getuid()))).string() + "/";

    // With no arguments the program exits with 2; with an unparsable settings file it exits with
    // 1.
    EXPECT_EQ(qv::test::RunProgram({driver}, options).exitCode, 2);
    const qv::test::ProgramRun broken =
        qv::test::RunProgram({driver, (dir / "broken.xml").string()}, options);
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_NE(broken.err.find("Unable to parse the settings xml file"), std::string::npos) << broken.err;

    const qv::test::ProgramRun plain = qv::test::RunProgram({driver, (dir / "in.xml").string()}, options);
    EXPECT_EQ(plain.exitCode, 0) << plain.out << plain.err;
    const std::string settings = Line(plain.out, "settings");
    EXPECT_EQ(settings.rfind(privateTemp + "batch-", 0), 0u) << settings;
    EXPECT_EQ(fs::path(settings).filename(), "quorvin_tmp_settings.xml");
    EXPECT_FALSE(fs::exists(fs::path(settings).parent_path())) << "the launch folder goes after the run";
    EXPECT_EQ(Line(plain.out, "log"), (dir / "run log.xml").string());
    EXPECT_EQ(Line(plain.out, "exit"), "0");
    EXPECT_EQ(plain.out.find("has finished"), std::string::npos) << "not waited for: nothing to tell";
    const std::string log = ReadFileBytes(dir / "run log.xml");
    EXPECT_NE(log.find("bad.xml"), std::string::npos) << log;
    EXPECT_NE(log.find("good.xml"), std::string::npos) << log;

    // A kept settings file named with a blank, '"', '$' and a newline, relative: beside the folder.
    const std::string kept = "kept $HOME \"q\"\nx.xml";
    // The log from the first run is removed, so the checks below see only what the second run
    // writes.
    fs::remove(dir / "run log.xml");
    const qv::test::ProgramRun waited = qv::test::RunProgram(
        {driver, "--test", "--wait", "--keep", kept, (dir / "in.xml").string()}, options);
    EXPECT_EQ(waited.exitCode, 0) << waited.out << waited.err;
    EXPECT_EQ(waited.out.rfind("settings: " + (dir / kept).string() + "\nlog: ", 0), 0u) << waited.out;
    const std::string keptText = ReadFileBytes(dir / kept);
    // --test sets run_as_test to true in the kept copy.
    EXPECT_NE(keptText.find("run_as_test=\"true\""), std::string::npos) << keptText;
    EXPECT_NE(keptText.find("notify_finish=\"false\""), std::string::npos)
        << "the tool has no window to tell in";
    EXPECT_NE(waited.out.find("The batch run writing the log file " + (dir / "run log.xml").string() +
                              " has finished."),
              std::string::npos)
        << waited.out;

    const qv::test::ProgramRun failed =
        qv::test::RunProgram({driver, (dir / "unwritable.xml").string()}, options);
    // The log's folder "no such" does not exist, so the tool fails. The driver exits with 1 and
    // prints the tool's own nonzero code.
    EXPECT_EQ(failed.exitCode, 1);
    const std::string code = Line(failed.out, "exit");
    EXPECT_NE(code, "0");
    EXPECT_NE(failed.out.find("has failed with exit code " + code + "."), std::string::npos) << failed.out;
    EXPECT_NE(failed.out.find("Last output:"), std::string::npos) << failed.out;
    EXPECT_NE(failed.out.find("Unable to write log file"), std::string::npos) << failed.out;
}
