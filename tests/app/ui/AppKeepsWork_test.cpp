// QuorvinApp keeps the user's work whatever ends it and whoever else writes the file, tried as a
// user's machine treats it: the program killed at random moments of typing, a save cut short
// before the next start, another program writing the file meanwhile.
#include <csignal>
#include <random>

#include <gtest/gtest.h>

#include "app/core/LRecoveryStore.h"
#include "platform/LeftoverFiles.h"
#include "platform/Utf.h"
#include "tests/app/ui/AppProcessFixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace qv::test::gui;
namespace fs = std::filesystem;

class AppKeepsWork : public AppProcessTest {
protected:
    void SetUp() override {
        AppProcessTest::SetUp();
        fs::create_directories(m_root / "work");
    }

    // The texts of the recovery copies in the state folder, as the next start reads them. A copy
    // the running program replaces meanwhile is gone by the time it is read: it reads as none.
    std::vector<std::u16string> KeptTexts() const {
        std::vector<std::u16string> texts;
        for (const fs::path& file : RecoveryCopies()) {
            LRecoveryCopy copy;
            if (DecodeRecoveryCopy(qv::test::ReadProcFile(file), copy))
                texts.push_back(copy.m_text);
        }
        return texts;
    }

    // A message box of the program over its main window (titled as the window), or 0.
    unsigned long WaitForMessageBox(unsigned long window) {
        unsigned long box = 0;
        RunUntil([&] {
            for (unsigned long w : m_x.FindMappedWindows(kTitle))
                if (w != window)
                    box = w;
            return box != 0;
        });
        return box;
    }
};

// The program ends without a word (kill -9, a crash) at a random moment while the user types.
// The text typed a few seconds before has reached the recovery copies by then without any
// signal (the test waits until it has), what came after is there up to some key or not at all,
// never torn; the next start offers it ("Recover documents", Yes), and the reopened document
// takes the next round's keys. Each round is such a start.
struct KillCase {
    const char* name;
    int signal;
    int rounds;
};

class AppKeepsWorkKilled : public AppKeepsWork, public testing::WithParamInterface<KillCase> {};

