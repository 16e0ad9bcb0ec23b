/*
 * Drives the command-line parser with a table of argument lists and checks three outcomes of each:
 * which names were collected for validation, which single file is opened, and whether the shell
 * command is a new file or an open. Each case writes its expected names as typed, and relative
 * ones are made absolute against the current folder before comparing, so the parser is expected to
 * resolve them the same way. A second test calls ParseParam directly to show that only the exact
 * flag text "v" switches collecting on.
 */
#include <gtest/gtest.h>

#include "app/core/QuorvinCommandLineInfo.h"
#include "platform/AbsolutePath.h"

namespace {

// One parameter row: the arguments handed to ParseCommandLine and what the parsed info should hold
// afterwards; an empty fileName means no file is opened.
struct CommandLineCase {
    const char* name;
    std::vector<std::u16string> args;
    std::vector<std::u16string> toValidate; // relative entries are taken from the current folder
    std::u16string fileName;
};

// Lets gtest name a failing case by its name field instead of printing the struct's raw bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os) {
    *os << c.name;
}

// Builds expectations the way the parser is expected to: an empty string stays empty, so "no file"
// still compares equal, and a leading '/' keeps the path as it is; anything else gets the current
// folder and a slash in front, so "a.xml" becomes CurrentFolder() + "/a.xml".
std::u16string Absolute(const std::u16string& path) {
    return path.empty() || path[0] == u'/' ? path : qv::CurrentFolder() + u"/" + path;
}

class CommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, ParsesFilesAndTheValidateFlag) {
    const CommandLineCase& c = GetParam();
    QuorvinCommandLineInfo info;
    ParseCommandLine(c.args, info);
    std::vector<std::u16string> expected;
    for (const auto& file : c.toValidate)
        expected.push_back(Absolute(file));
    EXPECT_EQ(info.m_filesToValidate, expected);
    EXPECT_EQ(info.m_fileName, Absolute(c.fileName));
    // The shell command follows from whether any file name was taken: none gives FileNew, one
    // gives FileOpen.
    EXPECT_EQ(info.m_shellCommand, c.fileName.empty() ? QuorvinCommandLineInfo::ShellCommand::FileNew
                                                      : QuorvinCommandLineInfo::ShellCommand::FileOpen);
}

// The last argument names each instance after its case, so a failure reports as, for example,
// Cases/CommandLine.ParsesFilesAndTheValidateFlag/FirstNameOpens.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    testing::Values(CommandLineCase{"Empty", {}, {}, u""},
                    CommandLineCase{"ValidateTwo", {u"-v", u"a.xml", u"b.xml"}, {u"a.xml", u"b.xml"}, u""},
                    CommandLineCase{"ValidateCapital", {u"-V", u"a.xml"}, {u"a.xml"}, u""},
                    // another flag stops collecting; the next name is the file to open
                    CommandLineCase{
                        "OtherFlagStops", {u"-v", u"a.xml", u"-x", u"b.xml"}, {u"a.xml"}, u"b.xml"},
                    CommandLineCase{"FileThenValidate", {u"a.xml", u"-v", u"b.xml"}, {u"b.xml"}, u"a.xml"},
                    CommandLineCase{"FlagOnly", {u"-v"}, {}, u""},
                    CommandLineCase{"UnknownFlag", {u"-nologo"}, {}, u""},
                    // a leading '/' is a path here, never a flag
                    CommandLineCase{"AbsolutePath", {u"/abs/a.xml"}, {}, u"/abs/a.xml"},
                    CommandLineCase{"AbsoluteToValidate", {u"-v", u"/abs/a.xml"}, {u"/abs/a.xml"}, u""},
                    CommandLineCase{"RelativeInFolder", {u"docs/a b.xml"}, {}, u"docs/a b.xml"},
                    CommandLineCase{"FirstNameOpens", {u"a.xml", u"b.xml"}, {}, u"a.xml"}),
    [](const testing::TestParamInfo<CommandLineCase>& param) { return param.param.name; });

// Passed as a flag, "v" turns collecting on, but "vv" turns it off again rather than being
// ignored, so the plain name that follows is taken as the file to open and nothing is collected
// for validation.
TEST(CommandLineFlags, OnlyVStartsCollecting) {
    QuorvinCommandLineInfo info;
    info.ParseParam(u"v", true, false);
    EXPECT_TRUE(info.m_collecting);
    info.ParseParam(u"vv", true, false);
    EXPECT_FALSE(info.m_collecting);
    info.ParseParam(u"a.xml", false, true);
    EXPECT_TRUE(info.m_filesToValidate.empty());
    EXPECT_EQ(info.m_fileName, u"a.xml");
}

} // namespace
