/*
 * Shows an indexed file through a text buffer that holds one window of up to kWindowSize of its
 * lines. m_first is the window's first absolute line, m_top the first visible line within it,
 * m_bufferLines the lines read, and m_topAtLastLoad the top right after the last load. Scroll
 * hands this state to DecideLargeFileScroll and applies its decision, and Find skips stretches of
 * bytes that cannot match before it reads any window. Editing and saving each run as prepare,
 * work, finish: BeginEditMode and SaveChanges call the three in order with no progress callback.
 * LLargeFilePlainBuffer keeps the buffer as one string with an index of line starts.
 */
#include "explorer/core/LLargeFileViewerCore.h"

#include <algorithm>

#include <sys/stat.h>

#include "engine/util/TextFiles.h"
#include "explorer/core/LLineSelectorCore.h"
#include "platform/MessageTemplate.h"
#include "platform/Utf.h"

namespace {

constexpr char16_t kNoScroll[] =
    u"Can't scroll outside of current edit buffer.\nPlease save changes to browse the whole document.";
constexpr char16_t kNotInEditRange[] = u"Line is not in current edit range.";
constexpr char16_t kNoMatchInBuffer[] =
    u"No match found in current edit buffer. Please save to search in the whole document.";
constexpr char16_t kReachedEnd[] = u"Reached end of file.";
constexpr char16_t kPrepareFailed[] =
    u"Error on preparing edit mode.\nPlease check if there is enough disk space available.";
constexpr char16_t kNotSafe[] = u"This part of the file cannot be edited safely with the selected encoding.";
constexpr char16_t kSaveFailed[] = u"Error on saving changes.";
constexpr char16_t kChangedOnDisk[] = u"The file was changed on disk since editing started. Overwrite?";
constexpr char16_t kRestoreChanged[] =
    u"The file changed since its lines were edited: the kept edits cannot be put back in their place.";
// The %s is filled with the file's error text through qv::FillTemplate in IndexFile.
constexpr char16_t kOpenFailed[] = u"An error occurred on opening the file!\n%s";
constexpr char16_t kCutShort[] =
    u"The file is shorter now than when it was opened: Reload shows it as it is.";

// Decimal text of a value, for the status line.
std::u16string Number(std::uint64_t value) {
    return qv::U16(std::to_string(value));
}

// The message alone when there is no reason, otherwise the reason on a line of its own below it.
std::u16string WithReason(const char16_t* message, const std::u16string& reason) {
    return reason.empty() ? std::u16string(message) : std::u16string(message) + u"\n" + reason;
}

} // namespace

LLargeFileViewerCore::LLargeFileViewerCore(LLargeFileBuffer& buffer) : m_buffer(buffer) {}

// CloseFile first discards any working copy, then the file is indexed and its first window shown;
// progress receives the indexing callbacks.
bool LLargeFileViewerCore::OpenFile(const std::u16string& path, LLineDetectionCallBacks* progress) {
    CloseFile();
    return IndexFile(path, progress) && ShowIndexedFile();
}

// Resets the same state CloseFile does, and also the error text, so a failed open leaves nothing
// of the previous file.
bool LLargeFileViewerCore::IndexFile(const std::u16string& path, LLineDetectionCallBacks* progress) {
    if (m_editMode || m_file.IsWorkingCopyActive())
        m_file.DiscardWorkingCopy();
    m_editMode = false;
    m_cutShort = false;
    m_file.Close();
    m_path.clear();
    m_first = m_top = m_bufferLines = m_topAtLastLoad = 0;
    m_errorText.clear();
    if (!m_file.Open(&path, nullptr, progress, true, true)) {
        // The error text is read before Close is called.
        m_errorText = qv::FillTemplate(kOpenFailed, {m_file.GetErrorText()});
        m_file.Close();
        return false;
    }
    m_path = path;
    return true;
}

