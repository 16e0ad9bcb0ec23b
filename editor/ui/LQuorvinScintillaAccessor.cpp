/*
 * Connects editing helpers to a wxStyledTextCtrl held through a weak reference: indentation after
 * Enter, reading the selection as UTF-16, finding text, and selecting a range with the caret
 * scrolled into view. LStcFindBuffer adapts the same control to the LFindTextBuffer interface, so
 * an LTextSearch reads its bytes in place and selects or replaces through it. FindText and
 * SelectRangeAndScroll both end in the buffer's Select. Every buffer method tests the weak
 * reference first, so once the control is gone they give zero, empty or false, or do nothing.
 */
#include "editor/ui/LQuorvinScintillaAccessor.h"

#include <algorithm>
#include <string_view>

#include <wx/stc/stc.h>

#include "editor/core/LTextViewRules.h"
#include "platform/Utf.h"

namespace {

// The component's own selection message: wx's SetSelection sets both ends without scrolling
// the caret into view.
constexpr int kSciSetSel = 2160;

// The bytes [start, end) of the component's text, read in place.
std::string_view Bytes(wxStyledTextCtrl* component, int start, int end) {
    // GetCharacterPointer gives the whole text as one block, so start and end are plain offsets
    // into it; callers keep start <= end inside the text.
    const char* text = component->GetCharacterPointer();
    return std::string_view(text + start, static_cast<std::size_t>(end - start));
}

} // namespace

void LQuorvinScintillaAccessor::SetSel(int anchor, int caret) {
    m_component->SendMsg(kSciSetSel, static_cast<wxUIntPtr>(anchor), caret);
}

void LQuorvinScintillaAccessor::AutoIndentNewLine() {
    const int caret = m_component->GetSelectionEnd();
    const int line = m_component->LineFromPosition(caret);
    if (line < 1)
        return;
    const int lineStart = m_component->PositionFromLine(line);
    // LineLength counts the line's own end characters, so lineEnd lies past them.
    const int lineEnd = lineStart + m_component->LineLength(line);
    const int previousStart = m_component->PositionFromLine(line - 1);
    // IndentForNewLine decides from the previous line's bytes, line end included, and the caret
    // line's bytes; an empty result means nothing is inserted.
    const std::string indent(textview::IndentForNewLine(Bytes(m_component, previousStart, lineStart),
                                                        Bytes(m_component, lineStart, lineEnd)));
    if (!indent.empty())
        m_component->ReplaceSelectionRaw(indent.c_str());
}

void LQuorvinScintillaAccessor::GetSelectedText(std::u16string& text) {
    text.clear();
    const int start = m_component->GetSelectionStart();
    const int end = m_component->GetSelectionEnd();
    // Only a forward, non-empty range is converted, read in place before conversion.
    if (end > start)
        text = qv::Utf8ToUtf16(Bytes(m_component, start, end));
}

bool LQuorvinScintillaAccessor::FindText(const std::u16string& text, bool matchCase, bool wholeWord,
                                         bool fromCaret, bool regularExpression) {
    if (text.empty() || !HasComponent())
        return false;
    LFindSettings settings;
    settings.m_findText = text;
    settings.m_matchCase = matchCase;
    settings.m_matchWholeWord = wholeWord;
    settings.m_useRegularExpression = regularExpression;
    LTextSearch search(settings);
    LTextMatch match;
    // Starting at the selection end makes a repeated find move past the match just selected;
    // fromCaret false starts at byte 0.
    const int from = fromCaret ? m_component->GetSelectionEnd() : 0;
    // Any result but Found, a regular expression that does not compile included, returns before
    // Select, leaving the selection as it was.
    if (search.FindFrom(m_findBuffer, from, match) != LTextSearchResult::Found)
        return false;
    m_findBuffer.Select(match.Start(), match.End());
    return true;
}

void LQuorvinScintillaAccessor::SelectRangeAndScroll(int start, int end) {
    // The same path as a find hit: unfolding, scrolling and selecting all happen in
    // LStcFindBuffer::Select.
    m_findBuffer.Select(start, end);
}

// ---- the component's text for find and replace

std::int64_t LStcFindBuffer::GetLength() {
    return m_component ? m_component->GetLength() : 0;
}

std::string_view LStcFindBuffer::GetRange(std::int64_t start, std::int64_t end) {
    if (!m_component)
        return {};
    const std::int64_t length = m_component->GetLength();
    // Both ends are clamped to [0, length] and the end to at least the start: asking for (-5, 20)
    // in a 10-byte text reads [0, 10).
    start = std::clamp<std::int64_t>(start, 0, length);
    end = std::clamp<std::int64_t>(end, start, length);
    if (end == start)
        return {};
    const char* bytes = m_component->GetRangePointer(static_cast<int>(start), static_cast<int>(end - start));
    // A null pointer from the component gives an empty view rather than a read.
    return bytes ? std::string_view(bytes, static_cast<std::size_t>(end - start)) : std::string_view();
}

std::int64_t LStcFindBuffer::GetSelectionStart() {
    return m_component ? m_component->GetSelectionStart() : 0;
}

std::int64_t LStcFindBuffer::GetSelectionEnd() {
    return m_component ? m_component->GetSelectionEnd() : 0;
}

void LStcFindBuffer::Select(std::int64_t start, std::int64_t end) {
    // Negative or reversed ranges are ignored.
    if (!m_component || start < 0 || end < start)
        return;
    const int from = static_cast<int>(start);
    const int to = static_cast<int>(end);
    const int startLine = m_component->LineFromPosition(from);
    // Both ends' lines are unfolded, so a match spanning a folded block shows whole.
    m_component->EnsureVisible(startLine);
    m_component->EnsureVisible(m_component->LineFromPosition(to));
    const int onScreen = m_component->LinesOnScreen();
    if (m_component->GetFirstVisibleLine() + onScreen < startLine + 2)
        m_component->SetFirstVisibleLine(std::max(0, startLine - onScreen / 2));
    // The raw message puts the anchor at start and the caret at end.
    m_component->SendMsg(kSciSetSel, static_cast<wxUIntPtr>(from), to);
}

bool LStcFindBuffer::Replace(std::int64_t start, std::int64_t end, std::string_view bytes) {
    // A read-only component refuses the edit, and the caller learns it from false.
    if (!m_component || m_component->GetReadOnly())
        return false;
    m_component->SetTargetRange(static_cast<int>(start), static_cast<int>(end));
    // The target is replaced by exact byte count, so NUL bytes survive; an empty view passes a
    // literal empty string because its data() may be null.
    m_component->ReplaceTargetRaw(bytes.empty() ? "" : bytes.data(), static_cast<int>(bytes.size()));
    return true;
}

void LStcFindBuffer::BeginUndoAction() {
    // Begin and End pair up so that a run of replacements undoes as one step; without a component
    // both do nothing.
    if (m_component)
        m_component->BeginUndoAction();
}

void LStcFindBuffer::EndUndoAction() {
    if (m_component)
        m_component->EndUndoAction();
}
