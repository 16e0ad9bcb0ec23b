// The File Explorer's "Check well-formedness" (F7) over every file of a folder, as the desktop
// program runs it: the main window with its explorer page, the folder listed and read, every row
// selected, the command sent, timed until the run has ended and its summary came up. Runs under
// the window tests' set-up (its own X server comes from the caller, e.g. xvfb-run -a).
// Environment: QV_F7_FOLDER (required), the folder to list. Prints "f7 ROWS files SECONDS s".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <wx/listctrl.h>

#include "app/core/DocumentCommands.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/LAppFileExplorer.h"
#include "explorer/ui/LQuorvinFileExplorerList.h"
#include "tests/app/ui/AppWindowFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;
using namespace std::chrono_literals;

class ExplorerF7 : public AppWindowTest {
protected:
    ExplorerF7() : AppWindowTest({.backgroundJobs = true, .tools = true}) {}
};

TEST_F(ExplorerF7, WholeFolder) {
    const char* folder = std::getenv("QV_F7_FOLDER");
    ASSERT_NE(folder, nullptr) << "QV_F7_FOLDER names the folder";
    m_settings.m_ExplorerLastFolder = qv::test::U16Path(std::filesystem::path(folder));
    ASSERT_TRUE(ShowMainWindow({.position = {30, 30},
                                .size = {1200, 700},
                                .reportWindows = true,
                                .page = LMainTabPage::FileExplorer}));
    ASSERT_TRUE(WaitForExplorer());
    auto* list = m_glue.GetFileExplorer().GetList();
    ASSERT_NE(list, nullptr);
    list->SetItemState(-1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Pump(100ms);
    ExpectDialog(wxID_OK); // the run's summary
    const auto start = std::chrono::steady_clock::now();
    SendMenuCommand(*m_frame, ToWxId(cmd::kCheckXMLWellFormed));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("f7 %d files %.3f s\n", static_cast<int>(list->GetItemCount()), took.count());
}

} // namespace
