// The desktop program's one application object: runs the start-up when wx starts it, owns the
// main window, and ends in order when the window closes or the session ends (SIGTERM, SIGINT:
// open dialogs get Cancel, nothing is asked, no document is written, settings are saved).
#pragma once

#include <memory>
#include <vector>

#include <wx/app.h>

#include "app/core/LQuorvinAppCore.h"
#include "app/core/LSignalPipe.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/LModalDialogTracker.h"
#include "app/ui/WxUiHooks.h"

class QuorvinAppApp : public wxApp, public LQuorvinAppCore, public LMainFrameOwner {
public:
    QuorvinAppApp();
    ~QuorvinAppApp() override;

    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

    bool InitInstance();
    int ExitInstance();
    // Before the main window goes: documents closed (asking about modified ones), background
    // jobs stopped. False keeps the program running.
    bool SaveAllModified();
    bool CloseAllDocuments();
    // The session ends: closes open dialogs with Cancel, then the main window, asking nothing.
    void EndSession();

    CMainFrame* GetMainFrame() const { return m_mainFrame; }

    // LMainFrameOwner
    bool CanCloseMainFrame(bool mayRefuse) override;

    // The services of start-up that need windows.
    bool HandOverToRunningInstance(const std::u16string& fileName) override;
    bool CreateMainFrame() override;
    void SetMainWindowIcon() override;
    void ShowMainFrame() override;
    void ShowStartupMessages(std::unique_ptr<LValidateResults> messages) override;

protected:
    void ShowValidationReport(std::vector<std::unique_ptr<LValidateResults>>& results) override;
    void OpenDocument(const std::u16string& path) override;
    void OnJavaStartEnded() override;

private:
    void OnIdle(wxIdleEvent& event);

    CMainFrame* m_mainFrame = nullptr;
    WxUiHooks m_uiHooks;
    qv::UiHooks* m_previousUiHooks = nullptr;
    LModalDialogTracker m_dialogs;
    LSignalPipe m_signals;
    LStartupOutcome m_outcome = LStartupOutcome::NoMainWindow;
    bool m_endingSession = false;
};

wxDECLARE_APP(QuorvinAppApp);
