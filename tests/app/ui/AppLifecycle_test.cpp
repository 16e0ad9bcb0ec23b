// QuorvinApp as a user meets it: started with a home folder of its own, its window closed with
// the window manager's close request or the session ended with SIGTERM.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/core/HandOverMessage.h"
#include "app/core/LWindowState.h"
#include "app/ui/LInstanceHandOver.h"
#include "engine/util/RegistryHelpers.h"
#include "platform/RegistryKey.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/app/ui/AppProcessFixture.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/ChildProcess.h"
#include "tests/support/gui/GuiTest.h"
#include "tests/support/gui/XClipboardOwner.h"
#include "tests/support/gui/XWindows.h"

namespace {

using namespace qv::test::gui;

// The state flags of a pane in a stored docking layout ("...|name=N;...;state=F;...|"); bit 2
// marks a hidden pane.
std::pair<std::size_t, std::size_t> PaneStateField(const std::u16string& layout, std::u16string_view pane) {
    const auto at = layout.find(u"name=" + std::u16string(pane) + u";");
    if (at == std::u16string::npos)
        return {std::u16string::npos, 0};
    const auto state = layout.find(u";state=", at) + 7;
    return {state, layout.find(u';', state) - state};
}

std::uint32_t PaneState(const std::u16string& layout, std::u16string_view pane) {
    const auto [at, length] = PaneStateField(layout, pane);
    return at == std::u16string::npos
               ? 0xFFFFFFFFu
               : static_cast<std::uint32_t>(std::stoul(qv::U8(layout.substr(at, length))));
}

void SetPaneState(std::u16string& layout, std::u16string_view pane, std::uint32_t state) {
    const auto [at, length] = PaneStateField(layout, pane);
    ASSERT_NE(at, std::u16string::npos);
    layout.replace(at, length, qv::U16(std::to_string(state)));
}
namespace fs = std::filesystem;

class AppLifecycle : public AppProcessTest {
protected:
    // Where the program keeps its lock and hand-over socket.
    std::u16string HandOverFolder() const { return qv::test::U16Path(m_root / "runtime" / "Ostrelin"); }
};

TEST_F(AppLifecycle, AFirstStartShowsTheWindowAndTheCloseRequestEndsIt) {
    m_offerExamples = true;
    m_offerFeedback = true;
    auto app = Start();
    const unsigned long window = WaitForWindow(*app);
    ASSERT_NE(window, 0u);
    // A first start offers the example files; closing that dialog is its Cancel.
    const unsigned long examples = m_x.WaitForMappedWindow("Example files");
    ASSERT_NE(examples, 0u) << "no \"Example files\" dialog; the program wrote:\n" << app->Output();
    EXPECT_TRUE(WaitForSettledScreen());
    SaveScreenshot("started");
    // It belongs to the main window and stands above it (it is shown once the window is drawn,
    // so that a window manager does not put the window over it).
    EXPECT_EQ(m_x.TransientFor(examples), window);
    const std::vector<unsigned long> stacked = m_x.StackedWindows();
    const auto place = [&](unsigned long w) {
        return std::find(stacked.begin(), stacked.end(), w) - stacked.begin();
    };
    EXPECT_GT(place(examples), place(window)) << "the dialog is under the main window";
    ASSERT_TRUE(m_x.RequestClose(examples));
    ASSERT_TRUE(RunUntil([&] { return m_x.FindMappedWindow("Example files") == 0; }));
    EXPECT_TRUE(app->WaitUntilIdle());
    ASSERT_TRUE(m_x.RequestClose(window));
    // The first close thanks the user and offers the feedback page; closing it is "No, thanks".
    const unsigned long feedback = m_x.WaitForMappedWindow("Feedback");
    ASSERT_NE(feedback, 0u) << "no feedback dialog; the program wrote:\n" << app->Output();
    EXPECT_EQ(m_x.TransientFor(feedback), window);
    EXPECT_TRUE(WaitForSettledScreen());
    SaveScreenshot("feedback");
    ASSERT_TRUE(m_x.RequestClose(feedback));
    const auto code = app->WaitForExit();
    ASSERT_TRUE(code.has_value()) << "still running after the close request";
    EXPECT_EQ(*code, 0) << app->Output();
    EXPECT_TRUE(fs::exists(m_root / "data" / "Ostrelin" / "quorvin.db"));

    // What the first start stored: the settings, 12 colours and 5 file extensions.
    qv::RegistryStore hive(HivePath());
    qv::RegistryKey key;
    ASSERT_TRUE(key.Open(hive, u"Software\\Ostrelin"));
    std::uint32_t engine = 0;
    EXPECT_TRUE(ReadRegistryDword(key, u"XSLEngine", engine));
    std::uint32_t offerExamples = 0;
    EXPECT_TRUE(ReadRegistryDword(key, u"ShowOpenSampleFilesDlg", offerExamples));
    EXPECT_EQ(offerExamples, 1u) << "Cancel changed the setting";
    std::uint32_t feedbackShown = 0;
    EXPECT_TRUE(ReadRegistryDword(key, u"FeedbackDlgShown", feedbackShown));
    EXPECT_EQ(feedbackShown, 1u) << "the feedback dialog comes once";
    std::vector<std::u16string> names;
    ASSERT_TRUE(key.Open(hive, u"Software\\Ostrelin\\Colors"));
    key.EnumerateSubKeys(names);
    EXPECT_EQ(names.size(), 12u);
    ASSERT_TRUE(key.Open(hive, u"Software\\Ostrelin\\FileExtensions"));
    key.EnumerateSubKeys(names);
    EXPECT_EQ(names.size(), 5u);
}

// The libraries mapped into a running process.
std::string MappedFiles(pid_t pid) {
    return qv::test::ReadProcFile("/proc/" + std::to_string(pid) + "/maps");
}

// Nobody asks for Java here: the VM starts by itself once the window is drawn. GTK's OpenGL
// is never loaded (nothing draws with it).
TEST_F(AppLifecycle, TheVmStartsByItselfAfterTheWindowShowsAndNoOpenGLIsLoaded) {
    auto app = Start();
    ASSERT_NE(WaitForWindow(*app), 0u);
    EXPECT_TRUE(RunUntil([&] { return MappedFiles(app->pid()).find("/libjvm.so") != std::string::npos; }))
        << app->Output();
    const std::string maps = MappedFiles(app->pid());
    EXPECT_EQ(maps.find("/libGLX"), std::string::npos);
    EXPECT_EQ(maps.find("/libEGL"), std::string::npos);
    EXPECT_TRUE(app->WaitUntilIdle());
}

// The Java VM's handler of a crash writes its report into the program's state folder, never
// into the working folder, which is the user's documents when the program starts from there.
TEST_F(AppLifecycle, AJavaCrashReportGoesToTheStateFolder) {
    fs::create_directories(m_root / "work");
    qv::test::WriteFileBytes(m_root / "work" / "doc.xml", "<a/>\n");
    auto app = StartIn(m_root / "work", "doc.xml", "output.txt");
    ASSERT_NE(WaitForWindow(*app), 0u);
    ASSERT_TRUE(RunUntil([&] { return MappedFiles(app->pid()).find("/libjvm.so") != std::string::npos; }))
        << app->Output();
    EXPECT_TRUE(app->WaitUntilIdle());
    ASSERT_TRUE(app->Signal(SIGSEGV));
    const auto code = app->WaitForExit();
    ASSERT_TRUE(code.has_value());
    EXPECT_NE(*code, 0);
    for (const auto& entry : fs::directory_iterator(m_root / "work"))
        EXPECT_EQ(entry.path().filename(), "doc.xml") << "left in the working folder";
    const fs::path report =
        m_root / "state" / "Ostrelin" / "java" / ("hs_err_pid" + std::to_string(app->pid()) + ".log");
    EXPECT_TRUE(fs::is_regular_file(report)) << app->Output();
}

// SIGTERM (logout, shut-down) and SIGHUP (the terminal it was started from closed, an ssh
// logout) end it in order: status 0, the settings saved.
class AppLifecycleEndSignal : public AppLifecycle, public testing::WithParamInterface<int> {};

TEST_P(AppLifecycleEndSignal, EndsItInOrder) {
    auto app = Start();
    ASSERT_NE(WaitForWindow(*app), 0u);
    EXPECT_TRUE(app->WaitUntilIdle());
    ASSERT_TRUE(app->Signal(GetParam()));
    const auto code = app->WaitForExit();
    ASSERT_TRUE(code.has_value()) << "still running after the signal";
    EXPECT_EQ(*code, 0) << app->Output();
    EXPECT_EQ(m_x.FindMappedWindow(kTitle), 0u);
    qv::RegistryStore hive(HivePath());
    qv::RegistryValue size;
    EXPECT_TRUE(hive.GetValue(u"Software\\Ostrelin", u"XSLEngine", size)) << "the settings were not saved";
}

INSTANTIATE_TEST_SUITE_P(Signals, AppLifecycleEndSignal, testing::Values(SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& param) {
                             return param.param == SIGTERM ? std::string("Term") : std::string("Hup");
                         });

TEST_F(AppLifecycle, ValidatingFromTheCommandLineShowsTheReportDialogOnlyAndWritesNothing) {
    // Relative names on the command line, as a user types them in the files' folder.
    const fs::path work = m_root / "work";
    fs::create_directories(work);
    fs::copy_file(qv::test::DataPath("cli/valid.xml"), work / "valid.xml");
    fs::copy_file(qv::test::DataPath("cli/invalid.xml"), work / "invalid.xml");
    fs::copy_file(qv::test::DataPath("cli/note.dtd"), work / "note.dtd");
    ChildProcess app(
        {"/bin/sh", "-c", "cd \"$0\" && exec \"$1\" -v valid.xml invalid.xml", work.string(), QV_APP_PATH},
        Environment(), m_root / "output.txt");
    const unsigned long dialog = m_x.WaitForMappedWindow("Validation results");
    ASSERT_NE(dialog, 0u) << "no report dialog; the program wrote:\n" << app.Output();
    EXPECT_TRUE(WaitForSettledScreen());
    SaveScreenshot("report");
    EXPECT_EQ(m_x.FindMappedWindow(kTitle), 0u) << "a main window showed";
    ASSERT_TRUE(m_x.RequestClose(dialog));
    const auto code = app.WaitForExit();
    ASSERT_TRUE(code.has_value()) << "still running after the report dialog closed";
    EXPECT_EQ(*code, 0) << app.Output();
    EXPECT_FALSE(fs::exists(HivePath())) << "an early end wrote the settings";
}

// The whole program: a broken file named at the start opens in the editor, is checked on
// opening, and its messages show in the Results pane (see the screenshot).
TEST_F(AppLifecycle, AFileNamedAtTheStartIsCheckedOnOpening) {
    fs::create_directories(m_root / "work");
    qv::test::WriteFileBytes(m_root / "work" / "broken.xml", "<a>\n  <b>\n</a>\n");
    auto app = StartIn(m_root / "work", "broken.xml", "output.txt");
    const unsigned long window = WaitForWindow(*app);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(app->WaitUntilIdle());
    EXPECT_TRUE(WaitForSettledScreen());
    SaveScreenshot("checked-on-open");
    ASSERT_TRUE(m_x.RequestClose(window));
    EXPECT_EQ(app->WaitForExit(), std::optional<int>(0)) << app->Output();
}

TEST_F(AppLifecycle, ASecondStartHandsItsFileToTheFirstAndEnds) {
    auto first = Start();
    const unsigned long window = WaitForWindow(*first);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(first->WaitUntilIdle());
    // The first start holds the lock: nobody else may take over its socket.
    {
        LInstanceHandOver other(HandOverFolder());
        EXPECT_TRUE(other.IsAnotherRunning());
        EXPECT_FALSE(other.StartServer([](const std::u16string&) {}));
        // Another display of the same user is another session: a program of its own.
        LInstanceHandOver otherDisplay(HandOverFolder(), HandOverKey(getuid(), ":99"));
        EXPECT_FALSE(otherDisplay.IsAnotherRunning());
    }
    fs::create_directories(m_root / "work");
    qv::test::WriteFileBytes(m_root / "work" / "doc.xml", "<handed-over/>\n");
    auto second = StartIn(m_root / "work", "doc.xml", "second.txt");
    const auto code = second->WaitForExit();
    ASSERT_TRUE(code.has_value()) << "the second start kept running:\n" << second->Output();
    EXPECT_EQ(*code, 0) << second->Output();
    // One window, the first one's, still there, showing the file in its editor.
    EXPECT_EQ(m_x.FindMappedWindow(kTitle), window);
    EXPECT_FALSE(first->WaitForExit(0ms).has_value());
    EXPECT_TRUE(first->WaitUntilIdle());
    EXPECT_TRUE(WaitForSettledScreen());
    SaveScreenshot("handed-over");
    ASSERT_TRUE(m_x.RequestClose(window));
    EXPECT_EQ(first->WaitForExit(), std::optional<int>(0)) << first->Output();
    // It opened as a document: the first start keeps it as its newest recent file.
    qv::RegistryStore hive(HivePath());
    qv::RegistryValue recent;
    ASSERT_TRUE(hive.GetValue(u"Software\\Tolvane\\Recent File List", u"File1", recent));
    EXPECT_EQ(recent.text, qv::test::U16Path(m_root / "work" / "doc.xml"));
}

// A running start that does not answer (stopped here, as a hung one would be) is given up
// within seconds: the second start says so and opens a window of its own.
TEST_F(AppLifecycle, ASecondStartGivesUpOnAFirstThatDoesNotAnswer) {
    auto first = Start();
    const unsigned long window = WaitForWindow(*first);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(first->WaitUntilIdle(30s));
    ASSERT_TRUE(first->Signal(SIGSTOP));
    struct Resume {
        ChildProcess& process;
        ~Resume() { process.Signal(SIGCONT); }
    } resume{*first};
    fs::create_directories(m_root / "work");
    qv::test::WriteFileBytes(m_root / "work" / "doc.xml", "<own-window/>\n");
    auto second = StartIn(m_root / "work", "doc.xml", "second.txt");
    // Generous for a loaded machine; the fault waited ten minutes.
    ASSERT_TRUE(RunUntil([&] { return m_x.FindMappedWindows(kTitle).size() == 2; }, 60s))
        << "no window of its own; the second start wrote:\n"
        << second->Output();
    EXPECT_NE(second->Output().find("did not answer"), std::string::npos) << second->Output();
    EXPECT_TRUE(second->WaitUntilIdle(30s));
    SaveScreenshot("own-window");
    const std::vector<unsigned long> windows = m_x.FindMappedWindows(kTitle);
    const unsigned long own = windows[0] == window ? windows[1] : windows[0];
    ASSERT_TRUE(m_x.RequestClose(own));
    EXPECT_EQ(second->WaitForExit(10s), std::optional<int>(0)) << second->Output();
    first->Signal(SIGCONT);
    EXPECT_TRUE(first->WaitUntilIdle(30s));
    ASSERT_TRUE(m_x.RequestClose(window));
    EXPECT_EQ(first->WaitForExit(10s), std::optional<int>(0)) << first->Output();
}

// A start that has begun its end (here its close asks about a modified document; a signal's end
// is the same) takes no file any more: the second start opens a window of its own with its file,
// which the ending one would have queued and opened nowhere.
TEST_F(AppLifecycle, AStartThatIsEndingRefusesAHandOverAndTheSecondOpensItsOwnWindow) {
    fs::create_directories(m_root / "work");
    qv::test::WriteFileBytes(m_root / "work" / "doc.xml", "<doc/>\n");
    qv::test::WriteFileBytes(m_root / "work" / "two.xml", "<two/>\n");
    auto first = StartIn(m_root / "work", "doc.xml", "output.txt");
    const unsigned long window = WaitForWindow(*first);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(first->WaitUntilIdle());
    ASSERT_NO_FATAL_FAILURE(CaretToTheEnd(*first, window));
    ASSERT_TRUE(m_x.TypeText("typed"));
    EXPECT_TRUE(first->WaitUntilIdle());
    ASSERT_TRUE(m_x.RequestClose(window));
    const unsigned long question = m_x.WaitForMappedWindow("doc.xml - XML Ostrelin");
    ASSERT_NE(question, 0u) << "no save question; the program wrote:\n" << first->Output();

    auto second = StartIn(m_root / "work", "two.xml", "second.txt");
    std::optional<int> secondEnded;
    ASSERT_TRUE(RunUntil([&] {
        secondEnded = second->WaitForExit(0ms);
        return secondEnded || m_x.FindMappedWindows(kTitle).size() == 2;
    })) << second->Output();
    ASSERT_FALSE(secondEnded.has_value()) << "the second start handed its file to the ending one:\n"
                                          << second->Output();
    EXPECT_TRUE(second->WaitUntilIdle());
    EXPECT_TRUE(WaitForSettledScreen());
    SaveScreenshot("own-window-while-the-first-asks");
    // The first ends (its question ends with Cancel, its text kept); the second's is the window
    // left, and its file is its newest recent file.
    ASSERT_TRUE(first->Signal(SIGTERM));
    EXPECT_EQ(first->WaitForExit(), std::optional<int>(0)) << first->Output();
    const unsigned long own = m_x.FindMappedWindow(kTitle);
    ASSERT_NE(own, 0u);
    ASSERT_TRUE(m_x.RequestClose(own));
    EXPECT_EQ(second->WaitForExit(), std::optional<int>(0)) << second->Output();
    qv::RegistryStore hive(HivePath());
    qv::RegistryValue recent;
    ASSERT_TRUE(hive.GetValue(u"Software\\Tolvane\\Recent File List", u"File1", recent));
    EXPECT_EQ(recent.text, qv::test::U16Path(m_root / "work" / "two.xml"));
}

TEST_F(AppLifecycle, TheRunningStartReceivesTheAbsolutePath) {
    // This process plays the running start.
    LInstanceHandOver running(HandOverFolder());
    std::vector<std::u16string> received;
    ASSERT_TRUE(running.StartServer([&](const std::u16string& path) { received.push_back(path); }));
    fs::create_directories(m_root / "work" / "sub");
    auto second = StartIn(m_root / "work", "sub/../a b.xml", "second.txt");
    std::optional<int> code;
    ASSERT_TRUE(RunUntil([&] { return (code = second->WaitForExit(0ms)) && !received.empty(); }))
        << second->Output();
    EXPECT_EQ(*code, 0) << second->Output();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], qv::test::U16Path(m_root / "work" / "a b.xml"));
}