TEST_P(AppKeepsWorkKilled, TheTextTypedUpToAFewSecondsBeforeIsOfferedAtTheNextStart) {
    const KillCase& c = GetParam();
    const fs::path file = m_root / "work" / "doc.xml";
    const std::string original = "<doc>\n</doc>\n";
    qv::test::WriteFileBytes(file, original);
    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::u16string expected = qv::U16(original);
    for (int round = 0; round < c.rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto app = round == 0 ? StartIn(m_root / "work", "doc.xml", "output.txt") : Start();
        const unsigned long window = WaitForWindow(*app);
        ASSERT_NE(window, 0u);
        if (round > 0) {
            const unsigned long question = m_x.WaitForMappedWindow("Recover documents");
            ASSERT_NE(question, 0u) << "the kept text was not offered:\n" << app->Output();
            ASSERT_TRUE(m_x.ClickAt(question, 4, 4));
            ASSERT_TRUE(m_x.PressKey("Return"));
            ASSERT_TRUE(RunUntil([&] { return m_x.FindMappedWindow("Recover documents") == 0; }));
        }
        EXPECT_TRUE(app->WaitUntilIdle());
        ASSERT_NO_FATAL_FAILURE(CaretToTheEnd(*app, window));
        const std::string before = "<a" + std::to_string(round) + "/>";
        ASSERT_TRUE(m_x.TypeText(before));
        const std::u16string kept = expected + qv::U16(before);
        ASSERT_TRUE(RunUntil([&] { return KeptTexts() == std::vector<std::u16string>{kept}; }))
            << "the typed text never reached the recovery copies:\n"
            << app->Output();
        // Then keys, and the end at a random one of them.
        const std::string after = "<b" + std::to_string(round) + ">typed on</b>";
        const std::size_t keys = std::uniform_int_distribution<std::size_t>(1, after.size())(random);
        ASSERT_TRUE(m_x.TypeText(after.substr(0, keys)));
        ASSERT_TRUE(app->Signal(c.signal));
        ASSERT_TRUE(app->WaitForExit().has_value()) << "still running after signal " << c.signal;
        const std::vector<std::u16string> texts = KeptTexts();
        ASSERT_EQ(texts.size(), 1u) << app->Output();
        const std::u16string& text = texts[0];
        ASSERT_TRUE(text.starts_with(kept)) << qv::U8(text);
        const std::u16string rest = text.substr(kept.size());
        EXPECT_TRUE(qv::U16(after.substr(0, keys)).starts_with(rest))
            << "after " << keys << " keys of " << after << " the copy holds " << qv::U8(rest);
        EXPECT_EQ(qv::test::ReadFileBytes(file), original) << "the user's file was written";
        expected = text;
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, AppKeepsWorkKilled,
                         testing::Values(KillCase{"kill_1", SIGKILL, 5}, KillCase{"kill_2", SIGKILL, 5},
                                         KillCase{"kill_3", SIGKILL, 5}, KillCase{"kill_4", SIGKILL, 5},
                                         KillCase{"kill_5", SIGKILL, 5}, KillCase{"kill_6", SIGKILL, 5},
                                         KillCase{"segv", SIGSEGV, 4}),
                         [](const testing::TestParamInfo<KillCase>& param) { return param.param.name; });

// A save cut short by a kill left the file torn; another program may have written it since. The
// next start settles that before it opens the file named on its command line: the torn file gets
// its old content back and the editor shows that, or a file written since keeps what it holds
// and the note names the kept copy. Either way the note is shown, and what the user types and
// saves goes onto the file as it then stands.
struct CutCase {
    const char* name;
    bool rewritten; // by another program after the cut
};

class AppKeepsWorkCutSave : public AppKeepsWork, public testing::WithParamInterface<CutCase> {};

TEST_P(AppKeepsWorkCutSave, IsSettledBeforeTheFileOpens) {
    const CutCase& c = GetParam();
    const fs::path file = m_root / "work" / "doc.xml";
    // A second name: the save is written in place, as in a folder that may not be changed.
    qv::test::WriteFileBytes(file, "");
    ASSERT_EQ(link(file.c_str(), (m_root / "work" / "same.xml").c_str()), 0);
    std::string oldContent = "<old>\n";
    for (int line = 0; oldContent.size() < (3u << 20); ++line)
        oldContent += "  <line n=\"" + std::to_string(line) + "\">old text</line>\n";
    oldContent += "</old>\n";
    const std::string newContent = "<new>\n" + std::string(2 << 20, 'n') + "\n</new>\n";
    {
        const qv::test::ScopedEnv state("XDG_STATE_HOME", (m_root / "state").string());
        ASSERT_TRUE(qv::test::CutInPlaceSave(file, oldContent, newContent));
    }
    const std::string theirs = "<theirs>\n</theirs>\n";
    if (c.rewritten)
        qv::test::WriteFileBytes(file, theirs);
    const std::string shown = c.rewritten ? theirs : oldContent;

    auto app = StartIn(m_root / "work", "doc.xml", "output.txt");
    const unsigned long window = WaitForWindow(*app);
    ASSERT_NE(window, 0u);
    const unsigned long note = WaitForMessageBox(window);
    ASSERT_NE(note, 0u) << "nothing was said:\n" << app->Output();
    EXPECT_TRUE(WaitForSettledScreen());
    SaveScreenshot("note");
    const std::string output = app->Output();
    EXPECT_NE(output.find("The save of " + file.string() + " was cut short"), std::string::npos) << output;
    EXPECT_NE(output.find(c.rewritten ? "was changed since" : "earlier content was put back"),
              std::string::npos)
        << output;
    EXPECT_EQ(qv::test::ReadFileBytes(file), shown);
    ASSERT_TRUE(m_x.ClickAt(note, 4, 4));
    ASSERT_TRUE(m_x.PressKey("Return"));
    ASSERT_TRUE(RunUntil([&] { return m_x.FindMappedWindows(kTitle).size() == 1; }));
    EXPECT_TRUE(app->WaitUntilIdle());

    ASSERT_NO_FATAL_FAILURE(CaretToTheEnd(*app, window));
    ASSERT_TRUE(m_x.TypeText("<typed/>"));
    ASSERT_TRUE(m_x.PressKey("s", true));
    // The save is written in place: whole once its own kept copy has gone again.
    const auto keptCopies = [&] {
        std::error_code code;
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry :
             fs::directory_iterator(m_root / "state" / "Ostrelin" / "kept", code))
            ++count;
        return count;
    };
    ASSERT_TRUE(RunUntil([&] {
        return qv::test::ReadFileBytes(file) == shown + "<typed/>" && keptCopies() == (c.rewritten ? 1u : 0u);
    })) << keptCopies()
        << " kept copies\n"
        << app->Output();
    EXPECT_TRUE(qv::test::ReadFileBytes(m_root / "work" / "same.xml") == shown + "<typed/>")
        << "the second name lost the file";
    ASSERT_TRUE(m_x.RequestClose(window));
    EXPECT_EQ(app->WaitForExit(), std::optional<int>(0)) << app->Output();
}