bool LLargeFileViewerCore::ShowIndexedFile() {
    if (!m_file.IsOpen())
        return false;
    if (!LoadWindow(0)) {
        m_file.Close();
        m_path.clear();
        return false;
    }
    return true;
}

void LLargeFileViewerCore::CloseFile() {
    // Also a copy made for an edit mode that never began.
    if (m_editMode || m_file.IsWorkingCopyActive())
        m_file.DiscardWorkingCopy();
    m_editMode = false;
    m_cutShort = false;
    m_file.Close();
    m_path.clear();
    m_first = m_top = m_bufferLines = m_topAtLastLoad = 0;
}

// Returns true only when the file was found cut short. The window is then re-read at the same
// first line with the top clamped to the lines left. Example: first 10000, top 200, and 10100
// lines remain: LoadWindow(10000) reads 100 lines and the top becomes min(200, 99) = 99.
bool LLargeFileViewerCore::FollowShorterFile() {
    // In edit mode the lines come from the working copy, which is as it was.
    bool cut = false;
    if (m_editMode || !m_file.IsOpen() || !m_file.FollowShorterData(cut) || !cut)
        return false;
    m_cutShort = true;
    const std::uint64_t count = m_file.GetLineCount();
    const std::uint64_t top = m_first + m_top;
    if (m_first < count && LoadWindow(m_first)) {
        // An empty window puts the top at 0, which also keeps m_bufferLines - 1 from wrapping.
        m_top = m_bufferLines == 0 ? 0 : std::min(top - m_first, m_bufferLines - 1);
        m_topAtLastLoad = m_top;
    } else if (!LoadAroundLine(std::min(top, count == 0 ? 0 : count - 1))) {
        // Not even the lines left can be read: the window shows none rather than old ones.
        m_buffer.SetBufferText(std::u16string(), false);
        m_first = m_top = m_bufferLines = m_topAtLastLoad = 0;
    }
    return true;
}

// Built once and shared by every caller.
const std::u16string& LLargeFileViewerCore::GetCutShortText() {
    static const std::u16string text = kCutShort;
    return text;
}

// In edit mode the gutter counts only up to the buffer's last line, since edits change how many
// lines the buffer holds.
std::uint64_t LLargeFileViewerCore::GetGutterLineCount() const {
    return m_editMode ? m_first + m_bufferLines : m_file.GetLineCount();
}

// Reads lines first .. first + kWindowSize into one text. A range past the end gives an empty
// window and true, and any other failure sets m_errorText.
bool LLargeFileViewerCore::ReadWindow(std::uint64_t first, std::u16string& text, std::uint64_t& count) {
    text.clear();
    count = 0;
    std::vector<LLineContent> lines;
    int status = kLinesOk;
    if (!m_file.GetLines(first, first + kWindowSize, lines, status)) {
        // Past the end, or a file of no bytes at all: an empty window.
        if (status == kLinesOutOfRange)
            return true;
        m_errorText = m_file.GetErrorText();
        return false;
    }
    for (const LLineContent& line : lines) {
        text += line.text;
        // In edit mode the buffer holds the lines exactly (a split long line stays one line and
        // the last line keeps its missing break), so that saving writes untouched lines back.
        if (!m_editMode && (line.text.empty() || (line.text.back() != u'\n' && line.text.back() != u'\r')))
            text += u'\n';
    }
    count = lines.size();
    return true;
}

// State changes only after a successful read, so a failed load leaves the window and the buffer as
// they were.
bool LLargeFileViewerCore::LoadWindow(std::uint64_t first) {
    std::u16string text;
    std::uint64_t count = 0;
    if (!ReadWindow(first, text, count))
        return false;
    m_first = first;
    m_bufferLines = count;
    m_top = 0;
    m_topAtLastLoad = 0;
    // The buffer is editable exactly when edit mode is on.
    m_buffer.SetBufferText(text, m_editMode);
    return true;
}

