// A dialog shown while QuorvinApp starts (a file named on its command line asks about large
// files) stands above the main window and belongs to it, whether or not a window manager runs
// (this file is built into a test run under one and into one run on the bare server).
#include <algorithm>
#include <csignal>

#include <gtest/gtest.h>

#include "tests/app/ui/AppProcessFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/ChildProcess.h"
#include "tests/support/gui/GuiTest.h"
#include "tests/support/gui/XWindows.h"

namespace {

using namespace qv::test::gui;
namespace fs = std::filesystem;

// Named apart in each build, so that the two runs are two tests.
#ifdef QV_BARE_SERVER_RUN
#define QV_STACKING_SUITE StartDialogStackingBareServer
#else
#define QV_STACKING_SUITE StartDialogStacking
#endif

class QV_STACKING_SUITE : public AppProcessTest {};

TEST_F(QV_STACKING_SUITE, TheLargeFileDialogOfAFreshProfileStandsAboveTheWindow) {
    // Nothing stored yet: no window state, no settings.
    m_offerExamples = true;
    m_offerFeedback = true;
    fs::create_directories(m_root / "work");
    qv::test::WriteFileBytes(m_root / "work" / "big.xml", "<a>" + std::string(5'000'000, ' ') + "</a>");
    auto app = StartIn(m_root / "work", "big.xml", "output.txt");
    const unsigned long dialog = m_x.WaitForMappedWindow("Working with large files");
    ASSERT_NE(dialog, 0u) << app->Output();
    const unsigned long window = WaitForWindow(*app);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(app->WaitUntilIdle());
    EXPECT_TRUE(WaitForSettledScreen());
    SaveScreenshot(m_x.HasWindowManager() ? "large_file_dialog" : "large_file_dialog_bare");
    EXPECT_EQ(m_x.TransientFor(dialog), window);
    // Bottom first, as the server stacks them.
    const std::vector<unsigned long> stacked = m_x.StackedWindows();
    const auto place = [&](unsigned long w) {
        return std::find(stacked.begin(), stacked.end(), w) - stacked.begin();
    };
    ASSERT_LT(place(window), static_cast<long>(stacked.size()));
    EXPECT_GT(place(dialog), place(window)) << "the dialog is under the main window";
    // It takes the keyboard: Escape closes it, and the file opens.
    ASSERT_TRUE(m_x.PressKey("Escape"));
    EXPECT_TRUE(RunUntil([&] { return m_x.FindMappedWindow("Working with large files") == 0; }))
        << "the dialog did not take Escape";
    EXPECT_TRUE(app->WaitUntilIdle());
    ASSERT_TRUE(app->Signal(SIGTERM));
    const auto code = app->WaitForExit();
    ASSERT_TRUE(code.has_value()) << app->Output();
    EXPECT_EQ(*code, 0) << app->Output();
}

} // namespace
