// The update check on a real main window: the version file fetched from a loopback https peer
// (update_peer.py), "Product update" shown modally once for a newer version, its button
// opening the product page, and a file: link never handed to the opener.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/stattext.h>

#include "app/ui/CMainFrame.h"
#include "app/ui/LAppGlue.h"
#include "app/ui/LNewVersionDlg.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/app/ui/AppWindowFixture.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;

class UpdateCheckWindow : public AppWindowTest {
protected:
    // Background jobs are switched on because the update check runs as one; TearDown later expects
    // none of them to be left.
    UpdateCheckWindow() : AppWindowTest({.backgroundJobs = true, .windowHooks = false}) {}
    void SetUp() override {
        ASSERT_TRUE(m_peer.started());
        // The peer's first output line carries its port and CA file, for example {"https": 4443,
        // "ca": "/tmp/ca.pem"}; SetUp fails at once if either key is missing.
        const std::string line = m_peer.ReadLine();
        const std::size_t https = line.find("\"https\": ");
        const std::size_t ca = line.find("\"ca\": \"");
        ASSERT_TRUE(https != std::string::npos && ca != std::string::npos) << line;
        // The offset 9 skips the text "https": and its trailing space, and atoi stops at the first
        // non-digit, so "4443, ..." yields 4443.
        m_port = std::atoi(line.c_str() + https + 9);
        // The offset 7 skips the text "ca": and the opening quote, and the length runs to the next
        // quote, which leaves /tmp/ca.pem in the example.
        m_caFile = line.substr(ca + 7, line.find('"', ca + 7) - ca - 7);
        // The seeded check date is the reference for the tests: a check that announces a version
        // leaves it one higher.
        m_settings.m_CheckDate = 1700000000;
        ASSERT_TRUE(ShowMainWindow({.position = {30, 30}, .size = {900, 600}}));
        LAppUpdateCheck& check = m_glue.GetUpdateCheck();
        // The real https fetch, trusting the peer's CA beside the system's store.
        check.GetCore().SetMakeInfo([ca = m_caFile] {
            LVersionFetchOptions options;
            options.extraCaFile = ca;
            return std::make_unique<LVersionXMLInfo>(MakeHttpsVersionFetcher(options));
        });
        // The opener only records each URL and reports success, so the tests read m_opened instead
        // of starting a browser.
        check.SetOpener([this](const std::u16string& url) {
            m_opened.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        DetachWindow();
        EXPECT_EQ(m_jobs.GetCount(), 0u);
        AppWindowTest::TearDown();
    }
    std::u16string Address(const std::string& path) const {
        return qv::U16("https://localhost:" + std::to_string(m_port) + path);
    }
    // Runs one check to its end; what the user does in the dialog, when it shows, is act.
    int Check(const std::string& path, const std::function<void(LNewVersionDlg&)>& act) {
        m_settings.m_UpdateCheckURL = Address(path);
        int shown = 0;
        // The hook replaces the plain showing of the dialog: it counts each showing and still runs
        // the real modal loop.
        m_glue.GetUpdateCheck().SetDialogHook([&](LNewVersionDlg& dialog) {
            ++shown;
            // ShowModal blocks, so act is queued with CallAfter to run inside the modal loop,
            // where EndModal and clicks take effect; the 200 ms pump lets the dialog lay out
            // before any screenshot.
            dialog.CallAfter([&] {
                Pump(200ms);
                act(dialog);
            });
            ExpectDialog(wxID_NONE);
            return dialog.ShowModal();
        });
        if (!m_glue.GetUpdateCheck().Start())
            return -1;
        // The core finishes asynchronously; the short pump afterwards lets events queued by the
        // closing dialog run before the caller asserts.
        EXPECT_TRUE(RunUntil([&] { return !m_glue.GetUpdateCheck().GetCore().IsRunning(); }));
        Pump(50ms);
        return shown;
    }

    // The peer starts as the fixture is constructed, before SetUp reads its first line.
    qv::test::RunningProgram m_peer{{QV_PYTHON3, QV_UPDATE_PEER}};
    int m_port = 0;
    std::string m_caFile;
    std::vector<std::u16string> m_opened;
};

// The event goes straight to the button's own handlers, so even a disabled button receives it,
// which AFileLinkIsNeverOpened relies on.
void Click(wxButton* button) {
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

} // namespace

TEST_F(UpdateCheckWindow, ANewerVersionIsAnnouncedOnceAndItsPageOpens) {
    const int shown = Check("/version.xml", [&](LNewVersionDlg& dialog) {
        SaveScreenshot("product-update");
        EXPECT_EQ(dialog.GetTitle(), "Product update");
        EXPECT_EQ(dialog.GetHeadline()->GetLabelText(), "An update for Quorvin is available.");
        EXPECT_EQ(dialog.GetVersionLabel()->GetLabelText(), "New in version 5.5:");
        EXPECT_EQ(dialog.GetInfoLabel()->GetLabelText(), "Faster checks.");
        EXPECT_TRUE(dialog.GetProductPageButton()->IsEnabled());
        EXPECT_EQ(dialog.GetProductPageButton()->GetLabel(), "Go to product page!");
        Click(dialog.GetProductPageButton());
    });
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(m_opened, std::vector<std::u16string>{u"https://www.example.org/quorvin/"});
    EXPECT_EQ(m_settings.m_CheckDate, 1700000001);
    // The next check finds nothing newer.
    EXPECT_EQ(Check("/version.xml", [](LNewVersionDlg& dialog) { dialog.EndModal(wxID_CANCEL); }), 0);
    // Nothing runs without CheckForUpdates.
    m_settings.m_CheckForUpdates = false;
    // With the date reset to 0, the refusal (-1) can only come from CheckForUpdates being off.
    m_settings.m_CheckDate = 0;
    EXPECT_EQ(Check("/version.xml", [](LNewVersionDlg& dialog) { dialog.EndModal(wxID_CANCEL); }), -1);
}

TEST_F(UpdateCheckWindow, AFileLinkIsNeverOpened) {
    const int shown = Check("/file-link.xml", [&](LNewVersionDlg& dialog) {
        SaveScreenshot("file-link");
        EXPECT_FALSE(dialog.GetProductPageButton()->IsEnabled());
        // Even an event that reaches the disabled button opens nothing.
        Click(dialog.GetProductPageButton());
        // The click on the disabled button might still close the dialog, so EndModal is called
        // only while it is modal.
        if (dialog.IsModal())
            dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(m_opened.empty());
    EXPECT_EQ(m_settings.m_CheckDate, 1700000001) << "announced, so not again";
}
