/*
 * Shows a very large text file through a window of its lines. LLargeFileTextCtrl holds only the
 * lines the shared LLargeFileViewerCore has loaded, while the LLineSelector gutter numbers and
 * scrolls the whole file. Scrolls, jumps, searches and encoding changes go to the core, and
 * ApplyTop then pushes the core's top line to the text and the gutter. Selections survive reloads
 * by being carried as file line and UTF-16 column pairs. Indexing, the edit-mode working copy and
 * saves run as host file work when the host starts a job, or here under a wait cursor otherwise,
 * and end in IndexEnded or FileWorkEnded.
 */
#include "explorer/ui/LQuorvinLineBasedParentWnd.h"

#include <algorithm>
#include <sys/stat.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "editor/core/LDocumentFile.h"
#include "engine/util/TextFiles.h"
#include "explorer/ui/LLineSelector.h"
#include "platform/FaultPoint.h"
#include "platform/UiHooks.h"
#include "platform/Utf.h"

namespace {

// Shown by BeginEditMode only when the host's TakeEditNotice returns true.
constexpr char16_t kEditNotice[] = u"A backup file is created on editing large documents.\nThis can take a "
                                   u"while depending on the size of the file.";
// Asked by EndEditMode when the text was modified in edit mode.
constexpr char16_t kUnsavedEdits[] =
    u"The changes made in edit mode are not saved.\n\nDo you want to save them?";
// Number of entries appended to the encoding box; ShowFileState shows no selection for any
// encoding outside 0 to this count minus one.
constexpr int kEncodingCount = 23;
const wxColour kEditButtonColour(0x6E, 0xB4, 0xFF);
const wxColour kSaveButtonColour(0xFF, 0xAA, 0xBE);

// Core text is UTF-16 and wx text is built from UTF-8; Wx and FromWx convert between the two.
wxString Wx(std::u16string_view text) {
    return wxString::FromUTF8(qv::U8(std::u16string(text)));
}

// The view is built from the buffer's data and length, so characters after an embedded zero are
// kept.
std::u16string FromWx(const wxString& text) {
    const wxScopedCharBuffer bytes = text.utf8_str();
    return qv::U16(std::string_view(bytes.data(), bytes.length()));
}

// Empty text shows nothing, so callers can pass a core message without checking it first.
void Tell(const std::u16string& text, qv::MessageKind kind = qv::MessageKind::Information) {
    if (!text.empty())
        qv::GetUiHooks().ShowMessage(text, u"", kind);
}

// Work done here, without a worker: nothing to report, nothing stops it.
class NoProgress final : public LLineDetectionCallBacks {
public:
    // Always asks the work to go on, so work run with this object has no way to be stopped.
    bool OnProgress(std::uint64_t) override { return true; }
};

// Gives 0 when stat fails; the size is only handed to the host with the work.
std::uint64_t FileSize(const std::u16string& path) {
    struct stat state = {};
    return ::stat(qv::PathToNative(path).c_str(), &state) == 0 ? static_cast<std::uint64_t>(state.st_size)
                                                               : 0;
}

} // namespace

// ---- the text component

LLargeFileTextCtrl::LLargeFileTextCtrl(wxWindow* parent, wxWindowID id)
    : wxStyledTextCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_THEME) {
    // The gutter scrolls the file; the component's own bar would only know the window of lines.
    SetUseVerticalScrollBar(false);
    // The component stores UTF-8 bytes, so its positions are byte offsets; PlaceOf and PositionOf
    // convert them to and from the core's UTF-16 columns.
    SetCodePage(wxSTC_CP_UTF8);
    SetWrapMode(wxSTC_WRAP_NONE);
    SetTabWidth(6);
    // Both margins are zero wide: line numbers come from the gutter, which knows the file's line
    // numbers rather than the buffer's.
    SetMarginWidth(1, 0);
    SetMarginWidth(0, 0);
    SetLexer(wxSTC_LEX_XML);
    const wxFont font(wxFontInfo(10).FaceName("DejaVu Sans Mono"));
    StyleSetFont(wxSTC_STYLE_DEFAULT, font);
    // Copies the default style's font to every style before the per-style colours below are set.
    StyleClearAll();
    StyleSetForeground(0, wxColour(0, 0, 0));
    StyleSetForeground(1, wxColour(0x82, 0x00, 0x14));
    StyleSetForeground(3, wxColour(0x00, 0x00, 0x96));
    StyleSetForeground(9, wxColour(0x00, 0x82, 0x00));
    StyleSetForeground(10, wxColour(0xB4, 0x00, 0x00));
    StyleSetForeground(12, wxColour(0x00, 0x64, 0x64));
    StyleSetForeground(13, wxColour(0x00, 0x64, 0x64));
    UsePopUp(wxSTC_POPUP_NEVER);
    // Stays read-only until UpdateEditControls allows typing in edit mode.
    SetReadOnly(true);
}

void LLargeFileTextCtrl::SetBufferText(const std::u16string& text, bool editable) {
    // m_filling is a counter, so nested fills still read as filling; OnUpdateUI and FollowTextTop
    // ignore scroll updates while IsFilling is true.
    ++m_filling;
    Freeze();
    // Read-only is lifted for the replacement and set again afterwards from editable.
    SetReadOnly(false);
    // Styled as it is drawn, not here: a search fills thousands of windows nobody sees.
    SetText(Wx(text));
    // The new text becomes an unmodified baseline with no undo history, so GetModify, and thus
    // HasUnsavedEdits, reports only changes typed after the fill.
    EmptyUndoBuffer();
    SetSavePoint();
    SetReadOnly(!editable);
    Thaw();
    --m_filling;
}

std::u16string LLargeFileTextCtrl::GetBufferText() const {
    return FromWx(GetText());
}

// Column is the UTF-16 length of the text from the line's start to the position. Example: on the
// line "é=1", the position just after "é=" is byte offset 3, and "é=" is 2 UTF-16 units, so the
// column is 2.
void LLargeFileTextCtrl::PlaceOf(int position, std::uint64_t& line, std::uint64_t& column) const {
    auto* self = const_cast<LLargeFileTextCtrl*>(this);
    const int bufferLine = LineFromPosition(position);
    // A negative line from the component is clamped to 0.
    line = static_cast<std::uint64_t>(std::max(bufferLine, 0));
    // Counted in UTF-16 units, as the core's columns are.
    column = FromWx(self->GetTextRange(PositionFromLine(bufferLine), position)).size();
}