bool LLargeFileViewerCore::LoadAroundLine(std::uint64_t line) {
    if (!LoadWindow(line > kWindowSize / 2 ? line - kWindowSize / 2 : 0))
        return false;
    m_top = line - m_first;
    m_topAtLastLoad = m_top;
    return true;
}

// Re-reads the window at the same first line, for a new code page or a change of edit mode,
// keeping the top clamped to the last line held.
bool LLargeFileViewerCore::ReloadWindow() {
    const std::uint64_t top = m_top;
    if (!LoadWindow(m_first))
        return false;
    m_top = m_bufferLines == 0 ? 0 : std::min(top, m_bufferLines - 1);
    m_topAtLastLoad = m_top;
    return true;
}

// Follows a shorter file first so that the total given to DecideLargeFileScroll is current. A
// buffer that fails to move turns the decision into None at the current line, with the read error
// as message.
LLargeFileScrollDecision LLargeFileViewerCore::Scroll(int kind, bool forward, std::uint64_t target,
                                                      std::u16string& message) {
    message.clear();
    FollowShorterFile();
    LLargeFileScrollState state;
    state.first = m_first;
    state.top = m_top;
    state.screen = m_screen;
    state.windowSize = kWindowSize;
    state.total = m_file.GetLineCount();
    state.bufferLines = m_bufferLines;
    state.topAtLastLoad = m_topAtLastLoad;
    state.editMode = m_editMode;
    LLargeFileScrollDecision decision = DecideLargeFileScroll(state, kind, forward, target);
    switch (decision.action) {
    case LLargeFileScrollAction::None:
        break;
    case LLargeFileScrollAction::ScrollBuffer:
        // Only m_top moves here; m_topAtLastLoad stays, so a later scroll without a step can tell
        // which way the component went since the last load.
        m_top = decision.newTop - m_first;
        break;
    case LLargeFileScrollAction::MoveBuffer:
        if (LoadWindow(decision.newFirst)) {
            m_top = decision.newTop - m_first;
            m_topAtLastLoad = m_top;
        } else {
            decision.action = LLargeFileScrollAction::None;
            decision.newTop = m_first + m_top;
            message = m_errorText;
        }
        break;
    case LLargeFileScrollAction::Refused:
        // Edit mode keeps the buffer where it is, and the message tells the user to save first.
        message = kNoScroll;
        break;
    }
    return decision;
}

bool LLargeFileViewerCore::GoToLine(std::uint64_t line, std::uint64_t& bufferLine, std::u16string& message) {
    message.clear();
    FollowShorterFile();
    // A line past the end (a count the file no longer has) is its last line.
    line = std::min(line, m_file.GetLineCount() == 0 ? 0 : m_file.GetLineCount() - 1);
    // In edit mode only lines the buffer holds can be reached.
    if (m_editMode && (line < m_first || line >= m_first + m_bufferLines)) {
        message = kNotInEditRange;
        return false;
    }
    const std::uint64_t top = line > 4 ? line - 4 : 0;
    Scroll(kScrollTopOrBottom, true, top + 1, message);
    // A target near the end leaves the top where the last screen starts; the line is loaded.
    if (line < m_first || line >= m_first + m_bufferLines) {
        if (!LoadAroundLine(top))
            return false;
    }
    bufferLine = line - m_first;
    return message.empty();
}

int LLargeFileViewerCore::SearchPercent(std::uint64_t line, std::uint64_t count) {
    if (count == 0)
        return 100;
    line = std::min(line, count);
    const std::uint64_t percent = count <= UINT64_MAX / 100 ? line * 100 / count : line / (count / 100);
    return static_cast<int>(std::min<std::uint64_t>(percent, 100));
}

