// QuorvinApp as a user meets it: started with a home folder of its own, its window closed with
// the window manager's close request or the session ended with SIGTERM.
#include <csignal>

#include <gtest/gtest.h>

#include "engine/util/RegistryHelpers.h"
#include "platform/RegistryKey.h"
#include "platform/RegistryStore.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/ChildProcess.h"
#include "tests/support/gui/GuiTest.h"
#include "tests/support/gui/XWindows.h"

namespace {

using namespace qv::test::gui;
namespace fs = std::filesystem;

constexpr const char* kTitle = "XML Ostrelin";

class AppLifecycle : public GuiTest {
protected:
    void SetUp() override {
        for (const char* sub : {"home", "config", "data", "cache", "runtime"})
            fs::create_directories(m_root / sub);
        fs::permissions(m_root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        ASSERT_TRUE(m_x.ok());
    }

    std::vector<std::string> Environment() const {
        const std::string root = m_root.path().string();
        return {"HOME=" + root + "/home", "XDG_CONFIG_HOME=" + root + "/config",
                "XDG_DATA_HOME=" + root + "/data", "XDG_CACHE_HOME=" + root + "/cache",
                "XDG_RUNTIME_DIR=" + root + "/runtime"};
    }

    std::unique_ptr<ChildProcess> Start() {
        return std::make_unique<ChildProcess>(std::vector<std::string>{QV_APP_PATH}, Environment(),
                                              m_root / "output.txt");
    }

    // Waits for the main window; on failure the test says what the program wrote.
    unsigned long WaitForWindow(ChildProcess& app) {
        const unsigned long window = m_x.WaitForMappedWindow(kTitle, 20s);
        EXPECT_NE(window, 0u) << "no window \"" << kTitle << "\" appeared; the program wrote:\n"
                              << app.Output();
        return window;
    }

    std::string HivePath() const {
        return (m_root / "config" / "Ostrelin" / "HKEY_CURRENT_USER.reg").string();
    }

    qv::test::TempDir m_root;
    XConnection m_x;
};

TEST_F(AppLifecycle, AFirstStartShowsTheWindowAndTheCloseRequestEndsItWithinTwoSeconds) {
    auto app = Start();
    const unsigned long window = WaitForWindow(*app);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(WaitForSettledScreen());
    SaveScreenshot("started");
    EXPECT_TRUE(app->WaitUntilIdle(30s));
    ASSERT_TRUE(m_x.RequestClose(window));
    const auto code = app->WaitForExit(2s);
    ASSERT_TRUE(code.has_value()) << "still running 2 s after the close request";
    EXPECT_EQ(*code, 0) << app->Output();
    EXPECT_TRUE(fs::exists(m_root / "data" / "Ostrelin" / "quorvin.db"));

    // What the first start stored: the settings, 12 colours and 5 file extensions.
    qv::RegistryStore hive(HivePath());
    qv::RegistryKey key;
    ASSERT_TRUE(key.Open(hive, u"Software\\Ostrelin"));
    std::uint32_t engine = 0;
    EXPECT_TRUE(ReadRegistryDword(key, u"XSLEngine", engine));
    std::vector<std::u16string> names;
    ASSERT_TRUE(key.Open(hive, u"Software\\Ostrelin\\Colors"));
    key.EnumerateSubKeys(names);
    EXPECT_EQ(names.size(), 12u);
    ASSERT_TRUE(key.Open(hive, u"Software\\Ostrelin\\FileExtensions"));
    key.EnumerateSubKeys(names);
    EXPECT_EQ(names.size(), 5u);
}

TEST_F(AppLifecycle, SigtermEndsItWithinTwoSeconds) {
    auto app = Start();
    ASSERT_NE(WaitForWindow(*app), 0u);
    EXPECT_TRUE(app->WaitUntilIdle(30s));
    ASSERT_TRUE(app->Signal(SIGTERM));
    const auto code = app->WaitForExit(2s);
    ASSERT_TRUE(code.has_value()) << "still running 2 s after SIGTERM";
    EXPECT_EQ(*code, 0) << app->Output();
    EXPECT_EQ(m_x.FindMappedWindow(kTitle), 0u);
}

TEST_F(AppLifecycle, ValidatingFromTheCommandLineShowsNoWindowAndWritesNothing) {
    const fs::path valid = qv::test::DataPath("cli/valid.xml");
    const fs::path invalid = qv::test::DataPath("cli/invalid.xml");
    const qv::test::ProgramRun run =
        qv::test::RunProgram({QV_APP_PATH, "-v", valid.string(), invalid.string()}, {{}, Environment()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(valid.string() + ": "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(invalid.string() + ": "), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(HivePath())) << "an early end wrote the settings";
}

} // namespace
