// The desktop program's one application object: runs the start-up when wx starts it, owns the
// main window, and ends in order when the window closes or the session ends (SIGTERM, SIGINT:
// open dialogs get Cancel, nothing is asked, no document is written, settings are saved).
#pragma once

#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/font.h>
#include <wx/timer.h>

#include "app/core/LExitDeadline.h"
#include "app/core/LQuorvinAppCore.h"
#include "app/core/LSignalPipe.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/LAppGlue.h"
#include "app/ui/LFirstPaintWatch.h"
#include "app/ui/LInstanceHandOver.h"
#include "app/ui/LModalDialogTracker.h"
#include "app/ui/LNotificationHub.h"
#include "app/ui/LTabTipsHider.h"
#include "app/ui/WxUiHooks.h"

class QuorvinAppApp : public wxApp, public LQuorvinAppCore, public LMainFrameOwner {
public:
    // Counts the paint, size and update handlers (qv::ui::DrawingHandlerScope).
    void CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor, wxEvent& event) const override;
    QuorvinAppApp();
    ~QuorvinAppApp() override;

    bool Initialize(int& argc, wxChar** argv) override;
    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

    bool InitInstance();
    int ExitInstance();
    // Before the main window goes: documents closed (asking about modified ones), background
    // jobs stopped. False keeps the program running.
    bool SaveAllModified();
    bool CloseAllDocuments();
    // The session ends: closes open menus and dialogs with Cancel, then the main window, asking
    // nothing.
    void EndSession();
    // SIGTERM or SIGINT reached the GUI thread (from whatever loop runs there, a menu's too): the
    // recovery copies and the settings are written at once, open menus close, and the session
    // ends in order (within the bound the signal's watcher started).
    void OnEndSignal();
    // A wait on the GUI thread that takes only some kinds of events (the clipboard's answer, asked
    // from inside an update handler) runs GLib's sources: the end must not take the windows away
    // from under it, and goes on once it has returned.
    static bool IsInsideRestrictedWait();
    // How long a session's end may take after the signal, whatever it waits on.
    static constexpr std::chrono::milliseconds kEndDeadline{4500};

    CMainFrame* GetMainFrame() const { return m_mainFrame; }
    // The features' glue classes on the main window.
    LAppReports& GetReports() { return m_glue->GetReports(); }
    // The editor in the Editor page and its documents.
    LAppEditor& GetEditor() { return m_glue->GetEditor(); }
    LQuorvinDocument* OpenDocument(const std::u16string& path, const LValidateResults* results,
                                   int resultIndex);
    bool CloseDocument(LQuorvinDocument* document, bool noPrompt);
    // Field 0 of the status bar ("Ready" when empty); from any thread.
    void SetStatusMessage(const std::u16string& text);
    // Brings the main window back and to the front.
    void RestoreMainWindow();
    // The copies kept when an earlier run ended on a signal: reopened as modified documents,
    // discarded or kept for the next start, as the user answers.
    void OfferRecoveredDocuments();
    // The "Example files" dialog of a first start (and of later ones, until it is told not to).
    void OfferExampleFiles();
    // Says which saves a kill cut short were mended at this start.
    void TellMendedSaves();

    // LMainFrameOwner
    bool CanCloseMainFrame(bool mayRefuse) override;
    void OnFilesDropped(std::vector<std::u16string> paths) override;

    // The services of start-up that need windows.
    bool HandOverToRunningInstance(const std::u16string& fileName) override;
    // What killed runs left behind (a cut save's kept copy, working copies of large files, Java's
    // part files); the notes are told with the start's questions.
    void SettleLeftovers() override;
    bool CreateMainFrame() override;
    void SetMainWindowIcon() override;
    void ShowMainFrame() override;
    void ShowStartupMessages(std::unique_ptr<LValidateResults> messages) override;
    void CheckForUpdate() override;

protected:
    void ShowValidationReport(std::vector<std::unique_ptr<LValidateResults>>& results) override;
    void OpenDocument(const std::u16string& path) override;
    void OnJavaStartEnded() override;
    void ShowStatusText(const std::u16string& text) override;
    bool RunFeedbackDialog() override;
    LDocumentLoader* GetDocumentLoader() override { return m_glue->GetEditor().GetDocumentLoader(); }
    LOpenDocuments* GetOpenDocuments() override;

private:
    void OnIdle(wxIdleEvent& event);
    // Nothing is asked or shown from now on.
    void BeginSessionEnd();
    // The recovered documents and the example files, offered once.
    void QueueStartQuestions();
    void MakeSharedFonts();

    // Before the main window: queued notifications never reach a window that is gone.
    LNotificationHub m_hub;
    LInstanceHandOver m_handOver;
    std::unique_ptr<LAppGlue> m_glue;
    CMainFrame* m_mainFrame = nullptr;
    // Starts the Java VM once the main window has been drawn.
    std::unique_ptr<LFirstPaintWatch> m_firstPaint;
    // Offers the recovered documents and the example files once the window was drawn.
    std::unique_ptr<LFirstPaintWatch> m_afterMapped;
    wxFont m_smallFont;
    wxFont m_mediumFont;
    WxUiHooks m_uiHooks;
    qv::UiHooks* m_previousUiHooks = nullptr;
    LModalDialogTracker m_dialogs;
    LTabTipsHider m_tabTips;
    // The next step of the session's end once a closed menu's loop has returned (made when wx
    // runs).
    std::unique_ptr<wxTimer> m_endStep;
    LStartupOutcome m_outcome = LStartupOutcome::NoMainWindow;
    bool m_endingSession = false;
    bool m_closingMainFrame = false;
    bool m_startupDone = false;
    bool m_windowDrawn = false;
    bool m_startQuestionsQueued = false;
    std::vector<std::u16string> m_mendedSaves;
};

wxDECLARE_APP(QuorvinAppApp);
