// Files and texts into the editor: the one way a file reaches it (command line, hand-over, drop,
// the File commands, the other features), the program's own texts as new documents, the checks
// on open and after a command changed a document, and a transformation's results placed on its
// document or stylesheet. The decisions are the core's (LDocumentOpener); this class gives it the
// editor, the dialogs and the recent files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/core/DocumentServices.h"
#include "app/core/LDocumentOpener.h"
#include "app/ui/EditorDocumentServices.h"

class CMainFrame;
class LAppSettingsData;
class LDocumentEvents;
class LRecentFilesMenu;

class LAppDocumentOpener : public LDocumentOpenerServices, public LDocumentOpenServices {
public:
    // checks: the selected page's, when a JSON check after a change finds no active document.
    LAppDocumentOpener(LAppSettingsData& settings, LEditorDocuments& documents, LDocumentEvents& events,
                       LRecentFilesMenu& recentFiles, LPageChecks& checks);
    LAppDocumentOpener(const LAppDocumentOpener&) = delete;
    LAppDocumentOpener& operator=(const LAppDocumentOpener&) = delete;

    // The window its dialogs stand on and whose selected page it reads. Null: the window is gone.
    void Attach(CMainFrame* frame) { m_frame = frame; }

    // LDocumentOpening
    LQuorvinDocument* OpenDocument(const std::u16string& path, const LValidateResults* results = nullptr,
                                   int resultIndex = -1) override;
    LQuorvinDocument* CreateDocumentFromText(const std::u16string& displayName, const std::u16string* text,
                                             LContentFormat contentFormat, LViewKind view) override;
    LQuorvinDocument* OpenOutputDocument(const std::u16string& displayName, const std::u16string& text,
                                         LContentFormat contentFormat, LViewKind view,
                                         const LOutputSource& source) override;
    // (also LDocumentOpenServices)
    void ShowDocument(LDocumentInterface* document) override;

    // LStylesheetDocuments
    bool GetOpenText(const std::u16string& path, std::u16string& text) const override;
    void PlaceTransformResults(LQuorvinDocument& document, const LValidateResults* results, bool inStylesheet,
                               const std::u16string& stylesheetPath, const LResultsPublish& how) override;

    // LDocumentCheckServices
    void CheckJSONWellFormed() override;
    void CheckXMLWellFormed(LDocumentInterface* document) override;

    // LDocumentOpenServices
    bool HasEditor() override;
    LDocumentInterface* FindDocumentByPath(const std::u16string& path) override;
    bool QueryFileSize(const std::u16string& path, std::uint64_t& size) override;
    bool ShowLargeFileInfoDialog() override;
    LDocumentInterface* OpenInEditor(const std::u16string& path, const LValidateResults* results) override;
    void ReloadEntryHelpers(LDocumentInterface* document) override;
    void AddToRecentFiles(const std::u16string& path) override;
    void RefreshPanes() override;
    void MoveCaretToLine(LDocumentInterface* document, int line) override;
    std::optional<LContentFormat> GetExtensionFormat(LDocumentInterface* document) override;
    LContentFormat GetContentFormat(LDocumentInterface* document) override;
    std::u16string GetTextStart(LDocumentInterface* document, std::size_t length) override;
    std::uint64_t GetDocumentSize(LDocumentInterface* document) override;
    bool HasResults(LDocumentInterface* document) override;
    void GoToResult(LDocumentInterface* document, int index) override;
    void CheckJSONOnOpen() override;
    void CheckXMLOnOpen(LDocumentInterface* document) override;

private:
    // The editor's own document for the interface; null when it is not open.
    LQuorvinDocument* Find(LDocumentInterface* document) const;
    // The check of the kind on the document, its results in the pane (in front when they say
    // something).
    void RunDocumentCheck(LQuorvinDocument* document, LCheckKind kind);

    LAppSettingsData& m_settings;
    LEditorDocuments& m_documents;
    LDocumentEvents& m_events;
    LRecentFilesMenu& m_recentFiles;
    LPageChecks& m_checks;
    CMainFrame* m_frame = nullptr;
};
