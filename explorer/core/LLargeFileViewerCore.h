// The large-file viewer without its windows: a file of any size indexed by the line model, of
// which the text component holds a window of 5,001 lines. The core decides which lines are
// loaded as the user scrolls, jumps and searches, keeps the edit mode's working copy, and gives
// the texts the window shows. Line numbers are 0-based and absolute unless said otherwise;
// "buffer lines" count from the window's first line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/core/LLineRangeEdit.h"
#include "engine/lines/LLineBasedFile.h"
#include "explorer/core/LLargeFileScroll.h"

struct LLargeFileFindFlags {
    bool matchCase = false;
    bool wholeWord = false;
    bool regularExpression = false;
};

// A place in the text component: buffer line, column in UTF-16 units, and a length.
struct LLargeFileHit {
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    std::uint64_t length = 0;
};

// The text component that shows the window of lines.
class LLargeFileBuffer {
public:
    // Replaces the component's text; editable only in edit mode.
    virtual void SetBufferText(const std::u16string& text, bool editable) = 0;
    // Searches the component's text from (line, column) on; true with the hit's place.
    virtual bool FindInBuffer(const std::u16string& what, const LLargeFileFindFlags& flags,
                              std::uint64_t line, std::uint64_t column, LLargeFileHit& hit) = 0;

protected:
    ~LLargeFileBuffer() = default;
};

// The owner of a long search: shown the progress (0..100) between two windows of lines, and
// asked whether the user wants to stop.
class LLargeFileSearchProgress {
public:
    // False stops the search.
    virtual bool OnSearchProgress(int percent) = 0;

protected:
    ~LLargeFileSearchProgress() = default;
};

enum class LLargeFileFindOutcome {
    Found,       // hit: the absolute place, shown
    ReachedEnd,  // "Reached end of file."
    Stopped,     // the user stopped it
    NotInBuffer, // edit mode: no match in the buffer
    Failed,      // lines could not be read
    Nothing,     // an empty text
};

struct LLargeFileFindResult {
    LLargeFileFindOutcome outcome = LLargeFileFindOutcome::Nothing;
    LLargeFileHit hit;      // Found: line is the buffer line
    std::u16string message; // to show, when not empty
};

enum class LLargeFileSaveOutcome {
    Saved,
    Failed,       // the message says why; edit mode and the working copy stay
    AskOverwrite, // the file changed on disk: save again with overwrite when the user agrees
    NotEditing,
};

struct LLargeFileSaveResult {
    LLargeFileSaveOutcome outcome = LLargeFileSaveOutcome::NotEditing;
    std::u16string message;
};

class LLargeFileViewerCore {
public:
    static constexpr std::uint64_t kWindowSize = 5000;
    // A search looks the file's bytes through this much at a time (see SkipToCandidate).
    static constexpr std::uint64_t kSkipBytes = 64u << 20;

    explicit LLargeFileViewerCore(LLargeFileBuffer& buffer);
    // Closes the file (a worker left with the core closes it when it lets go).
    ~LLargeFileViewerCore() { CloseFile(); }
    LLargeFileViewerCore(const LLargeFileViewerCore&) = delete;
    LLargeFileViewerCore& operator=(const LLargeFileViewerCore&) = delete;

    // Indexes the file (progress may stop it: the scan ends, false) and loads its first window.
    // On failure the message to show is the error text.
    bool OpenFile(const std::u16string& path, LLineDetectionCallBacks* progress);
    // OpenFile in two halves, so that the scan can run on a worker: IndexFile gives up the old
    // file and indexes the new one without touching the buffer (the core is the worker's until
    // it returns); ShowIndexedFile, back on the buffer's thread, loads the first window.
    bool IndexFile(const std::u16string& path, LLineDetectionCallBacks* progress);
    bool ShowIndexedFile();
    // Gives up the file; an edit mode's working copy is discarded (the file is never written).
    void CloseFile();
    bool IsOpen() const { return m_file.IsOpen(); }
    const std::u16string& GetPath() const { return m_path; }
    LLineBasedFile& GetFile() { return m_file; }
    const std::u16string& GetErrorText() const { return m_errorText; }

