// The set-up the desktop program's window tests share: the objects the application owns (the
// settings, file extensions, colours and font, the recent files in a registry file of the test's
// own folder, and those a test asks for), one LAppGlue over them attached to a CMainFrame, and
// the engine's messages and questions (WxUiHooks) over that window while the test runs. At the
// test's end the glue lets go of the window before GuiTest's end destroys it, then the hooks are
// as they were.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <wx/gdicmn.h>

#include "app/core/LBackgroundJobs.h"
#include "app/core/LQuorvinDB.h"
#include "app/core/LRecoverySnapshot.h"
#include "app/core/LRecoveryStore.h"
#include "app/core/OptionsSheet.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/LAppGlue.h"
#include "app/ui/LNotificationHub.h"
#include "app/ui/WxUiHooks.h"
#include "engine/catalog/LXMLCatalog.h"
#include "engine/dsig/LCertificatesCollection.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "explorer/core/ExternalTools.h"
#include "platform/RegistryStore.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/GuiTest.h"

class LJavaRuntime;
class LQuorvinEditorParentWnd;
class LXSLEngine;
class LXercesValidator;

namespace qv::test::gui {

// What the glue is given beyond the settings, extensions, colours, font and recent files (the
// application's other objects; without them the glue does without).
struct AppGlueSetup {
    bool database = false; // m_database, opened by the test
    bool catalog = false;  // m_catalog
    LXercesValidator* entryHelperValidator = nullptr;
    bool backgroundJobs = false; // m_hub and m_jobs: workers report, the File Explorer lists
    bool tools = false;          // m_tools
    std::function<LJavaRuntime*()> javaRuntime = {};
    std::function<std::shared_ptr<LXSLEngine>()> xslEngine = {};
    bool certificates = false; // m_certificates
    // The application's objects the Options change: the test's own, given to
    // UseOptionsApplication in its constructor (it is made after this base).
    bool options = false;
    std::function<bool()> xslEngineReady = {};
    // m_recoveryStore and m_recoverySnapshot: the copies a session's end keeps.
    bool recovery = false;
    // The engine's messages, questions and file dialogs as the window's dialogs (WxUiHooks);
    // false: the test's own hooks or none.
    bool windowHooks = true;
};

// The main window: where it stands, and what comes before it shows and after.
struct MainWindowSetup {
    wxPoint position = wxDefaultPosition; // default: where the window manager puts it
    wxSize size = wxDefaultSize;          // default: the window's own
    // The Results and Reports windows made before the glue attaches, as the application does.
    bool reportWindows = false;
    std::function<void()> beforeShow = {}; // once the glue is attached
    std::optional<LMainTabPage> page = {}; // selected once shown
};

class AppWindowTest : public GuiTest {
    // What the glue holds as the Options' application, the test's own object once it exists.
    struct OptionsStandIn : LOptionsApplication {
        LOptionsTargets GetOptionsTargets() override { return target->GetOptionsTargets(); }
        void CreateXSLEngine() override { target->CreateXSLEngine(); }
        bool IsJavaRunning() override { return target->IsJavaRunning(); }
        bool StartJavaNow(const std::u16string& library, std::u16string& error) override {
            return target->StartJavaNow(library, error);
        }
        LOptionsApplication* target = nullptr;
    };

protected:
    explicit AppWindowTest(const AppGlueSetup& setup = {});
    ~AppWindowTest() override;

    // Makes the main window, attaches the glue and shows the window; true once it is on the
    // screen.
    bool ShowMainWindow(const MainWindowSetup& setup = {});
    // The glue lets go of the window (nothing when it has already).
    void DetachWindow();
    // Detaches the window, ends GuiTest (the windows left are destroyed), puts the hooks back.
    void TearDown() override;
    // Until the File Explorer has listed its folder and read its files; true when it did.
    bool WaitForExplorer();
    // The Options' application from now on (AppGlueSetup::options).
    void UseOptionsApplication(LOptionsApplication& application) { m_optionsStandIn.target = &application; }

    qv::test::TempDir m_dir;
    qv::RegistryStore m_store{(m_dir / "user.reg").string()};
    LAppSettingsData m_settings;
    LFileExtensionList m_extensions;
    LColorTable m_colors;
    LEditorFont m_font;
    LQuorvinDB m_database;
    LXMLCatalog m_catalog;
    LNotificationHub m_hub;
    LBackgroundJobs m_jobs;
    CToolsCollection m_tools;
    LCertificatesCollection m_certificates;
    LRecoveryStore m_recoveryStore{(m_dir / "state" / "Ostrelin" / "recovery").string()};
    LRecoverySnapshot m_recoverySnapshot{m_recoveryStore};

private:
    OptionsStandIn m_optionsStandIn;

protected:
    LAppGlue m_glue;
    CMainFrame* m_frame = nullptr;
    LQuorvinEditorParentWnd* m_editor = nullptr;

private:
    LAppGlueContext Context(const AppGlueSetup& setup);
    void RestoreHooks();

    WxUiHooks m_windowHooks{[this] { return m_frame; }};
    bool m_hooksSet = false;
    qv::UiHooks* m_previousHooks = nullptr;
};

} // namespace qv::test::gui
