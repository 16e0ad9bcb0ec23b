// The JSON lexer on a wxStyledTextCtrl. wx's editor component keeps its lexer catalogue
// private, so the control lexes through its container: it asks for styles with
// wxEVT_STC_STYLENEEDED, and this object answers from the start of the line of GetEndStyled()
// through the end of the line that holds the event's position, writing styles, fold levels and
// line states (each line's end depth) back to the control.
//
// The control's own lexer value stays wxSTC_LEX_CONTAINER; while attached, CurrentLexer()
// answers LJSONLexer::LexerId (999), the value the text view keeps as its own.
//
// Lines longer than textview::kWrapLineLimit bytes are not lexed: they keep the default style,
// are never fold headers and pass the depth they start at on.
//
// Use: a text view keeps one LJSONStcLexer beside its control, calls Attach when the document
// is JSON (or a JSON schema) and Detach before it sets the XML or YAML lexer, and gives the
// property names to its own document with SetPropertyNamesHandler.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <wx/stc/stc.h>
#include <wx/weakref.h>

#include "editor/core/LJSONLexer.h"

class LColorTable;

class LJSONStcLexer {
public:
    // Receives the property names met in one colouring call (UTF-16, sorted, no duplicates).
    using PropertyNamesHandler = std::function<void(const std::set<std::u16string>& names)>;

    LJSONStcLexer();
    // Detaches from a control that still exists.
    ~LJSONStcLexer();
    LJSONStcLexer(const LJSONStcLexer&) = delete;
    LJSONStcLexer& operator=(const LJSONStcLexer&) = delete;

    // Puts the lexer on the control (again, when attached to it already: with the new mode and
    // colours): container lexing, keyword lists 0 "true false null" and 1 (the JSON Schema
    // words), the property "lexer.json.is_schema", the colours of styles 1, 2, 9, 10, 11 (from
    // the table's "color_json_name", "color_json_keyword" and "color_jsonschema_keyword"; an
    // absent entry gives its default) and of the brace styles 34 and 35, "fold" on, the fold
    // margin 2 (18 pixels, sensitive, automatic folding 7), no autocompletion fill-ups. The
    // text is styled anew from its start as the control asks for it; Colourise(0, -1) styles
    // it all at once. A control attached to another LJSONStcLexer must be detached from it first.
    void Attach(wxStyledTextCtrl* stc, LJSONLexerMode mode, const LColorTable& colors);
    // Stops answering the control's style requests (before another lexer is set on it). The
    // control keeps the styles it has.
    void Detach();
    bool IsAttached() const;
    // A line became longer than the long-line bound with styled text in it.
    void LineJoined() { m_clearLongLines = true; }
    wxStyledTextCtrl* GetControl() const;
    LJSONLexerMode GetMode() const { return m_lexer.Mode(); }
    // The lexer value the text view keeps for the control: LJSONLexer::LexerId (999) while
    // attached to it, else the control's own (-1 for no control).
    int CurrentLexer(const wxStyledTextCtrl* stc) const;

    // Called after each colouring call, also with an empty set; none by default (the names
    // are dropped).
    void SetPropertyNamesHandler(PropertyNamesHandler handler);

    // The colours of a table as the control gets them: 0x00BBGGRR.
    static std::uint32_t NameColor(const LColorTable& colors);
    static std::uint32_t KeywordColor(const LColorTable& colors);
    static std::uint32_t SchemaKeywordColor(const LColorTable& colors);

private:
    void OnStyleNeeded(wxStyledTextEvent& event);

    wxWeakRef<wxStyledTextCtrl> m_stc;
    LJSONLexer m_lexer;
    LJSONLexResult m_result;
    bool m_styling = false;
    // The long lines met by the next styling lose their colours (set when attached, or when
    // a line became long by taking in styled text).
    bool m_clearLongLines = false;
    PropertyNamesHandler m_onNames;
};
