// The editor in the Editor page and the services its documents call (LEditorAppServices): the
// settings and lists, the associations kept per file, the status bar, the context menu, the
// validators' document loader, the views' factories, the XPath evaluator, the XSL engine and the
// editor's work on workers. It tells the documents' events on to the application's broadcast
// (LDocumentEvents).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/core/DocumentServices.h"
#include "app/core/LDocumentOpener.h"
#include "app/ui/EditorDocumentServices.h"
#include "app/ui/LAppGlueContext.h"
#include "editor/ui/LEditorAppServices.h"

class CMainFrame;
class LDocumentEvents;
class LThreadJob;
class wxWindow;

class LAppEditor : public LEditorAppServices,
                   public LEditorDocuments,
                   public LEditorAppearance,
                   public LFileAssociationStore {
public:
    // How a result's file is opened (OpenDocumentWithResults): the document opener's OpenDocument,
    // given as a function since the opener works on this editor.
    using OpenResultFile =
        std::function<LQuorvinDocument*(const std::u16string& path, const LValidateResults& results)>;
    LAppEditor(const LAppGlueContext& context, LDocumentEvents& events, OpenResultFile openResultFile);
    ~LAppEditor() override;
    LAppEditor(const LAppEditor&) = delete;
    LAppEditor& operator=(const LAppEditor&) = delete;

    // Puts an editor into the window's Editor page. Null: the window is gone (at exit).
    void Attach(CMainFrame* frame);

    // LEditorDocuments
    LQuorvinEditorParentWnd* GetEditor() const override { return m_editor; }
    LQuorvinDocument* GetActiveDocument() const override;
    LQuorvinDocument* FindDocumentByPath(const std::u16string& path) override;
    LQuorvinDocument* FindDocument(const LDocumentInterface* document) const override;
    std::vector<LQuorvinDocument*> ListDocuments() const override;
    void ActivateDocument(LQuorvinDocument* document, bool setFocus) override;
    LOpenDocuments* GetOpenDocuments() override;
    LReportCtrlValidatorWndParentInterface* GetResultRows() override;
    void SetPreviewForgetter(std::function<void(LQuorvinDocument*)> forget) override;

    // LEditorAppearance
    void ApplyFontToAllDocuments(const LEditorFont& font) override;
    void ApplyGridCompactMode(bool compact) override;

    bool CloseDocument(LQuorvinDocument* document, bool noPrompt) override;
    bool CloseAllDocuments() override;

    // (IsJSONPointerInStatus and GetDocumentLoader with LEditorAppServices)
    void SetJSONPointerInStatus(bool show) override { m_jsonPointerInStatus = show; }
    void SetViewFactory(LViewKind kind, LQuorvinViewFactory* factory) override;
    void SetXPathEvaluator(LXPathEvaluator* evaluator) override { m_xpathEvaluator = evaluator; }

    // LEditorAppServices (LoadFileAssociation with LFileAssociationStore)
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
    std::shared_ptr<LBackgroundJob> RunInBackground(const std::u16string& name,
                                                    std::function<void(const std::atomic<bool>& stop)> work,
                                                    std::function<void()> done) override;
    // A document's check in the window's status field 0, as the File Explorer shows its steps.
    void ShowCheckStatus(const LQuorvinDocument* document, const std::u16string& text) override;
    std::unique_ptr<LDocumentLoader>
    SnapshotDocumentLoader(const LQuorvinDocument* document,
                           std::shared_ptr<const std::string> taken) override;
    // The editor's work on workers not ended yet.
    std::size_t GetBackgroundWorkCount() const { return m_backgroundWork.size(); }
    bool SetStatusMessage(const std::u16string& text) override;
    bool IsJSONPointerInStatus() override { return m_jsonPointerInStatus; }
    std::uint64_t GetStatusMessageSerial() override;
    const LRDFClassCatalog* GetClassCatalog() override { return m_context.classCatalog; }
    LQuorvinViewFactory* GetViewFactory(LViewKind kind) override;
    LXSLEngine* GetXSLEngine() override {
        return m_context.xslEngine ? m_context.xslEngine().get() : nullptr;
    }

private:
    void OnBackgroundWorkDone(std::uint64_t jobId);

    struct BackgroundWork {
        std::shared_ptr<LThreadJob> job;
        std::function<void()> done;
    };

    LAppGlueContext m_context;
    LAppSettingsData& m_settings;
    LDocumentEvents& m_events;
    OpenResultFile m_openResultFile;
    LAppDocumentLoader m_loader;
    CMainFrame* m_frame = nullptr;
    LQuorvinEditorParentWnd* m_editor = nullptr;
    std::array<LQuorvinViewFactory*, 4> m_viewFactories{}; // by LViewKind
    LXPathEvaluator* m_xpathEvaluator = nullptr;
    bool m_jsonPointerInStatus = false;
    std::map<std::uint64_t, BackgroundWork> m_backgroundWork; // by job id
};
