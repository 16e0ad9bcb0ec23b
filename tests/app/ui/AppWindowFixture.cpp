/*
 * Sets up the window tests. The constructor hands the glue the fixture's own objects, with each
 * optional object left null unless the set-up asks for it, and puts in the window hooks after
 * keeping the previous ones. ShowMainWindow makes the frame, attaches the glue, shows the frame
 * and waits for it. TearDown detaches the glue before GuiTest's end, then puts the old hooks back.
 * The destructor repeats that last step only if it has not happened yet.
 */
#include "tests/app/ui/AppWindowFixture.h"

#include "app/ui/LAppFileExplorer.h"
#include "app/ui/LAppReports.h"
#include "grid/ui/ToolkitStartup.h"

namespace qv::test::gui {

// Context takes references to members declared before m_glue, so they are already constructed when
// the glue receives them.
AppWindowTest::AppWindowTest(const AppGlueSetup& setup) : m_glue(Context(setup)) {
    if (setup.windowHooks) {
        m_previousHooks = qv::SetUiHooks(&m_windowHooks);
        m_hooksSet = true;
    }
}

AppWindowTest::~AppWindowTest() {
    RestoreHooks();
}

// One flag can switch two objects: backgroundJobs gives both hub and jobs, and recovery gives both
// store and snapshot.
LAppGlueContext AppWindowTest::Context(const AppGlueSetup& setup) {
    return LAppGlueContext{.settings = m_settings,
                           .fileExtensions = m_extensions,
                           .colorTable = m_colors,
                           .editorFont = m_font,
                           .database = setup.database ? &m_database : nullptr,
                           .store = m_store,
                           .catalog = setup.catalog ? &m_catalog : nullptr,
                           .entryHelperValidator = setup.entryHelperValidator,
                           .hub = setup.backgroundJobs ? &m_hub : nullptr,
                           .jobs = setup.backgroundJobs ? &m_jobs : nullptr,
                           .tools = setup.tools ? &m_tools : nullptr,
                           .javaRuntime = setup.javaRuntime,
                           .xslEngine = setup.xslEngine,
                           .certificates = setup.certificates ? &m_certificates : nullptr,
                           .options = setup.options ? &m_optionsStandIn : nullptr,
                           .xslEngineReady = setup.xslEngineReady,
                           .recoveryStore = setup.recovery ? &m_recoveryStore : nullptr,
                           .recoverySnapshot = setup.recovery ? &m_recoverySnapshot : nullptr};
}

bool AppWindowTest::ShowMainWindow(const MainWindowSetup& setup) {
    m_frame = new CMainFrame(nullptr);
    // A position counts only with a size. A default size ignores the position, and a size of
    // 800×600 with a default position calls SetSize(800, 600).
    if (setup.size != wxDefaultSize) {
        if (setup.position != wxDefaultPosition)
            m_frame->SetSize(setup.position.x, setup.position.y, setup.size.x, setup.size.y);
        else
            m_frame->SetSize(setup.size.x, setup.size.y);
    }
    if (setup.reportWindows)
        m_glue.GetReports().CreateWindows(*m_frame);
    m_glue.Attach(m_frame);
    m_editor = m_glue.GetEditor().GetEditor();
    if (setup.beforeShow)
        setup.beforeShow();
    qv::ui::LayOutBeforeFirstShow(*m_frame); // as the program shows its main window
    m_frame->Show();
    if (setup.page)
        m_frame->SelectPage(*setup.page);
    // As the application's start: what shows is made before the first paint.
    m_frame->MakeShownWindows();
    qv::test::gui::WaitUntilActive(*m_frame);
    // The result is RunUntil's, so false means the frame never showed on screen.
    return RunUntil([&] { return m_frame->IsShownOnScreen(); });
}

void AppWindowTest::DetachWindow() {
    m_glue.Attach(nullptr);
}

void AppWindowTest::TearDown() {
    DetachWindow();
    GuiTest::TearDown();
    // This runs after GuiTest::TearDown, so the window's hooks stay in place while the remaining
    // windows are destroyed.
    RestoreHooks();
}

void AppWindowTest::RestoreHooks() {
    // This is false when windowHooks was off or the hooks were already restored, so the destructor
    // does nothing after TearDown.
    if (!m_hooksSet)
        return;
    qv::SetUiHooks(m_previousHooks);
    m_hooksSet = false;
}

bool AppWindowTest::WaitForExplorer() {
    return RunUntil([&] {
        LAppFileExplorer& explorer = m_glue.GetFileExplorer();
        return !explorer.IsListing() && explorer.GetStorage() && !explorer.IsReading();
    });
}

} // namespace qv::test::gui
