#include "editor/ui/LLongLineStyler.h"

#include <algorithm>

namespace {

// Styles and folds written while styling are no modification the control's owner listens for.
constexpr int kStylingModifications = wxSTC_MOD_CHANGESTYLE | wxSTC_MOD_CHANGEFOLD | wxSTC_MOD_CHANGELINESTATE;

} // namespace

LLongLineStyler::LLongLineStyler(int limit) : m_limit(limit) {}

LLongLineStyler::~LLongLineStyler() {
    Detach(false);
}

int LLongLineStyler::LineTextLength(const wxStyledTextCtrl* stc, int line) {
    return stc->GetLineEndPosition(line) - stc->PositionFromLine(line);
}

void LLongLineStyler::Attach(wxStyledTextCtrl* stc, int lexer, Properties properties) {
    if (m_stc.get() != stc)
        Detach(false);
    if (!stc)
        return;
    if (!m_stc) {
        m_stc = stc;
        stc->Bind(wxEVT_STC_STYLENEEDED, &LLongLineStyler::OnStyleNeeded, this);
    }
    m_lexer = lexer;
    m_properties = std::move(properties);
    stc->SetLexer(wxSTC_LEX_CONTAINER);
    // The long lines still have the colours the built-in lexer gave them.
    m_clear = true;
    stc->StartStyling(0);
    stc->Refresh(false);
}

void LLongLineStyler::Detach(bool restore) {
    wxStyledTextCtrl* stc = m_stc.get();
    if (!stc)
        return;
    stc->Unbind(wxEVT_STC_STYLENEEDED, &LLongLineStyler::OnStyleNeeded, this);
    m_stc = nullptr;
    if (restore) {
        stc->SetLexer(m_lexer);
        for (const auto& [name, value] : m_properties)
            stc->SetProperty(name, value);
        stc->StartStyling(0);
        stc->Refresh(false);
    }
}

void LLongLineStyler::LexShortLines(wxStyledTextCtrl* stc, int start, int end) {
    if (end <= start)
        return;
    // A new lexer instance each time: the properties go to it.
    stc->SetLexer(m_lexer);
    for (const auto& [name, value] : m_properties)
        stc->SetProperty(name, value);
    stc->Colourise(start, end);
    stc->SetLexer(wxSTC_LEX_CONTAINER);
    stc->StartStyling(end);
}

void LLongLineStyler::OnStyleNeeded(wxStyledTextEvent& event) {
    wxStyledTextCtrl* stc = m_stc.get();
    if (!stc || event.GetEventObject() != stc) {
        event.Skip();
        return;
    }
    // A fold level set while styling makes the control ask for the lines after it: they are
    // being styled already.
    if (m_styling)
        return;
    m_styling = true;
    const int mask = stc->GetModEventMask();
    stc->SetModEventMask(mask & ~kStylingModifications);
    const int length = stc->GetLength();
    const int lines = stc->GetLineCount();
    const int end = std::clamp(event.GetPosition(), 0, length);
    const int lastLine = stc->LineFromPosition(end);
    const auto lineStart = [&](int line) { return line < lines ? stc->PositionFromLine(line) : length; };
    int line = stc->LineFromPosition(stc->GetEndStyled());
    while (line <= lastLine && line < lines) {
        if (LineTextLength(stc, line) > m_limit) {
            const int start = stc->PositionFromLine(line);
            const int next = lineStart(line + 1);
            if (m_clear) {
                stc->StartStyling(start);
                stc->SetStyling(next - start, 0);
            } else {
                // What was typed into it since has the default style already.
                stc->StartStyling(next);
            }
            const int level = stc->GetFoldLevel(line);
            if (level & wxSTC_FOLDLEVELHEADERFLAG)
                stc->SetFoldLevel(line, level & ~wxSTC_FOLDLEVELHEADERFLAG);
            ++line;
            continue;
        }
        int runEnd = line + 1;
        while (runEnd <= lastLine && runEnd < lines && LineTextLength(stc, runEnd) <= m_limit)
            ++runEnd;
        LexShortLines(stc, stc->PositionFromLine(line), lineStart(runEnd));
        line = runEnd;
    }
    if (stc->GetEndStyled() >= length)
        m_clear = false;
    stc->SetModEventMask(mask);
    m_styling = false;
}