// The inverse of PlaceOf. A line at or past the buffer's line count gives the end of the text.
// Otherwise the first column UTF-16 units of the line are measured in UTF-8 bytes. Example: on
// "é=1", column 2 takes "é=", which is 3 bytes, so the result is start+3. Column 10 takes the
// whole line and is clamped to the line's end.
int LLargeFileTextCtrl::PositionOf(std::uint64_t line, std::uint64_t column) const {
    const int lines = GetLineCount();
    if (line >= static_cast<std::uint64_t>(lines))
        return GetLength();
    const int start = PositionFromLine(static_cast<int>(line));
    const int end = GetLineEndPosition(static_cast<int>(line));
    const std::u16string text = FromWx(const_cast<LLargeFileTextCtrl*>(this)->GetTextRange(start, end));
    const std::string before = qv::U8(text.substr(0, std::min<std::uint64_t>(column, text.size())));
    return std::min(start + static_cast<int>(before.size()), end);
}

// Searches only the loaded lines, starting at line and column. The hit is given in buffer lines,
// with the column and length counted in UTF-16 units.
bool LLargeFileTextCtrl::FindInBuffer(const std::u16string& what, const LLargeFileFindFlags& flags,
                                      std::uint64_t line, std::uint64_t column, LLargeFileHit& hit) {
    // An empty pattern never matches.
    if (what.empty())
        return false;
    // The editor's own search (LTextSearch), so a pattern means the same here as there.
    LFindSettings settings;
    settings.m_findText = what;
    settings.m_matchCase = flags.matchCase;
    settings.m_matchWholeWord = flags.wholeWord;
    settings.m_useRegularExpression = flags.regularExpression;
    LTextSearch search(settings);
    LStcFindBuffer buffer;
    buffer.SetComponent(this);
    LTextMatch match;
    // Any result other than Found, including an invalid pattern, is reported as no hit.
    if (search.FindFrom(buffer, PositionOf(line, column), match) != LTextSearchResult::Found)
        return false;
    const int start = static_cast<int>(match.Start());
    const int end = static_cast<int>(match.End());
    PlaceOf(start, hit.line, hit.column);
    // The match's byte range is converted to a UTF-16 length, the unit GoToLine and FindText pass
    // back to PositionOf.
    hit.length = FromWx(GetTextRange(start, end)).size();
    return true;
}

// ---- the window

LQuorvinLineBasedParentWnd::LQuorvinLineBasedParentWnd(wxWindow* parent, wxWindowID id,
                                                       LLargeFileViewerHost* host, bool editingEnabled)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL), m_host(host),
      m_editingEnabled(editingEnabled), m_rowTop(editingEnabled ? 4 : 22) {
    // Controls are placed from m_rowTop. When editing is disabled, the 20-pixel path field stands
    // at y 2, so the row starts at 22; without the path field it starts at 4.
    CreateControls();
    // The char hook sees keys before the children do, which lets F3 and Ctrl+Home/End be handled
    // for the whole window.
    Bind(wxEVT_SIZE, &LQuorvinLineBasedParentWnd::OnSize, this);
    Bind(wxEVT_CHAR_HOOK, &LQuorvinLineBasedParentWnd::OnCharHook, this);
}

LQuorvinLineBasedParentWnd::~LQuorvinLineBasedParentWnd() {
    // The worker scans, copies or saves this window's file: it must let go of it first (a save
    // stopped here leaves the file as it was, one past its point of no return completes). One
    // that does not in time keeps the core, which closes its file when the worker is done.
    bool released = true;
    if (m_indexJob != 0 && m_host)
        released = m_host->CancelFileWork(m_indexJob);
    if (m_workJob != 0 && m_host)
        released = m_host->CancelFileWork(m_workJob) && released;
    m_indexJob = m_workJob = 0;
    if (released)
        m_core->CloseFile();
    // m_buffer, on which LetGoOfCore builds cores, no longer points at the text component, a child
    // window that wx destroys after this body.
    m_buffer.text = nullptr;
}

void LQuorvinLineBasedParentWnd::CreateControls() {
    // The path field exists only in a viewer without editing; LayOut checks for it before resizing
    // it.
    if (!m_editingEnabled) {
        m_pathField =
            new wxTextCtrl(this, kPathId, wxString(), wxPoint(2, 2), wxSize(798, 20), wxTE_READONLY);
        m_pathField->SetMaxLength(500);
    }
    const int t = m_rowTop;
    // Wide enough for "Lines: 1.234.567.890".
    const int countWidth = GetTextExtent("Lines: 0.000.000.000").x + 12;
    m_lineCount = new wxStaticText(this, wxID_ANY, wxString(), wxPoint(2, t + 3), wxSize(countWidth, 18));
    m_encodingLabel =
        new wxStaticText(this, wxID_ANY, "Use encoding:", wxPoint(2 + countWidth + 8, t + 3), wxDefaultSize);
    const wxRect label = m_encodingLabel->GetRect();
    // Placed just right of the label, and 2 pixels above the row so that its taller box lines up
    // with the labels' text.
    m_encoding = new wxChoice(this, kEncodingId, wxPoint(label.GetRight() + 6, t - 2), wxSize(170, -1));
    // The entry index is the encoding code: ShowFileState selects by EncodingFromCodePage, and
    // OnEncoding maps the index back with CodePageFromEncoding.
    for (int code = 0; code < kEncodingCount; ++code)
        m_encoding->Append(Wx(GetEncodingDisplayName(code)));
    const wxRect box = m_encoding->GetRect();
    m_lineEnding =
        new wxStaticText(this, wxID_ANY, wxString(), wxPoint(box.GetRight() + 40, t + 3), wxSize(160, 18));
    // Matches the encoding box's height; LayOut moves the button to the right edge of the row.
    m_editButton =
        new wxButton(this, kEditButtonId, "Start editing", wxDefaultPosition, wxSize(110, box.height));
    m_editButton->SetBackgroundColour(kEditButtonColour);
    // Hidden unless editing is enabled, and disabled until UpdateEditControls finds an open file.
    m_editButton->Show(m_editingEnabled);
    m_editButton->Disable();
    // The gutter and the text start 3 pixels below the encoding box; their sizes here are replaced
    // by LayOut.
    const int top = box.GetBottom() + 3;
    m_gutter = new LLineSelector(this, kGutterId, wxPoint(2, top), wxSize(130, 100));
    // The gutter reports to this window, which handles its scroll, jump, line-height and click
    // calls.
    m_gutter->SetEvents(this);
    m_text = new LLargeFileTextCtrl(this, kTextId);
    m_text->SetPosition(wxPoint(134, top));
    // Gives m_buffer the text component, so cores built on m_buffer fill and read this component.
    m_buffer.text = m_text;
    SetComponent(m_text);
    // The encoding box stays off until ShowFileState enables it for an open file.
    m_encoding->Disable();
    m_encodingLabel->Disable();

    // The text's scroll updates drive FollowTextTop and the status line. Its save-point,
    // character, context-menu and focus events feed edit mode, the host's menu and the position
    // status.
    m_encoding->Bind(wxEVT_CHOICE, &LQuorvinLineBasedParentWnd::OnEncoding, this);
    m_editButton->Bind(wxEVT_BUTTON, &LQuorvinLineBasedParentWnd::OnEditButton, this);
    m_text->Bind(wxEVT_STC_UPDATEUI, &LQuorvinLineBasedParentWnd::OnUpdateUI, this);
    m_text->Bind(wxEVT_STC_SAVEPOINTLEFT, &LQuorvinLineBasedParentWnd::OnSavePoint, this);
    m_text->Bind(wxEVT_STC_SAVEPOINTREACHED, &LQuorvinLineBasedParentWnd::OnSavePoint, this);
    m_text->Bind(wxEVT_STC_CHARADDED, &LQuorvinLineBasedParentWnd::OnCharAdded, this);
    m_text->Bind(wxEVT_CONTEXT_MENU, &LQuorvinLineBasedParentWnd::OnContextMenu, this);
    m_text->Bind(wxEVT_SET_FOCUS, &LQuorvinLineBasedParentWnd::OnTextFocus, this);
}

