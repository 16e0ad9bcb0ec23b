#include "app/ui/LAppPreview.h"

#include "app/ui/CMainFrame.h"
#include "app/ui/EditorDocumentServices.h"
#include "app/ui/LAppGlueContext.h"
#include "app/ui/LNotificationHub.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinPreviewPane.h"
#include "engine/settings/LAppSettingsData.h"
#include "platform/Folders.h"
#include "platform/UiHooks.h"

namespace {

// Runs and preview files know a document by its interface.
const LDocumentInterface* Key(const LQuorvinDocument& document) {
    return &document;
}

} // namespace

LAppPreview::LAppPreview(const LAppGlueContext& context, LEditorDocuments& documents, LDocumentEvents& events)
    : m_documents(documents), m_xslEngine(context.xslEngine), m_xslEngineReady(context.xslEngineReady),
      m_settings(context.settings), m_subscription(events.Subscribe(*this)),
      m_ownHub(context.hub ? nullptr : std::make_unique<LNotificationHub>()),
      m_hub(context.hub ? context.hub : m_ownHub.get()), m_files(LPreviewFiles::FolderIn(qv::DataFolder())),
      m_runs(context.jobs, m_hub->GetNotifyCallback()) {
    m_hub->Register(notify::kPreviewDone, [this](const LNotifyEvent& event) { OnRunDone(event); });
}

LAppPreview::~LAppPreview() {
    m_hub->Unregister(notify::kPreviewDone);
    m_runs.EndAll();
    m_files.ForgetAll();
}

void LAppPreview::Attach(CMainFrame* frame) {
    if (frame)
        m_documents.SetPreviewForgetter([this](LQuorvinDocument* document) { Forget(document); });
    else
        m_documents.SetPreviewForgetter({});
    m_pane = nullptr;
    if (!frame) {
        // The documents went with the window: so do their previews. A run inside Java is
        // waited for, as the engine and the Java runtime go after the window.
        m_runs.EndAll();
        m_waiting.clear();
        m_startedWith.clear();
        m_files.ForgetAll();
        return;
    }
    m_pane = new LQuorvinPreviewPane(frame->GetPaneParent(LPane::Preview), m_files);
    m_pane->SetRefreshHandler([this] { RefreshPreview(); });
    m_pane->SetHasActiveDocument([this] { return m_documents.GetActiveDocument() != nullptr; });
    frame->SetPaneWindow(LPane::Preview, m_pane);
    Follow();
}

bool LAppPreview::EnsurePreviewFile(LQuorvinDocument& document) {
    if (!m_pane)
        return false;
    const bool known = m_files.Find(&document) != nullptr;
    // An HTML file is its own preview; everything else gets a generated file.
    std::u16string path = IsHTMLDisplayName(document.GetPath()) ? document.GetPath() : std::u16string();
    LPreviewFileEntry entry;
    m_pane->CreatePreviewFile(&document, path, entry);
    document.SetPreviewFile(entry);
    return !known;
}

void LAppPreview::Follow() {
    if (!m_pane)
        return;
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    if (!document) {
        m_pane->ClearPreview();
        ShowUpdating();
        return;
    }
    if (EnsurePreviewFile(*document) && m_settings.m_GeneratePreviewOnOpen) {
        StartPreview(*document, false);
        // Decided at once and shown already.
        if (m_pane->GetCurrentDocument() == document)
            return;
    }
    if (!m_pane->ShowPreview(document))
        m_pane->ClearPreview();
    ShowUpdating();
}

void LAppPreview::RefreshPreview(bool tellFailure) {
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    if (!m_pane || !document)
        return;
    EnsurePreviewFile(*document);
    StartPreview(*document, tellFailure);
}

