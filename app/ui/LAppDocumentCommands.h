// The File commands and the editor's services on the main window: New, Open..., the recent
// files, Save, Save as, Close, Close all, Reload and "Open current path" (each acting on the
// selected page through its page commands), the assigned schema; opening files (command line,
// hand-over, drop), the document loader of the validators, the documents' events told on to the
// application's broadcast, and the enabling of the document commands. The decisions are the
// cores' (DocumentCommands, LDocumentOpener); this class gives them the editor, the dialogs and
// the menus. It puts the editor into the Editor page.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/core/DocumentCommands.h"
#include "app/core/DocumentServices.h"
#include "app/core/LDocumentOpener.h"
#include "app/ui/EditorDocumentServices.h"
#include "app/ui/LAppGlueContext.h"
#include "app/ui/LRecentFilesMenu.h"
#include "editor/core/DocumentChecks.h"
#include "editor/ui/LEditorAppServices.h"

class CMainFrame;
class LAppChecks;
class LAppReports;
class LAppSettingsData;
class LBackgroundJobs;
class LColorTable;
class LDocumentEvents;
class LFileExtensionList;
class LNotificationHub;
class LPageCommandsRegistry;
class LQuorvinDB;
class LQuorvinEditorParentWnd;
class LThreadJob;
class LXMLCatalog;
class LXercesValidator;
class LJavaRuntime;
class LXPathEvaluator;
class LXSLEngine;
struct LEditorFont;
class wxCommandEvent;
class wxFont;
class wxUpdateUIEvent;