// Example: with an 800x600 client and a box bottom of 27, top is 30 and bottom is 596. The gutter
// covers x 2 to 132, and the text starts at x 134 with a width of 800-4-134 = 662. Both are kept
// at least 20 pixels high.
void LQuorvinLineBasedParentWnd::LayOut() {
    const wxSize client = GetClientSize();
    if (m_pathField)
        m_pathField->SetSize(std::max(client.x - 6, 50), -1);
    const wxRect box = m_encoding->GetRect();
    const int top = box.GetBottom() + 3;
    const int bottom = std::max(client.y - 4, top + 20);
    m_gutter->SetSize(2, top, 130, bottom - top);
    m_text->SetSize(134, top, std::max(client.x - 4 - 134, 20), bottom - top);
    if (m_editingEnabled)
        m_editButton->SetPosition(wxPoint(std::max(client.x - 4 - m_editButton->GetSize().x, 0), box.y));
    // A new height changes how many lines fit, so the core and the gutter are told again.
    UpdateLineMetrics();
}

void LQuorvinLineBasedParentWnd::OnSize(wxSizeEvent& event) {
    LayOut();
    event.Skip();
}

void LQuorvinLineBasedParentWnd::UpdateLineMetrics() {
    // At least one screen line is reported, even for a window too small to show one.
    const int lines = m_text->LinesOnScreen();
    m_core->SetScreenLines(static_cast<std::uint64_t>(std::max(lines, 1)));
    m_gutter->GetCore().SetTopLine(m_core->GetGutterTopLine());
    // The gutter is given a line count of at least 1, even for an empty or closed file.
    m_gutter->SetLineCount(std::max<std::uint64_t>(m_core->GetGutterLineCount(), 1));
    m_gutter->SetTopLine(m_core->GetGutterTopLine());
}

void LQuorvinLineBasedParentWnd::ApplyFont(const wxFont& font) {
    // Every one of the 128 style numbers gets the font, so text in every style is measured with
    // the same line height.
    for (int style = 0; style < 128; ++style)
        m_text->StyleSetFont(style, const_cast<wxFont&>(font));
    m_text->Refresh();
    // The font changes the line height, and with it the lines on screen, so the core and the
    // gutter are told again.
    UpdateLineMetrics();
}

bool LQuorvinLineBasedParentWnd::OpenFile(const std::u16string& path) {
    // The close can be refused when the user cancels the unsaved-edits question, and then the
    // current file stays open.
    if (!CloseFile(true))
        return false;
    m_path = path;
    if (m_pathField)
        m_pathField->SetValue(Wx(path));
    m_lineCount->SetLabel(wxString());
    m_lineEnding->SetLabel(wxString());
    m_encoding->Disable();
    m_encodingLabel->Disable();
    m_editButton->Disable();
    // The size is only handed to the host with the work.
    const std::uint64_t size = FileSize(path);
    // The lambda holds its own reference to the core, so a worker keeps that core alive even after
    // LetGoOfCore replaces m_core.
    std::shared_ptr<LLargeFileViewerCore> core = m_core;
    LLargeFileViewerHost::Work work = [core, path](LLineDetectionCallBacks& progress) {
        return core->IndexFile(path, &progress);
    };
    if (m_host) {
        m_host->ShowProgress(0);
        m_indexJob = m_host->StartFileWork(
            u"Large file indexing", size, work, [this](int percent) { m_host->ShowProgress(percent); },
            [this](bool indexed, bool stopped) {
                // The job id is cleared before IndexEnded, which may start new file work for a
                // pending restore.
                m_indexJob = 0;
                IndexEnded(indexed, stopped);
            });
        // The work was started: true means the scan began, and its result arrives later in
        // IndexEnded.
        if (m_indexJob != 0)
            return true;
    }
    // No worker to be had: the scan runs here.
    m_indexingHere = true;
    bool indexed = false;
    {
        qv::WaitCursor wait;
        indexed = m_core->IndexFile(path, nullptr);
    }
    m_indexingHere = false;
    IndexEnded(indexed, false);
    // Here the return value is the scan's own result.
    return indexed;
}

