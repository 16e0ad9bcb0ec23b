#include "editor/ui/LQuorvinScintillaAccessor.h"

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
    const int lineEnd = lineStart + m_component->LineLength(line);
    const int previousStart = m_component->PositionFromLine(line - 1);
    const std::string indent(textview::IndentForNewLine(Bytes(m_component, previousStart, lineStart),
                                                        Bytes(m_component, lineStart, lineEnd)));
    if (!indent.empty())
        m_component->ReplaceSelectionRaw(indent.c_str());
}

void LQuorvinScintillaAccessor::GetSelectedText(std::u16string& text) {
    text.clear();
    const int start = m_component->GetSelectionStart();
    const int end = m_component->GetSelectionEnd();
    if (end > start)
        text = qv::Utf8ToUtf16(Bytes(m_component, start, end));
}

bool LQuorvinScintillaAccessor::FindText(const std::u16string& text, bool matchCase, bool wholeWord,
                                         bool fromCaret, bool regularExpression) {
    if (text.empty())
        return false;
    int flags = 0;
    if (wholeWord)
        flags |= wxSTC_FIND_WHOLEWORD;
    if (matchCase)
        flags |= wxSTC_FIND_MATCHCASE;
    if (regularExpression)
        flags |= wxSTC_FIND_REGEXP;
    const int from = fromCaret ? m_component->GetSelectionEnd() : 0;
    int foundEnd = 0;
    const int found = m_component->FindText(from, m_component->GetLength(),
                                            wxString::FromUTF8(qv::Utf16ToUtf8(text)), flags, &foundEnd);
    if (found < 0)
        return false;
    SelectRangeAndScroll(found, foundEnd);
    return true;
}

void LQuorvinScintillaAccessor::SelectRangeAndScroll(int start, int end) {
    if (start < 0 || end < start)
        return;
    const int startLine = m_component->LineFromPosition(start);
    m_component->EnsureVisible(startLine);
    m_component->EnsureVisible(m_component->LineFromPosition(end));
    const int onScreen = m_component->LinesOnScreen();
    if (m_component->GetFirstVisibleLine() + onScreen < startLine + 2)
        m_component->SetFirstVisibleLine(std::max(0, startLine - onScreen / 2));
    SetSel(start, end);
}