// It is also each of the narrow services the other glue classes take (EditorDocumentServices.h,
// DocumentServices.h).
class LAppDocumentCommands : public LEditorAppServices,
                             public LDocumentOpenServices,
                             public LEditorDocuments,
                             public LDocumentOpening,
                             public LStylesheetDocuments,
                             public LViewFactoryRegistry,
                             public LCommandStateSource,
                             public LDocumentCheckServices,
                             public LJSONPointerToggle,
                             public LXSLEngineSource,
                             public LFileAssociationStore,
                             public LDocumentLoaderSource,
                             public LXPathEvaluatorSlot {
public:
    LAppDocumentCommands(const LAppGlueContext& context, LDocumentEvents& events,
                         LPageCommandsRegistry& pages, LAppReports& reports, LAppChecks& checks);
    ~LAppDocumentCommands() override;
    LAppDocumentCommands(const LAppDocumentCommands&) = delete;
    LAppDocumentCommands& operator=(const LAppDocumentCommands&) = delete;

    // Binds the commands on the window, puts the recent files into its File menu and an editor
    // into its Editor page. Null: the window is gone (at exit).
    void Attach(CMainFrame* frame);
    CMainFrame* GetMainFrame() const { return m_frame; }
    // LEditorDocuments (FindDocumentByPath with LDocumentOpenServices)
    LQuorvinEditorParentWnd* GetEditor() const override { return m_editor; }
    LQuorvinDocument* GetActiveDocument() const override;
    // LStylesheetDocuments
    bool GetOpenText(const std::u16string& path, std::u16string& text) const override;
    void PlaceTransformResults(LQuorvinDocument& document, const LValidateResults* results, bool inStylesheet,
                               const std::u16string& stylesheetPath, const LResultsPublish& how) override;
    LRecentFilesMenu& GetRecentFiles() { return m_recent; }
    // At exit, while the window still stands.
    void SaveRecentFiles();

    // LDocumentOpening (ShowDocument with LDocumentOpenServices)
    LQuorvinDocument* OpenDocument(const std::u16string& path, const LValidateResults* results = nullptr,
                                   int resultIndex = -1) override;
    LQuorvinDocument* CreateDocumentFromText(const std::u16string& displayName, const std::u16string* text,
                                             LContentFormat contentFormat, LViewKind view) override;
    LQuorvinDocument* OpenOutputDocument(const std::u16string& displayName, const std::u16string& text,
                                         LContentFormat contentFormat, LViewKind view) override;
    // Closes the document, asking first (unless noPrompt) when it is modified.
    bool CloseDocument(LQuorvinDocument* document, bool noPrompt);
    bool CloseAllDocuments();
    void NewDocument(int commandId);
    void OpenAssignedSchema();

    // LCommandStateSource
    LDocumentCommandState GetCommandState() const override;
    // LJSONPointerToggle (IsJSONPointerInStatus with LEditorAppServices)
    void SetJSONPointerInStatus(bool show) override { m_jsonPointerInStatus = show; }
    bool IsJSONPointerInStatus() const { return m_jsonPointerInStatus; }
    // LViewFactoryRegistry
    void SetViewFactory(LViewKind kind, LQuorvinViewFactory* factory) override;

    // LEditorAppServices
    LAppSettingsData& GetSettings() override;
    const LFileExtensionList& GetFileExtensions() override;
    LColorTable& GetColorTable() override;
    const LEditorFont& GetEditorFont() override;
    LDocumentLoader* GetDocumentLoader() override { return &m_loader; }
    bool LoadFileAssociation(const std::u16string& path, LFileAssociation& association) override;
    void SaveFileAssociation(const std::u16string& path, const LFileAssociation& association) override;
    void OnDocumentFileChanged(LQuorvinDocument* document) override;
    void OnActiveDocumentChanged() override;
    void OnDocumentSaved(LQuorvinDocument* document) override;
    std::function<void()> TakeSaveLandedWork(LQuorvinDocument* document) override;
    void OnDocumentEdited(LQuorvinDocument* document) override;
    void OnDocumentClosed(LQuorvinDocument* document) override;
    void OnResultsPublished(LQuorvinDocument* document,
                            const std::shared_ptr<const LValidateResults>& results) override;
    void OnResultsChanged(LQuorvinDocument* document, const LResultsPublish& how) override;
    void OnAssociationsChanged(LQuorvinDocument* document) override;
    void ActivateDocumentFromTab(LQuorvinDocument* document) override;
    LQuorvinDocument* OpenDocumentWithResults(const std::u16string& path, const LValidateResults& results,
                                              LViewKind viewKind) override;
    void CloseDocument(LQuorvinDocument* document) override;
    void ShowEditorPage() override;
    void ShowPositionStatus(const std::u16string& text) override;
    void ShowEditorContextMenu(wxWindow* window, const wxPoint& point) override;
    LXercesValidator* GetEntryHelperValidator() override {
        return m_context.loadEntryHelperValidator ? m_context.loadEntryHelperValidator()
                                                  : m_context.entryHelperValidator;
    }
    LXPathEvaluator* GetXPathEvaluator() override { return m_xpathEvaluator; }
    // On a worker entered in the program's jobs when there is a hub; else at once.
    void RunInBackground(const std::u16string& name, std::function<void(const std::atomic<bool>& stop)> work,
                         std::function<void()> done) override;
    std::unique_ptr<LDocumentLoader> SnapshotDocumentLoader() override;
    // The editor's work on workers not ended yet.
    std::size_t GetBackgroundWorkCount() const { return m_backgroundWork.size(); }
    bool SetStatusMessage(const std::u16string& text) override;
    bool IsJSONPointerInStatus() override { return m_jsonPointerInStatus; }
    std::uint64_t GetStatusMessageSerial() override;
    const LRDFClassCatalog* GetClassCatalog() override { return m_context.classCatalog; }
    // LXPathEvaluatorSlot
    void SetXPathEvaluator(LXPathEvaluator* evaluator) override { m_xpathEvaluator = evaluator; }
    LQuorvinViewFactory* GetViewFactory(LViewKind kind) override;
    LXSLEngine* GetXSLEngine() override { return ShareXSLEngine().get(); }
    // LXSLEngineSource
    std::shared_ptr<LXSLEngine> ShareXSLEngine() override {
        return m_context.xslEngine ? m_context.xslEngine() : nullptr;
    }
    bool IsXSLEngineReady() const override { return !m_context.xslEngineReady || m_context.xslEngineReady(); }

    // LDocumentOpenServices
    bool HasEditor() override;
    LDocumentInterface* FindDocumentByPath(const std::u16string& path) override;
    bool QueryFileSize(const std::u16string& path, std::uint64_t& size) override;
    bool ShowLargeFileInfoDialog() override;
    LDocumentInterface* OpenInEditor(const std::u16string& path, const LValidateResults* results) override;
    void ReloadEntryHelpers(LDocumentInterface* document) override;
    void AddToRecentFiles(const std::u16string& path) override;
    void ShowDocument(LDocumentInterface* document) override;
    void RefreshPanes() override;
    void MoveCaretToLine(LDocumentInterface* document, int line) override;
    std::optional<LContentFormat> GetExtensionFormat(LDocumentInterface* document) override;
    LContentFormat GetContentFormat(LDocumentInterface* document) override;
    std::u16string GetTextStart(LDocumentInterface* document, std::size_t length) override;
    std::uint64_t GetDocumentSize(LDocumentInterface* document) override;
    bool HasResults(LDocumentInterface* document) override;
    void GoToResult(LDocumentInterface* document, int index) override;
    void CheckJSONWellFormed() override;
    void CheckXMLWellFormed(LDocumentInterface* document) override;

private:
    // The editor's own document for the interface; null when it is not open.
    LQuorvinDocument* Find(LDocumentInterface* document) const;
    // The configured check on open, its results in the pane (in front when they say something).
    void CheckOnOpen(LQuorvinDocument* document, LCheckKind kind);
    void OnNew(wxCommandEvent& event);
    void OnOpen(wxCommandEvent& event);
    void OnRecentFile(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnClose(wxCommandEvent& event);
    void OnCloseAll(wxCommandEvent& event);
    void OnReload(wxCommandEvent& event);
    void OnOpenCurrentPath(wxCommandEvent& event);
    void OnOpenAssignedSchema(wxCommandEvent& event);
    void OnUpdateFileCommand(wxUpdateUIEvent& event);
    void OnUpdateDocumentCommand(wxUpdateUIEvent& event);
    void OnBackgroundWorkDone(std::uint64_t jobId);

    struct BackgroundWork {
        std::shared_ptr<LThreadJob> job;
        std::function<void()> done;
    };

    LAppGlueContext m_context;
    LAppSettingsData& m_settings;
    LDocumentEvents& m_events;
    LPageCommandsRegistry& m_pages;
    LAppReports& m_reports;
    LAppChecks& m_checks;
    LAppDocumentLoader m_loader;
    CMainFrame* m_frame = nullptr;
    LQuorvinEditorParentWnd* m_editor = nullptr;
    LRecentFilesMenu m_recent;
    std::array<LQuorvinViewFactory*, 4> m_viewFactories{}; // by LViewKind
    LXPathEvaluator* m_xpathEvaluator = nullptr;
    bool m_jsonPointerInStatus = false;
    std::map<std::uint64_t, BackgroundWork> m_backgroundWork; // by job id
};
