// The large-file window: a text file of any size, of which a text component holds a window of
// 5,001 lines, beside a gutter of absolute line numbers, under a row with the file's path, line
// count, encoding box, line ending and (in documents) the edit button. One such window is the
// Large File Viewer page; each document in the large-file view embeds another. What it decides
// (the window of lines, scrolling, jumps, the search loop, edit state) is LLargeFileViewerCore;
// the scan that indexes the file runs on a worker the host gives, and long searches pump events
// through the host, which keeps only Stop usable meanwhile.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <wx/panel.h>
#include <wx/stc/stc.h>

#include "editor/ui/LQuorvinScintillaAccessor.h"
#include "explorer/core/LLargeFileViewerCore.h"
#include "explorer/core/LLineSelectorCore.h"
#include "explorer/core/LargeFileChecks.h"

class LLineSelector;
class LQuorvinLineBasedParentWnd;
class wxButton;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

// What the window needs of the program around it.
class LLargeFileViewerHost {
public:
    using Work = std::function<bool(LLineDetectionCallBacks& progress)>;
    using WorkProgress = std::function<void(int percent)>;
    using WorkEnded = std::function<void(bool done, bool stopped)>;

    // Runs long work on the window's file (the scan that indexes it, the copy that begins edit
    // mode, a save) on a worker, reporting on the GUI thread; size: the bytes the work reports
    // in all. Its id, 0 when no worker can be had (the window then works on its own thread).
    virtual std::uint64_t StartFileWork(const std::u16string& title, std::uint64_t size, Work work,
                                        WorkProgress progress, WorkEnded ended) = 0;
    // Asks the work to stop; its end is told as usual.
    virtual void StopFileWork(std::uint64_t id) = 0;
    // Stops the work and waits a bounded time until its worker let go of the file; its end is
    // not told. False when the worker still runs: it keeps what its work holds.
    virtual bool CancelFileWork(std::uint64_t id) = 0;
    // Waits for the work to end and tells its end now; with bounded (a work asked to stop), a
    // worker that has not ended within the bound is left with what its work holds, its end not
    // told: false.
    virtual bool FinishFileWork(std::uint64_t id, bool bounded) = 0;
    // The status bar's gauge (below 0: hidden) and the viewer's message (empty: taken back, and
    // what it covered shows again).
    virtual void ShowProgress(int percent) = 0;
    virtual void SetStatusMessage(const std::u16string& text) = 0;
    // A long search: begins (the find pane offers Stop, nothing else takes input), pumps the
    // events waiting (false: the user asked to stop) and ends.
    virtual void BeginSearchRun() = 0;
    virtual bool PumpSearchRun(int percent) = 0;
    virtual void EndSearchRun() = 0;
    // The page's F3: the find pane's text and options, searched from the caret.
    virtual void FindNext(LQuorvinLineBasedParentWnd& window) = 0;
    // The caret's place for the status bar (in documents the document decides).
    virtual void ShowPositionStatus(LQuorvinLineBasedParentWnd& window, const std::u16string& text) = 0;
    virtual void ShowContextMenu(LQuorvinLineBasedParentWnd& window, wxWindow* at, const wxPoint& point) = 0;
    // True the first time only: the notice about the backup copy of edit mode is due.
    virtual bool TakeEditNotice() = 0;
    // A file was opened (or failed to open: ok false, the message shown already).
    virtual void OnFileOpened(LQuorvinLineBasedParentWnd& window, bool ok) = 0;
    // A save runs on its worker (running true) or is over (false; OnFileSaved follows when it
    // wrote the file): what the file becomes meanwhile is the window's own doing.
    virtual void OnSaveRunning(LQuorvinLineBasedParentWnd& window, bool running) = 0;
    // The file was written by a save.
    virtual void OnFileSaved(LQuorvinLineBasedParentWnd& window) = 0;
    // GUI thread, as a save starts: what its worker runs right after the file is in place, before
    // the GUI thread hears of it (empty: nothing). It must be safe on any thread.
    virtual std::function<void()> TakeSaveLandedWork(LQuorvinLineBasedParentWnd& window) {
        (void)window;
        return {};
    }
    // Runs a check of the window's file (the work, given a stop flag) on a worker while the
    // window stays live with "Running" and its Cancel, which turns the flag; it returns when the
    // work has ended. By default the work runs here.
    using CheckWork = std::function<void(const std::atomic<bool>& stop)>;
    virtual void RunFileCheck(LLargeFileCheck, const CheckWork& work) {
        const std::atomic<bool> stop{false};
        work(stop);
    }

protected:
    ~LLargeFileViewerHost() = default;
};

// The text component: a window of the file's lines, read-only outside edit mode.
class LLargeFileTextCtrl : public wxStyledTextCtrl, public LLargeFileBuffer {
public:
    LLargeFileTextCtrl(wxWindow* parent, wxWindowID id);