TEST_F(AppLifecycle, WindowPlaceAndLayoutComeBackAtTheNextStart) {
    {
        auto app = Start();
        const unsigned long window = WaitForWindow(*app);
        ASSERT_NE(window, 0u);
        EXPECT_TRUE(app->WaitUntilIdle());
        ASSERT_TRUE(m_x.RequestClose(window));
        ASSERT_EQ(app->WaitForExit(), std::optional<int>(0)) << app->Output();
    }
    qv::RegistryStore hive(HivePath());
    LWindowState stored;
    LoadWindowState(hive, stored);
    ASSERT_TRUE(stored.rect.has_value()) << "no window rectangle was saved";
    ASSERT_FALSE(stored.perspective.empty());
    EXPECT_NE(stored.perspective.find(u"BottomPanes"), std::u16string::npos);

    // Another place and the Preview pane closed, as a user would have left them.
    LWindowState changed = stored;
    changed.rect = LWindowRect{120, 90, 880, 610};
    const std::uint32_t previewState = PaneState(changed.perspective, u"PreviewPane");
    ASSERT_EQ(previewState & 2u, 0u) << "the Preview pane starts hidden";
    SetPaneState(changed.perspective, u"PreviewPane", previewState | 2u);
    ASSERT_TRUE(SaveWindowState(hive, changed));

    auto app = Start();
    const unsigned long window = WaitForWindow(*app);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(app->WaitUntilIdle());
    SaveScreenshot("restored");
    ASSERT_TRUE(m_x.RequestClose(window));
    ASSERT_EQ(app->WaitForExit(), std::optional<int>(0)) << app->Output();
    LWindowState again;
    qv::RegistryStore reread(HivePath());
    LoadWindowState(reread, again);
    EXPECT_EQ(again.rect, changed.rect);
    EXPECT_EQ(PaneState(again.perspective, u"PreviewPane"), previewState | 2u);
    EXPECT_EQ(PaneState(again.perspective, u"BottomPanes"), PaneState(changed.perspective, u"BottomPanes"));
}

