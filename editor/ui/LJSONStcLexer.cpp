#include "editor/ui/LJSONStcLexer.h"

#include <algorithm>

#include "editor/core/LTextViewRules.h"
#include "editor/ui/ColorRef.h"
#include "editor/ui/LLongLineStyler.h"
#include "engine/settings/LColorTable.h"
#include "platform/Utf.h"

namespace {

std::uint32_t TableColor(const LColorTable& colors, std::u16string_view tag, std::uint32_t fallback) {
    const LColorEntry* entry = colors.Find(tag);
    return entry ? entry->m_color : fallback;
}

// Styles and folds written while lexing are no modification the control's owner listens for;
// telling it of each line would cost more than the lexing.
constexpr int kLexerModifications = wxSTC_MOD_CHANGESTYLE | wxSTC_MOD_CHANGEFOLD | wxSTC_MOD_CHANGELINESTATE;

// Bytes lexed per slice of a style request.
constexpr std::size_t kSliceBytes = 1 << 20;

// Lines longer than this are not lexed: each key typed into one would lex all of it again.
constexpr int kLineLimit = static_cast<int>(textview::kWrapLineLimit);

int LineTextLength(const wxStyledTextCtrl* stc, int line) {
    return stc->GetLineEndPosition(line) - stc->PositionFromLine(line);
}

} // namespace

LJSONStcLexer::LJSONStcLexer() = default;

LJSONStcLexer::~LJSONStcLexer() {
    Detach();
}

std::uint32_t LJSONStcLexer::NameColor(const LColorTable& colors) {
    return TableColor(colors, u"color_json_name", 0x140096);
}

std::uint32_t LJSONStcLexer::KeywordColor(const LColorTable& colors) {
    return TableColor(colors, u"color_json_keyword", 0xF03C6E);
}

std::uint32_t LJSONStcLexer::SchemaKeywordColor(const LColorTable& colors) {
    return TableColor(colors, u"color_jsonschema_keyword", 0x008000);
}

void LJSONStcLexer::Attach(wxStyledTextCtrl* stc, LJSONLexerMode mode, const LColorTable& colors) {
    if (m_stc.get() != stc)
        Detach();
    if (!stc)
        return;
    if (!m_stc) {
        m_stc = stc;
        stc->Bind(wxEVT_STC_STYLENEEDED, &LJSONStcLexer::OnStyleNeeded, this);
    }
    m_lexer.SetMode(mode);

    stc->SetLexer(wxSTC_LEX_CONTAINER);
    stc->SetProperty("lexer.json.is_schema", mode == LJSONLexerMode::JSONSchema ? "1" : "0");
    stc->StyleSetForeground(kJSONStyleName, FromColorRef(NameColor(colors)));
    stc->StyleSetForeground(kJSONStyleBrace, FromColorRef(0xFF0A0A));
    stc->StyleSetForeground(kJSONStyleBracket, FromColorRef(0xFF0A0A));
    stc->StyleSetForeground(kJSONStyleKeyword, FromColorRef(KeywordColor(colors)));
    stc->StyleSetForeground(kJSONStyleSchemaKeyword, FromColorRef(SchemaKeywordColor(colors)));
    stc->StyleSetBackground(wxSTC_STYLE_BRACELIGHT, FromColorRef(0xC8C8C8));
    stc->StyleSetBackground(wxSTC_STYLE_BRACEBAD, FromColorRef(0xC8C8FF));
    stc->SetProperty("fold", "1");
    stc->SetProperty("fold.html", "0");
    stc->SetMarginWidth(2, 18);
    stc->SetAutomaticFold(wxSTC_AUTOMATICFOLD_SHOW | wxSTC_AUTOMATICFOLD_CLICK | wxSTC_AUTOMATICFOLD_CHANGE);
    stc->SetMarginSensitive(2, true);
    stc->AutoCompSetFillUps(wxString());
    LLongLineStyler::MatchPlainStyles(stc);

    // Everything is styled anew as the control shows it.
    stc->StartStyling(0);
    m_clearLongLines = true;
    stc->Refresh(false);
}

void LJSONStcLexer::Detach() {
    if (wxStyledTextCtrl* stc = m_stc.get())
        stc->Unbind(wxEVT_STC_STYLENEEDED, &LJSONStcLexer::OnStyleNeeded, this);
    m_stc = nullptr;
}

