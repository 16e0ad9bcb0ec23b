/*
 * Forwards the editor operations to a wxStyledTextCtrl held through a wxWeakRef, so GetLength and
 * ReadStyled answer 0 or empty once the control has been destroyed. Reads that return styles go
 * through EnsureStyled first, which colourises from the control's styled end up to the position
 * asked for. This way a scan sees the lexer's styles for every byte it reads. Texts cross as UTF-8
 * and are converted to wxString at each call.
 */
#include "editor/ui/LStcEditorOperations.h"

#include <algorithm>

#include <wx/stc/stc.h>

std::int32_t LStcEditorOperations::GetLength() {
    return m_stc ? m_stc->GetLength() : 0;
}

// GetEndStyled is the first position the lexer has not styled yet, so only the gap from there to
// end is colourised; a second read of an already styled range costs nothing.
void LStcEditorOperations::EnsureStyled(std::int32_t end) {
    const int styled = m_stc->GetEndStyled();
    if (styled < end)
        m_stc->Colourise(styled, end);
}

void LStcEditorOperations::ReadStyled(std::int32_t start, std::int32_t end, std::string& chars,
                                      std::vector<unsigned char>& styles) {
    chars.clear();
    styles.clear();
    if (!m_stc)
        return;
    const std::int32_t length = m_stc->GetLength();
    // Clamp start into the text and end between start and the length, so a reversed or
    // out-of-range request shrinks instead of failing: with length 10, (8, 3) becomes (8, 8) and
    // returns empty output.
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    if (start == end)
        return;
    EnsureStyled(end);
    // SCI_GETSTYLEDTEXT: byte and style interleaved.
    const wxMemoryBuffer buffer = m_stc->GetStyledText(start, end);
    const auto* data = static_cast<const unsigned char*>(buffer.GetData());
    // The buffer holds two bytes per position. Taking the smaller of its pair count and the
    // requested span keeps the loop inside the data: start 2, end 6 asks for 4 pairs, that is 8
    // bytes.
    const std::size_t count =
        std::min<std::size_t>(buffer.GetDataLen() / 2, static_cast<std::size_t>(end - start));
    chars.resize(count);
    styles.resize(count);
    // Even offsets are the text bytes and odd offsets their styles, so chars and styles end up
    // index-aligned.
    for (std::size_t i = 0; i < count; ++i) {
        chars[i] = static_cast<char>(data[2 * i]);
        styles[i] = data[2 * i + 1];
    }
}

std::int32_t LStcEditorOperations::GetCurrentPosition() {
    return m_stc->GetCurrentPos();
}

std::int32_t LStcEditorOperations::GetSelectionStart() {
    return m_stc->GetSelectionStart();
}

std::int32_t LStcEditorOperations::GetSelectionEnd() {
    return m_stc->GetSelectionEnd();
}

void LStcEditorOperations::SetSelection(std::int32_t anchor, std::int32_t caret) {
    m_stc->SetSelection(anchor, caret);
}

// Positions outside the text give '\0' without asking the control.
char LStcEditorOperations::GetCharAt(std::int32_t position) {
    if (position < 0 || position >= m_stc->GetLength())
        return '\0';
    return static_cast<char>(m_stc->GetCharAt(position));
}

unsigned char LStcEditorOperations::GetStyleAt(std::int32_t position) {
    if (position < 0 || position >= m_stc->GetLength())
        return 0;
    // Styling through position + 1 makes sure the byte asked about has been reached by the lexer.
    EnsureStyled(position + 1);
    return static_cast<unsigned char>(m_stc->GetStyleAt(position));
}

std::int32_t LStcEditorOperations::LineFromPosition(std::int32_t position) {
    return m_stc->LineFromPosition(position);
}

std::int32_t LStcEditorOperations::PositionFromLine(std::int32_t line) {
    return m_stc->PositionFromLine(line);
}

std::int32_t LStcEditorOperations::GetLineEndPosition(std::int32_t line) {
    return m_stc->GetLineEndPosition(line);
}

std::int32_t LStcEditorOperations::GetFoldParent(std::int32_t line) {
    return m_stc->GetFoldParent(line);
}

void LStcEditorOperations::Colourise(std::int32_t start, std::int32_t end) {
    m_stc->Colourise(start, end);
}

void LStcEditorOperations::InsertText(std::int32_t position, std::string_view utf8) {
    m_stc->InsertText(position, wxString::FromUTF8(utf8.data(), utf8.size()));
}

bool LStcEditorOperations::IsAutoCompletionActive() {
    return m_stc->AutoCompActive();
}

void LStcEditorOperations::ShowAutoCompletion(const std::string& list, const std::string& fillUps,
                                              int entered) {
    m_stc->AutoCompSetFillUps(wxString::FromUTF8(fillUps));
    // The caller must join the entries with '~'. The control sorts the list itself, so the
    // caller's order does not matter.
    m_stc->AutoCompSetSeparator('~');
    m_stc->AutoCompSetOrder(wxSTC_ORDER_PERFORMSORT);
    // entered is how many bytes before the caret the typed word already covers; a negative count
    // is passed as 0.
    m_stc->AutoCompShow(std::max(entered, 0), wxString::FromUTF8(list));
}

void LStcEditorOperations::ShowCallTip(std::int32_t position, const std::string& utf8) {
    m_stc->CallTipShow(position, wxString::FromUTF8(utf8));
}

void LStcEditorOperations::CancelCallTip() {
    m_stc->CallTipCancel();
}
