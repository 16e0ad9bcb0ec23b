// The large-file view of a document: the document's file shown by its own large-file window,
// which this view embeds and forwards to. Editing happens only in the window's edit mode; the
// features that need the whole text (folding, XPath, JSON Pointer, locations) are not offered.
#pragma once

#include <memory>

#include "editor/ui/LQuorvinView.h"
#include "engine/util/LFileStamp.h"
#include "explorer/ui/LQuorvinLineBasedParentWnd.h"

class LQuorvinLargeFileView : public LQuorvinView,
                              public LViewEditing,
                              public LViewTextPositions,
                              public LViewChecks,
                              public LViewValidation,
                              public LViewLargeFile,
                              private LLargeFileViewerHost {
public:
    // The window is a child of parent (the document's views window); host runs the scans and the
    // searches (null: the view scans on the GUI thread and searches without Stop).
    LQuorvinLargeFileView(LQuorvinDocument& document, wxWindow* parent, LLargeFileViewerHost* host);
    ~LQuorvinLargeFileView() override;

    LQuorvinLineBasedParentWnd* GetWindow() const { return m_window; }
    // In edit mode only.
    void SelectAll();

    // LQuorvinView
    wxWindow* GetViewWindow() override;
    void Show(bool giveFocus) override;
    void Hide() override;
    void SetFocus() override;
    void ApplyFont(const LEditorFont& font) override;
    bool IsEditable() override;
    bool SetText(const std::u16string& text, bool emptyUndo, bool setSavePoint,
                 bool reloadEntryHelpers) override;
    // The view holds a window of the file's lines, not its text: no text.
    void GetText(std::u16string&) override {}
    bool OnEditCommand(int commandId, LEditReach reach) override;
    bool OnUpdateEditCommand(LCommandUpdate& update, LEditReach reach) override;
    void PrepareClose() override;

    // LViewEditing
    bool CanUndo() override;
    bool CanRedo() override;
    bool CanCopy() override;
    bool CanPaste() override;
    void Undo() override;
    void Redo() override;
    void Cut() override;
    void Copy() override;
    void Paste() override;
    void GoToStart() override;
    bool Find(const std::u16string& text, bool matchCase, bool wholeWord, bool fromCaret,
              bool regularExpression) override;
    void ReplaceAndFindNext(const std::u16string& findText, const std::u16string& replaceText, bool matchCase,
                            bool wholeWord, bool regularExpression, bool& found) override;

    // LViewTextPositions
    void GetStatusText(std::u16string& text) override;
    bool GoToPosition(int line, int column, std::int64_t length) override;
    std::int64_t GetCurrentPosition() override;
    std::int64_t GetSelectionLength() override;
    void GetSelectedText(std::u16string& text) override;
    // Replacing runs over the edit buffer (the lines loaded) while edit mode takes typing.
    LFindTextBuffer* GetFindTextBuffer(bool replacing) override;

    // LViewChecks, LViewValidation: of the file, on a worker.
    std::unique_ptr<LValidateResults> CheckWellFormed() override;
    std::unique_ptr<LValidateResults> Validate(LXMLCatalog* catalog,
                                               const char16_t* externalSchemaPath) override;

    // LViewLargeFile
    bool GetLineRangeEdit(LLineRangeEdit& edit) override { return m_window->GetLineRangeEdit(edit); }
    std::unique_ptr<LValidateResults> CheckJSONFile() override;
    bool IsEditMode() const override { return m_window->IsEditMode(); }
    void RestoreEdits(LLineRangeEdit edit, RestoreDone done) override {
        m_window->RestoreEdits(std::move(edit), std::move(done));
    }
    void FollowShorterFile() override { m_window->FollowShorterFile(); }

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
    std::function<void()> TakeSaveLandedWork(LQuorvinLineBasedParentWnd& window) override;
    void RunFileCheck(LLargeFileCheck check, const CheckWork& work) override;

    void OnSavePointLeft(wxStyledTextEvent& event);
    void OnSavePointReached(wxStyledTextEvent& event);

    LQuorvinDocument& m_document;
    LLargeFileViewerHost* m_host;
    LQuorvinLineBasedParentWnd* m_window = nullptr;
    // The document's file stamp from before a save that runs.
    LFileStamp m_stampBeforeSave;
};