bool LJSONStcLexer::IsAttached() const {
    return m_stc.get() != nullptr;
}

wxStyledTextCtrl* LJSONStcLexer::GetControl() const {
    return m_stc.get();
}

int LJSONStcLexer::CurrentLexer(const wxStyledTextCtrl* stc) const {
    if (!stc)
        return -1;
    return stc == m_stc.get() ? LJSONLexer::LexerId : stc->GetLexer();
}

void LJSONStcLexer::SetPropertyNamesHandler(PropertyNamesHandler handler) {
    m_onNames = std::move(handler);
}

void LJSONStcLexer::OnStyleNeeded(wxStyledTextEvent& event) {
    wxStyledTextCtrl* stc = m_stc.get();
    if (!stc || event.GetEventObject() != stc) {
        event.Skip();
        return;
    }
    // A fold level that changes makes the control look for the end of the fold, asking for
    // the styles of the lines after it: this call is styling them already, and answering each
    // such request would nest one call per line.
    if (m_styling)
        return;
    m_styling = true;
    LJSONLexResult& result = m_result;
    const int length = stc->GetLength();
    const std::string_view text(length > 0 ? stc->GetCharacterPointer() : "",
                                static_cast<std::size_t>(length));
    const std::size_t end = static_cast<std::size_t>(std::clamp(event.GetPosition(), 0, length));
    const int mask = stc->GetModEventMask();
    stc->SetModEventMask(mask & ~kLexerModifications);
    // In slices of whole lines, so that a large document is styled without a second copy of it.
    std::set<std::string> names;
    const int lines = stc->GetLineCount();
    do {
        const int line = stc->LineFromPosition(stc->GetEndStyled());
        const std::size_t start = static_cast<std::size_t>(stc->PositionFromLine(line));
        const int depth = line > 0 ? stc->GetLineState(line - 1) : 0;
        if (LineTextLength(stc, line) > kLineLimit) {
            // A long line is plain text; what was typed into it keeps the style 0 it came with
            // (see LLongLineStyler). It passes the depth it starts at on.
            const int next = line + 1 < lines ? stc->PositionFromLine(line + 1) : length;
            if (m_clearLongLines)
                LLongLineStyler::PlainRuns(stc, static_cast<int>(start), next);
            stc->StartStyling(next);
            stc->SetLineState(line, depth);
            const int level = stc->GetFoldLevel(line);
            if (level & wxSTC_FOLDLEVELHEADERFLAG)
                stc->SetFoldLevel(line, level & ~wxSTC_FOLDLEVELHEADERFLAG);
            continue;
        }
        // The slice stops before the next long line.
        std::size_t stop = std::min(end, start + kSliceBytes);
        for (int next = line + 1; next < lines; ++next) {
            const std::size_t nextStart = static_cast<std::size_t>(stc->PositionFromLine(next));
            if (nextStart >= stop)
                break;
            if (LineTextLength(stc, next) > kLineLimit) {
                stop = nextStart;
                break;
            }
        }
        m_lexer.Lex(text, start, static_cast<std::size_t>(line), stop, depth, result);
        // The states first: a request in the middle starts from them.
        const int first = static_cast<int>(result.firstLine);
        for (std::size_t i = 0; i < result.lineStates.size(); ++i)
            stc->SetLineState(first + static_cast<int>(i), result.lineStates[i]);
        stc->StartStyling(static_cast<int>(result.start));
        if (!result.styles.empty())
            stc->SetStyleBytes(static_cast<int>(result.styles.size()),
                               reinterpret_cast<char*>(result.styles.data()));
        for (std::size_t i = 0; i < result.foldLevels.size(); ++i)
            stc->SetFoldLevel(first + static_cast<int>(i), result.foldLevels[i]);
        if (m_onNames)
            names.merge(result.propertyNames);
    } while (static_cast<std::size_t>(stc->GetEndStyled()) < end);
    if (stc->GetEndStyled() >= length)
        m_clearLongLines = false;
    stc->SetModEventMask(mask);
    m_styling = false;

    if (m_onNames) {
        std::set<std::u16string> converted;
        for (const std::string& name : names)
            converted.insert(qv::Utf8ToUtf16(name));
        m_onNames(converted);
    }
}
