#include "app/ui/QuorvinAppApp.h"

#include <atomic>
#include <cstdio>

#include <glib.h>
#include <unistd.h>

#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/iconbndl.h>
#include <wx/settings.h>
#include <wx/thread.h>

#include "app/core/ExplorerCommandIds.h"
#include "app/core/SessionEnvironment.h"
#include "app/ui/AppIcon.h"
#include "app/ui/Clipboard.h"
#include "app/ui/LAppRecovery.h"
#include "app/ui/LAppReports.h"
#include "app/ui/LPumpedWork.h"
#include "app/ui/SharedFonts.h"
#include "app/ui/SmallDialogs.h"
#include "app/ui/WxText.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "editor/ui/LQuorvinReportsParentWnd.h"
#include "engine/results/LValidateResults.h"
#include "grid/ui/DrawingHandlers.h"
#include "grid/ui/ToolkitStartup.h"
#include "platform/LeftoverFiles.h"
#include "platform/RegistryStore.h"
#include "platform/UiHooks.h"
#include "platform/Utf.h"

namespace {

// The application a signal's idle source reaches; null once it is going.
std::atomic<QuorvinAppApp*> g_signalTarget{nullptr};

// How soon the end is tried again after a wait held it back.
constexpr guint kEndRetryMilliseconds = 20;

// The signals' pipe and the end's bound live as long as the process, not as the application
// object: a signal in the last part of the end (after the object went) still meets our handler,
// and the bound holds until the process has ended. Never destroyed (their threads run to the
// end).
LSignalPipe& EndSignals() {
    static auto* signals = new LSignalPipe;
    return *signals;
}

LExitDeadline& EndDeadline() {
    static auto* deadline = new LExitDeadline;
    return *deadline;
}

// What the bound says when the watcher kept the copies and the GUI thread never got to its
// own: set once by the watcher, read without a lock by the bound's thread.
std::atomic<const std::string*> g_keptByWatcher{nullptr};

void NoteWatcherWrite(const LRecoverySnapshotWrite& write, const std::string& folder) {
    char text[1024];
    if (write.written)
        std::snprintf(
            text, sizeof text, "QuorvinApp: %zu modified document(s) kept in %s for the next start%s.\n",
            write.count, folder.c_str(),
            write.stale ? ", as they stood at the program's last idle moment (later changes are not in them)"
                        : "");
    else
        std::snprintf(text, sizeof text, "QuorvinApp: the modified documents could not be kept in %s: %s\n",
                      folder.c_str(), qv::Utf16ToUtf8(write.error).c_str());
    g_keptByWatcher = new std::string(text);
}

// One true line: once the GUI thread's exact copies replaced the watcher's, the GUI thread has
// said so, and what the watcher would say of its own is no longer so.
[[noreturn]] void EndAtTheBound(const LRecoverySnapshot& snapshot) {
    if (const std::string* kept = g_keptByWatcher.load(); kept && !snapshot.WereExactCopiesKept())
        [[maybe_unused]]
        const ssize_t written = write(STDERR_FILENO, kept->data(), kept->size());
    LExitDeadline::EndProcessNow();
}

gboolean OnSignalSource(gpointer) {
    QuorvinAppApp* app = g_signalTarget.load();
    if (app && QuorvinAppApp::IsInsideRestrictedWait()) {
        // The end itself waits for the wait to return, but a wait that asks (a dialog's
        // waiting for its window to map) gives up now, not at its own bound past the deadline.
        SetSessionEnding(true);
        g_timeout_add(kEndRetryMilliseconds, OnSignalSource, nullptr);
        return G_SOURCE_REMOVE;
    }
    if (app)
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
                          .xslEngineReady = [this] { return !GetStartup().IsJavaStartPending(); },
                          .recoveryStore = &GetRecoveryStore(),
                          .recoverySnapshot = GetRecoverySnapshot().get(),
                          .recoveryWriter = &GetRecoveryWriter()})),
      m_uiHooks([this]() -> wxWindow* { return m_mainFrame; }) {
    // Before GTK starts (wx starts it after making this object).
    ChooseSettingsBackend();
    // The program's own command line is read by the start-up, not by wx.
    SetAppName("QuorvinApp");
    SetAppDisplayName(ToWx(kMainWindowTitle));
    Bind(wxEVT_IDLE, &QuorvinAppApp::OnIdle, this);
}

QuorvinAppApp::~QuorvinAppApp() {
    // The handlers stay until the process ends (a second signal does not cut the end short).
    g_signalTarget = nullptr;
}

void QuorvinAppApp::CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor, wxEvent& event) const {
    const qv::ui::DrawingHandlerScope scope(event);
    wxApp::CallEventHandler(handler, functor, event);
}

bool QuorvinAppApp::Initialize(int& argc, wxChar** argv) {
    return qv::ui::StartToolkit([&] { return wxApp::Initialize(argc, argv); });
}

bool QuorvinAppApp::OnInit() {
    return InitInstance();
}