// Gives the first line from which a match could start. more is true when only one part of the data
// was scanned and the look must go on from the returned line. from comes back unchanged whenever
// the bytes cannot be searched for.
std::uint64_t LLargeFileViewerCore::SkipToCandidate(std::uint64_t from, const std::u16string& text,
                                                    const LLargeFileFindFlags& flags, bool& more) {
    more = false;
    // Only a literal text has byte forms to look for; a replacement character may stand for
    // bytes that did not decode.
    if (flags.regularExpression || text.find(u'\uFFFD') != std::u16string::npos)
        return from;
    std::string needle;
    std::u16string error;
    if (!EncodeCodePageText(m_file.GetCodePage(), text, needle, error) || needle.empty())
        return from;
    // Without case, an ASCII text in a code page that writes ASCII as itself: its letters in
    // either case, and every byte beyond ASCII, are the places to look at.
    const bool fold = !flags.matchCase;
    if (fold) {
        const bool ascii = std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
        // Folding works on bytes, so the encoded needle must be the ASCII text itself.
        if (!ascii || needle != qv::U8(text))
            return from;
    }
    std::uint64_t offset = 0, length = 0;
    // offset is the byte where line from begins.
    if (!m_file.GetLineSpan(from, from, offset, length))
        return from;
    // A part of the data at a time; the look goes on from the indexed line before its end,
    // which lies after from (an index step holds at most 5,000 split lines, less than the part).
    const std::uint64_t end = offset + kSkipBytes;
    const std::uint64_t next = m_file.IndexedLineAtOrBefore(end);
    // Bounded only when the part ends inside the data and the line to go on from lies after from;
    // otherwise the rest of the data is searched at once.
    const bool bounded = next > from && end < m_file.GetDataSize();
    std::uint64_t found = LLineBasedFile::kNotFound;
    // The last argument tells FindBytes whether the data is UTF-8.
    if (!m_file.FindBytes(offset, bounded ? end : UINT64_MAX, needle, found, fold,
                          m_file.GetCodePage() == kCodePageUtf8))
        return from;
    if (found != LLineBasedFile::kNotFound)
        return std::max(from, m_file.IndexedLineAtOrBefore(found));
    if (!bounded || next >= m_file.GetLineCount())
        return m_file.GetLineCount();
    // The next part starts at next, at or before end, so a needle that crosses end is searched
    // again there and is not missed.
    more = true;
    return next;
}

// Runs SkipToCandidate part by part, reporting progress after each part. It returns false when
// progress asks to stop; position then holds the last line reached.
bool LLargeFileViewerCore::SkipWithProgress(std::uint64_t& position, const std::u16string& text,
                                            const LLargeFileFindFlags& flags,
                                            LLargeFileSearchProgress* progress) {
    const std::uint64_t count = m_file.GetLineCount();
    bool more = true;
    while (more) {
        position = SkipToCandidate(position, text, flags, more);
        if (more && progress && !progress->OnSearchProgress(SearchPercent(position, count)))
            return false;
    }
    return true;
}

