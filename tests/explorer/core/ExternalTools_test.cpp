/*
 * Tests the external tools list: saving and loading it through a registry store, numbering its
 * menu items and buttons, expanding path placeholders in argument templates, and planning runs.
 * Command runs are checked as argument vectors and XSL runs as input and output pairs. Further
 * tests run planned vectors through real programs to check that each argument arrives whole, that
 * output of several runs is joined, and that a cancel ends the child's whole process group. Each
 * test builds its own tools and stores, so no test depends on another.
 */
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <signal.h>

#include "engine/util/RegistryHelpers.h"
#include "explorer/core/ExternalTools.h"
#include "platform/ProcessRunner.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"

namespace {

using qv::test::TempDir;
using Args = std::vector<std::u16string>;

// Builds a tool with only a title and its two visibility flags set, both shown by default; the
// other fields keep the values of a default-constructed CTool.
CTool Tool(std::u16string title, bool inMenu = true, bool asButton = true) {
    CTool tool;
    tool.m_Title = std::move(title);
    tool.m_ShowInMenu = inMenu;
    tool.m_ShowAsBtn = asButton;
    return tool;
}

// Returns the subkey names under the tools key, or an empty list when that key cannot be opened,
// so an absent key and a key with no tools look the same to the tests.
std::vector<std::u16string> SubKeys(qv::RegistryStore& store) {
    qv::RegistryKey key;
    std::vector<std::u16string> names;
    if (key.Open(store, kToolsRegistryKey))
        key.EnumerateSubKeys(names);
    return names;
}

// One tool with every field set must load back equal to what was saved, and saving a shorter list
// must remove the higher-numbered ToolNN keys rather than leave them to be loaded again.
TEST(ExternalTools, RegistryRoundTripAndShrinkingLists) {
    TempDir dir;
    qv::RegistryStore store((dir / "user.reg").string());
    CToolsCollection tools;
    CTool full = Tool(u"Lint");
    full.m_Command = u"/usr/bin/xmllint";
    full.m_Arguments = u"--noout $(SelectedPath)";
    full.m_XSL = u"/x/s.xsl";
    full.m_XSLOutput = u"$(CurrentFolder)/out.html";
    full.m_Type = CTool::XSL;
    full.m_IconFile = u"/icons/lint.png";
    full.m_IconIndex = 3;
    full.m_ShowAsBtn = false;
    full.m_ShowOutput = true;
    tools.m_list = {full, Tool(u"B"), Tool(u"C")};
    ASSERT_TRUE(SaveToolsList(tools, &store));
    EXPECT_EQ(SubKeys(store), (Args{u"Tool00", u"Tool01", u"Tool02"}));

    CToolsCollection loaded;
    ASSERT_TRUE(LoadToolsList(loaded, &store));
    ASSERT_EQ(loaded.m_list.size(), 3u);
    EXPECT_EQ(loaded.m_list[0], full);
    EXPECT_EQ(loaded.m_list[2].m_Title, u"C");

    tools.m_list.resize(1);
    ASSERT_TRUE(SaveToolsList(tools, &store));
    EXPECT_EQ(SubKeys(store), (Args{u"Tool00"}));
    tools.m_list.clear();
    ASSERT_TRUE(SaveToolsList(tools, &store));
    EXPECT_TRUE(SubKeys(store).empty());
}

// Tool01 is left out, so loading must stop after Tool00 and never reach Tool02; the stale entry
// shows that loading replaces the list instead of appending to it.
TEST(ExternalTools, LoadingStopsAtAGapAndMissingValuesKeepDefaults) {
    TempDir dir;
    qv::RegistryStore store((dir / "user.reg").string());
    qv::RegistryKey root, t0, t2;
    ASSERT_TRUE(root.Create(store, kToolsRegistryKey));
    ASSERT_TRUE(root.CreateSubKey(u"Tool00", t0));
    ASSERT_TRUE(root.CreateSubKey(u"Tool02", t2));
    WriteRegistryString(t0, u"Title", u"Only");
    WriteRegistryDword(t0, u"ShowInMenu", 7); // any non-zero number is true
    CToolsCollection tools;
    tools.m_list = {Tool(u"stale")};
    ASSERT_TRUE(LoadToolsList(tools, &store));
    ASSERT_EQ(tools.m_list.size(), 1u);
    EXPECT_EQ(tools.m_list[0].m_Title, u"Only");
    // Only Title and ShowInMenu were written, so these fields show the defaults a load keeps for
    // values that are absent.
    EXPECT_FALSE(tools.m_list[0].m_ShowOutput);
    EXPECT_TRUE(tools.m_list[0].m_ShowAsBtn);
    EXPECT_TRUE(tools.m_list[0].m_ShowInMenu);
    EXPECT_EQ(tools.m_list[0].m_Type, CTool::Command);

    // A store with no tools key makes the load fail, and the list is still cleared.
    TempDir empty;
    qv::RegistryStore none((empty / "user.reg").string());
    EXPECT_FALSE(LoadToolsList(tools, &none));
    EXPECT_TRUE(tools.m_list.empty());
}

// B is hidden from both the menu and the buttons, so the menu holds A and C only, and the ids on
// either side of C's must find no tool.
TEST(ExternalTools, MenuAndButtonNumbering) {
    CToolsCollection tools;
    tools.m_list = {Tool(u"A"), Tool(u"B", false, false), Tool(u"C")};
    const auto items = GetToolMenuItems(tools);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].commandId, 32822);
    EXPECT_EQ(items[1].text, u"C");
    // The second menu item runs C, not B.
    ASSERT_NE(FindMenuTool(tools, 32822), nullptr);
    EXPECT_EQ(FindMenuTool(tools, 32822)->m_Title, u"C");
    EXPECT_EQ(FindMenuTool(tools, 32823), nullptr);
    EXPECT_EQ(FindMenuTool(tools, 32820), nullptr);

    // 40 button tools: 40 buttons, the last two run nothing; 90 menu tools: 80 reachable.
    tools.m_list.clear();
    // Titles 0 to 89 all go in the menu, and only the first 40 are buttons.
    for (int i = 0; i < 90; ++i)
        tools.m_list.push_back(Tool(qv::Utf8ToUtf16(std::to_string(i)), true, i < 40));
    // Title 37 is found at id 200 and id 201 finds nothing, so only 38 of the 40 buttons can be
    // reached by id.
    EXPECT_EQ(GetToolButtonIndexes(tools).size(), 40u);
    ASSERT_NE(FindButtonTool(tools, 200), nullptr);
    EXPECT_EQ(FindButtonTool(tools, 200)->m_Title, u"37");
    EXPECT_EQ(FindButtonTool(tools, 201), nullptr);
    // The menu keeps 80 of the 90 tools; 32900 minus 79 gives 32821, the id of the first item,
    // which matches the 32822 seen above for the second.
    EXPECT_EQ(GetToolMenuItems(tools).size(), 80u);
    EXPECT_EQ(FindMenuTool(tools, 32900)->m_Title, u"79");
}

