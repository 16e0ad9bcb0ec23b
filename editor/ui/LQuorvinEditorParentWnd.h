// The Editor page: two tab groups side by side (the right one only while split), the open
// documents with the active one, the untitled counter, opening and closing documents, moving
// them between the groups, tab labels ("*" while modified) and tooltips (the path).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/aui/auibook.h>
#include <wx/imaglist.h>
#include <wx/window.h>

#include "editor/core/DocumentRules.h"
#include "editor/core/LOpenDocuments.h"
#include "editor/ui/LReportCtrlValidatorWnd.h"

class LEditorAppServices;
class LQuorvinDocument;
class LQuorvinEditorParentWnd;
class LValidateResults;
struct LEditorFont;

// Ids of the two tab groups.
constexpr int kLeftTabGroupId = 257;
constexpr int kRightTabGroupId = 299;

// The editor area's 16x16 node images, in image-list order.
enum LEditorImage : int {
    kEditorImageElement = 0,   // an element; a node among XPath results
    kEditorImageAttribute = 1, // an attribute; a value
    kEditorImageError = 2,
    kEditorImageCount
};

// A tab group: tabs at the bottom, no close buttons, no splitting and no moving tabs out.
class LEditorWndTabCtrl : public wxAuiNotebook {
public:
    LEditorWndTabCtrl(LQuorvinEditorParentWnd* editor, wxWindow* parent, int id);
    LQuorvinEditorParentWnd* GetEditor() const { return m_editor; }

private:
    LQuorvinEditorParentWnd* m_editor;
};

class LQuorvinEditorParentWnd : public wxWindow,
                                public LOpenDocuments,
                                public LReportCtrlValidatorWndParentInterface {
public:
    LQuorvinEditorParentWnd(wxWindow* parent, int id, LEditorAppServices* services);
    ~LQuorvinEditorParentWnd() override;

    LEditorAppServices* GetServices() const { return m_services; }

    // Opens a document: from the file at path when no text is given (text null), else with the
    // text; title names a document without a path (empty: "Untitled%d"); templateFormat gives a
    // new document's first text (Other: none); results are copied into it; viewKind None lets
    // the editor choose. Null when it could not be opened (the reason was shown). The caller
    // activates it.
    LQuorvinDocument* OpenDocument(const std::u16string& path, const std::u16string& title,
                                   const std::u16string* text, LContentFormat templateFormat,
                                   const LValidateResults* results, LViewKind viewKind);
    // Closes without asking; false when the document has no tab here.
    bool CloseDocument(LQuorvinDocument* document);

    void ToggleSplit();
    bool IsSplit() const { return m_split; }
    void ToggleWordWrap();
    void ToggleLineNumbers();
    void ToggleIndentationGuides();
    void ToggleWhitespace();
    void ToggleLineEndings();
    void MoveDocumentToLeftPane(LQuorvinDocument* document);
    void MoveDocumentToRightPane(LQuorvinDocument* document);

    // The tab index of the document and its group; -1 (group null) when it has none or is not
    // open here.
    int FindDocumentTab(LQuorvinDocument* document, LEditorWndTabCtrl** group);
    void UpdateTabTitle(LQuorvinDocument* document);
    LQuorvinDocument* GetActiveDocument();
    void ActivateDocument(LQuorvinDocument* document, bool setFocus);
    // The path compared as it is.
    LQuorvinDocument* FindDocumentByPath(const std::u16string& path);
    // The document whose views parent is the window (or holds it).
    LQuorvinDocument* FindDocumentByWindow(const wxWindow* window);
    // The open document that the interface stands for; null when it is not open here.
    LQuorvinDocument* FindDocument(const LDocumentInterface* document) const;
    void MarkDocumentUnmodified(LQuorvinDocument* document);
    void MarkDocumentModified(LQuorvinDocument* document);
    void ApplyFontToAllDocuments(const LEditorFont& font);
    // Every document's grid view, shown or not.
    void ApplyGridCompactMode(bool compact);
    bool SetActiveDocumentView(LViewKind viewKind, bool setFocus);
    // In order of opening.
    const std::vector<std::unique_ptr<LQuorvinDocument>>& Documents() const { return m_documents; }

    // Report list callbacks: a click on a result row, or a selection of exactly one row (the item
    // data of the selected rows), moves to the result in the active document; allowDefault
    // becomes false when another document was opened for it.
    // Rows that stand for no result (headline, validator output, the stop line) lead nowhere.
    void OnMessageClicked(int row, std::intptr_t itemData, bool& allowDefault) override;
    // Goes to the row's place and gives the document the keyboard.
    void OnMessageDoubleClicked(int row, std::intptr_t itemData) override;
    void OnMessageSelected(const std::vector<std::int64_t>& selectedItemData, bool& allowDefault);
    void OnMessageSelected(LReportCtrlValidatorWnd* window, bool& allowDefault) override;
    void OnResultsCleared() override;

    LEditorWndTabCtrl* GetLeftGroup() const { return m_left; }
    LEditorWndTabCtrl* GetRightGroup() const { return m_right; }
    // The node images for the views and panes that show nodes (LEditorImage order).
    wxImageList* GetImageList() { return &m_images; }

    // LOpenDocuments.
    std::vector<LDocumentInterface*> GetDocuments() override;
    std::u16string GetDisplayName(LDocumentInterface* document) override;
    bool GetModifiedFlag(LDocumentInterface* document) override;
    void ShowDocument(LDocumentInterface* document) override;
    bool FinishEditAndCheckModified(LDocumentInterface* document) override;
    bool Save(LDocumentInterface* document) override;
    void ForgetPreview(LDocumentInterface* document) override;
    bool Close(LDocumentInterface* document) override;
    // Who forgets a closing document's preview (the preview pane's glue); empty: nobody.
    void SetPreviewForgetter(std::function<void(LQuorvinDocument*)> forget) {
        m_forgetPreview = std::move(forget);
    }

private:
    void LayOut();
    void OnSize(wxSizeEvent& event);
    void OnPageChanged(wxAuiNotebookEvent& event);
    bool IsOpen(const LQuorvinDocument* document) const;
    void MoveDocument(LQuorvinDocument* document, LEditorWndTabCtrl* target);

    LEditorWndTabCtrl* m_left = nullptr;
    LEditorWndTabCtrl* m_right = nullptr;
    bool m_split = false;
    std::vector<std::unique_ptr<LQuorvinDocument>> m_documents;
    LQuorvinDocument* m_active = nullptr;
    std::int32_t m_untitledCounter = 0;
    LEditorAppServices* m_services;
    std::function<void(LQuorvinDocument*)> m_forgetPreview;
    wxImageList m_images{16, 16, true, kEditorImageCount};
};