void LQuorvinLineBasedParentWnd::IndexEnded(bool indexed, bool stopped) {
    if (m_host)
        m_host->ShowProgress(-1);
    // The file counts as opened only if the scan succeeded and the core could show the indexed
    // lines.
    bool ok = indexed && m_core->ShowIndexedFile();
    if (!ok) {
        // A scan the user stopped ends without a message. Otherwise the core's error is shown, or
        // the file's error when the core has none.
        if (!stopped)
            Tell(m_core->GetErrorText().empty() ? m_core->GetFile().GetErrorText() : m_core->GetErrorText(),
                 qv::MessageKind::Error);
        m_core->CloseFile();
        m_text->SetBufferText(std::u16string(), false);
    }
    ShowFileState();
    if (ok)
        m_gutter->SetFocus();
    if (m_host)
        m_host->OnFileOpened(*this, ok);
    // A restore queued by RestoreEdits while indexing goes on only if the file opened; otherwise
    // its callback is told it failed.
    if (m_restore) {
        if (ok)
            ContinueRestore();
        else
            EndRestore(false, std::u16string());
    }
}

bool LQuorvinLineBasedParentWnd::CloseFile(bool mayCancel) {
    // Running work is ended first: a save is let finish, and a copy is stopped.
    EndFileWorkNow();
    m_restore.reset();
    // A pending restore is dropped without its callback being called.
    m_restoreDone = nullptr;
    // With mayCancel false, EndEditMode always returns true, so only a close that may be cancelled
    // can be refused here.
    if (m_core->IsEditMode() && !EndEditMode(mayCancel))
        return false;
    if (m_indexJob != 0 && m_host) {
        // An index job that will not let go keeps the old core; the window takes a fresh one, so
        // the CloseFile below acts on the new core.
        if (!m_host->CancelFileWork(m_indexJob))
            LetGoOfCore();
        m_host->ShowProgress(-1);
    }
    m_indexJob = 0;
    m_core->CloseFile();
    m_path.clear();
    m_text->SetBufferText(std::u16string(), false);
    ShowFileState();
    return true;
}

void LQuorvinLineBasedParentWnd::ShowFileState() {
    const bool open = m_core->IsOpen();
    if (open) {
        m_lineCount->SetLabel(Wx(m_core->GetLineCountLabel()));
        m_lineEnding->SetLabel(Wx(m_core->GetLineEndingLabel()));
        const LTextEncoding encoding = EncodingFromCodePage(m_core->GetFile().GetCodePage());
        // An encoding outside the box's entries leaves no entry selected.
        m_encoding->SetSelection(encoding >= 0 && encoding < kEncodingCount ? encoding : wxNOT_FOUND);
    } else {
        m_lineCount->SetLabel(wxString());
        m_lineEnding->SetLabel(wxString());
        m_encoding->SetSelection(wxNOT_FOUND);
    }
    // The edit controls, the metrics and the top are refreshed last, after the labels.
    UpdateEditControls();
    UpdateLineMetrics();
    ApplyTop();
}

void LQuorvinLineBasedParentWnd::UpdateEditControls() {
    const bool open = HasFile();
    const bool busy = IsBusy();
    const bool editing = m_core->IsEditMode();
    // A search takes no other input: the box would look as if it did.
    m_encoding->Enable(open && !editing && !m_searching);
    m_encodingLabel->Enable(m_encoding->IsEnabled());
    if (busy) {
        // The copy or the save runs: the button cancels it while that is still safe.
        m_editButton->SetLabel("Cancel");
        // Cancel is offered only once per run, and only while the file reports that it still heeds
        // a stop.
        m_editButton->Enable(m_editingEnabled && !m_cancelAsked && m_core->GetFile().HeedsStop());
    } else {
        // Without a file the button stays disabled, and it is also off while a search runs.
        m_editButton->Enable(open && m_editingEnabled && !m_searching);
        m_editButton->SetLabel(editing ? "Save changes" : "Start editing");
    }
    m_editButton->SetBackgroundColour(editing ? kSaveButtonColour : kEditButtonColour);
    // Typing waits for the work: the bytes being saved are the buffer's.
    m_text->SetReadOnly(!editing || busy);
    if (editing && !busy) {
        const std::u16string end = m_core->GetTypedLineEnd();
        // Typed line breaks follow the core's choice: "\r" gives CR, "\r\n" gives CRLF, and
        // anything else gives LF.
        m_text->SetEOLMode(end == u"\r" ? wxSTC_EOL_CR : end == u"\r\n" ? wxSTC_EOL_CRLF : wxSTC_EOL_LF);
    }
}

void LQuorvinLineBasedParentWnd::ApplyTop() {
    // m_scrolling makes OnUpdateUI ignore the scroll update this move causes.
    m_scrolling = true;
    m_text->SetFirstVisibleLine(static_cast<int>(m_core->GetTop()));
    // The component may stop short of the asked line (its last screen).
    m_core->SetTop(static_cast<std::uint64_t>(std::max(m_text->GetFirstVisibleLine(), 0)));
    m_scrolling = false;
    if (m_core->IsEditMode())
        m_gutter->SetLineCount(std::max<std::uint64_t>(m_core->GetGutterLineCount(), 1));
    // The gutter's top is read from the core after the core learns where the text actually
    // stopped.
    m_gutter->SetTopLine(m_core->GetGutterTopLine());
}

LQuorvinLineBasedParentWnd::FileSelection LQuorvinLineBasedParentWnd::TakeSelection() const {
    FileSelection selection;
    const std::uint64_t first = m_core->GetFirstLoadedLine();
    m_text->PlaceOf(m_text->GetAnchor(), selection.anchorLine, selection.anchorColumn);
    m_text->PlaceOf(m_text->GetCurrentPos(), selection.caretLine, selection.caretColumn);
    selection.anchorLine += first;
    selection.caretLine += first;
    return selection;
}

void LQuorvinLineBasedParentWnd::RestoreSelection(const FileSelection& selection) {
    const std::uint64_t first = m_core->GetFirstLoadedLine();
    const std::uint64_t end = first + m_core->GetBufferLineCount();
    // Both ends must fall in the loaded window, from first up to first plus the buffer's line
    // count; otherwise the selection is left as the reload set it.
    const auto inside = [&](std::uint64_t line) { return line >= first && line < end; };
    if (!inside(selection.anchorLine) || !inside(selection.caretLine))
        return;
    // Anchor and caret without scrolling the caret into view: the view's top is the core's.
    m_text->SetAnchor(m_text->PositionOf(selection.anchorLine - first, selection.anchorColumn));
    m_text->SetCurrentPos(m_text->PositionOf(selection.caretLine - first, selection.caretColumn));
}

