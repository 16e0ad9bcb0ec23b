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
#include "app/core/LDocumentOpener.h"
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

namespace qv {
class RegistryStore;
}
class CToolsCollection;

class LCertificatesCollection;
class LOptionsApplication;

// What the application's glue works with; the application object owns all of it. Built with
// designated initialisers ({.settings = ..., .store = ..., .hub = ...}), so that a new field moves
// no other; the references must be named, the rest keep these defaults.
struct LAppGlueContext {
    LAppSettingsData& settings;
    const LFileExtensionList& fileExtensions;
    LColorTable& colorTable;
    const LEditorFont& editorFont;
    LQuorvinDB* database = nullptr; // the associations kept per file; null: none kept
    qv::RegistryStore& store;       // the recent files
    // The checks: the catalog of validation and the validator with the built-in schemas. Null:
    // none.
    LXMLCatalog* catalog = nullptr;
    LXercesValidator* entryHelperValidator = nullptr;
    // Where the workers report, and the jobs the exit stops. Null (window tests): the File
    // Explorer page stays empty.
    LNotificationHub* hub = nullptr;
    LBackgroundJobs* jobs = nullptr;
    // The small font of the explorer list (null: the toolkit's).
    const wxFont* smallFont = nullptr;
    // The user's external tools (null: none).
    const CToolsCollection* tools = nullptr;
    // The process's Java runtime once its start has ended (it may wait for that; called off the
    // GUI thread), null without one. Empty: no Java.
    std::function<LJavaRuntime*()> javaRuntime = {};
    // The entry-helper validator with its schemas loaded on first use; empty: entryHelperValidator
    // as it stands.
    std::function<LXercesValidator*()> loadEntryHelperValidator = {};
    // The application's XSL engine (it may wait for the Java start); empty or null: none. Shared:
    // work off the GUI thread keeps the engine it started with when Options replace it.
    std::function<std::shared_ptr<LXSLEngine>()> xslEngine = {};
    // The user's signing certificates, whose toolbar buttons choose the signing key (null: none).
    const LCertificatesCollection* certificates = nullptr;
    // The JSON-LD classes the editor offers (null: none).
    const LRDFClassCatalog* classCatalog = nullptr;
    // The application's objects and services the Options change (null: no Options).
    LOptionsApplication* options = nullptr;
    // The medium font of the grid's name suggestions (null: made from the toolkit's).
    const wxFont* mediumFont = nullptr;
    // False while asking xslEngine would wait for the Java start (the start goes on after the
    // window's first paint); empty: it never waits.
    std::function<bool()> xslEngineReady = {};
};

class LAppDocumentCommands : public LEditorAppServices, public LDocumentOpenServices {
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
    LQuorvinEditorParentWnd* GetEditor() const { return m_editor; }
    // The Editor page's active document; null without one.
    LQuorvinDocument* GetActiveDocument() const;
    // The text of the document open on that path, its unsaved edits included; false when none is.
    bool GetOpenText(const std::u16string& path, std::u16string& text) const;
    // A failed stylesheet's results (null: none): on the stylesheet, brought forward or opened,
    // when they are its, else on the document.
    void PlaceTransformResults(LQuorvinDocument& document, const LValidateResults* results, bool inStylesheet,
                               const std::u16string& stylesheetPath);
    LRecentFilesMenu& GetRecentFiles() { return m_recent; }
    // At exit, while the window still stands.
    void SaveRecentFiles();

    // The one way a file reaches the editor. results may be null; resultIndex < 0: none.
    LQuorvinDocument* OpenDocument(const std::u16string& path, const LValidateResults* results = nullptr,
                                   int resultIndex = -1);
    LQuorvinDocument* CreateDocumentFromText(const std::u16string& displayName, const std::u16string* text,
                                             LContentFormat contentFormat, LViewKind view);
    // Closes the document, asking first (unless noPrompt) when it is modified.
    bool CloseDocument(LQuorvinDocument* document, bool noPrompt);
    bool CloseAllDocuments();
    void NewDocument(int commandId);
    void OpenAssignedSchema();

    // What the update handlers read: the selected page and its part, by its page commands.
    LDocumentCommandState GetCommandState() const;
    // The application's "Display JSON pointer in status line" toggle (not saved).
    void SetJSONPointerInStatus(bool show) { m_jsonPointerInStatus = show; }
    bool IsJSONPointerInStatus() const { return m_jsonPointerInStatus; }
    // The factory of a kind of document view that a feature above the editor gives (the large-file
    // view); null takes it away. Registered before documents open.
    void SetViewFactory(LViewKind kind, LQuorvinViewFactory* factory);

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
    void OnDocumentClosed(LQuorvinDocument* document) override;
    void OnResultsChanged(LQuorvinDocument* document) override;
    void OnAssociationsChanged(LQuorvinDocument* document) override;
    void ActivateDocumentFromTab(LQuorvinDocument* document) override;
    LQuorvinDocument* OpenDocumentWithResults(const std::u16string& path, const LValidateResults& results,
                                              LViewKind viewKind) override;
    void CloseDocument(LQuorvinDocument* document) override;
    void ShowEditorPage() override;
    void ShowPositionStatus(const std::u16string& text) override;
    void ShowEditorContextMenu(wxWindow* window, const wxPoint& point) override;
    void UpdateResultsPane() override;
    void AddToReportsTab(const LValidateResults& results) override;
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
    // The XPath glue's evaluator of the GUI thread; null takes it away.
    void SetXPathEvaluator(LXPathEvaluator* evaluator) { m_xpathEvaluator = evaluator; }
    LQuorvinViewFactory* GetViewFactory(LViewKind kind) override;
    LXSLEngine* GetXSLEngine() override { return ShareXSLEngine().get(); }
    std::shared_ptr<LXSLEngine> ShareXSLEngine() {
        return m_context.xslEngine ? m_context.xslEngine() : nullptr;
    }
    // ShareXSLEngine answers without waiting for the Java start.
    bool IsXSLEngineReady() const { return !m_context.xslEngineReady || m_context.xslEngineReady(); }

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