    std::uint64_t GetLineCount() const { return m_file.GetLineCount(); }
    std::uint64_t GetFirstLoadedLine() const { return m_first; }
    std::uint64_t GetBufferLineCount() const { return m_bufferLines; }
    // The component's first visible line (a buffer line); the gutter's top is that + first + 1.
    std::uint64_t GetTop() const { return m_top; }
    std::uint64_t GetGutterTopLine() const { return m_first + m_top + 1; }
    // The lines the gutter counts: the file's, or in edit mode only those the buffer reaches.
    std::uint64_t GetGutterLineCount() const;
    void SetScreenLines(std::uint64_t lines) { m_screen = lines == 0 ? 1 : lines; }
    // The component scrolled by itself to this first visible line.
    void SetTop(std::uint64_t top) { m_top = top; }
    void SetTopAtLastLoad(std::uint64_t top) { m_topAtLastLoad = top; }

    // Loads lines first .. first + kWindowSize; the top becomes 0. False (buffer as it was) when
    // the lines cannot be read.
    bool LoadWindow(std::uint64_t first);
    // Loads the window around line (half a window before it) and shows line first.
    bool LoadAroundLine(std::uint64_t line);
    // Reads the current window again (after an encoding change or an edit), keeping the top.
    bool ReloadWindow();

    // A scroll request of the gutter or the component (kinds of LLineSelectorCore.h); target is
    // 1-based. Applies the decision; a refusal in edit mode leaves its message in message.
    LLargeFileScrollDecision Scroll(int kind, bool forward, std::uint64_t target, std::u16string& message);
    // Shows line with four lines above it; false (with the message) in edit mode for a line
    // outside the buffer. bufferLine: where it lies in the buffer then.
    bool GoToLine(std::uint64_t line, std::uint64_t& bufferLine, std::u16string& message);

    // Searches from the caret (buffer line and column) or from the start: window after window
    // until a hit, the end of the file or a stop. The buffer is back where it was when nothing
    // was found.
    LLargeFileFindResult Find(const std::u16string& text, const LLargeFileFindFlags& flags, bool fromCaret,
                              std::uint64_t caretLine, std::uint64_t caretColumn,
                              LLargeFileSearchProgress* progress);

    // A file cut short where it lies since it was indexed (kept open, not reloaded): outside
    // edit mode the lines past its new end are dropped and the window holds the lines left,
    // the top kept where it can be. True when that was found just now. Scrolls, jumps and
    // searches look first themselves.
    bool FollowShorterFile();
    // Whether the file was found cut short since it was opened or saved, and the status bar's
    // word for it.
    bool IsCutShort() const { return m_cutShort; }
    static const std::u16string& GetCutShortText();

    // Another code page for the same bytes: the window is decoded anew. Refused in edit mode.
    bool SetCodePage(std::uint32_t codePage);

    bool IsEditMode() const { return m_editMode; }
    // Starts editing the loaded lines on a working copy; refused with a message when they do not
    // encode back to their very bytes or the copy cannot be made.
    bool BeginEditMode(std::u16string& message);
    // BeginEditMode in three steps, so that the copy can be made on a worker: PrepareEditMode
    // checks the loaded lines (false with the message); MakeWorkingCopy copies the file (it uses
    // the file object only; progress may stop it); FinishEditMode, back on the buffer's thread,
    // turns edit mode on when the copy was made, else gives the message (none when stopped).
    bool PrepareEditMode(std::u16string& message);
    bool MakeWorkingCopy(LLineDetectionCallBacks* progress);
    bool FinishEditMode(bool made, std::u16string& message);
    // Writes the buffer's text (the edited lines, exactly as they are to stand in the file) in
    // place of the loaded lines and puts the working copy in place of the file.
    LLargeFileSaveResult SaveChanges(const std::u16string& text, bool overwrite);
    // SaveChanges in three steps likewise: PrepareSave encodes the text and looks at the file
    // on disk (false: result says why); WriteSave writes the copy and puts it in place (the file
    // object only; progress may stop it while the copy is written, which leaves the file and the
    // copy as they were); FinishSave tells the outcome (a stopped save fails with no message).
    bool PrepareSave(const std::u16string& text, bool overwrite, LLargeFileSaveResult& result);
    bool WriteSave(LLineDetectionCallBacks* progress);
    LLargeFileSaveResult FinishSave(bool written);
    // The bytes a prepared save writes and then scans, for its progress.
    std::uint64_t GetSaveWork() const { return m_saveWork; }
    // Leaves edit mode without saving: the working copy is deleted, the window reloaded.
    bool DiscardChanges(std::u16string& message);
    // The line end a typed line break takes: the file's own.
    std::u16string GetTypedLineEnd() const;
    // Edit mode's range: the file's lines the buffer stands for (those loaded when it began),
    // where they lie in the file, its code page and the file as it was then; the text is the
    // caller's. False outside edit mode.
    bool GetEditRange(LLineRangeEdit& edit) const;
    // Kept edits are about to be put back: loads the window of lines from the edit's first line
    // in its code page, and makes sure that the file is as it was and the window holds the same
    // lines at the same bytes. False (with the message) when not; PrepareEditMode then follows.
    bool LoadForRestore(const LLineRangeEdit& edit, std::u16string& message);