// m_scrolling stops scrolls from re-entering while the core or ApplyTop moves the text. The
// shorter-file check comes first, so the core scrolls over the file's current length.
void LQuorvinLineBasedParentWnd::OnScroll(int kind, bool forward, std::uint64_t line) {
    if (m_scrolling || !HasFile())
        return;
    FollowShorterFile();
    const FileSelection selection = TakeSelection();
    m_scrolling = true;
    std::u16string message;
    const LLargeFileScrollDecision decision = m_core->Scroll(kind, forward, line, message);
    m_scrolling = false;
    // The selection is put back only when the core reloaded the buffer, which lost the component's
    // selection.
    if (decision.action == LLargeFileScrollAction::MoveBuffer)
        RestoreSelection(selection);
    ApplyTop();
    Tell(message);
}

void LQuorvinLineBasedParentWnd::OnJumpToLine(std::uint64_t line) {
    if (line > 0)
        OnScroll(kScrollTopOrBottom, true, line);
}

int LQuorvinLineBasedParentWnd::GetLineHeight(std::uint64_t) {
    // The parameter is unused: without wrapping and with one font for all styles, the first line's
    // height serves for every line, and it is never less than 1.
    return std::max(m_text->TextHeight(0), 1);
}

void LQuorvinLineBasedParentWnd::OnLineClicked(int, int) {}

void LQuorvinLineBasedParentWnd::OnUpdateUI(wxStyledTextEvent& event) {
    // While work runs, the view moves only inside the loaded lines: the core's top and the gutter
    // follow the text directly, with no load.
    if ((event.GetUpdated() & wxSTC_UPDATE_V_SCROLL) && IsBusy() && !m_scrolling && !m_text->IsFilling()) {
        // The file is the worker's: the view moves inside the lines loaded, the gutter follows.
        m_core->SetTop(static_cast<std::uint64_t>(std::max(m_text->GetFirstVisibleLine(), 0)));
        m_gutter->SetTopLine(m_core->GetGutterTopLine());
    } else if (event.GetUpdated() & wxSTC_UPDATE_V_SCROLL) {
        // The update comes from inside the text's paint: loading lines there (and a message
        // that it may not) would draw again inside it.
        if (!m_scrolling && !m_text->IsFilling() && HasFile() && !m_topFollowQueued) {
            // Only one follow is queued at a time; FollowTextTop clears the flag when it runs.
            m_topFollowQueued = true;
            CallAfter(&LQuorvinLineBasedParentWnd::FollowTextTop);
        }
    }
    // Content and selection changes refresh the host's position status.
    if ((event.GetUpdated() & (wxSTC_UPDATE_CONTENT | wxSTC_UPDATE_SELECTION)) && m_host && HasFile())
        m_host->ShowPositionStatus(*this, GetStatusText());
}

void LQuorvinLineBasedParentWnd::FollowTextTop() {
    m_topFollowQueued = false;
    // The state may have changed since the call was queued, so the same conditions are checked
    // again.
    if (m_scrolling || m_text->IsFilling() || !HasFile() || IsBusy())
        return;
    const std::uint64_t top = static_cast<std::uint64_t>(std::max(m_text->GetFirstVisibleLine(), 0));
    m_core->SetTop(top);
    OnScroll(kScrollTopOrBottom, true, m_core->GetFirstLoadedLine() + top + 1);
    m_core->SetTopAtLastLoad(m_core->GetTop());
}

void LQuorvinLineBasedParentWnd::OnCharAdded(wxStyledTextEvent& event) {
    // Skipped first, so the component's own handling of the character still runs.
    event.Skip();
    // A typed line break keeps the line's indentation, as in the text view.
    const int key = event.GetKey();
    if (m_core->IsEditMode() && (key == '\n' || key == '\r'))
        AutoIndentNewLine();
}

void LQuorvinLineBasedParentWnd::OnSavePoint(wxStyledTextEvent& event) {
    event.Skip(); // the document view follows it too
}

std::u16string LQuorvinLineBasedParentWnd::GetStatusText() const {
    // The core receives the UTF-16 line and column and also the byte offset from the line's start.
    // Example: on "é=1" with the caret after "é", it receives column 1 and byte offset 2.
    const int position = m_text->GetCurrentPos();
    std::uint64_t line = 0, column = 0;
    m_text->PlaceOf(position, line, column);
    const int start = m_text->PositionFromLine(static_cast<int>(line));
    return m_core->GetStatusText(line, column, static_cast<std::uint64_t>(std::max(position - start, 0)));
}

bool LQuorvinLineBasedParentWnd::GoToLine(std::uint64_t line, std::uint64_t column, std::int64_t length,
                                          std::u16string& message) {
    // The message is cleared, so a false return with an empty message means no file is open.
    message.clear();
    if (!HasFile())
        return false;
    FollowShorterFile();
    std::uint64_t bufferLine = 0;
    m_scrolling = true;
    const bool shown = m_core->GoToLine(
        std::min(line, m_core->GetLineCount() ? m_core->GetLineCount() - 1 : 0), bufferLine, message);
    m_scrolling = false;
    // A refusal fails only when it carries a message; without one, the view still shows the
    // result.
    if (!shown && !message.empty())
        return false;
    ApplyTop();
    const int start = m_text->PositionFromLine(static_cast<int>(bufferLine));
    const int lineEnd = m_text->GetLineEndPosition(static_cast<int>(bufferLine));
    int from = m_text->PositionOf(bufferLine, column);
    int to = lineEnd;
    // A length of 0 or more selects that many UTF-16 units from the column; a negative length
    // selects to the line's end.
    if (length >= 0)
        to = m_text->PositionOf(bufferLine, column + static_cast<std::uint64_t>(length));
    else if (from > lineEnd)
        from = start;
    // to is never placed before from, so the selection is never reversed.
    m_text->SetSelection(from, std::max(from, to));
    if (m_core->IsEditMode())
        m_text->SetFocus();
    return true;
}

bool LQuorvinLineBasedParentWnd::OnSearchProgress(int percent) {
    // The gutter numbers the window of lines the search has reached.
    m_gutter->SetTopLine(m_core->GetGutterTopLine(), false);
    // Without a host the search always goes on; with one, the host's pump answer is returned.
    return !m_host || m_host->PumpSearchRun(percent);
}