// Here index -1 works with a single path, and index 1 is past the end and expands to nothing; the
// file title drops only the last extension, so "b.x.xml" gives "b.x".
TEST(ExternalTools, PlaceholdersExpandInOnePass) {
    const CToolArgumentsExpander one({u"/a/b.x.xml"});
    EXPECT_EQ(one.Expand(u"$(SelectedFileTitle)", -1), u"b.x");
    EXPECT_EQ(one.Expand(u"$(CurrentFolder)", 0), u"/a");
    EXPECT_EQ(one.Expand(u"$(SelectedFileName)|$(SelectedPath)", 0), u"b.x.xml|/a/b.x.xml");
    // Placeholder names are case-sensitive, and unknown names or a lone "$" pass through
    // unchanged.
    EXPECT_EQ(one.Expand(u"$(selectedpath) $(Unknown) $", 0), u"$(selectedpath) $(Unknown) $");
    EXPECT_EQ(one.Expand(u"$(SelectedPath)", 1), u"");
    // A file at the root gives "/" as its folder, while a bare name with no slash comes back
    // unchanged.
    EXPECT_EQ(CToolArgumentsExpander({u"/r.xml"}).GetSelectedFolder(0), u"/");
    EXPECT_EQ(CToolArgumentsExpander({u"r.xml"}).GetSelectedFolder(0), u"r.xml");

    // A path holding placeholder text is not read again.
    const CToolArgumentsExpander odd({u"/d/x$(CurrentFolder).xml"});
    EXPECT_EQ(odd.Expand(u"$(SelectedPath)", 0), u"/d/x$(CurrentFolder).xml");

    const CToolArgumentsExpander two({u"/a/1.xml", u"/b/2 two.xml"});
    EXPECT_EQ(two.Expand(u"$(AllSelectedPaths)", -1), u"\"/a/1.xml\" \"/b/2 two.xml\"");
    EXPECT_TRUE(CToolArgumentsExpander::UsesAllSelectedPaths(u"-x $(AllSelectedPaths)"));
    EXPECT_FALSE(CToolArgumentsExpander::UsesAllSelectedPaths(u"$(SelectedPath)"));
    // With no paths, every placeholder expands to an empty string.
    const CToolArgumentsExpander nothing({});
    EXPECT_EQ(nothing.Expand(u"[$(SelectedPath)$(AllSelectedPaths)$(CurrentFolder)]", -1), u"[]");
}