    std::u16string GetLineCountLabel() const;
    std::u16string GetLineEndingLabel() const;
    // "Ln %d   Col %d   Ch %d" for a place in the buffer (column and byte 0-based).
    std::u16string GetStatusText(std::uint64_t bufferLine, std::uint64_t column, std::uint64_t byte) const;
    // Search progress at an absolute line, 0..100 for any line count.
    static int SearchPercent(std::uint64_t line, std::uint64_t count);

private:
    bool ReadWindow(std::uint64_t first, std::u16string& text, std::uint64_t& lines);
    // The first line at or after from whose window can hold text: lines before it hold no
    // byte sequence of its code page form. from itself when that cannot be told. The bytes are
    // looked through kSkipBytes at a time: when none of the first kSkipBytes can start the text,
    // more is true and the line returned is where the look goes on.
    std::uint64_t SkipToCandidate(std::uint64_t from, const std::u16string& text,
                                  const LLargeFileFindFlags& flags, bool& more);
    // SkipToCandidate until a candidate or the end, with the progress told (and a stop heeded:
    // false) between two looks.
    bool SkipWithProgress(std::uint64_t& position, const std::u16string& text,
                          const LLargeFileFindFlags& flags, LLargeFileSearchProgress* progress);

    LLargeFileBuffer& m_buffer;
    LLineBasedFile m_file;
    std::u16string m_path;
    std::u16string m_errorText;
    std::uint64_t m_first = 0;
    std::uint64_t m_top = 0;
    std::uint64_t m_screen = 40;
    std::uint64_t m_bufferLines = 0;
    std::uint64_t m_topAtLastLoad = 0;
    bool m_editMode = false;
    bool m_cutShort = false;
    // Edit mode: where the buffer's bytes stand in the working copy (after a save that wrote
    // them but failed to commit, the bytes it wrote).
    std::uint64_t m_editOffset = 0;
    std::uint64_t m_editLength = 0;
    // Edit mode being prepared: where the loaded lines stand in the file, and the file then
    // (kept for edit mode's range).
    std::uint64_t m_prepareOffset = 0;
    std::uint64_t m_prepareLength = 0;
    LFileStamp m_prepareStamp;
    LLineRangeEdit m_editRange;
    // A prepared save: its bytes, whether it overwrites a file changed on disk, its work.
    std::string m_saveBytes;
    bool m_saveOverwrite = false;
    std::uint64_t m_saveWork = 0;
};

// A plain text buffer: the console driver's and the tests' component. Searches literally (case
// folded for ASCII letters when matchCase is off); regular expressions are not searched.
class LLargeFilePlainBuffer final : public LLargeFileBuffer {
public:
    void SetBufferText(const std::u16string& text, bool editable) override;
    bool FindInBuffer(const std::u16string& what, const LLargeFileFindFlags& flags, std::uint64_t line,
                      std::uint64_t column, LLargeFileHit& hit) override;
    const std::u16string& GetText() const { return m_text; }
    bool IsEditable() const { return m_editable; }
    std::uint64_t GetLineCount() const { return m_lineStarts.size(); }
    // The text of a buffer line without its line end.
    std::u16string GetLine(std::uint64_t line) const;
    // Replaces a buffer line's text (its line end stays), as typing would.
    bool ReplaceLine(std::uint64_t line, const std::u16string& text);
    int GetSetCount() const { return m_setCount; }

private:
    std::u16string m_text;
    std::vector<std::size_t> m_lineStarts;
    bool m_editable = false;
    int m_setCount = 0;
};