LLargeFileFindOutcome LQuorvinLineBasedParentWnd::FindText(const std::u16string& text,
                                                           const LLargeFileFindFlags& flags, bool fromCaret) {
    // m_searching prevents a second search started from events pumped during the first.
    if (text.empty() || !HasFile() || m_searching)
        return LLargeFileFindOutcome::Nothing;
    FollowShorterFile();
    if (flags.regularExpression) {
        // A pattern that does not compile is said at once, not after reading the whole file.
        LFindSettings settings;
        settings.m_findText = text;
        settings.m_useRegularExpression = true;
        // The pattern is compiled once here, so a bad pattern warns before the core reads any
        // lines.
        if (const LTextSearch search(settings); !search.IsValid()) {
            Tell(search.GetError(), qv::MessageKind::Warning);
            return LLargeFileFindOutcome::Nothing;
        }
    }
    std::uint64_t line = 0, column = 0;
    // caretOnly means the search starts at a bare caret, with no selection; a search from the
    // caret starts at the selection's end.
    const bool caretOnly = fromCaret && m_text->GetSelectionStart() == m_text->GetSelectionEnd();
    if (fromCaret)
        m_text->PlaceOf(m_text->GetSelectionEnd(), line, column);
    // The caret's file line, used to tell whether an empty match stands at the caret.
    const std::uint64_t caretLine = m_core->GetFirstLoadedLine() + line;
    // With the search flag set, UpdateEditControls turns off the encoding box and the edit button
    // for the run.
    m_searching = true;
    UpdateEditControls();
    if (m_host)
        m_host->BeginSearchRun();
    // The core moves the window of lines during the search; m_scrolling keeps those moves from
    // being followed as user scrolls.
    m_scrolling = true;
    LLargeFileFindResult result = m_core->Find(text, flags, fromCaret, line, column, this);
    // An empty match (a pattern such as ^) where the caret stands moves on a character, as in
    // the editor, so that Find next goes on.
    if (caretOnly && result.outcome == LLargeFileFindOutcome::Found && result.hit.length == 0 &&
        m_core->GetFirstLoadedLine() + result.hit.line == caretLine && result.hit.column == column) {
        // Example: "^" with the caret at column 0 finds an empty match at the caret. The search
        // starts again one character on, at column 1, and the next match is the start of the next
        // line.
        const int at = m_text->PositionOf(result.hit.line, result.hit.column);
        m_text->PlaceOf(m_text->PositionAfter(at), line, column);
        result = m_core->Find(text, flags, true, line, column, this);
    }
    m_scrolling = false;
    if (m_host)
        m_host->EndSearchRun();
    m_searching = false;
    UpdateEditControls();
    ApplyTop();
    // The hit is in buffer lines of the window the search ended in, so it is selected only after
    // ApplyTop.
    if (result.outcome == LLargeFileFindOutcome::Found) {
        const int from = m_text->PositionOf(result.hit.line, result.hit.column);
        const int to = m_text->PositionOf(result.hit.line, result.hit.column + result.hit.length);
        m_text->SetSelection(from, to);
    } else {
        Tell(result.message);
    }
    return result.outcome;
}

bool LQuorvinLineBasedParentWnd::SetCodePage(std::uint32_t codePage) {
    if (!HasFile())
        return false;
    // The selection is taken in file coordinates before the core reloads the lines in the new code
    // page.
    const FileSelection selection = TakeSelection();
    if (!m_core->SetCodePage(codePage))
        return false;
    RestoreSelection(selection);
    ApplyTop();
    ShowFileState();
    return true;
}

bool LQuorvinLineBasedParentWnd::FollowShorterFile() {
    // A search pumps events while it moves the window of lines itself.
    if (!HasFile() || m_searching)
        return false;
    m_scrolling = true;
    // The core reports whether the file became shorter than the view and it cut the view short.
    const bool cut = m_core->FollowShorterFile();
    m_scrolling = false;
    if (!cut)
        return false;
    ShowFileState();
    if (m_host)
        m_host->SetStatusMessage(LLargeFileViewerCore::GetCutShortText());
    return true;
}

void LQuorvinLineBasedParentWnd::OnEncoding(wxCommandEvent&) {
    const int selection = m_encoding->GetSelection();
    // A failed change, or no selection, makes ShowFileState select the code page in use again.
    if (selection == wxNOT_FOUND || !SetCodePage(CodePageFromEncoding(selection)))
        ShowFileState(); // the box shows the code page in use again
}

bool LQuorvinLineBasedParentWnd::HasUnsavedEdits() const {
    // GetModify is measured from the last fill or save point, so only typed changes count.
    return m_core->IsEditMode() && m_text->GetModify();
}

bool LQuorvinLineBasedParentWnd::BeginEditMode() {
    // Requires an open file, editing enabled and no edit mode yet.
    if (!HasFile() || !m_editingEnabled || m_core->IsEditMode())
        return false;
    if (m_host && m_host->TakeEditNotice())
        Tell(kEditNotice);
    std::u16string message;
    if (!m_core->PrepareEditMode(message)) {
        Tell(message, qv::MessageKind::Warning);
        return false;
    }
    if (m_host)
        m_host->SetStatusMessage(u"Writing backup for edit mode...");
    std::shared_ptr<LLargeFileViewerCore> core = m_core;
    // Returns true once the copy has started or run here; edit mode begins or fails in
    // FileWorkEnded.
    StartFileWork(FileWork::Copy, u"Large file edit mode", FileSize(m_path),
                  [core](LLineDetectionCallBacks& progress) { return core->MakeWorkingCopy(&progress); });
    return true;
}