LLargeFileFindResult LLargeFileViewerCore::Find(const std::u16string& text, const LLargeFileFindFlags& flags,
                                                bool fromCaret, std::uint64_t caretLine,
                                                std::uint64_t caretColumn,
                                                LLargeFileSearchProgress* progress) {
    LLargeFileFindResult result;
    if (text.empty() || !m_file.IsOpen())
        return result;
    FollowShorterFile();
    // The absolute top before the search, where the view returns when nothing is found.
    const std::uint64_t rememberedLine = m_first + m_top;
    const std::uint64_t count = m_file.GetLineCount();
    bool loaded = false;
    std::uint64_t line = 0, column = 0;
    std::uint64_t position = m_first;
    if (fromCaret) {
        line = caretLine;
        column = caretColumn;
        position = m_first + caretLine;
    } else if (!m_editMode) {
        // Windows without a byte of the text are passed over unread.
        position = 0;
        if (!SkipWithProgress(position, text, flags, progress)) {
            result.outcome = LLargeFileFindOutcome::Stopped;
            return result;
        }
        if (position < count) {
            if (!LoadWindow(position)) {
                result.outcome = LLargeFileFindOutcome::Failed;
                result.message = m_errorText;
                return result;
            }
            loaded = true;
        }
    }
    while (position < count) {
        if (progress && !progress->OnSearchProgress(SearchPercent(position, count))) {
            result.outcome = LLargeFileFindOutcome::Stopped;
            return result;
        }
        if (m_buffer.FindInBuffer(text, flags, line, column, result.hit)) {
            result.outcome = LLargeFileFindOutcome::Found;
            std::u16string ignored;
            // Taken before GoToLine, which may move the window and change m_first.
            const std::uint64_t absolute = m_first + result.hit.line;
            std::uint64_t bufferLine = 0;
            // When the view cannot be moved to it, the hit is still where the buffer holds it.
            if (!GoToLine(absolute, bufferLine, ignored))
                bufferLine = absolute - m_first;
            // The hit's line becomes relative to the window GoToLine left.
            result.hit.line = bufferLine;
            return result;
        }
        if (m_editMode) {
            result.outcome = LLargeFileFindOutcome::NotInBuffer;
            result.message = kNoMatchInBuffer;
            return result;
        }
        // The next window starts right after the lines of this one.
        position = m_first + kWindowSize;
        if (!SkipWithProgress(position, text, flags, progress)) {
            result.outcome = LLargeFileFindOutcome::Stopped;
            return result;
        }
        if (position >= count)
            break;
        if (!LoadWindow(position)) {
            result.outcome = LLargeFileFindOutcome::Failed;
            result.message = m_errorText;
            return result;
        }
        loaded = true;
        line = column = 0;
    }
    if (progress)
        progress->OnSearchProgress(100);
    // Only a search that replaced the window puts the view back; a failure of that load is ignored
    // here.
    if (loaded)
        LoadAroundLine(rememberedLine);
    result.outcome = LLargeFileFindOutcome::ReachedEnd;
    result.message = kReachedEnd;
    return result;
}

bool LLargeFileViewerCore::SetCodePage(std::uint32_t codePage) {
    // The code page is fixed while editing, since the working copy is encoded in it.
    if (m_editMode || !m_file.SetCodePage(codePage))
        return false;
    // With no file open there is nothing to reload.
    return !m_file.IsOpen() || ReloadWindow();
}

bool LLargeFileViewerCore::BeginEditMode(std::u16string& message) {
    if (!PrepareEditMode(message))
        return false;
    const bool made = MakeWorkingCopy(nullptr);
    return FinishEditMode(made, message);
}

// Refused without a message when already editing, with no file, or while a working copy exists.
// The buffer's lines must re-encode to their own bytes: a check that fails with no error text
// means the encoding is unsafe (kNotSafe), one with error text means a read failed. The byte span
// and file stamp are kept for FinishEditMode.
bool LLargeFileViewerCore::PrepareEditMode(std::u16string& message) {
    message.clear();
    if (m_editMode || !m_file.IsOpen() || m_file.IsWorkingCopyActive())
        return false;
    // An empty buffer uses m_first as its last line; the span then stays at offset 0 and length 0.
    const std::uint64_t last = m_first + (m_bufferLines == 0 ? 0 : m_bufferLines - 1);
    if (m_bufferLines > 0 && !m_file.LinesReencodeExactly(m_first, last)) {
        message = m_file.GetErrorText().empty() ? std::u16string(kNotSafe)
                                                : WithReason(kPrepareFailed, m_file.GetErrorText());
        return false;
    }
    std::uint64_t offset = 0, length = 0;
    if (m_bufferLines > 0 && !m_file.GetLineSpan(m_first, last, offset, length)) {
        message = WithReason(kPrepareFailed, m_file.GetErrorText());
        return false;
    }
    m_prepareOffset = offset;
    m_prepareLength = length;
    // The stamp is later compared by LoadForRestore; whether Take succeeds is not checked.
    LFileStamp::Take(m_path, m_prepareStamp);
    return true;
}

bool LLargeFileViewerCore::MakeWorkingCopy(LLineDetectionCallBacks* progress) {
    return m_file.CreateWorkingCopy(progress);
}

