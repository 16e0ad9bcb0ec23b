// The qv-settings driver run as a program over the test's private hive.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ProcessRunner.h"
#include "tests/engine/settings/SettingsTestSupport.h"
#include "tests/support/TestSupport.h"

using qv::RegistryValue;

namespace {

using SettingsDriverTest = qv::test::SettingsHiveTest;

// Puts the built qv-settings program first in the argument list and runs it with a 120-second
// limit, after which it is killed. It returns what the program printed, or an empty string when
// nothing was captured. A failed run is recorded but the test goes on.
std::string RunDriver(std::vector<std::u16string> args) {
    args.insert(args.begin(), qv::test::U16Path(qv::test::BuildDir() / "bin/qv-settings"));
    std::unique_ptr<char[]> output;
    EXPECT_TRUE(
        qv::RunProcess(args, output, qv::RunProcessOptions{.timeoutMs = 120000, .killOnTimeout = true}));
    return output ? output.get() : "";
}

// Matches whole lines only. The leading newline lets the first line match like any other, and the
// trailing one means "A=1" does not match a line "A=10". A last line with no newline after it is
// never found.
bool HasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST_F(SettingsDriverTest, PrintsSetsAndSavesAsTheProgramsDo) {
    const std::string first = RunDriver({});
    // rfind from position 0 returns 0 only when the output begins with these three lines, in this
    // order.
    EXPECT_EQ(first.rfind("RegistryKey=Software\\Ostrelin\nAssignValCmd=false\nAssignValCmdIdx=0\n", 0), 0u)
        << first;
    const std::string program = qv::U8(qv::test::U16Path(qv::test::BuildDir() / "share/quorvin/"));
    for (const std::string& line : std::vector<std::string>{
             "XSLEngine=1", "CheckDate=0", "SchematronPIName=quorvin_schematron",
             "SaxonClassPath=/usr/share/java/Saxon-HE.jar", "XS3PStylesheetPath=" + program + "xs3p/xs3p.xsl",
             "Font=DejaVu Sans|10|false", "Colors.Version=2", "Colors[0]=color_json_name|JSON Name|0x140096",
             "Colors[3]=color_grid_object|Grid Object|0xFACE87",
             "Colors[11]=color_grid_selection|Grid selection|0x000000", "FileExtensions.Version=0",
             "FileExtensions[1]=json|Standard JSON file extension.|1|1|0",
             "FileExtensions[4]=sch|Schematron rules.|0|0|3"})
        EXPECT_TRUE(HasLine(first, line)) << line << "\n" << first;
    EXPECT_FALSE(HasLine(first, "FileExtensions[5]=")) << first;
    EXPECT_FALSE(Store().KeyExists(u"Software\\Ostrelin")); // printing writes nothing

    // The lowercase explorercolumnwidths is accepted, since the next run prints it as
    // ExplorerColumnWidths. A '|'-separated value comes back as indexed lines.
    RunDriver({u"--set", u"MaxCountParserResults=7", u"--set", u"XSLTransformHistory=/a.xsl|/b c.xsl",
               u"--set", u"explorercolumnwidths=10|-2", u"--save"});
    // Saving also writes the font, colour and file extension tables under subkeys of the new key,
    // not only the value that was set.
    EXPECT_EQ(Get(u"Software\\Ostrelin", u"MaxCountParserResults").dword, 7u);
    EXPECT_EQ(Get(u"Software\\Ostrelin\\Fonts\\StandardScintilla", u"Name").text, u"DejaVu Sans");
    EXPECT_EQ(Get(u"Software\\Ostrelin\\Colors\\Entry11", u"Tag").text, u"color_grid_selection");
    EXPECT_EQ(Get(u"Software\\Ostrelin\\FileExtensions\\Entry00", u"Extension").text, u"xml");

    const std::string second = RunDriver({});
    for (const char* line : {"MaxCountParserResults=7", "XSLTransformHistory[0]=/a.xsl",
                             "XSLTransformHistory[1]=/b c.xsl", "ExplorerColumnWidths[1]=-2"})
        EXPECT_TRUE(HasLine(second, line)) << line << "\n" << second;
    EXPECT_FALSE(HasLine(second, "CheckDate=0")) << second; // a stored key without a date: now

    // Each rejected --set prints the same message, whether the name is unknown or the value does
    // not parse for its setting.
    for (const char16_t* bad : {u"NoSuchSetting=1", u"MaxCountParserResults=x", u"GridCompactHorizMode=yes"})
        EXPECT_NE(RunDriver({u"--set", bad}).find("qv-settings: not a setting"), std::string::npos)
            << qv::U8(bad);
    EXPECT_NE(RunDriver({u"--bogus"}).find("usage: qv-settings"), std::string::npos);
}

// Only the old key holds a value, so the driver reads from it and saves back there. The new key is
// never created, while the tables land under the old key.
TEST_F(SettingsDriverTest, ReadsTheOldKeyAndSavesBackToIt) {
    Put(u"Software\\Marrowjet", u"TextViewTabWidth", RegistryValue::FromDword(3));
    const std::string out = RunDriver({u"--save"});
    EXPECT_TRUE(HasLine(out, "RegistryKey=Software\\Marrowjet")) << out;
    EXPECT_TRUE(HasLine(out, "TextViewTabWidth=3")) << out;
    EXPECT_FALSE(Store().KeyExists(u"Software\\Ostrelin"));
    EXPECT_TRUE(Store().KeyExists(u"Software\\Marrowjet\\Colors"));
}

} // namespace
