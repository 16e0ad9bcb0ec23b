#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"

using qv::test::RunProgram;
using qv::test::WriteFileBytes;

// The File Explorer's checks without a window take a JSON file as JSON, by the explorer's rule
// (its extension's record, else ".json"), whether the selection holds one file or several; an XML
// file beside it is still checked as XML.
TEST(ExplorerRunDriver, JSONFilesAreCheckedAsJSON) {
    qv::test::TempDir dir;
    WriteFileBytes(dir / "good.json", "{\"a\": [1, 2]}\n");
    WriteFileBytes(dir / "bad.json", "{\"a\": [1, 2}\n");
    WriteFileBytes(dir / "doc.xml", "<!DOCTYPE r [<!ELEMENT r EMPTY>]><r/>\n");
    qv::test::ProgramOptions options;
    options.env = {"HOME=" + dir.path().string(), "XDG_CONFIG_HOME=" + (dir / "config").string(),
                   "XDG_DATA_HOME=" + (dir / "data").string()};
    const std::string driver = (qv::test::BuildDir() / "bin" / "qv-explorer-run").string();
    struct Case {
        std::vector<std::string> files;
        int exitCode;
        std::vector<std::string> lines; // in the output, in part
    };
    const Case cases[] = {
        {{"good.json"}, 0, {"good.json"}},
        {{"good.json", "doc.xml"}, 0, {"good.json", "doc.xml"}},
        {{"bad.json"}, 1, {"bad.json"}},
    };
    for (const char* mode : {"--wf", "--validate"}) {
        for (const Case& c : cases) {
            std::vector<std::string> argv{driver, mode};
            for (const std::string& file : c.files)
                argv.push_back((dir / file).string());
            SCOPED_TRACE(std::string(mode) + " " + argv.back());
            const qv::test::ProgramRun run = RunProgram(argv, options);
            EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
            for (const std::string& part : c.lines)
                EXPECT_NE(run.out.find(part), std::string::npos) << run.out;
            // The XML parser's words never reach a JSON file.
            EXPECT_EQ(run.out.find("invalid document structure"), std::string::npos) << run.out;
        }
    }
}
