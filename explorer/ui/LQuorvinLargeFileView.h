// The large-file view of a document: the document's file shown by its own large-file window,
// which this view embeds and forwards to. Editing happens only in the window's edit mode; the
// features that need the whole text (folding, XPath, JSON Pointer, locations) are not offered.
#pragma once

#include <memory>

#include "editor/ui/LQuorvinView.h"
#include "engine/util/LFileStamp.h"
#include "explorer/ui/LQuorvinLineBasedParentWnd.h"

class LQuorvinLargeFileView : public LQuorvinView, private LLargeFileViewerHost {
public:
    // The window is a child of parent (the document's views window); host runs the scans and the
    // searches (null: the view scans on the GUI thread and searches without Stop).
    LQuorvinLargeFileView(LQuorvinDocument& document, wxWindow* parent, LLargeFileViewerHost* host);
    ~LQuorvinLargeFileView() override;

    LQuorvinLineBasedParentWnd* GetWindow() const { return m_window; }

    wxWindow* GetViewWindow() override;
    void Show(bool giveFocus) override;
    void Hide() override;
    void ReleaseContent() override {}
    bool IsEditable() override;
    void CommitPendingEdit() override {}
    void SetFocus() override;
    void ApplyFont(const LEditorFont& font) override;
    bool SetText(const std::u16string& text, bool emptyUndo, bool setSavePoint,
                 bool reloadEntryHelpers) override;
    void GetText(std::u16string&) override {}
    bool GetLineRangeEdit(LLineRangeEdit& edit) override { return m_window->GetLineRangeEdit(edit); }
    void GetCaretPosition(int&, int&, std::int64_t&) override {}
    void GetStatusText(std::u16string& text) override;
    void ExpandAllFolds() override {}
    void CollapseAtCaret(bool) override {}
    bool IsWordWrapOn() override { return false; }
    void ToggleWordWrap() override {}
    bool IsLineNumbersOn() override { return true; }
    void ToggleLineNumbers() override {}
    bool IsIndentationGuidesOn() override { return false; }
    void ToggleIndentationGuides() override {}
    bool IsWhitespaceShown() override { return false; }
    void ToggleWhitespace() override {}
    bool IsLineEndingsShown() override { return false; }
    void ToggleLineEndings() override {}
    bool GoToPosition(int line, int column, std::int64_t length) override;
    void SelectRange(std::int64_t, std::int64_t) override {}
    std::int64_t GetCurrentPosition() override;
    void GoToStart() override;
    std::int64_t GetSelectionLength() override;
    void GetSelectedText(std::u16string& text) override;
    void InsertText(const std::u16string&, std::int64_t) override {}
    void BeginUndoAction() override {}
    void EndUndoAction() override {}
    bool CanUndo() override;
    bool CanRedo() override;
    bool CanCopy() override;
    bool CanPaste() override;
    void Undo() override;
    void Redo() override;
    void Cut() override;
    void Copy() override;
    void Paste() override;
    void SelectAll() override;
    bool Find(const std::u16string& text, bool matchCase, bool wholeWord, bool fromCaret,
              bool regularExpression) override;
    void ReplaceAndFindNext(const std::u16string& findText, const std::u16string& replaceText, bool matchCase,
                            bool wholeWord, bool regularExpression, bool& found) override;
    // Replacing runs over the edit buffer (the lines loaded) while edit mode takes typing.
    LFindTextBuffer* GetFindTextBuffer(bool replacing) override;
    void OnIdleUpdate() override {}
    bool OnEditCommand(int commandId) override;
    bool OnUpdateEditCommand(LCommandUpdate& update) override;
    bool OnViewCommand(int) override { return false; }
    bool OnUpdateViewCommand(LCommandUpdate&) override { return false; }
    void SetSavePoint() override {}
    void PrepareClose() override;

    bool GetAttributeAtCaret(std::u16string&, std::u16string&, std::int64_t&, char16_t&) override {
        return false;
    }
    bool SelectXPath(bool, const std::u16string&) override { return false; }
    bool GetXPathAtCaret(std::u16string&, bool, std::unique_ptr<LValidateResults>&) override { return false; }
    bool SelectStartTag(int, int) override { return false; }
    bool GetJSONPointer(std::u16string&, std::unique_ptr<LValidateResults>&) override { return false; }
    std::unique_ptr<LValidateResults> CheckWellFormed() override;
    std::unique_ptr<LValidateResults> CheckJSONFile() override;
    std::unique_ptr<LValidateResults> Validate(LXMLCatalog* catalog,
                                               const char16_t* externalSchemaPath) override;
    std::unique_ptr<LViewLocation> GetSelectionLocation() override { return nullptr; }
    void GoToLocation(const LViewLocation&) override {}

private:
    bool HasTextFocus() const;

    // LLargeFileViewerHost: the file work and searches go to the program's host, the rest to the
    // document.
    std::uint64_t StartFileWork(const std::u16string& title, std::uint64_t size, Work work,
                                WorkProgress progress, WorkEnded ended) override;
    void StopFileWork(std::uint64_t id) override;
    bool CancelFileWork(std::uint64_t id) override;
    bool FinishFileWork(std::uint64_t id, bool bounded) override;
    void ShowProgress(int percent) override;
    void SetStatusMessage(const std::u16string& text) override;
    void BeginSearchRun() override;
    bool PumpSearchRun(int percent) override;
    void EndSearchRun() override;
    void FindNext(LQuorvinLineBasedParentWnd& window) override;
    void ShowPositionStatus(LQuorvinLineBasedParentWnd& window, const std::u16string& text) override;
    void ShowContextMenu(LQuorvinLineBasedParentWnd& window, wxWindow* at, const wxPoint& point) override;
    bool TakeEditNotice() override;
    void OnFileOpened(LQuorvinLineBasedParentWnd& window, bool ok) override;
    void OnSaveRunning(LQuorvinLineBasedParentWnd& window, bool running) override;
    void OnFileSaved(LQuorvinLineBasedParentWnd& window) override;
    void RunFileCheck(LLargeFileCheck check, const CheckWork& work) override;

    void OnSavePointLeft(wxStyledTextEvent& event);
    void OnSavePointReached(wxStyledTextEvent& event);

    LQuorvinDocument& m_document;
    LLargeFileViewerHost* m_host;
    LQuorvinLineBasedParentWnd* m_window = nullptr;
    // The document's file stamp from before a save that runs.
    LFileStamp m_stampBeforeSave;
};