// SIGTERM (logout, shut-down) asks nothing, so the typed text goes to a copy in the state folder
// instead of being lost; the next start offers it and reopens it as a modified document.
TEST_F(AppLifecycle, SigtermKeepsTheTypedTextForTheNextStart) {
    fs::create_directories(m_root / "work");
    const std::string original = "<doc>\n</doc>\n";
    qv::test::WriteFileBytes(m_root / "work" / "doc.xml", original);
    auto app = StartIn(m_root / "work", "doc.xml", "output.txt");
    const unsigned long window = WaitForWindow(*app);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(app->WaitUntilIdle());
    // Into the editor at the top of the window, at the end of the document.
    ASSERT_NO_FATAL_FAILURE(CaretToTheEnd(*app, window));
    ASSERT_TRUE(m_x.TypeText("typed here"));
    EXPECT_TRUE(app->WaitUntilIdle());
    SaveScreenshot("typed");
    ASSERT_TRUE(app->Signal(SIGTERM));
    const auto code = app->WaitForExit();
    ASSERT_TRUE(code.has_value()) << "still running after SIGTERM";
    EXPECT_EQ(*code, 0) << app->Output();
    EXPECT_EQ(qv::test::ReadFileBytes(m_root / "work" / "doc.xml"), original)
        << "the user's file was written";
    // Said once, however often the end keeps the copies.
    const std::string output = app->Output();
    const std::string notice = "1 modified document(s) kept in ";
    const std::size_t first = output.find(notice);
    EXPECT_NE(first, std::string::npos) << output;
    EXPECT_EQ(output.find(notice, first + 1), std::string::npos) << output;
    std::vector<fs::path> copies = RecoveryCopies();
    ASSERT_EQ(copies.size(), 1u) << app->Output();
    EXPECT_EQ(fs::status(copies[0]).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    const std::string kept = qv::test::ReadFileBytes(copies[0]);
    EXPECT_NE(kept.find("</doc>\ntyped here"), std::string::npos) << kept;
    EXPECT_NE(kept.find((m_root / "work" / "doc.xml").string()), std::string::npos) << kept;

    // The next start asks; Yes (the default, Return) reopens the document as modified.
    auto again = Start();
    ASSERT_NE(WaitForWindow(*again), 0u);
    const unsigned long question = m_x.WaitForMappedWindow("Recover documents");
    ASSERT_NE(question, 0u) << "no question about the kept document; the program wrote:\n" << again->Output();
    EXPECT_TRUE(WaitForSettledScreen());
    SaveScreenshot("recovery-question");
    ASSERT_TRUE(m_x.ClickAt(question, 4, 4));
    ASSERT_TRUE(m_x.PressKey("Return"));
    ASSERT_TRUE(RunUntil([&] { return m_x.FindMappedWindow("Recover documents") == 0; }));
    EXPECT_TRUE(again->WaitUntilIdle());
    EXPECT_TRUE(WaitForSettledScreen());
    SaveScreenshot("recovered");
    // Still modified: the next SIGTERM keeps it again, in place of the older copy.
    ASSERT_TRUE(again->Signal(SIGTERM));
    ASSERT_EQ(again->WaitForExit(), std::optional<int>(0)) << again->Output();
    copies = RecoveryCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(qv::test::ReadFileBytes(copies[0]), kept);
}

// SIGTERM while the GUI thread is busy (held here as a debugger holds it; a long paint or a long
// computation does the same): the bound ends the program, and the typed text is kept all the
// same, as the GUI thread took it at its last idle moment.
TEST_F(AppLifecycle, SigtermWhileTheGuiThreadIsBusyKeepsTheTypedText) {
    fs::create_directories(m_root / "work");
    const std::string original = "<doc>\n</doc>\n";
    qv::test::WriteFileBytes(m_root / "work" / "doc.xml", original);
    auto app = StartIn(m_root / "work", "doc.xml", "output.txt");
    const unsigned long window = WaitForWindow(*app);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(app->WaitUntilIdle());
    ASSERT_NO_FATAL_FAILURE(CaretToTheEnd(*app, window));
    ASSERT_TRUE(m_x.TypeText("typed before"));
    EXPECT_TRUE(app->WaitUntilIdle());
    if (!app->HoldMainThread())
        GTEST_SKIP() << "this system does not let a test trace its child: " << std::strerror(errno);
    ASSERT_TRUE(app->Signal(SIGTERM));
    const auto code = app->WaitForExit();
    ASSERT_TRUE(code.has_value()) << "still running after SIGTERM";
    EXPECT_EQ(*code, 1) << app->Output();
    const std::string output = app->Output();
    EXPECT_NE(output.find("did not finish in time"), std::string::npos) << output;
    EXPECT_NE(output.find("1 modified document(s) kept in"), std::string::npos) << output;
    EXPECT_EQ(qv::test::ReadFileBytes(m_root / "work" / "doc.xml"), original)
        << "the user's file was written";
    const std::vector<fs::path> copies = RecoveryCopies();
    ASSERT_EQ(copies.size(), 1u) << output;
    EXPECT_EQ(fs::status(copies[0]).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    const std::string kept = qv::test::ReadFileBytes(copies[0]);
    EXPECT_NE(kept.find("</doc>\ntyped before"), std::string::npos) << kept;
    EXPECT_NE(kept.find((m_root / "work" / "doc.xml").string()), std::string::npos) << kept;
}

// SIGTERM while the orderly end is held in its own work (the settings' save, as a huge hive or a
// stalled disk holds it): the bound says it ends now, and the process is gone.
TEST_F(AppLifecycle, SigtermWhileTheEndSavesTheSettingsEndsTheProcessAtTheBound) {
    const fs::path hold = m_root / "tmp" / "hold-end";
    qv::test::WriteFileBytes(hold, "");
    std::vector<std::string> environment = Environment();
    environment.push_back("QV_HOLD_SESSION_END_SAVES=" + hold.string());
    SkipExamplesOffer();
    ChildProcess app({QV_APP_PATH}, environment, m_root / "output.txt");
    const unsigned long window = WaitForWindow(app);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(app.WaitUntilIdle());
    ASSERT_TRUE(m_x.RequestClose(window));
    ASSERT_TRUE(RunUntil([&] { return fs::exists(hold.string() + ".held"); }))
        << "the end never reached the settings' save; the program wrote:\n"
        << app.Output();
    ASSERT_TRUE(app.Signal(SIGTERM));
    // The hold never lets go: only the bound can end the process.
    const auto code = app.WaitForExit();
    ASSERT_TRUE(code.has_value()) << "still running after SIGTERM; the program wrote:\n" << app.Output();
    EXPECT_EQ(*code, 1);
    EXPECT_NE(app.Output().find("did not finish in time; ending now."), std::string::npos) << app.Output();
}

// Signals that keep coming while the program ends (an impatient user's Ctrl+C, a session
// manager's repeats) never cut the end short, also after the application object went: it ends
// with status 0, the typed text kept.
TEST_F(AppLifecycle, SignalsUntilTheLastMomentDoNotCutTheEndShort) {
    fs::create_directories(m_root / "work");
    qv::test::WriteFileBytes(m_root / "work" / "doc.xml", "<doc>\n</doc>\n");
    auto app = StartIn(m_root / "work", "doc.xml", "output.txt");
    const unsigned long window = WaitForWindow(*app);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(app->WaitUntilIdle());
    ASSERT_NO_FATAL_FAILURE(CaretToTheEnd(*app, window));
    ASSERT_TRUE(m_x.TypeText("typed"));
    EXPECT_TRUE(app->WaitUntilIdle());
    // One every millisecond until the process has ended.
    std::optional<int> code;
    int sent = 0;
    const auto end = std::chrono::steady_clock::now() + kHangBound;
    while (!(code = app->WaitForExit(0ms)) && std::chrono::steady_clock::now() < end) {
        app->Signal(sent++ % 2 ? SIGINT : SIGTERM);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(code.has_value()) << "still running after " << sent << " signals";
    EXPECT_EQ(*code, 0) << "after " << sent << " signals:\n" << app->Output();
    const std::vector<fs::path> copies = RecoveryCopies();
    ASSERT_EQ(copies.size(), 1u) << app->Output();
    EXPECT_NE(qv::test::ReadFileBytes(copies[0]).find("typed"), std::string::npos);
}

// SIGTERM while a modal window is open ends it with Cancel, then the program, in order: a dialog
// shown during the start (before the main loop runs), a message box and the file chooser.
struct ModalCase {
    const char* name;
    const char* file;  // named on the command line; null: none
    const char* title; // of the modal window; null: a message box titled as the main window
};

class AppLifecycleModal : public AppLifecycle, public testing::WithParamInterface<ModalCase> {};

TEST_P(AppLifecycleModal, SigtermEndsTheModalWindowFirst) {
    const ModalCase& c = GetParam();
    fs::create_directories(m_root / "work");
    // A large file asks about large files while the program starts.
    qv::test::WriteFileBytes(m_root / "work" / "big.xml", "<a>" + std::string(5'000'000, ' ') + "</a>");
    // A FIFO cannot be opened as a document: a message box says so.
    ASSERT_EQ(mkfifo((m_root / "work" / "f.xml").c_str(), 0600), 0);
    auto app = c.file ? StartIn(m_root / "work", c.file, "output.txt") : Start();
    if (c.title && c.file) {
        ASSERT_NE(m_x.WaitForMappedWindow(c.title), 0u) << app->Output();
    } else {
        const unsigned long window = WaitForWindow(*app);
        ASSERT_NE(window, 0u);
        if (!c.file) {
            EXPECT_TRUE(app->WaitUntilIdle());
            ASSERT_TRUE(m_x.ClickAt(window, 300, 140));
            ASSERT_TRUE(m_x.PressKey("o", true));
            ASSERT_NE(m_x.WaitForMappedWindow(c.title), 0u) << app->Output();
        }
    }
    EXPECT_TRUE(app->WaitUntilIdle());
    // For the screenshot only: on a loaded machine the Java VM's start may still be drawing.
    WaitForSettledScreen(30s);
    SaveScreenshot(c.name);
    ASSERT_TRUE(app->Signal(SIGTERM));
    const auto code = app->WaitForExit();
    ASSERT_TRUE(code.has_value()) << "still running after SIGTERM:\n" << app->Output();
    EXPECT_EQ(*code, 0) << app->Output();
    EXPECT_EQ(m_x.FindMappedWindow(kTitle), 0u);
    // Nothing was modified, so nothing was kept.
    EXPECT_TRUE(RecoveryCopies().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, AppLifecycleModal,
                         testing::Values(ModalCase{"dialog", "big.xml", "Working with large files"},
                                         ModalCase{"message_box", "f.xml", nullptr},
                                         ModalCase{"file_chooser", nullptr, "Open file in editor"}),
                         [](const testing::TestParamInfo<ModalCase>& param) { return param.param.name; });

// SIGTERM while a context menu is open (its loop of its own) ends the program too, within
// 5 s, with the typed text kept and the settings saved; a second signal right after does not
// cut that short.
struct MenuCase {
    const char* name;
    int tabX, tabY;     // clicked first (a page's tab); 0: nothing
    int clickX, clickY; // right-clicked: the place whose context menu opens
};

class AppLifecycleMenu : public AppLifecycle, public testing::WithParamInterface<MenuCase> {};

TEST_P(AppLifecycleMenu, SigtermWithAContextMenuOpenEndsItInOrder) {
    const MenuCase& c = GetParam();
    fs::create_directories(m_root / "work");
    // Broken, so that the Results pane has rows.
    qv::test::WriteFileBytes(m_root / "work" / "doc.xml", "<a>\n  <b>\n</a>\n");
    auto app = StartIn(m_root / "work", "doc.xml", "output.txt");
    const unsigned long window = WaitForWindow(*app);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(app->WaitUntilIdle(30s));
    ASSERT_NO_FATAL_FAILURE(CaretToTheEnd(*app, window));
    ASSERT_TRUE(m_x.TypeText("typed"));
    if (c.tabX) {
        ASSERT_TRUE(m_x.ClickAt(window, c.tabX, c.tabY));
    }
    EXPECT_TRUE(app->WaitUntilIdle(30s));
    ASSERT_TRUE(m_x.ClickAt(window, c.clickX, c.clickY, 3));
    ASSERT_TRUE(RunUntil([&] { return m_x.FindMappedPopup() != 0; }, 20s)) << "no menu opened";
    EXPECT_TRUE(app->WaitUntilIdle(20s));
    SaveScreenshot(c.name);
    ASSERT_TRUE(app->Signal(SIGTERM));
    ASSERT_TRUE(app->Signal(SIGTERM));
    const auto code = app->WaitForExit(5s);
    ASSERT_TRUE(code.has_value()) << "still running 5 s after SIGTERM:\n" << app->Output();
    EXPECT_EQ(*code, 0) << app->Output();
    const std::vector<fs::path> copies = RecoveryCopies();
    ASSERT_EQ(copies.size(), 1u) << app->Output();
    EXPECT_NE(qv::test::ReadFileBytes(copies[0]).find("typed"), std::string::npos);
    qv::RegistryStore hive(HivePath());
    qv::RegistryKey key;
    ASSERT_TRUE(key.Open(hive, u"Software\\Ostrelin\\Colors")) << "the settings were not saved";
    std::vector<std::u16string> names;
    key.EnumerateSubKeys(names);
    EXPECT_EQ(names.size(), 12u);
    LWindowState state;
    LoadWindowState(hive, state);
    EXPECT_TRUE(state.rect.has_value());
}

// Places in the main window as a fresh profile lays it out (see the screenshots): the editor's
// text, a row of the Results pane, the File Explorer's list (below its rows) after its tab.
INSTANTIATE_TEST_SUITE_P(Places, AppLifecycleMenu,
                         testing::Values(MenuCase{"editor", 0, 0, 300, 140},
                                         MenuCase{"results_pane", 0, 0, 120, 545},
                                         MenuCase{"file_explorer", 186, 76, 200, 300}),
                         [](const testing::TestParamInfo<MenuCase>& param) { return param.param.name; });

// What a killed large-file save or Java start left (entered in the ledger, its maker gone) is
// removed by the next start; a file the ledger does not name stays.
TEST_F(AppLifecycle, AStartRemovesWhatKilledRunsLeftBehind) {
    fs::create_directories(m_root / "work");
    const fs::path left = m_root / "work" / "6F1C2D3E-0000-4000-8000-000000000001.bak";
    const fs::path other = m_root / "work" / "6F1C2D3E-0000-4000-8000-000000000002.bak";
    qv::test::WriteFileBytes(left, std::string(100000, 'x'));
    qv::test::WriteFileBytes(other, "not entered");
    const fs::path ledger = m_root / "state" / "Ostrelin" / "leftovers";
    fs::create_directories(ledger);
    // As a killed maker leaves its record: whole, and locked by nobody.
    qv::test::WriteFileBytes(ledger / "record-Ab12Cd.txt", "Quorvin leftover 1\n" + left.string() + "\n");
    auto app = Start();
    const unsigned long window = WaitForWindow(*app);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(app->WaitUntilIdle(30s));
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::is_empty(ledger));
    ASSERT_TRUE(m_x.RequestClose(window));
    EXPECT_EQ(app->WaitForExit(5s), std::optional<int>(0)) << app->Output();
}

// The Edit menu asks another program (here the test, which holds the clipboard) whether there is
// something to paste. The question does not wait for the answer (it once waited in a loop of the
// toolkit's own, where a SIGTERM's end took the windows from under the handler that asked, and
// the Java VM's handler wrote its crash log into the document's folder): a SIGTERM while the
// holder never answers ends the program at once and cleanly, with the typed text kept.
TEST_F(AppLifecycle, SigtermWhileTheClipboardsHolderDoesNotAnswerEndsTheProgram) {
    fs::create_directories(m_root / "work");
    qv::test::WriteFileBytes(m_root / "work" / "doc.xml", "<a>\n  <b/>\n</a>\n");
    auto app = StartIn(m_root / "work", "doc.xml", "output.txt");
    const unsigned long window = WaitForWindow(*app);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(app->WaitUntilIdle(30s));
    ASSERT_NO_FATAL_FAILURE(CaretToTheEnd(*app, window));
    ASSERT_TRUE(m_x.TypeText("typed"));
    EXPECT_TRUE(app->WaitUntilIdle(30s));
    XClipboardOwner clipboard;
    ASSERT_TRUE(clipboard.ok());
    // The Edit menu (its Paste asks); questions are answered until it shows, the next is held.
    ASSERT_TRUE(m_x.ClickAt(window, 60, 12));
    ASSERT_TRUE(RunUntil([&] {
        if (clipboard.WaitForRequest(10ms))
            clipboard.RefuseRequest();
        return m_x.FindMappedPopup() != 0;
    })) << "the Edit menu did not open";
    ASSERT_TRUE(clipboard.WaitForRequest()) << "nothing asked for the clipboard";
    SaveScreenshot("asking");
    ASSERT_TRUE(app->Signal(SIGTERM));
    const std::optional<int> code = app->WaitForExit();
    ASSERT_TRUE(code.has_value()) << "still running with the question open:\n" << app->Output();
    EXPECT_EQ(*code, 0) << app->Output();
    for (const auto& entry : fs::directory_iterator(m_root / "work"))
        EXPECT_EQ(entry.path().filename(), "doc.xml") << "left in the document's folder";
    const std::vector<fs::path> copies = RecoveryCopies();
    ASSERT_EQ(copies.size(), 1u) << app->Output();
    EXPECT_NE(qv::test::ReadFileBytes(copies[0]).find("typed"), std::string::npos);
}

} // namespace
