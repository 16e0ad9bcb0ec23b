// Checks of many files on one and on eight threads, with compiled schemas shared between
// documents, print what one thread prints when every document compiles its own schemas, byte for
// byte, with the same exit code: any schema state that leaks from one document to another shows.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/QuorvinMain.h"
#include "tests/cli/CheckFolder.h"
#include "tests/cli/InProcessTool.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

using qv::test::RunToolInProcess;
using qv::test::ToolRun;

class SideBySide : public testing::Test {
protected:
    SideBySide() {
        fs::copy(qv::test::DataPath("cli"), m_work, fs::copy_options::recursive);
        m_files = qv::test::WriteCheckFolder(m_work / "many", 6);
        for (std::string& name : m_files)
            name = "many/" + name;
        // Documents validated against the user catalog's schema.
        for (int i = 0; i < 6; ++i) {
            m_files.push_back("catalog/order.xml");
            m_files.push_back("catalog/order-invalid.xml");
        }
    }
    void ExpectSameAsUnshared(const std::vector<std::string>& options, const fs::path& data) {
        std::vector<std::string> args = options;
        args.insert(args.end(), m_files.begin(), m_files.end());
        const ToolRun one = RunToolInProcess(m_work, data, 1, args, false);
        for (const unsigned workers : {1u, 8u}) {
            SCOPED_TRACE(std::to_string(workers) + " workers sharing grammars");
            const ToolRun shared = RunToolInProcess(m_work, data, workers, args);
            EXPECT_EQ(one.out, shared.out);
            EXPECT_EQ(one.err, shared.err);
            EXPECT_EQ(one.exitCode, shared.exitCode);
        }
        m_one = one.out;
    }
    // The status line of one file in the one-thread output.
    std::string Line(const std::string& file) const {
        const std::size_t at = m_one.find("\n" + file + ": ");
        if (at == std::string::npos)
            return "(no line)";
        return m_one.substr(at + 1, m_one.find('\n', at + 1) - at - 1);
    }

    qv::test::TempDir m_temp;
    fs::path m_work = m_temp / "work";
    std::vector<std::string> m_files;
    std::string m_one;
};

TEST_F(SideBySide, ValidationWithTheUserCatalog) {
    ExpectSameAsUnshared({"-v", "-verbose"}, m_work / "catalog-data/Ostrelin");
    // The run met every kind of outcome, so the comparison covers them.
    EXPECT_EQ(Line("many/a/ok0.xml"), "many/a/ok0.xml: valid");
    EXPECT_EQ(Line("many/b/ok5.xml"), "many/b/ok5.xml: valid");
    EXPECT_EQ(Line("many/a/bad3.xml"), "many/a/bad3.xml: invalid");
    EXPECT_EQ(Line("many/ns/nested-bad2.xml"), "many/ns/nested-bad2.xml: invalid");
    EXPECT_EQ(Line("many/broken/d1.xml"), "many/broken/d1.xml: invalid");
    EXPECT_EQ(Line("catalog/order.xml"), "catalog/order.xml: valid");
}

TEST_F(SideBySide, ValidationWithoutCatalog) {
    ExpectSameAsUnshared({"-v", "-verbose"}, m_temp / "data");
    EXPECT_EQ(Line("many/ns/ok0.xml"), "many/ns/ok0.xml: valid");
    EXPECT_EQ(Line("many/noref0.xml"), "many/noref0.xml: no schema/DTD reference");
}

// One schema for every file: a document with references of its own still gets the given one,
// and the setting never reaches a document checked without it.
TEST_F(SideBySide, ValidationWithOneSchema) {
    ExpectSameAsUnshared({"-v", "-verbose", "-s", "many/a/s.xsd"}, m_temp / "data");
    EXPECT_EQ(Line("many/b/ok0.xml"), "many/b/ok0.xml: invalid");
    EXPECT_EQ(Line("many/noref0.xml"), "many/noref0.xml: valid");
}

TEST_F(SideBySide, WellFormedness) {
    ExpectSameAsUnshared({"-wf", "-verbose"}, m_temp / "data");
    EXPECT_EQ(Line("many/notwf0.xml"), "many/notwf0.xml: failed");
}

// QUORVIN_WORKERS sets the number of threads; a value that is none is named and ignored.
TEST(Workers, SettingFromTheEnvironment) {
    qv::test::TempDir temp;
    qv::test::WriteFileBytes(temp / "a.xml", "<a/>");
    qv::test::WriteFileBytes(temp / "b.xml", "<b>");
    for (const std::string setting : {"", "1", "3", "256", "0", "-2", "x", "4x", "257"}) {
        SCOPED_TRACE("QUORVIN_WORKERS=" + setting);
        QuorvinEnvironment environment;
        environment.workingFolder = qv::test::U16Path(temp.path());
        environment.dataFolder = qv::test::U16Path(temp / "data");
        environment.workersSetting = setting;
        std::ostringstream out, err;
        const int exitCode =
            QuorvinMain(std::vector<std::string>{"quorvin", "-wf", "a.xml", "b.xml"}, out, err, environment);
        EXPECT_EQ(exitCode & 0xff, 255);
        EXPECT_NE(out.str().find("a.xml: well-formed\nb.xml: failed\n"), std::string::npos) << out.str();
        const bool accepted = setting.empty() || setting == "1" || setting == "3" || setting == "256";
        if (accepted)
            EXPECT_EQ(err.str(), "");
        else
            EXPECT_EQ(err.str().rfind(
                          "Warning: QUORVIN_WORKERS=\"" + setting + "\" is not a number from 1 to 256; ", 0),
                      0u)
                << err.str();
    }
}

} // namespace
