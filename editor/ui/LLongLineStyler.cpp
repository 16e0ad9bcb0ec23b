#include "editor/ui/LLongLineStyler.h"

#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <vector>

namespace {

// Styles and folds written while styling are no modification the control's owner listens for.
constexpr int kStylingModifications =
    wxSTC_MOD_CHANGESTYLE | wxSTC_MOD_CHANGEFOLD | wxSTC_MOD_CHANGELINESTATE;

// Bytes styled per slice.
constexpr int kSliceBytes = 1 << 20;
// ASCII characters in a run of the plain styles: the pairs of printable ones fit the component's
// cache of run widths; runs of three (a quarter of a million for base64 alone) would not.
constexpr int kRunCharacters = 2;

} // namespace

void LLongLineStyler::PlainRuns(wxStyledTextCtrl* stc, int start, int end) {
    std::vector<char> styles;
    // Runs of two ASCII characters, a run for each other character (a UTF-8 sequence's bytes in
    // its first byte's style), in turn in two styles that look alike.
    bool odd = start > 0 && stc->GetStyleAt(start - 1) == kPlainBlank;
    int inRun = 0; // ASCII characters in the run so far
    while (start < end) {
        const int length = std::min(end - start, kSliceBytes);
        const char* text = stc->GetRangePointer(start, length);
        styles.resize(static_cast<std::size_t>(length));
        for (int i = 0; i < length; ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            // A line end keeps style 0: the lexer of the lines after it starts from its style.
            if (c == '\n' || c == '\r') {
                styles[static_cast<std::size_t>(i)] = 0;
                inRun = 0;
                continue;
            }
            if ((c & 0xC0) != 0x80) {
                if (c >= 0x80 || inRun == 0 || inRun >= kRunCharacters) {
                    odd = !odd;
                    inRun = 0;
                }
                inRun = c < 0x80 ? inRun + 1 : kRunCharacters;
            }
            styles[static_cast<std::size_t>(i)] = static_cast<char>(odd ? kPlainBlank : kPlainPunctuation);
        }
        stc->StartStyling(start);
        stc->SetStyleBytes(length, styles.data());
        start += length;
    }
}

void LLongLineStyler::MatchPlainStyles(wxStyledTextCtrl* stc) {
    for (int style : {kPlainBlank, kPlainPunctuation}) {
        stc->StyleSetForeground(style, stc->StyleGetForeground(0));
        stc->StyleSetBackground(style, stc->StyleGetBackground(0));
        stc->StyleSetFaceName(style, stc->StyleGetFaceName(0));
        stc->StyleSetSize(style, stc->StyleGetSize(0));
        stc->StyleSetBold(style, stc->StyleGetBold(0));
        stc->StyleSetItalic(style, stc->StyleGetItalic(0));
    }
}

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
    MatchPlainStyles(stc);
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
            // What was typed into it keeps the style 0 it came with: a changed style would
            // make the component lay the whole line out a second time.
            const int next = lineStart(line + 1);
            if (m_clear)
                PlainRuns(stc, stc->PositionFromLine(line), next);
            stc->StartStyling(next);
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

namespace {
int g_longLineHolders = 0;
} // namespace

int LLongLineHeap::Holders() {
    return g_longLineHolders;
}

void LLongLineHeap::Hold(bool on) {
    if (on == m_held)
        return;
    m_held = on;
    g_longLineHolders += on ? 1 : -1;
    if (g_longLineHolders != (on ? 1 : 0))
        return;
#if defined(__GLIBC__)
    if (on) {
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    } else {
        // What the allocator's own adjustment comes to after a large block: blocks from 32 MiB
        // mapped, twice that kept at the heap's top.
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        mallopt(M_MMAP_MAX, 65536);
        malloc_trim(64 << 20);
    }
#endif
}