bool LQuorvinLineBasedParentWnd::SaveChanges(bool wait) {
    if (!m_core->IsEditMode() || IsBusy())
        return false;
    // The rename would replace a read-only file like any other: the user says whether it may.
    const std::u16string& path = m_core->GetPath();
    // A No answer, or a closed dialog, keeps the edits unsaved and edit mode on.
    if (IsReadOnlyFile(path) && !qv::GetUiHooks().AskYesNo(ReadOnlySaveQuestion(path), u"", false)) {
        m_text->SetFocus();
        return false;
    }
    const std::u16string text = m_text->GetBufferText();
    LLargeFileSaveResult result;
    bool ready = m_core->PrepareSave(text, false, result);
    // An overwrite question is asked at most once; a Yes prepares again with overwrite allowed.
    if (!ready && result.outcome == LLargeFileSaveOutcome::AskOverwrite) {
        if (!qv::GetUiHooks().AskYesNo(result.message, u"", false))
            return false;
        ready = m_core->PrepareSave(text, true, result);
    }
    if (!ready) {
        Tell(result.message, qv::MessageKind::Error);
        m_text->SetFocus();
        return false;
    }
    if (m_host) {
        m_host->SetStatusMessage(u"Saving changes...");
        m_host->OnSaveRunning(*this, true);
    }
    m_lastSaveDone = false;
    std::shared_ptr<LLargeFileViewerCore> core = m_core;
    // landed runs inside the work, right after a successful write and before the result returns.
    std::function<void()> landed = m_host ? m_host->TakeSaveLandedWork(*this) : std::function<void()>();
    StartFileWork(FileWork::Save, u"Large file save", m_core->GetSaveWork(),
                  [core, landed](LLineDetectionCallBacks& progress) {
                      // Waits while the named test hold is in place, leaving early when progress
                      // asks the work to stop.
                      qv::WaitWhileTestHeld("QV_HOLD_LARGE_FILE_SAVES",
                                            [&] { return !progress.OnProgress(0); });
                      const bool written = core->WriteSave(&progress);
                      if (written && landed)
                          landed();
                      return written;
                  });
    // Work that ran here has already passed through FileWorkEnded, which set m_lastSaveDone.
    if (!IsBusy())
        return m_lastSaveDone;
    // Without wait, true means only that the save started.
    if (!wait)
        return true;
    // EndFileWorkNow lets a save finish, so its result is known afterwards.
    EndFileWorkNow();
    return m_lastSaveDone;
}

void LQuorvinLineBasedParentWnd::StartFileWork(FileWork kind, const std::u16string& title, std::uint64_t size,
                                               LLargeFileViewerHost::Work work) {
    m_work = kind;
    // The cancel request starts cleared for each run, so Cancel can be asked once per run.
    m_cancelAsked = false;
    if (m_host) {
        m_host->ShowProgress(0);
        m_workJob = m_host->StartFileWork(
            title, size, work,
            [this](int percent) {
                m_host->ShowProgress(percent);
                // The edit button's enabled state is rechecked as progress arrives, because
                // HeedsStop can change during the work.
                UpdateEditControls(); // Cancel stays while the work heeds it
            },
            [this, kind](bool done, bool) {
                m_workJob = 0;
                FileWorkEnded(kind, done);
            });
        if (m_workJob != 0) {
            UpdateEditControls();
            return;
        }
    }
    // No worker to be had: the work runs here.
    m_workingHere = true;
    UpdateEditControls();
    bool done = false;
    {
        qv::WaitCursor wait;
        NoProgress progress;
        done = work(progress);
    }
    m_workingHere = false;
    FileWorkEnded(kind, done);
}

void LQuorvinLineBasedParentWnd::FileWorkEnded(FileWork kind, bool done) {
    m_work = FileWork::None;
    m_cancelAsked = false;
    if (m_host) {
        m_host->ShowProgress(-1);
        m_host->SetStatusMessage({});
    }
    // The selection is taken before the core reloads lines, then put back where it still falls
    // inside the window.
    const FileSelection selection = TakeSelection();
    if (kind == FileWork::Copy) {
        std::u16string message;
        m_scrolling = true;
        m_core->FinishEditMode(done, message);
        m_scrolling = false;
        RestoreSelection(selection);
        ShowFileState();
        if (m_restore) {
            // The kept text replaces the loaded lines only once edit mode has begun. A failed copy
            // ends the restore with the core's message.
            if (m_core->IsEditMode()) {
                // The kept text over the lines it stands for, as typed: not saved.
                m_text->SetText(Wx(m_restore->text));
                m_text->GotoPos(0);
                EndRestore(true, std::u16string());
            } else {
                EndRestore(false, message);
            }
            m_text->SetFocus();
            return;
        }
        Tell(message, qv::MessageKind::Warning);
        m_text->SetFocus();
        return;
    }
    m_scrolling = true;
    const LLargeFileSaveResult result = m_core->FinishSave(done);
    m_scrolling = false;
    RestoreSelection(selection);
    const bool saved = result.outcome == LLargeFileSaveOutcome::Saved;
    m_lastSaveDone = saved;
    if (m_host)
        m_host->OnSaveRunning(*this, false);
    // After a failed save that left edit mode on, only the controls are refreshed, so the loaded
    // text is not reset.
    if (saved || !m_core->IsEditMode())
        ShowFileState(); // saved, or nothing left to edit: the window shows the file as it is
    else
        UpdateEditControls();
    Tell(result.message, saved ? qv::MessageKind::Information : qv::MessageKind::Error);
    if (saved && m_host)
        m_host->OnFileSaved(*this);
    m_text->SetFocus();
}

void LQuorvinLineBasedParentWnd::EndFileWorkNow() {
    // Does nothing without a running job or without a host.
    if (m_workJob == 0 || !m_host)
        return;
    qv::WaitCursor wait;
    // A save the user asked for is let finish.
    if (m_work != FileWork::Copy) {
        // Waits for the save to end.
        m_host->FinishFileWork(m_workJob, false);
        return;
    }
    // A copy is only begun: stopped. One that does not stop in time is left to its worker, and
    // the window goes on without the file.
    m_host->StopFileWork(m_workJob);
    // True means the stopped copy ended in time and FileWorkEnded handled it.
    if (m_host->FinishFileWork(m_workJob, true))
        return;
    // The job is forgotten here, since its end is no longer awaited, and the view shows no file.
    m_workJob = 0;
    m_work = FileWork::None;
    m_cancelAsked = false;
    m_host->ShowProgress(-1);
    m_host->SetStatusMessage({});
    LetGoOfCore();
    m_path.clear();
    m_text->SetBufferText(std::u16string(), false);
    ShowFileState();
}

void LQuorvinLineBasedParentWnd::LetGoOfCore() {
    // The old core stays with the worker that still uses it and goes when that worker is done.
    m_core = std::make_shared<LLargeFileViewerCore>(m_buffer);
}

void LQuorvinLineBasedParentWnd::CancelFileWork() {
    // Only one stop request is sent per run; m_cancelAsked keeps the Cancel button disabled until
    // the run ends.
    if (m_workJob == 0 || !m_host || m_cancelAsked)
        return;
    m_cancelAsked = true;
    m_host->StopFileWork(m_workJob);
    UpdateEditControls();
}