void LAppPreview::StartPreview(LQuorvinDocument& document, bool tellFailure) {
    m_startedWith[Key(document)] = document.GetAssociations().m_stylesheetPath;
    // Asking for the engine before the Java start has ended would hold the window up (at the
    // start, before its first paint): such a run waits for the engine instead.
    const bool engineReady = IsXSLEngineReady();
    LPreviewPlan plan = document.PlanPreview(engineReady);
    if (!engineReady && plan.needsEngine) {
        m_runs.Cancel(Key(document));
        bool& tell = m_waiting[Key(document)];
        tell = tell || tellFailure;
        ShowUpdating();
        return;
    }
    m_waiting.erase(Key(document));
    if (plan.decided) {
        m_runs.Cancel(Key(document));
        Take(document, std::move(plan.outcome), tellFailure);
        return;
    }
    m_runs.StartTransform(Key(document), document.GetPreviewFile(), tellFailure,
                          (m_xslEngine ? m_xslEngine() : nullptr), std::move(plan));
    ShowUpdating();
}

void LAppPreview::Take(LQuorvinDocument& document, LPreviewOutcome outcome, bool tellFailure) {
    std::u16string error;
    const bool made = document.TakePreviewOutcome(std::move(outcome), error);
    ShowUpdating();
    // Another document's preview is shown when it becomes the active one; a failure the user
    // asked about is told all the same.
    if (m_pane && m_documents.GetActiveDocument() == &document) {
        if (made && m_pane->ShowPreview(&document))
            return;
        m_pane->ClearPreview();
    }
    if (!made && tellFailure && !error.empty())
        qv::GetUiHooks().ShowMessage(error, u"", qv::MessageKind::Information);
}

void LAppPreview::OnRunDone(const LNotifyEvent& event) {
    std::optional<LPreviewRunResult> result = m_runs.TakeFinished(event.GetJobId());
    if (!result) {
        ShowUpdating();
        return;
    }
    // A document closed meanwhile has no run left; this one is open still.
    auto* document = static_cast<LQuorvinDocument*>(const_cast<LDocumentInterface*>(result->document));
    Take(*document, std::move(result->outcome), result->tellFailure);
}

void LAppPreview::OnXSLEngineReady() {
    if (m_waiting.empty() || !IsXSLEngineReady())
        return;
    std::map<const LDocumentInterface*, bool> waiting;
    waiting.swap(m_waiting);
    // Closed documents were forgotten: every one left is open.
    for (const auto& [key, tellFailure] : waiting)
        StartPreview(*static_cast<LQuorvinDocument*>(const_cast<LDocumentInterface*>(key)), tellFailure);
}

void LAppPreview::ShowUpdating() {
    if (!m_pane)
        return;
    const LDocumentInterface* current = m_pane->GetCurrentDocument();
    m_pane->SetUpdating(current && (m_runs.IsRunning(current) || m_waiting.count(current) > 0));
}

void LAppPreview::Forget(const LDocumentInterface* document) {
    m_waiting.erase(document);
    m_startedWith.erase(document);
    m_runs.Cancel(document);
    if (m_pane)
        m_pane->ForgetDocument(document);
    else
        m_files.Forget(document);
    ShowUpdating();
}

void LAppPreview::OnActiveDocumentChanged(LDocumentInterface*) {
    Follow();
}

void LAppPreview::OnRefreshPanes(LDocumentInterface*) {
    Follow();
}

void LAppPreview::OnDocumentClosed(LDocumentInterface& document) {
    // Also for documents closed without the close hook (the window going).
    Forget(&document);
}

void LAppPreview::OnDocumentAssociationsChanged(LDocumentInterface& document) {
    // The pane shows the active document: another one's preview is made when it comes forward.
    LQuorvinDocument* active = m_documents.GetActiveDocument();
    if (!m_pane || !active || Key(*active) != &document)
        return;
    const auto started = m_startedWith.find(&document);
    const std::u16string before = started == m_startedWith.end() ? std::u16string() : started->second;
    if (PreviewFollowsAssociation(before, active->GetAssociations().m_stylesheetPath, active->GetPath()))
        RefreshPreview(false);
}
