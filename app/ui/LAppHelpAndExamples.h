// Help > Contents, which opens our HTML help pages from the program folder in the desktop's
// browser, and the "Example files" dialog offered at start-up: the chosen examples open with
// their stylesheet and JSON schema associated; the purchase order alone shows its XML in the
// grid beside its schema in the split editor; the Preview pane then shows the active example.
// The decisions are app/core's HelpAndExamples.
#pragma once

#include <functional>
#include <string>

#include "app/core/HelpAndExamples.h"

class CMainFrame;
class LDocumentOpening;
class LEditorDocuments;
class LAppSettingsData;
class LQuorvinDocument;
class LSampleFilesDlg;
class wxCommandEvent;

class LAppHelpAndExamples {
public:
    LAppHelpAndExamples(LAppSettingsData& settings, LEditorDocuments& documents, LDocumentOpening& opening);
    // Binds Help > Contents. Null: the window is going.
    void Attach(CMainFrame* frame);

    // At start-up, once the window runs: offers the example files when the setting
    // ShowOpenSampleFilesDlg asks for it and an examples folder exists. OK and Cancel store the
    // opposite of "Don't show this dialog again"; Cancel opens nothing.
    void ShowExampleFilesDialog();
    // Opens what the plan names, as the dialog's OK does.
    void OpenExamples(const LExamplePlan& plan);

    // Tests: the folders looked in (by default $XDG_DOCUMENTS_DIR or the user's documents
    // folder, and the program folder), and what opens a page (by default the desktop's program).
    void SetFolders(std::u16string documentsFolder, std::u16string programFolder);
    void SetOpener(std::function<bool(const std::u16string&)> opener) { m_opener = std::move(opener); }
    // Makes the active document's preview again once the examples are open and associated.
    void SetPreviewRefresher(std::function<void()> refresh) { m_refreshPreview = std::move(refresh); }

private:
    void OnHelpContents(wxCommandEvent& event);
    // The purchase order's XML made active (in the grid beside its schema when it came alone).
    void ArrangeExamples(const LExamplePlan& plan, LQuorvinDocument* xml, LQuorvinDocument* schema);
    std::u16string ProgramFolder() const;

    LAppSettingsData& m_settings;
    LEditorDocuments& m_documents;
    LDocumentOpening& m_opening;
    CMainFrame* m_frame = nullptr;
    bool m_foldersSet = false;
    std::u16string m_documentsFolder;
    std::u16string m_programFolder;
    std::function<bool(const std::u16string&)> m_opener;
    std::function<void()> m_refreshPreview;
};
