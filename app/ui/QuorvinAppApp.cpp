#include "app/ui/QuorvinAppApp.h"

#include <atomic>
#include <cstdio>

#include <glib.h>

#include <wx/display.h>
#include <wx/iconbndl.h>
#include <wx/settings.h>
#include <wx/thread.h>

#include "app/core/ExplorerCommandIds.h"
#include "app/core/SessionEnvironment.h"
#include "app/ui/AppIcon.h"
#include "app/ui/Clipboard.h"
#include "app/ui/LAppRecovery.h"
#include "app/ui/LAppReports.h"
#include "app/ui/SharedFonts.h"
#include "app/ui/SmallDialogs.h"
#include "app/ui/WxText.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "editor/ui/LQuorvinReportsParentWnd.h"
#include "engine/results/LValidateResults.h"
#include "grid/ui/ToolkitStartup.h"
#include "platform/LeftoverFiles.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"

namespace {

// The application a signal's idle source reaches; null once it is going.
std::atomic<QuorvinAppApp*> g_signalTarget{nullptr};

gboolean OnSignalSource(gpointer) {
    if (QuorvinAppApp* app = g_signalTarget.load())
        app->OnEndSignal();
    return G_SOURCE_REMOVE;
}

} // namespace

QuorvinAppApp::QuorvinAppApp()
    : m_glue(std::make_unique<LAppGlue>(
          LAppGlueContext{.settings = GetSettings(),
                          .fileExtensions = GetFileExtensions(),
                          .colorTable = GetColorTable(),
                          .editorFont = GetEditorFont(),
                          .database = &GetDatabase(),
                          .store = qv::RegistryStore::CurrentUser(),
                          .catalog = &GetCatalog(),
                          .hub = &m_hub,
                          .jobs = &GetBackgroundJobs(),
                          .smallFont = &m_smallFont,
                          .tools = &GetToolsCollection(),
                          .javaRuntime = [this] { return WaitForJavaRuntime(); },
                          .loadEntryHelperValidator = [this] { return &GetEntryHelperValidator(); },
                          .xslEngine =
                              [this] {
                                  WaitForJava();
                                  return ShareXSLEngine();
                              },
                          .certificates = &GetCertificates(),
                          .classCatalog = &GetClassCatalog(),
                          .options = this,
                          .mediumFont = &m_mediumFont,
                          .xslEngineReady = [this] { return !GetStartup().IsJavaStartPending(); }})),
      m_uiHooks([this]() -> wxWindow* { return m_mainFrame; }) {
    // Before GTK starts (wx starts it after making this object).
    ChooseSettingsBackend();
    // The program's own command line is read by the start-up, not by wx.
    SetAppName("QuorvinApp");
    SetAppDisplayName(ToWx(kMainWindowTitle));
    Bind(wxEVT_IDLE, &QuorvinAppApp::OnIdle, this);
}

QuorvinAppApp::~QuorvinAppApp() {
    g_signalTarget = nullptr;
    m_signals.Uninstall();
    m_endDeadline.Stop();
}

bool QuorvinAppApp::Initialize(int& argc, wxChar** argv) {
    return qv::ui::StartToolkit([&] { return wxApp::Initialize(argc, argv); });
}

bool QuorvinAppApp::OnInit() {
    return InitInstance();
}