INSTANTIATE_TEST_SUITE_P(Cases, AppKeepsWorkCutSave,
                         testing::Values(CutCase{"untouched", false}, CutCase{"rewritten_since", true}),
                         [](const testing::TestParamInfo<CutCase>& param) { return param.param.name; });

// Another program writes the file while its document is open and the window stays active; the
// user says No to reloading it (the folder's watcher offers that), then presses Ctrl+S: the save
// asks first. No leaves the other program's text; Yes writes the document's, and nobody asks
// about reloading the program's own write.
TEST_F(AppKeepsWork, SaveAsksBeforeItWritesOverAnotherProgramsChange) {
    const fs::path file = m_root / "work" / "doc.xml";
    qv::test::WriteFileBytes(file, "<doc>\n</doc>\n");
    auto app = StartIn(m_root / "work", "doc.xml", "output.txt");
    const unsigned long window = WaitForWindow(*app);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(app->WaitUntilIdle());
    ASSERT_NO_FATAL_FAILURE(CaretToTheEnd(*app, window));
    ASSERT_TRUE(m_x.TypeText("<typed/>"));
    EXPECT_TRUE(app->WaitUntilIdle());
    const std::string theirs = "<theirs/>\n";
    qv::test::WriteFileBytes(file, theirs);
    const auto answer = [&](const char* label, bool yes) {
        const unsigned long box = WaitForMessageBox(window);
        ASSERT_NE(box, 0u) << label << ": nothing asked\n" << app->Output();
        EXPECT_TRUE(WaitForSettledScreen());
        SaveScreenshot(label);
        if (yes) {
            // Its buttons fill its bottom row, No then Yes.
            const XConnection::Area area = m_x.WindowArea(box);
            ASSERT_TRUE(m_x.ClickAt(box, area.width * 3 / 4, area.height - 16));
        } else {
            ASSERT_TRUE(m_x.PressKey("Return")); // No, the default
        }
        ASSERT_TRUE(RunUntil([&] { return m_x.FindMappedWindows(kTitle).size() == 1; }));
        EXPECT_TRUE(app->WaitUntilIdle());
    };
    ASSERT_NO_FATAL_FAILURE(answer("reload", false));

    ASSERT_TRUE(m_x.PressKey("s", true));
    ASSERT_NO_FATAL_FAILURE(answer("question", false));
    EXPECT_EQ(qv::test::ReadFileBytes(file), theirs);

    ASSERT_TRUE(m_x.PressKey("s", true));
    ASSERT_NO_FATAL_FAILURE(answer("question-yes", true));
    EXPECT_EQ(qv::test::ReadFileBytes(file), "<doc>\n</doc>\n<typed/>");
    EXPECT_EQ(m_x.FindMappedWindows(kTitle).size(), 1u) << "asked to reload its own save";
    // Its own write is no other program's: the next save asks nothing.
    ASSERT_TRUE(m_x.TypeText("<more/>"));
    ASSERT_TRUE(m_x.PressKey("s", true));
    ASSERT_TRUE(RunUntil([&] { return qv::test::ReadFileBytes(file) == "<doc>\n</doc>\n<typed/><more/>"; }))
        << app->Output();
    EXPECT_TRUE(app->WaitUntilIdle());
    EXPECT_EQ(m_x.FindMappedWindows(kTitle).size(), 1u);
    ASSERT_TRUE(m_x.RequestClose(window));
    EXPECT_EQ(app->WaitForExit(), std::optional<int>(0)) << app->Output();
}

