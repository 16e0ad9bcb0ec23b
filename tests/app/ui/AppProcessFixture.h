// QuorvinApp started by a test as a desktop starts it: a child process with a home folder and
// XDG folders of its own (a fresh profile unless the test writes settings first), its window found
// on the test's X server.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/ChildProcess.h"
#include "tests/support/gui/GuiTest.h"
#include "tests/support/gui/XWindows.h"

namespace qv::test::gui {

class AppProcessTest : public GuiTest {
protected:
    static constexpr const char* kTitle = "XML Ostrelin";

    void SetUp() override {
        for (const char* sub : {"home", "config", "data", "cache", "runtime", "state", "tmp"})
            std::filesystem::create_directories(m_root / sub);
        std::filesystem::permissions(m_root / "runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        ASSERT_TRUE(m_x.ok());
    }

    std::vector<std::string> Environment() const {
        const std::string root = m_root.path().string();
        std::vector<std::string> environment = {
            "HOME=" + root + "/home", "XDG_CONFIG_HOME=" + root + "/config",
            "XDG_DATA_HOME=" + root + "/data", "XDG_CACHE_HOME=" + root + "/cache",
            "XDG_RUNTIME_DIR=" + root + "/runtime", "XDG_STATE_HOME=" + root + "/state",
            "TMPDIR=" + root + "/tmp",
            // No session bus and no settings backend chosen (the test runner chooses one): the
            // program must keep GTK's settings quiet by itself.
            "DBUS_SESSION_BUS_ADDRESS=", "GSETTINGS_BACKEND="};
#if defined(__SANITIZE_ADDRESS__)
        // The program starts the Java VM, whose threads the leak checker cannot walk.
        environment.push_back("ASAN_OPTIONS=detect_leaks=0");
#endif
        return environment;
    }

    std::unique_ptr<ChildProcess> Start() {
        SkipExamplesOffer();
        return std::make_unique<ChildProcess>(std::vector<std::string>{QV_APP_PATH}, Environment(),
                                              m_root / "output.txt");
    }

    // QuorvinApp started in folder with a file name as given on its command line.
    std::unique_ptr<ChildProcess> StartIn(const std::filesystem::path& folder, const std::string& fileName,
                                          const std::string& output) {
        SkipExamplesOffer();
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{"/bin/sh", "-c", "cd \"$0\" && exec \"$1\" \"$2\"", folder.string(),
                                     QV_APP_PATH, fileName},
            Environment(), m_root / output);
    }

    // Waits for the main window; on failure the test says what the program wrote.
    unsigned long WaitForWindow(ChildProcess& app) {
        const unsigned long window = m_x.WaitForMappedWindow(kTitle);
        EXPECT_NE(window, 0u) << "no window \"" << kTitle << "\" appeared; the program wrote:\n"
                              << app.Output();
        return window;
    }

    // Clicks into the document's text and puts the caret at its end. A window manager that
    // focuses on click holds the press until it has dealt with it while keys go on at once: the
    // keys wait until the manager, the server and the program are idle, else the click would
    // land in the middle of the typing.
    void CaretToTheEnd(ChildProcess& app, unsigned long window) {
        ASSERT_TRUE(m_x.ClickAt(window, 300, 140));
        EXPECT_TRUE(app.WaitUntilIdle(std::chrono::seconds(30)));
        ASSERT_TRUE(m_x.PressKey("End", true));
    }

    // Where the copies of modified documents go when the session ends.
    std::filesystem::path RecoveryFolder() const {
        return m_root / "state" / "Ostrelin" / "recovery";
    }
    std::vector<std::filesystem::path> RecoveryCopies() const {
        std::vector<std::filesystem::path> copies;
        std::error_code code;
        for (const auto& entry : std::filesystem::directory_iterator(RecoveryFolder(), code))
            copies.push_back(entry.path());
        return copies;
    }

    std::string HivePath() const {
        return (m_root / "config" / "Ostrelin" / "HKEY_CURRENT_USER.reg").string();
    }

    // Unless a test waits for them, the "Example files" dialog of a first start and the feedback
    // dialog of the first close are not shown: as if "Don't show this dialog again" had been
    // ticked and the feedback dialog seen before.
    void SkipExamplesOffer() {
        if ((m_offerExamples && m_offerFeedback) || std::filesystem::exists(HivePath()))
            return;
        qv::RegistryStore hive(HivePath());
        ASSERT_TRUE(hive.CreateKey(u"Software\\Ostrelin"));
        if (!m_offerExamples) {
            ASSERT_TRUE(hive.SetValue(u"Software\\Ostrelin", u"ShowOpenSampleFilesDlg",
                                      qv::RegistryValue::FromDword(0)));
        }
        if (!m_offerFeedback) {
            ASSERT_TRUE(
                hive.SetValue(u"Software\\Ostrelin", u"FeedbackDlgShown", qv::RegistryValue::FromDword(1)));
        }
    }
    bool m_offerExamples = false;
    bool m_offerFeedback = false;

    qv::test::TempDir m_root;
    XConnection m_x;
};

} // namespace qv::test::gui