bool QuorvinAppApp::InitInstance() {
    m_previousUiHooks = qv::SetUiHooks(&m_uiHooks);
    m_dialogs.Register();
    m_tabTips.Register();
    // The next step of the session's end waits until a dialog's modal loop has returned.
    m_dialogs.SetOnDialogClosed([this] {
        if (m_endingSession)
            CallAfter(&QuorvinAppApp::EndSession);
    });
    // Before any dialog of the start-up: a signal that comes while one shows ends it too. The
    // bound starts on the watcher's thread, so it holds even when the GUI thread is stuck; the
    // rest goes to the GUI thread as a GLib source, which every loop there dispatches (a
    // context menu's too, which wx's own pending calls would wait for).
    g_signalTarget = this;
    m_endStep = std::make_unique<wxTimer>(this);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { EndSession(); }, m_endStep->GetId());
    m_signals.Install([this](int) {
        m_endDeadline.Start(kEndDeadline);
        g_main_context_invoke(nullptr, OnSignalSource, nullptr);
    });

    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(FromWx(argv[i]));
    m_outcome = RunStartup(arguments);
    // The pages and panes on screen get their windows before the first paint; the rest come
    // after it.
    if (m_outcome == LStartupOutcome::MainWindow && m_mainFrame)
        m_mainFrame->MakeShownWindows();
    if (m_outcome == LStartupOutcome::NoMainWindow)
        std::fprintf(stderr, "QuorvinApp: the main window could not be created.\n");
    if (m_outcome == LStartupOutcome::MainWindow) {
        // What killed runs left behind (working copies of large files, Java's part files).
        qv::RemoveLeftoverFiles();
        m_startupDone = true;
        if (m_windowDrawn)
            QueueStartQuestions();
    }
    // wx calls OnExit only after a successful OnInit: the early ends are handled in OnRun.
    return true;
}

int QuorvinAppApp::OnRun() {
    switch (m_outcome) {
    case LStartupOutcome::MainWindow:
        return wxApp::OnRun();
    case LStartupOutcome::CommandLineValidation:
    case LStartupOutcome::HandedOver:
        return 0;
    case LStartupOutcome::NoMainWindow:
        break;
    }
    return 1;
}

int QuorvinAppApp::OnExit() {
    return ExitInstance();
}

int QuorvinAppApp::ExitInstance() {
    // The signal handlers stay until the object goes: a second signal while the settings are
    // saved and Java ends must not cut that short (the bound still holds).
    g_signalTarget = nullptr;
    m_endStep.reset();
    m_afterMapped.reset();
    m_firstPaint.reset();
    // What the program copied stays on the clipboard after it ends.
    if (GetStartup().GetLoaded().mainWindow)
        FlushClipboard();
    GetStartup().CompleteJavaStart(true);
    GetExit().ExitInstance(GetStartup().GetLoaded());
    m_tabTips.Unregister();
    m_dialogs.Unregister();
    // Copied reports stay on the clipboard after the program ends.
    FlushClipboard();
    qv::SetUiHooks(m_previousUiHooks);
    return wxApp::OnExit();
}

bool QuorvinAppApp::RunFeedbackDialog() {
    if (!m_mainFrame)
        return false;
    LQuorvinFeedbackDlg dialog(m_mainFrame);
    dialog.m_text1 = ToWx(kFeedbackDialogTitle);
    dialog.m_text2 = ToWx(kFeedbackDialogText);
    // Laid out for its texts before it shows, so that it stands centred over the window.
    dialog.TransferDataToWindow();
    dialog.CentreOnParent();
    if (dialog.ShowModal() == wxID_OK)
        m_glue->GetHelpLinks().OpenPage(cmd::kHelpFeedback);
    return true;
}

bool QuorvinAppApp::SaveAllModified() {
    return GetExit().SaveAllModified(m_endingSession);
}

bool QuorvinAppApp::CloseAllDocuments() {
    return GetDocuments().CloseAllDocuments();
}

LOpenDocuments* QuorvinAppApp::GetOpenDocuments() {
    return m_mainFrame ? GetDocuments().GetEditor() : nullptr;
}

LQuorvinDocument* QuorvinAppApp::OpenDocument(const std::u16string& path, const LValidateResults* results,
                                              int resultIndex) {
    return GetDocuments().OpenDocument(path, results, resultIndex);
}

bool QuorvinAppApp::CloseDocument(LQuorvinDocument* document, bool noPrompt) {
    return GetDocuments().CloseDocument(document, noPrompt);
}

