// The application's document commands and services on the main window: New, Open..., the recent
// files, Save, Save as, Close, Close all, Reload, the current path in the file manager, the
// assigned schema; opening files (command line, hand-over, drop), the document loader of the
// validators, the active-document notifications, the changed-on-disk prompt, and the enabling
// of those commands. The decisions are the cores' (DocumentCommands, LDocumentOpener); this class
// gives them the editor, the dialogs and the menus.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/core/DocumentCommands.h"
#include "app/core/LDocumentOpener.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/LRecentFilesMenu.h"
#include "editor/ui/LEditorAppServices.h"
#include "engine/validation/LDocumentLoader.h"

class LAppReports;
class LAppSettingsData;
class LColorTable;
class LXMLCatalog;
class LXercesValidator;
class LFileExtensionList;
class LQuorvinDB;
struct LEditorFont;
class LQuorvinEditorParentWnd;
class wxAuiNotebookEvent;
class wxCommandEvent;
class wxUpdateUIEvent;

namespace qv {
class RegistryStore;
}

// What the commands work with; the application object owns all of it.
struct LAppDocumentContext {
    LAppSettingsData& settings;
    const LFileExtensionList& fileExtensions;
    LColorTable& colorTable;
    const LEditorFont& editorFont;
    LQuorvinDB* database;     // the associations kept per file; null: none kept
    qv::RegistryStore& store; // the recent files
    // The checks: the catalog of validation, the validator with the built-in schemas, and the
    // Results pane and Reports tab. Null: none.
    LXMLCatalog* catalog = nullptr;
    LXercesValidator* entryHelperValidator = nullptr;
    LAppReports* reports = nullptr;
};