// One planning case: the argument template, the selected paths, and the argument vectors expected,
// one per run.
struct ArgvCase {
    const char16_t* arguments;
    std::vector<std::u16string> paths;
    std::vector<Args> runs; // after argv[0]
};

// Each case shows a rule: one run per path, shell characters passed through literally,
// AllSelectedPaths as a word of its own splitting into one argument per path but joined with
// spaces inside a word, quotes grouping a word, empty arguments still running once per path, and
// no paths meaning no runs.
TEST(ExternalTools, CommandRunsAreArgumentVectors) {
    const std::vector<ArgvCase> cases = {
        {u"$(SelectedPath)", {u"/d/a b.xml"}, {{u"/d/a b.xml"}}},
        {u"--in=$(SelectedPath) -v",
         {u"/d/a;b`x`.xml", u"/d/$HOME.xml"},
         {{u"--in=/d/a;b`x`.xml", u"-v"}, {u"--in=/d/$HOME.xml", u"-v"}}},
        {u"$(SelectedPath)", {u"/d/\"q\"\n.xml"}, {{u"/d/\"q\"\n.xml"}}},
        {u"-- $(SelectedFileName)", {u"/d/-rf"}, {{u"--", u"-rf"}}},
        {u"\"$(CurrentFolder)/out dir\" $(SelectedFileTitle)", {u"/x y/f.xml"}, {{u"/x y/out dir", u"f"}}},
        {u"$(SelectedPath)", {u"/d/x$(CurrentFolder).xml"}, {{u"/d/x$(CurrentFolder).xml"}}},
        {u"-a $(AllSelectedPaths) -b",
         {u"/1.xml", u"/2 x.xml", u"/3.xml"},
         {{u"-a", u"/1.xml", u"/2 x.xml", u"/3.xml", u"-b"}}},
        {u"--all=$(AllSelectedPaths)", {u"/1.xml", u"/2.xml"}, {{u"--all=/1.xml /2.xml"}}},
        {u"", {u"/1.xml", u"/2.xml"}, {{}, {}}},
        {u"$(SelectedPath)", {}, {}},
    };
    for (const ArgvCase& c : cases) {
        CTool tool;
        // The command holds a space, yet it must stay a single argv[0].
        tool.m_Command = u"/bin/tool x";
        tool.m_Arguments = c.arguments;
        std::vector<Args> expected;
        for (Args run : c.runs) {
            run.insert(run.begin(), u"/bin/tool x");
            expected.push_back(run);
        }
        EXPECT_EQ(PlanCommandToolRuns(tool, c.paths), expected) << qv::Utf16ToUtf8(c.arguments);
    }
    CTool xsl;
    xsl.m_Type = CTool::XSL;
    // A tool that is not of the command type, or that has no command, plans no runs.
    EXPECT_TRUE(PlanCommandToolRuns(xsl, {u"/a.xml"}).empty());
    CTool noCommand;
    EXPECT_TRUE(PlanCommandToolRuns(noCommand, {u"/a.xml"}).empty());
}

TEST(ExternalTools, XslStepsAndOutputLabel) {
    CTool tool;
    tool.m_Type = CTool::XSL;
    tool.m_Arguments = u"$(SelectedPath)";
    tool.m_XSLOutput = u"$(CurrentFolder)/$(SelectedFileTitle).html";
    // Placeholders in the output template are expanded for each input path, so two.xml in "/b c"
    // gets "/b c/two.html".
    const auto steps = PlanXSLToolRuns(tool, {u"/a/one.xml", u"/b c/two.xml"});
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1].input, u"/b c/two.xml");
    EXPECT_EQ(steps[1].output, u"/b c/two.html");
    // A type value that is not XSL gives no steps.
    tool.m_Type = 5;
    EXPECT_TRUE(PlanXSLToolRuns(tool, {u"/a.xml"}).empty());

    // The label uses the command until a title is set, and the title wins after that.
    tool.m_Command = u"lint";
    EXPECT_EQ(ToolOutputLabel(tool), u"Output of lint");
    tool.m_Title = u"Lint all";
    EXPECT_EQ(ToolOutputLabel(tool), u"Output of Lint all");
}