bool LQuorvinLineBasedParentWnd::EndEditMode(bool mayCancel) {
    EndFileWorkNow();
    if (!m_core->IsEditMode())
        return true;
    // Without typed changes, edit mode ends with no question.
    if (m_text->GetModify()) {
        bool save = false;
        if (mayCancel) {
            const qv::Answer answer = qv::GetUiHooks().AskYesNoCancel(kUnsavedEdits, u"", qv::Answer::Cancel);
            // Cancel keeps edit mode and the edits.
            if (answer == qv::Answer::Cancel)
                return false;
            save = answer == qv::Answer::Yes;
        } else {
            // The window goes whatever the answer: a Cancel offered here would give the edits up.
            save = qv::GetUiHooks().AskYesNo(kUnsavedEdits, u"", false);
        }
        if (save) {
            // Waits for the save; a saved file ends here without a discard.
            if (SaveChanges(true))
                return true;
            // When the save fails and cancelling is allowed, edit mode stays; otherwise the edits
            // are discarded below.
            if (mayCancel)
                return false;
        }
    }
    std::u16string message;
    const FileSelection selection = TakeSelection();
    m_scrolling = true;
    // The discard may reload lines, so m_scrolling is set and the selection is carried across it.
    m_core->DiscardChanges(message);
    m_scrolling = false;
    RestoreSelection(selection);
    ShowFileState();
    Tell(message, qv::MessageKind::Warning);
    return true;
}

bool LQuorvinLineBasedParentWnd::GetLineRangeEdit(LLineRangeEdit& edit) const {
    // Only unsaved edits give a range; the core supplies the lines they stand over, and the text
    // is the buffer as typed.
    if (!HasUnsavedEdits() || !m_core->GetEditRange(edit))
        return false;
    edit.text = m_text->GetBufferText();
    return true;
}

void LQuorvinLineBasedParentWnd::RestoreEdits(LLineRangeEdit edit, RestoreDone done) {
    m_restore = std::make_unique<LLineRangeEdit>(std::move(edit));
    m_restoreDone = std::move(done);
    // With a file shown, the restore runs now. While the file is indexing, IndexEnded runs it. In
    // every other case the callback hears at once that it failed.
    if (HasFile())
        ContinueRestore();
    else if (!IsIndexing())
        EndRestore(false, std::u16string());
}

void LQuorvinLineBasedParentWnd::ContinueRestore() {
    // A restore is refused when the window already edits, has no file, or may not edit.
    if (!m_restore || !HasFile() || m_core->IsEditMode() || !m_editingEnabled) {
        EndRestore(false, std::u16string());
        return;
    }
    std::u16string message;
    m_scrolling = true;
    // The core loads the lines the kept edit covers, before edit mode is prepared.
    const bool loaded = m_core->LoadForRestore(*m_restore, message);
    m_scrolling = false;
    ShowFileState();
    if (!loaded || !m_core->PrepareEditMode(message)) {
        EndRestore(false, message);
        return;
    }
    if (m_host)
        m_host->SetStatusMessage(u"Writing backup for edit mode...");
    std::shared_ptr<LLargeFileViewerCore> core = m_core;
    // The kept text is put in FileWorkEnded, once the copy has ended.
    StartFileWork(FileWork::Copy, u"Large file edit mode", FileSize(m_path),
                  [core](LLineDetectionCallBacks& progress) { return core->MakeWorkingCopy(&progress); });
}

void LQuorvinLineBasedParentWnd::EndRestore(bool restored, const std::u16string& message) {
    // The callback is moved out and the state cleared first, so it runs only once and may start
    // another restore.
    RestoreDone done = std::move(m_restoreDone);
    m_restore.reset();
    m_restoreDone = nullptr;
    if (done)
        done(restored, message);
}

void LQuorvinLineBasedParentWnd::OnEditButton(wxCommandEvent&) {
    // One button: Cancel while work runs, Save in edit mode, and otherwise Start editing.
    if (IsBusy())
        CancelFileWork();
    else if (m_core->IsEditMode())
        SaveChanges();
    else
        BeginEditMode();
}

void LQuorvinLineBasedParentWnd::OnCharHook(wxKeyEvent& event) {
    // F3 without modifiers is handed to the host.
    if (event.GetKeyCode() == WXK_F3 && !event.HasAnyModifiers() && m_host && HasFile()) {
        m_host->FindNext(*this);
        return;
    }
    // The text holds a window of the file's lines: Ctrl+Home and Ctrl+End go to the file's
    // start and end, not the window's. An edit stays inside its window.
    const int key = event.GetKeyCode();
    if ((key == WXK_HOME || key == WXK_END) && event.GetModifiers() == wxMOD_CONTROL && HasFile() &&
        !m_core->IsEditMode() && FindFocus() == m_text) {
        const std::uint64_t count = m_core->GetLineCount();
        const std::uint64_t line = key == WXK_HOME || count == 0 ? 0 : count - 1;
        std::u16string message;
        if (GoToLine(line, 0, 0, message)) {
            // The file's last line's end; the text has an empty line after it of its own.
            const auto bufferLine = static_cast<int>(line - m_core->GetFirstLoadedLine());
            m_text->GotoPos(key == WXK_HOME ? m_text->PositionFromLine(bufferLine)
                                            : m_text->GetLineEndPosition(bufferLine));
        } else if (!message.empty()) {
            Tell(message, qv::MessageKind::Warning);
        }
        return;
    }
    // Every other key goes on to the focused control.
    event.Skip();
}

void LQuorvinLineBasedParentWnd::OnContextMenu(wxContextMenuEvent& event) {
    if (!m_host)
        return;
    // A menu opened from the keyboard comes with the default position, which is passed on
    // unchanged.
    const wxPoint at = event.GetPosition() == wxDefaultPosition ? wxDefaultPosition
                                                                : m_text->ScreenToClient(event.GetPosition());
    m_host->ShowContextMenu(*this, m_text, at);
}

void LQuorvinLineBasedParentWnd::OnTextFocus(wxFocusEvent& event) {
    event.Skip();
    // Back from elsewhere (a "Reload?" answered No, another program): the file may be shorter.
    FollowShorterFile();
    if (m_host && HasFile())
        m_host->ShowPositionStatus(*this, GetStatusText());
}