bool QuorvinAppApp::InitInstance() {
    m_previousUiHooks = qv::SetUiHooks(&m_uiHooks);
    m_uiHooks.SetBeforeLongWork([this] {
        if (m_mainFrame)
            m_glue->GetRecoverySnapshot().RefreshBeforeLongWork();
    });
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
    // The watcher also writes the copies the GUI thread took at its last idle moment, so that
    // they are kept whatever the GUI thread is doing; the GUI thread's own (exact) copies
    // replace them when it gets there.
    EndSignals().Install([snapshot = GetRecoverySnapshot(), folder = GetRecoveryStore().GetFolder(),
                          refusal = m_handOver.GetRefusal()](int) {
        EndDeadline().Start(kEndDeadline, [snapshot] { EndAtTheBound(*snapshot); });
        // Here, not on the GUI thread: a hand-over it serves before it gets to the signal would
        // be taken and never opened.
        refusal->store(true);
        // The end goes on by itself once begun: later signals (however many) ask nothing more
        // of the GUI thread.
        static std::atomic<bool> asked{false};
        if (!asked.exchange(true))
            g_main_context_invoke(nullptr, OnSignalSource, nullptr);
        const LRecoverySnapshotWrite write = snapshot->WriteLast();
        if (write.count > 0 && !g_keptByWatcher.load())
            NoteWatcherWrite(write, folder);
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
    // The signal handlers stay until the process ends: a second signal while the settings are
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
    // Laid out for its texts before it shows: showing centres it over the window by its size.
    dialog.TransferDataToWindow();
    if (dialog.ShowModal() == wxID_OK)
        m_glue->GetHelpLinks().OpenPage(cmd::kHelpFeedback);
    return true;
}

bool QuorvinAppApp::SaveAllModified() {
    return GetExit().SaveAllModified(m_endingSession);
}

bool QuorvinAppApp::CloseAllDocuments() {
    return GetEditor().CloseAllDocuments();
}

LOpenDocuments* QuorvinAppApp::GetOpenDocuments() {
    return m_mainFrame ? GetEditor().GetEditor() : nullptr;
}

LQuorvinDocument* QuorvinAppApp::OpenDocument(const std::u16string& path, const LValidateResults* results,
                                              int resultIndex) {
    return m_glue->GetOpener().OpenDocument(path, results, resultIndex);
}

bool QuorvinAppApp::CloseDocument(LQuorvinDocument* document, bool noPrompt) {
    return GetEditor().CloseDocument(document, noPrompt);
}

void QuorvinAppApp::OnEndSignal() {
    if (!m_endingSession && m_mainFrame && GetStartup().GetLoaded().mainWindow) {
        // First, before anything is closed or waited for.
        GetExit().KeepRecoveryCopies();
        SaveWindowState(qv::RegistryStore::CurrentUser(), m_mainFrame->GetWindowState());
        m_glue->GetDocumentCommands().SaveRecentFiles();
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
    m_handOver.GetRefusal()->store(true);
    SetSessionEnding(true);
    m_uiHooks.SetSilent(true);
    m_dialogs.RefuseNewDialogs();
}

bool QuorvinAppApp::IsInsideRestrictedWait() {
    const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    return loop && loop->IsYielding() && !loop->IsEventAllowedInsideYield(wxEVT_CATEGORY_USER_INPUT);
}

void QuorvinAppApp::EndSession() {
    BeginSessionEnd();
    // Work that pumps events on this thread would return into a window that is gone: it stops
    // at its next pump, and the end goes on once it has returned.
    if (LPumpedWork::IsAnyRunning()) {
        LPumpedWork::StopAll();
        m_endStep->StartOnce(static_cast<int>(kEndRetryMilliseconds));
        return;
    }
    if (IsInsideRestrictedWait()) {
        m_endStep->StartOnce(static_cast<int>(kEndRetryMilliseconds));
        return;
    }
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
    // While the documents close a file handed over would open nowhere: a later start opens a
    // window of its own until the user has cancelled the end.
    m_handOver.GetRefusal()->store(true);
    if (!GetExit().SaveAllModified(m_endingSession || !mayRefuse) && mayRefuse) {
        // A signal meanwhile sets it again as its end begins on this thread.
        if (!m_endingSession)
            m_handOver.GetRefusal()->store(false);
        return false;
    }
    if (m_mainFrame && GetStartup().GetLoaded().mainWindow) {
        SaveWindowState(qv::RegistryStore::CurrentUser(), m_mainFrame->GetWindowState());
        m_glue->GetDocumentCommands().SaveRecentFiles();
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
    CallAfter(&QuorvinAppApp::TellMendedSaves);
    CallAfter(&QuorvinAppApp::OfferRecoveredDocuments);
    CallAfter(&QuorvinAppApp::OfferExampleFiles);
}

void QuorvinAppApp::OfferRecoveredDocuments() {
    if (m_endingSession || !m_mainFrame)
        return;
    LAppRecovery(GetEditor(), m_glue->GetOpener(), GetRecoveryStore()).Offer();
}

void QuorvinAppApp::SettleLeftovers() {
    std::vector<std::u16string> notes;
    qv::RemoveLeftoverFiles(qv::LeftoverLedgerFolder(), &notes);
    for (std::u16string& note : notes) {
        std::fprintf(stderr, "QuorvinApp: %s\n", qv::Utf16ToUtf8(note).c_str());
        m_mendedSaves.push_back(std::move(note));
    }
    // Told with the start's questions, or at once when they were asked already.
    if (!notes.empty() && m_startQuestionsQueued)
        CallAfter(&QuorvinAppApp::TellMendedSaves);
}

void QuorvinAppApp::TellMendedSaves() {
    if (m_endingSession || !m_mainFrame || m_mendedSaves.empty())
        return;
    std::u16string text;
    for (const std::u16string& note : m_mendedSaves)
        text += (text.empty() ? u"" : u"\n\n") + note;
    m_mendedSaves.clear();
    qv::GetUiHooks().ShowMessage(text, u"", qv::MessageKind::Warning);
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
    m_glue->GetCertificateToolbar().RebuildCertificateButtons(GetCertificates());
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
    m_glue->GetOpener().OpenDocument(path);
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
    if (GetOpenDocuments() && !m_glue->GetExplorerPage().GetRunGuard().IsRunning() &&
        !GetOpenQueue().empty()) {
        // A file handed over may be one a run killed since this start cut short.
        SettleLeftovers();
        ProcessOpenQueue();
    }
    event.Skip();
}