void QuorvinAppApp::OnEndSignal() {
    if (!m_endingSession && m_mainFrame && GetStartup().GetLoaded().mainWindow) {
        // First, before anything is closed or waited for.
        GetExit().KeepRecoveryCopies();
        SaveWindowState(qv::RegistryStore::CurrentUser(), m_mainFrame->GetWindowState());
        GetDocuments().SaveRecentFiles();
        GetExit().SaveSettings(GetStartup().GetLoaded());
    }
    BeginSessionEnd();
    // A menu's loop returns only after this source: the end goes on from the main loop.
    if (LModalDialogTracker::CancelOpenMenus())
        m_endStep->StartOnce(100);
    else
        CallAfter(&QuorvinAppApp::EndSession);
}

void QuorvinAppApp::BeginSessionEnd() {
    if (m_endingSession)
        return;
    m_endingSession = true;
    SetSessionEnding(true);
    m_uiHooks.SetSilent(true);
    m_dialogs.RefuseNewDialogs();
}

void QuorvinAppApp::EndSession() {
    BeginSessionEnd();
    if (LModalDialogTracker::CancelOpenMenus()) {
        m_endStep->StartOnce(100);
        return;
    }
    // The window goes only once every modal loop has returned: a loop still on the stack would
    // free its dialog after the window that owns it. One dialog per round, innermost first;
    // the tracker calls back here when its loop has returned.
    if (m_dialogs.HasOpenDialog() && m_dialogs.EndInnermost())
        return;
    if (m_mainFrame) {
        // A later signal while the window closes (its close pumps events) leaves it to that.
        if (m_closingMainFrame)
            return;
        m_closingMainFrame = true;
        m_mainFrame->Close(true);
        m_closingMainFrame = false;
    } else if (IsMainLoopRunning()) {
        ExitMainLoop();
    }
}

bool QuorvinAppApp::CanCloseMainFrame(bool mayRefuse) {
    if (!GetExit().SaveAllModified(m_endingSession || !mayRefuse) && mayRefuse)
        return false;
    if (m_mainFrame && GetStartup().GetLoaded().mainWindow) {
        SaveWindowState(qv::RegistryStore::CurrentUser(), m_mainFrame->GetWindowState());
        GetDocuments().SaveRecentFiles();
    }
    m_glue->Attach(nullptr);
    m_firstPaint.reset();
    m_afterMapped.reset();
    m_mainFrame = nullptr;
    return true;
}

void QuorvinAppApp::OnFilesDropped(std::vector<std::u16string> paths) {
    ReplaceOpenQueue(std::move(paths));
}

bool QuorvinAppApp::HandOverToRunningInstance(const std::u16string& fileName) {
    if (!m_handOver.IsAnotherRunning())
        return false;
    switch (m_handOver.Send(fileName)) {
    case LHandOverOutcome::Taken:
        return true;
    case LHandOverOutcome::NoAnswer:
        std::fprintf(stderr,
                     "QuorvinApp: the running QuorvinApp did not answer within %lld s; starting a "
                     "window of its own.\n",
                     static_cast<long long>(LInstanceHandOver::kAnswerTimeout.count() / 1000));
        return false;
    case LHandOverOutcome::NotRunning:
        break;
    }
    return false;
}

bool QuorvinAppApp::CreateMainFrame() {
    MakeSharedFonts();
    try {
        m_mainFrame = new CMainFrame(this);
    } catch (const std::exception&) {
        m_mainFrame = nullptr;
    }
    if (!m_mainFrame)
        return false;
    SetTopWindow(m_mainFrame);
    GetReports().CreateWindows(*m_mainFrame);
    LWindowState state;
    LoadWindowState(qv::RegistryStore::CurrentUser(), state);
    std::vector<LWindowRect> displays;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
        const wxRect r = wxDisplay(i).GetGeometry();
        displays.push_back({r.x, r.y, r.width, r.height});
    }
    m_mainFrame->ApplyWindowState(state, displays);
    m_glue->Attach(m_mainFrame);
    // A later start hands its file to this one.
    m_handOver.StartServer([this](const std::u16string& path) {
        RestoreMainWindow();
        GetOpenQueue().push_back(path);
    });
    return true;
}

void QuorvinAppApp::MakeSharedFonts() {
    m_smallFont = MakeSmallFont();
    m_mediumFont = MakeMediumFont();
}