// The planned vectors reach a real program unchanged: no shell, no word splitting.
TEST(ExternalTools, AHelperSeesEachArgumentWhole) {
    TempDir dir;
    const auto helper = dir / "argv.sh";
    // The script prints each argument it receives in brackets, so any splitting or shell expansion
    // would show up as extra or changed lines.
    qv::test::WriteFileBytes(helper, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n");
    // owner_all lets the test run the script it has just written.
    std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
    CTool tool;
    tool.m_Command = qv::test::U16Path(helper);
    tool.m_Arguments = u"-n $(AllSelectedPaths)";
    const auto runs = PlanCommandToolRuns(tool, {u"/d/a b.xml", u"/d/$(echo hi);`id`.xml"});
    ASSERT_EQ(runs.size(), 1u);
    std::unique_ptr<char[]> output;
    qv::RunProcessOptions options;
    ASSERT_TRUE(qv::RunProcess(runs[0], output, options));
    ASSERT_TRUE(output);
    EXPECT_EQ(std::string(output.get()), "[-n]\n[/d/a b.xml]\n[/d/$(echo hi);`id`.xml]\n");
}

TEST(ExternalTools, ShownOutputOfSeveralRunsIsJoinedWhole) {
    TempDir dir;
    const auto helper = dir / "argv.sh";
    // The script writes "err" to stderr after its arguments, so the expected text shows stderr
    // captured in order after stdout, for each run in turn.
    qv::test::WriteFileBytes(helper,
                             "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\necho err >&2\n");
    std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
    CTool tool;
    tool.m_Command = qv::test::U16Path(helper);
    tool.m_Arguments = u"$(SelectedFileName)";
    // The accented name checks that UTF-16 survives the trip to the program and back.
    const auto runs = PlanCommandToolRuns(tool, {u"/d/\u00e9t\u00e9.xml", u"/d/two.xml"});
    std::atomic<bool> stop{false};
    EXPECT_EQ(CollectToolOutput(runs, stop), u"[\u00e9t\u00e9.xml]\nerr\n[two.xml]\nerr\n");
    const std::vector<Args> missing = {{u"/no/such/tool", u"x"}};
    // A program that cannot be started gives output starting with this message instead of failing
    // the whole collection.
    EXPECT_EQ(CollectToolOutput(missing, stop).rfind(u"Unable to execute: /no/such/tool", 0), 0u);
    // With stop already set, no run takes place and the output is empty.
    stop = true;
    EXPECT_EQ(CollectToolOutput(runs, stop), u"");
}

TEST(ExternalTools, CancelEndsTheProcessGroup) {
    qv::test::TempDir dir;
    const std::filesystem::path pidFile = dir / "pid";
    std::atomic<bool> cancel{false};
    qv::RunProcessOptions options;
    options.cancel = &cancel;
    // Cancelled once the program has started its child and said so.
    std::thread canceller([&] {
        qv::test::PollUntil([&] { return std::filesystem::exists(pidFile); });
        cancel = true;
    });
    std::unique_ptr<char[]> output;
    qv::ProcessStatus status;
    // The pid is written to a temporary file and then moved into place, so the poller never reads
    // a half-written file.
    const std::string script = "echo started; sleep 300 & echo $! > '" + (dir / "pid.tmp").string() +
                               "'; mv '" + (dir / "pid.tmp").string() + "' '" + pidFile.string() + "'; wait";
    // A cancelled run returns false; started but not ended shows that it was stopped, not that it
    // failed to start.
    EXPECT_FALSE(
        qv::RunProcess({u"/bin/sh", u"-c", qv::Utf8ToUtf16(script)}, output, options, nullptr, &status));
    canceller.join();
    EXPECT_TRUE(status.started);
    EXPECT_FALSE(status.ended);
    ASSERT_TRUE(output);
    EXPECT_EQ(std::string(output.get()), "started\n");
    // The child went with its group (gone, or a zombie waiting for the init process to reap it).
    ASSERT_TRUE(std::filesystem::exists(pidFile));
    const pid_t child = std::stoi(qv::test::ReadFileBytes(pidFile));
    // Counts the child as gone when it cannot be signalled, when its stat file cannot be read, or
    // when its state field shows a zombie.
    const auto gone = [child] {
        std::ifstream statFile("/proc/" + std::to_string(child) + "/stat");
        const std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        return ::kill(child, 0) != 0 || stat.empty() || stat.find(") Z ") != std::string::npos;
    };
    EXPECT_TRUE(qv::test::PollUntil(gone));
}

} // namespace