// A copy that was stopped fails with no message. Edit mode is set before ReloadWindow so that the
// lines are read exactly and the buffer becomes editable. A failed reload discards the copy and
// shows the lines in view form again.
bool LLargeFileViewerCore::FinishEditMode(bool made, std::u16string& message) {
    message.clear();
    if (!made) {
        if (!m_file.WasStopped())
            message = WithReason(kPrepareFailed, m_file.GetErrorText());
        return false;
    }
    m_editOffset = m_prepareOffset;
    m_editLength = m_prepareLength;
    m_editRange = LLineRangeEdit();
    m_editRange.firstLine = m_first;
    m_editRange.lineCount = m_bufferLines;
    m_editRange.byteOffset = m_prepareOffset;
    m_editRange.byteLength = m_prepareLength;
    m_editRange.codePage = m_file.GetCodePage();
    m_editRange.fileStamp = m_prepareStamp;
    m_editMode = true;
    if (!ReloadWindow()) {
        message = WithReason(kPrepareFailed, m_errorText);
        m_file.DiscardWorkingCopy();
        m_editMode = false;
        ReloadWindow();
        return false;
    }
    return true;
}

LLargeFileSaveResult LLargeFileViewerCore::SaveChanges(const std::u16string& text, bool overwrite) {
    LLargeFileSaveResult result;
    if (!PrepareSave(text, overwrite, result))
        return result;
    const bool written = WriteSave(nullptr);
    return FinishSave(written);
}

// Encodes the text, then refuses when the file changed on disk unless overwrite is set. m_saveWork
// estimates the bytes to write and then scan. Example: copy 1000 bytes, edited span 100, new text
// 150 gives kept 900 and work 2 * 1050 = 2100. When stat fails the size is 0.
bool LLargeFileViewerCore::PrepareSave(const std::u16string& text, bool overwrite,
                                       LLargeFileSaveResult& result) {
    result = LLargeFileSaveResult();
    m_saveBytes.clear();
    m_saveWork = 0;
    if (!m_editMode)
        return false;
    result.outcome = LLargeFileSaveOutcome::Failed;
    std::string bytes;
    std::u16string error;
    if (!EncodeCodePageText(m_file.GetCodePage(), text, bytes, error)) {
        result.message = WithReason(kSaveFailed, error);
        return false;
    }
    if (!overwrite && m_file.FileChangedOnDisk()) {
        result.outcome = LLargeFileSaveOutcome::AskOverwrite;
        result.message = kChangedOnDisk;
        return false;
    }
    std::uint64_t size = 0;
    {
        struct stat state = {};
        if (::stat(qv::PathToNative(m_file.GetWorkingPath()).c_str(), &state) == 0)
            size = static_cast<std::uint64_t>(state.st_size);
    }
    // The copy is written whole, then scanned.
    const std::uint64_t kept = size - std::min(size, m_editLength);
    m_saveWork = 2 * (kept + bytes.size());
    m_saveBytes = std::move(bytes);
    m_saveOverwrite = overwrite;
    result.outcome = LLargeFileSaveOutcome::Saved;
    return true;
}

// Replaces the edited span in the copy and commits it, overwriting when PrepareSave was told to.
bool LLargeFileViewerCore::WriteSave(LLineDetectionCallBacks* progress) {
    // The copy may hold these bytes already, from a save that failed to commit.
    const std::uint64_t edits = m_file.GetCopyEditCount();
    const bool replaced =
        m_file.ReplaceBytes(m_editOffset, m_editLength, m_saveBytes.data(), m_saveBytes.size(), progress);
    // Once the copy holds the new bytes the span is their length, so a retry after a failed commit
    // replaces those bytes and not the old length.
    if (m_file.GetCopyEditCount() != edits)
        m_editLength = m_saveBytes.size();
    return replaced && m_file.CommitWorkingCopy(m_saveOverwrite);
}

