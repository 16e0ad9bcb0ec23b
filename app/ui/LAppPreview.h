// The Preview pane in the main window: places it, gives each document its preview file when the
// pane first meets it (making the preview then when the settings ask for it on open), follows the
// active document, refreshes on the pane's Refresh (the active document's preview made again,
// its failure told) and forgets a closing document's preview with its generated file. The
// stylesheet runs on a background job (LPreviewJobs): the pane tells that it is updating while
// the window goes on, and the answer is shown when it comes. A document whose stylesheet needs
// the XSL engine while the Java start is still under way (a document opened at the start) waits
// for it without holding up the window: its run starts once the engine is there.
// The decisions are PlanPreview (editor/core, GUI thread: the stylesheet read, or the answer
// itself) and RunPreviewPlan (the transformation); LPreviewFiles (editor/core) names the generated
// files in the data folder's Preview folder. A newer run of a document supersedes an older one, a
// closed document's run is dropped, each run writes beside the preview file and its output takes
// the file's place only when its answer is taken; a run keeps the engine it started with, so an
// Options replace goes after it. The pane (LQuorvinPreviewPane) shows HTML in a WebKit view made by
// the module qv_preview_web, loaded with the first HTML preview so WebKit stays out of the start;
// an HTML document is shown from its text, never written.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "app/core/LDocumentEvents.h"
#include "app/core/LPreviewJobs.h"
#include "editor/core/DocumentPreview.h"

class CMainFrame;
class LAppSettingsData;
class LEditorDocuments;
class LBackgroundJobs;
class LNotificationHub;
class LNotifyEvent;
class LQuorvinDocument;
class LQuorvinPreviewPane;
class LXSLEngine;
struct LAppGlueContext;

class LAppPreview : public LDocumentEventsListener {
public:
    // From the context: the settings, the XSL engine and whether asking it waits, the hub (null:
    // the pane's own carries the answers) and the jobs (may be null).
    LAppPreview(const LAppGlueContext& context, LEditorDocuments& documents, LDocumentEvents& events);
    ~LAppPreview() override;
    LAppPreview(const LAppPreview&) = delete;
    LAppPreview& operator=(const LAppPreview&) = delete;

    // Places the pane. Null: the window is going; the generated preview files go with it.
    void Attach(CMainFrame* frame);
    LQuorvinPreviewPane* GetPane() const { return m_pane; }
    LPreviewFiles& GetFiles() { return m_files; }

    // Makes the active document's preview again and shows it when it is done; a failure clears
    // the pane and, with tellFailure, tells why. A run of the document still under way is
    // superseded: its answer is never shown.
    void RefreshPreview(bool tellFailure = true);
    LPreviewJobs& GetRuns() { return m_runs; }
    // The XSL engine can be asked for without waiting now: the previews that waited for it start.
    void OnXSLEngineReady();
    // Documents whose preview waits for the XSL engine.
    std::size_t GetWaitingCount() const { return m_waiting.size(); }

    // LDocumentEventsListener
    void OnActiveDocumentChanged(LDocumentInterface* document) override;
    void OnRefreshPanes(LDocumentInterface* document) override;
    void OnDocumentClosed(LDocumentInterface& document) override;
    void OnDocumentAssociationsChanged(LDocumentInterface& document) override;

private:
    // The document's preview file; true when it got one just now.
    bool EnsurePreviewFile(LQuorvinDocument& document);
    void Follow();
    void Forget(const LDocumentInterface* document);
    // Starts the document's preview; an answer decided at once is taken at once.
    void StartPreview(LQuorvinDocument& document, bool tellFailure);
    void Take(LQuorvinDocument& document, LPreviewOutcome outcome, bool tellFailure);
    void OnRunDone(const LNotifyEvent& event);
    void ShowUpdating();
    // Asking the engine does not wait for the Java start.
    bool IsXSLEngineReady() const { return !m_xslEngineReady || m_xslEngineReady(); }

    LEditorDocuments& m_documents;
    std::function<std::shared_ptr<LXSLEngine>()> m_xslEngine;
    std::function<bool()> m_xslEngineReady;
    LAppSettingsData& m_settings;
    LDocumentEvents::Subscription m_subscription;
    std::unique_ptr<LNotificationHub> m_ownHub;
    LNotificationHub* m_hub;
    LPreviewFiles m_files;
    // After the files: runs end (their outputs go) before the preview files are forgotten.
    LPreviewJobs m_runs;
    LQuorvinPreviewPane* m_pane = nullptr;
    // The documents waiting for the engine, each with whether its failure is to be told.
    std::map<const LDocumentInterface*, bool> m_waiting;
    // The stylesheet association each document's last preview was started with.
    std::map<const LDocumentInterface*, std::u16string> m_startedWith;
};