    void SetBufferText(const std::u16string& text, bool editable) override;
    bool FindInBuffer(const std::u16string& what, const LLargeFileFindFlags& flags, std::uint64_t line,
                      std::uint64_t column, LLargeFileHit& hit) override;
    // The buffer's text, as UTF-16.
    std::u16string GetBufferText() const;
    // A place as buffer line and UTF-16 column, and back.
    void PlaceOf(int position, std::uint64_t& line, std::uint64_t& column) const;
    int PositionOf(std::uint64_t line, std::uint64_t column) const;
    // Buffer fills happen; the view's own scroll reports are held back meanwhile.
    bool IsFilling() const { return m_filling > 0; }

private:
    int m_filling = 0;
};

class LQuorvinLineBasedParentWnd : public wxPanel,
                                   public LQuorvinScintillaAccessor,
                                   private LLineSelectorEvents,
                                   private LLargeFileSearchProgress {
public:
    static constexpr int kWindowId = 248;
    static constexpr int kTextId = 249;
    static constexpr int kGutterId = 250;
    static constexpr int kPathId = 251;
    static constexpr int kEncodingId = 254;
    static constexpr int kEditButtonId = 303;

    // editingEnabled: the edit button shows (documents); the page has none. controlRowTop:
    // 22 pixels under the path field in the page, 4 in documents (no path field).
    LQuorvinLineBasedParentWnd(wxWindow* parent, wxWindowID id, LLargeFileViewerHost* host,
                               bool editingEnabled);
    ~LQuorvinLineBasedParentWnd() override;

    // Starts opening the file (the scan runs on the host's worker; the first window of lines
    // shows when it ends). False when it cannot start: unsaved edits kept, or (scanned here) the
    // file failed.
    bool OpenFile(const std::u16string& path);
    // Stops a scan on its way; leaves edit mode as CloseFile does. False: kept (unsaved edits).
    bool CloseFile(bool mayCancel);
    bool IsIndexing() const { return m_indexJob != 0 || m_indexingHere; }
    // The edit mode's copy or a save runs: the file is the worker's until it ends.
    bool IsBusy() const { return m_workJob != 0 || m_workingHere; }
    bool HasFile() const { return !IsIndexing() && !IsBusy() && m_core->IsOpen(); }
    const std::u16string& GetFilePath() const { return m_path; }

    LLargeFileViewerCore& GetCore() { return *m_core; }
    LLargeFileTextCtrl* GetText() const { return m_text; }
    LLineSelector* GetGutter() const { return m_gutter; }
    wxChoice* GetEncodingBox() const { return m_encoding; }
    wxStaticText* GetEncodingLabel() const { return m_encodingLabel; }
    wxButton* GetEditButton() const { return m_editButton; }
    wxStaticText* GetLineCountLabel() const { return m_lineCount; }
    wxStaticText* GetLineEndingLabel() const { return m_lineEnding; }
    wxTextCtrl* GetPathField() const { return m_pathField; }

    // Shows the 0-based absolute line with four lines above it and selects from column for
    // length characters (negative: to the line's end). False: in edit mode outside the buffer
    // (message is why) or unreadable.
    bool GoToLine(std::uint64_t line, std::uint64_t column, std::int64_t length, std::u16string& message);
    // The search with its messages; fromCaret: from the caret, else from the file's start.
    LLargeFileFindOutcome FindText(const std::u16string& text, const LLargeFileFindFlags& flags,
                                   bool fromCaret);
    // "Ln %d   Col %d   Ch %d" at the caret.
    std::u16string GetStatusText() const;
    // Another code page for the same bytes (refused in edit mode).
    bool SetCodePage(std::uint32_t codePage);
    // A file cut short on disk since it was shown (kept, not reloaded): the line count, the
    // gutter and the window of lines follow what it holds now and the status bar says so. True
    // when that was found just now. Scrolls, jumps, searches and the text's focus look first.
    bool FollowShorterFile();

    // Edit mode (documents): the edit button's two clicks, each starting work on a worker
    // (the button then cancels it while that is safe). Typing waits until the work is done.
    bool IsEditMode() const { return m_core->IsEditMode(); }
    bool CanEdit() const { return m_core->IsEditMode() && !IsBusy(); }
    bool HasUnsavedEdits() const;
    // Starts copying the file for edit mode. False: refused (the message shown).
    bool BeginEditMode();
    // Starts saving the buffer over its lines; asks about a read-only file and a file changed
    // on disk first (No: nothing written, the edits stay). wait:
    // until the save is over, true when it saved; else true when it started. A failed or
    // cancelled save leaves edit mode, the working copy and the edits as they were.
    bool SaveChanges(bool wait = false);
    // The edit button while work runs: asks the copy or the save to stop (a save only until
    // its copy is put in place).
    void CancelFileWork();
    // Leaves edit mode: unsaved typed edits are asked about (Yes saves, No discards; Cancel,
    // when mayCancel, keeps them: false). The file is written only by a save.
    bool EndEditMode(bool mayCancel);

    void ApplyFont(const wxFont& font);

    // Typed edits not saved, with the range of the file's lines they stand for; false without.
    bool GetLineRangeEdit(LLineRangeEdit& edit) const;
    // Puts kept edits back: once the file shows, its window of lines from the edit's first line
    // is loaded, edit mode begins there and the kept text becomes the buffer's, not saved. done
    // is told whether that happened (with the message why not); it is not told when the window
    // goes or opens another file first.
    using RestoreDone = std::function<void(bool restored, const std::u16string& message)>;
    void RestoreEdits(LLineRangeEdit edit, RestoreDone done);

private:
    void CreateControls();
    void LayOut();
    void OnSize(wxSizeEvent& event);
    void OnUpdateUI(wxStyledTextEvent& event);
    // The text's top moved (scroll bar, keys, a search): the window of lines follows. Run after
    // the update handler, never inside it: it may load lines and tell why it cannot.
    void FollowTextTop();
    void OnSavePoint(wxStyledTextEvent& event);
    void OnCharAdded(wxStyledTextEvent& event);
    void OnEncoding(wxCommandEvent& event);
    void OnEditButton(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnTextFocus(wxFocusEvent& event);
    void IndexEnded(bool indexed, bool stopped);
    // The next step of kept edits being put back, once the file shows or edit mode began.
    void ContinueRestore();
    void EndRestore(bool restored, const std::u16string& message);
    enum class FileWork { None, Copy, Save };
    // Runs work on the file on the host's worker (or here without one); ended on this thread.
    void StartFileWork(FileWork kind, const std::u16string& title, std::uint64_t size,
                       LLargeFileViewerHost::Work work);
    void FileWorkEnded(FileWork kind, bool done);
    // Work under way ends now: a copy is stopped, a save waited for.
    void EndFileWorkNow();
    // A worker did not let go of the core in time: the window takes a new one, without a file.
    void LetGoOfCore();
    // The controls after the file, the window of lines or the edit state changed.
    void ShowFileState();
    void UpdateEditControls();
    // The component shows the core's top; the gutter follows.
    void ApplyTop();
    // The selection as places in the file, so that it outlives a new window of lines: it is
    // put back when both its ends lie in the lines loaded then.
    struct FileSelection {
        std::uint64_t anchorLine = 0, anchorColumn = 0, caretLine = 0, caretColumn = 0;
    };
    FileSelection TakeSelection() const;
    void RestoreSelection(const FileSelection& selection);
    void UpdateLineMetrics();

    // LLineSelectorEvents
    void OnJumpToLine(std::uint64_t line) override;
    void OnScroll(int kind, bool forward, std::uint64_t line) override;
    int GetLineHeight(std::uint64_t line) override;
    void OnLineClicked(int offset, int lineHeight) override;
    // LLargeFileSearchProgress
    bool OnSearchProgress(int percent) override;

    LLargeFileViewerHost* m_host;
    bool m_editingEnabled;
    int m_rowTop;
    wxTextCtrl* m_pathField = nullptr;
    wxStaticText* m_lineCount = nullptr;
    wxStaticText* m_encodingLabel = nullptr;
    wxChoice* m_encoding = nullptr;
    wxStaticText* m_lineEnding = nullptr;
    wxButton* m_editButton = nullptr;
    LLineSelector* m_gutter = nullptr;
    LLargeFileTextCtrl* m_text = nullptr;
    // The core's buffer, which stands before the component does.
    class TextBuffer final : public LLargeFileBuffer {
    public:
        LLargeFileTextCtrl* text = nullptr;
        void SetBufferText(const std::u16string& value, bool editable) override {
            if (text)
                text->SetBufferText(value, editable);
        }
        bool FindInBuffer(const std::u16string& what, const LLargeFileFindFlags& flags, std::uint64_t line,
                          std::uint64_t column, LLargeFileHit& hit) override {
            return text && text->FindInBuffer(what, flags, line, column, hit);
        }
    };
    TextBuffer m_buffer;
    // Shared with the worker that scans, copies or saves its file: a worker that does not let go
    // of it when stopped keeps it, and the window goes on with a new one.
    std::shared_ptr<LLargeFileViewerCore> m_core = std::make_shared<LLargeFileViewerCore>(m_buffer);
    std::u16string m_path;
    std::uint64_t m_indexJob = 0;
    bool m_indexingHere = false;
    FileWork m_work = FileWork::None;
    std::uint64_t m_workJob = 0;
    bool m_workingHere = false;
    bool m_lastSaveDone = false;
    bool m_cancelAsked = false;
    bool m_searching = false;
    bool m_scrolling = false;
    bool m_topFollowQueued = false;
    // Kept edits being put back, and whom to tell.
    std::unique_ptr<LLineRangeEdit> m_restore;
    RestoreDone m_restoreDone;
};