// Clears the prepared bytes either way. A failed save stays in edit mode while the copy still
// exists, so it can be tried again. A saved file leaves edit mode and is re-read, and a failed
// re-read still counts as Saved, with its error as message.
LLargeFileSaveResult LLargeFileViewerCore::FinishSave(bool written) {
    LLargeFileSaveResult result;
    m_saveBytes.clear();
    m_saveWork = 0;
    if (!m_editMode)
        return result;
    if (!written) {
        result.outcome = LLargeFileSaveOutcome::Failed;
        if (!m_file.WasStopped())
            result.message = WithReason(kSaveFailed, m_file.GetErrorText());
        // Put in place, but not synced or not readable again: there is no copy left to edit.
        if (!m_file.IsWorkingCopyActive()) {
            m_editMode = false;
            ReloadWindow();
        }
        return result;
    }
    m_editMode = false;
    m_cutShort = false; // the file is what the save wrote
    result.outcome = LLargeFileSaveOutcome::Saved;
    if (!ReloadWindow())
        result.message = m_errorText;
    return result;
}

// Not editing counts as discarded. Edit mode ends even when the discard fails; the message is the
// discard's error, or else the reload's.
bool LLargeFileViewerCore::DiscardChanges(std::u16string& message) {
    message.clear();
    if (!m_editMode)
        return true;
    const bool discarded = m_file.DiscardWorkingCopy();
    if (!discarded)
        message = m_file.GetErrorText();
    m_editMode = false;
    if (m_file.IsOpen() && !ReloadWindow() && message.empty())
        message = m_errorText;
    return discarded;
}

// Keeps the caller's text and fills every other field from the range taken when editing began.
bool LLargeFileViewerCore::GetEditRange(LLineRangeEdit& edit) const {
    if (!m_editMode)
        return false;
    const std::u16string text = std::move(edit.text);
    edit = m_editRange;
    edit.text = text;
    return true;
}

// Puts back the window an edit range was made on, outside edit mode only. The file's stamp must be
// the one taken then, the code page is switched when it differs, and the window must hold the same
// line count over the same byte span.
bool LLargeFileViewerCore::LoadForRestore(const LLineRangeEdit& edit, std::u16string& message) {
    message.clear();
    if (m_editMode || !m_file.IsOpen())
        return false;
    LFileStamp now;
    if (!LFileStamp::Take(m_path, now) || now != edit.fileStamp) {
        message = kRestoreChanged;
        return false;
    }
    if ((edit.codePage != m_file.GetCodePage() && !SetCodePage(edit.codePage)) ||
        !LoadWindow(edit.firstLine)) {
        message = WithReason(kPrepareFailed, m_errorText);
        return false;
    }
    std::uint64_t offset = 0, length = 0;
    const bool same =
        m_bufferLines == edit.lineCount &&
        (edit.lineCount == 0 ||
         (m_file.GetLineSpan(edit.firstLine, edit.firstLine + edit.lineCount - 1, offset, length) &&
          offset == edit.byteOffset && length == edit.byteLength));
    if (!same)
        message = kRestoreChanged;
    return same;
}

// The break that typed text uses; LF for any ending other than CR and CRLF.
std::u16string LLargeFileViewerCore::GetTypedLineEnd() const {
    switch (m_file.GetLineEnding()) {
    case kLineEndingCR:
        return u"\r";
    case kLineEndingCRLF:
        return u"\r\n";
    default:
        return u"\n";
    }
}

std::u16string LLargeFileViewerCore::GetLineCountLabel() const {
    return LineCountLabel(m_file.GetLineCount());
}

std::u16string LLargeFileViewerCore::GetLineEndingLabel() const {
    return LineEndingLabel(m_file.GetLineEnding());
}