class LAppDocumentCommands : public LEditorAppServices,
                             public LEditCommandReceiver,
                             public LDocumentOpenServices,
                             public LChangedDocumentsServices,
                             public LDocumentLoader {
public:
    explicit LAppDocumentCommands(const LAppDocumentContext& context);
    ~LAppDocumentCommands() override;
    LAppDocumentCommands(const LAppDocumentCommands&) = delete;
    LAppDocumentCommands& operator=(const LAppDocumentCommands&) = delete;

    // Binds the commands on the window, puts the recent files into its File menu and an editor
    // into its Editor page. Null: the window is gone (at exit).
    void Attach(CMainFrame* frame);
    CMainFrame* GetMainFrame() const { return m_frame; }
    LQuorvinEditorParentWnd* GetEditor() const { return m_editor; }
    LRecentFilesMenu& GetRecentFiles() { return m_recent; }
    // At exit, while the window still stands.
    void SaveRecentFiles();

    // The one way a file reaches the editor. results may be null; resultIndex < 0: none.
    LQuorvinDocument* OpenDocument(const std::u16string& path, const LValidateResults* results = nullptr,
                                   int resultIndex = -1);
    LQuorvinDocument* CreateDocumentFromText(const std::u16string& displayName, const std::u16string* text,
                                             int contentFormat, int view);
    // Closes the document, asking first (unless noPrompt) when it is modified.
    bool CloseDocument(LQuorvinDocument* document, bool noPrompt);
    bool CloseAllDocuments();
    void NewDocument(int commandId);

    void CheckDocumentChangedOnDisk(LQuorvinDocument* document);
    void PromptReloadChangedDocuments();
    void OpenAssignedSchema();

    // The checks of what the selected page shows (the Editor's active document), with their
    // results in the Results pane. Nothing happens on the Reports page.
    void OnValidate();
    void OnCheckWellFormed();
    void OnCheckJSON(bool withSchema);
    // The Results pane's results as XML on the clipboard.
    bool CopyResultsAsXML();
    // What the Results pane shows for the selected page: the active document's results on the
    // Editor page (with goToFirst the caret moves to the first of them), nothing elsewhere.
    void UpdateResultsPane(bool focusFiles, bool goToFirst);

    // What the update handlers read.
    LDocumentCommandState GetCommandState() const;

    // LDocumentLoader
    bool LoadDocumentText(const std::u16string& path, std::u16string& text, std::u16string& errorText,
                          bool openDocumentsOnly, std::int32_t sizeLimit) override;

    // LEditorAppServices
    LAppSettingsData& GetSettings() override;
    const LFileExtensionList& GetFileExtensions() override;
    LColorTable& GetColorTable() override;
    const LEditorFont& GetEditorFont() override;
    LDocumentLoader* GetDocumentLoader() override { return this; }
    bool LoadFileAssociation(const std::u16string& path, LFileAssociation& association) override;
    void SaveFileAssociation(const std::u16string& path, const LFileAssociation& association) override;
    void OnDocumentFileChanged(LQuorvinDocument* document) override;
    void OnActiveDocumentChanged() override;
    void ActivateDocumentFromTab(LQuorvinDocument* document) override;
    LQuorvinDocument* OpenDocumentWithResults(const std::u16string& path, const LValidateResults& results,
                                              std::int32_t viewKind) override;
    void CloseDocument(LQuorvinDocument* document) override;
    void ShowEditorPage() override;
    void ShowPositionStatus(const std::u16string& text) override;
    void ShowEditorContextMenu(wxWindow* window, const wxPoint& point) override;
    void UpdateResultsPane() override;
    void AddToReportsTab(const LValidateResults& results) override;
    LXercesValidator* GetEntryHelperValidator() override { return m_context.entryHelperValidator; }

    // LEditCommandReceiver: the Editor's active document takes the edit commands it knows.
    bool TakesEditCommand(int id) override;
    bool IsEditCommandEnabled(int id) override;
    void DoEditCommand(int id) override;

    // LDocumentOpenServices
    bool HasEditor() override;
    LQuorvinDocument* FindDocumentByPath(const std::u16string& path) override;
    bool QueryFileSize(const std::u16string& path, std::uint64_t& size) override;
    bool ShowLargeFileInfoDialog() override;
    LQuorvinDocument* OpenInEditor(const std::u16string& path, const LValidateResults* results) override;
    void ReloadEntryHelpers(LQuorvinDocument* document) override;
    void AddToRecentFiles(const std::u16string& path) override;
    void ShowDocument(LQuorvinDocument* document) override;
    void RefreshPanes() override;
    void MoveCaretToLine(LQuorvinDocument* document, int line) override;
    int GetExtensionFormat(LQuorvinDocument* document) override;
    int GetContentFormat(LQuorvinDocument* document) override;
    std::uint64_t GetDocumentSize(LQuorvinDocument* document) override;
    bool HasResults(LQuorvinDocument* document) override;
    void GoToResult(LQuorvinDocument* document, int index) override;
    void CheckJSONWellFormed() override;
    void CheckXMLWellFormed(LQuorvinDocument* document) override;

    // LChangedDocumentsServices
    bool AskReload(const std::u16string& question) override;
    void Reload(LQuorvinDocument* document) override;

private:
    LQuorvinDocument* ActiveDocument() const;
    void BringResultsPaneForward();
    void OnNew(wxCommandEvent& event);
    void OnOpen(wxCommandEvent& event);
    void OnRecentFile(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnClose(wxCommandEvent& event);
    void OnCloseAll(wxCommandEvent& event);
    void OnReload(wxCommandEvent& event);
    void OnOpenCurrentPath(wxCommandEvent& event);
    void OnOpenAssignedSchema(wxCommandEvent& event);
    void OnPromptReloadChanged(wxCommandEvent& event);
    void OnCheckCommand(wxCommandEvent& event);
    void OnCopyResultsAsXML(wxCommandEvent& event);
    void OnMainPageChanged(wxAuiNotebookEvent& event);
    void OnUpdateFileCommand(wxUpdateUIEvent& event);
    void OnUpdateDocumentCommand(wxUpdateUIEvent& event);

    LAppDocumentContext m_context;
    LAppSettingsData& m_settings;
    CMainFrame* m_frame = nullptr;
    LQuorvinEditorParentWnd* m_editor = nullptr;
    LRecentFilesMenu m_recent;
    LChangedDocuments m_changed;
    std::u16string m_positionText; // shown in the status bar's caret field
};