void QuorvinAppApp::QueueStartQuestions() {
    if (m_startQuestionsQueued)
        return;
    m_startQuestionsQueued = true;
    CallAfter(&QuorvinAppApp::OfferRecoveredDocuments);
    CallAfter(&QuorvinAppApp::OfferExampleFiles);
}

void QuorvinAppApp::OfferRecoveredDocuments() {
    if (m_endingSession || !m_mainFrame)
        return;
    LAppRecovery(GetDocuments(), GetDocuments(), GetRecoveryStore()).Offer();
}

void QuorvinAppApp::OfferExampleFiles() {
    if (m_endingSession || !m_mainFrame)
        return;
    m_glue->GetHelpAndExamples().ShowExampleFilesDialog();
}

void QuorvinAppApp::RestoreMainWindow() {
    if (m_mainFrame)
        m_mainFrame->RestoreMainWindow();
}

void QuorvinAppApp::SetStatusMessage(const std::u16string& text) {
    if (!wxThread::IsMain()) {
        CallAfter([this, text] { SetStatusMessage(text); });
        return;
    }
    if (m_mainFrame)
        m_mainFrame->SetStatusMessage(ToWx(text));
}

void QuorvinAppApp::SetMainWindowIcon() {
    if (m_mainFrame)
        m_mainFrame->SetIcons(CreateAppIcons());
}

void QuorvinAppApp::ShowMainFrame() {
    m_mainFrame->RebuildCertificateButtons(GetCertificates());
    m_firstPaint = std::make_unique<LFirstPaintWatch>(m_mainFrame, [this] { GetStartup().StartJava(); });
    // The start's questions come once the window is on the screen (and the start is over), so
    // that they show above it: a window manager puts a window mapped later over them.
    m_afterMapped = std::make_unique<LFirstPaintWatch>(m_mainFrame, [this] {
        m_windowDrawn = true;
        if (m_startupDone)
            QueueStartQuestions();
    });
    qv::ui::LayOutBeforeFirstShow(*m_mainFrame);
    m_mainFrame->Show();
    m_mainFrame->Update();
}

void QuorvinAppApp::CheckForUpdate() {
    m_glue->GetUpdateCheck().Start();
}

void QuorvinAppApp::ShowStartupMessages(std::unique_ptr<LValidateResults> messages) {
    if (GetReports().GetResultsPane()) {
        GetReports().ShowStartupMessages(*messages);
        return;
    }
    // No window to show them in: they go to standard error.
    for (const auto& record : messages->GetRecords()) {
        const char* kind = record->m_type == kResultWarning ? "warning" : "message";
        std::fprintf(stderr, "QuorvinApp: %s: %s\n", kind, qv::Utf16ToUtf8(record->GetDescription()).c_str());
    }
}

void QuorvinAppApp::ShowValidationReport(std::vector<std::unique_ptr<LValidateResults>>& results) {
    std::vector<const LValidateResults*> list;
    for (const auto& result : results)
        list.push_back(result.get());
    LAppReports::ShowReportDialog(list, nullptr, u"Validation results", true, nullptr);
}

void QuorvinAppApp::OpenDocument(const std::u16string& path) {
    GetDocuments().OpenDocument(path);
}

void QuorvinAppApp::ShowStatusText(const std::u16string& text) {
    if (m_mainFrame)
        m_mainFrame->SetStatusMessage(ToWx(text));
}

void QuorvinAppApp::OnJavaStartEnded() {
    CallAfter([this] {
        GetStartup().CompleteJavaStart();
        // The previews of the documents opened at the start waited for the engine.
        if (m_mainFrame)
            m_glue->GetPreview().OnXSLEngineReady();
    });
}

void QuorvinAppApp::OnIdle(wxIdleEvent& event) {
    // Queued files (dropped or handed over) wait until there are documents to open them in,
    // and for the end of a run on the explorer's files: opening asks questions of its own.
    if (GetOpenDocuments() && !m_glue->GetExplorerPage().GetRunGuard().IsRunning())
        ProcessOpenQueue();
    event.Skip();
}