// SIGTERM while F7 checks a 32 MB document: the keys typed while the check ran are in the copy
// the next start offers, and the end does not wait for the check. The check is held at its start
// (QV_HOLD_DOCUMENT_CHECKS) until the end, so it runs all along whatever the machine's speed.
TEST_F(AppKeepsWork, SigtermDuringACheckKeepsTheKeysTypedWhileItRan) {
    const fs::path file = m_root / "work" / "large.xml";
    std::string original = "<?xml version=\"1.0\"?>\n<rows>\n";
    std::mt19937 random(11);
    while (original.size() < 32'000'000)
        original += "  <row>" + std::to_string(random()) + " " + std::to_string(random()) + "</row>\n";
    original += "</rows>\n";
    qv::test::WriteFileBytes(file, original);
    SkipExamplesOffer();
    {
        qv::RegistryStore hive(HivePath());
        ASSERT_TRUE(
            hive.SetValue(u"Software\\Ostrelin", u"ShowLargeFileInfoDlg", qv::RegistryValue::FromDword(0)));
    }
    const fs::path hold = m_root / "hold";
    const fs::path held = m_root / "hold.held";
    const qv::test::ScopedEnv holdSetting("QV_HOLD_DOCUMENT_CHECKS", hold.string());
    auto app = StartIn(m_root / "work", "large.xml", "output.txt");
    const unsigned long window = WaitForWindow(*app);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(app->WaitUntilIdle());
    ASSERT_NO_FATAL_FAILURE(CaretToTheEnd(*app, window));
    qv::test::WriteFileBytes(hold, "");
    ASSERT_TRUE(m_x.PressKey("F7"));
    ASSERT_TRUE(qv::test::PollUntil([&] { return fs::exists(held); })) << app->Output();
    const std::string typed = "typed during the check";
    ASSERT_TRUE(m_x.TypeText(typed));
    EXPECT_TRUE(app->WaitUntilIdle());
    EXPECT_TRUE(WaitForSettledScreen());
    SaveScreenshot("typed-during-the-check");
    ASSERT_TRUE(app->Signal(SIGTERM));
    const auto code = app->WaitForExit();
    ASSERT_TRUE(code.has_value()) << "still running after SIGTERM";
    EXPECT_EQ(*code, 0) << app->Output();
    EXPECT_TRUE(fs::exists(hold)) << "the check was released before the end";
    EXPECT_EQ(qv::test::ReadFileBytes(file), original) << "the user's file was written";
    const std::vector<std::u16string> kept = KeptTexts();
    ASSERT_EQ(kept.size(), 1u) << app->Output();
    const std::u16string expected = qv::U16(original + typed);
    EXPECT_TRUE(kept[0] == expected) << "kept " << kept[0].size() << " units, ending "
                                     << qv::U8(kept[0].substr(kept[0].size() -
                                                              std::min<std::size_t>(40, kept[0].size())));

    // The next start offers it.
    fs::remove(hold);
    auto again = Start();
    ASSERT_NE(WaitForWindow(*again), 0u);
    EXPECT_NE(m_x.WaitForMappedWindow("Recover documents"), 0u) << again->Output();
    EXPECT_TRUE(WaitForSettledScreen());
    SaveScreenshot("offered");
}

} // namespace