// Every number is 1-based, and the line is absolute.
std::u16string LLargeFileViewerCore::GetStatusText(std::uint64_t bufferLine, std::uint64_t column,
                                                   std::uint64_t byte) const {
    return u"Ln " + Number(m_first + bufferLine + 1) + u"   Col " + Number(column + 1) + u"   Ch " +
           Number(byte + 1);
}

// Indexes the start of each line: 0, and the position after each break, with CRLF counted as one
// break. A break at the very end starts no line. Example: "a\r\nb\n" gives starts {0, 3}. Empty
// text has no lines. m_setCount counts the calls.
void LLargeFilePlainBuffer::SetBufferText(const std::u16string& text, bool editable) {
    m_text = text;
    m_editable = editable;
    ++m_setCount;
    m_lineStarts.assign(1, 0);
    for (std::size_t i = 0; i < m_text.size(); ++i) {
        const char16_t c = m_text[i];
        if (c == u'\r' && i + 1 < m_text.size() && m_text[i + 1] == u'\n')
            ++i;
        if ((c == u'\r' || c == u'\n') && i + 1 < m_text.size())
            m_lineStarts.push_back(i + 1);
    }
    if (m_text.empty())
        m_lineStarts.clear();
}

// The line without its break; a line out of range is empty.
std::u16string LLargeFilePlainBuffer::GetLine(std::uint64_t line) const {
    if (line >= m_lineStarts.size())
        return {};
    const std::size_t start = m_lineStarts[line];
    std::size_t end = line + 1 < m_lineStarts.size() ? m_lineStarts[line + 1] : m_text.size();
    while (end > start && (m_text[end - 1] == u'\n' || m_text[end - 1] == u'\r'))
        --end;
    return m_text.substr(start, end - start);
}

// Only the line's text is replaced and its break stays; the index is rebuilt through
// SetBufferText, which also counts the call.
bool LLargeFilePlainBuffer::ReplaceLine(std::uint64_t line, const std::u16string& text) {
    if (line >= m_lineStarts.size())
        return false;
    const std::size_t start = m_lineStarts[line];
    const std::size_t length = GetLine(line).size();
    std::u16string changed = m_text;
    changed.replace(start, length, text);
    SetBufferText(changed, m_editable);
    return true;
}

namespace {

// Lowers A-Z only; every other character stays as it is.
char16_t FoldAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// FoldAscii(c) != c holds exactly for A-Z, and every character from 0x80 up counts as part of a
// word.
bool IsWordChar(char16_t c) {
    return c == u'_' || (c >= u'0' && c <= u'9') || FoldAscii(c) != c || (c >= u'a' && c <= u'z') ||
           c >= 0x80;
}

} // namespace

bool LLargeFilePlainBuffer::FindInBuffer(const std::u16string& what, const LLargeFileFindFlags& flags,
                                         std::uint64_t line, std::uint64_t column, LLargeFileHit& hit) {
    if (what.empty() || flags.regularExpression || line >= m_lineStarts.size())
        return false;
    const auto same = [&flags](char16_t a, char16_t b) {
        return flags.matchCase ? a == b : FoldAscii(a) == FoldAscii(b);
    };
    // A column past the end of the text starts the search at the end.
    auto at = m_text.begin() + static_cast<std::ptrdiff_t>(
                                   std::min<std::uint64_t>(m_lineStarts[line] + column, m_text.size()));
    while (true) {
        at = std::search(at, m_text.end(), what.begin(), what.end(), same);
        if (at == m_text.end())
            return false;
        const std::size_t start = static_cast<std::size_t>(at - m_text.begin());
        const std::size_t end = start + what.size();
        const bool whole = !flags.wholeWord || ((start == 0 || !IsWordChar(m_text[start - 1])) &&
                                                (end == m_text.size() || !IsWordChar(m_text[end])));
        if (whole) {
            const auto next = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), start);
            hit.line = static_cast<std::uint64_t>(next - m_lineStarts.begin()) - 1;
            hit.column = start - m_lineStarts[hit.line];
            hit.length = what.size();
            return true;
        }
        ++at;
    }
}
