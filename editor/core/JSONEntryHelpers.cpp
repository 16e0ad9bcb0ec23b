/*
 * Decides what a typed character does in a JSON document's text view, and builds the '~' joined
 * UTF-8 lists that the completion shows. CompleteJSON is the entry point. It checks whether the
 * caret's innermost member is a JSON-LD "@type" or "@id", building the class list once from the
 * catalog. It hands a typed quote to CompleteQuote and otherwise offers names while a name is
 * being typed. CompleteQuote recolours the text from its start with m_collectingNames set, and
 * only during that colouring does OnPropertyNames take names and rebuild m_documentList.
 * PropertyList prefers m_schemaList over that list.
 */
#include "editor/core/JSONEntryHelpers.h"

#include "editor/core/LJSONLexer.h"
#include "platform/Utf.h"
#include "json/jsonld/LRDFClassCatalog.h"
#include "json/schemamodel/JSONSchemaLookup.h"
#include "json/schemamodel/LJSONCaretContext.h"

namespace {

// Each name gets a trailing '~' and the trailing run is then trimmed, so {"a","b"} gives "a~b" and
// {"a",""} gives "a". Names that are all empty give nothing, which callers read as no list to
// show.
template <class Names> std::optional<std::string> Join(const Names& names) {
    std::u16string joined;
    for (const std::u16string& name : names) {
        joined += name;
        joined += u'~';
    }
    while (!joined.empty() && joined.back() == u'~')
        joined.pop_back();
    if (joined.empty())
        return std::nullopt;
    return qv::Utf16ToUtf8(joined);
}

// The innermost step is the front of m_steps. Its scanned characters, when there are any, take
// precedence over its name text.
bool IsInnermostNameJSONLDKeyword(const LJSONCaretContext* context) {
    if (context == nullptr || context->m_steps.empty())
        return false;
    std::u16string name;
    const LCaretPathStep& innermost = context->m_steps.front();
    if (!innermost.m_scannedChars.empty())
        AppendReversedChars(innermost.m_scannedChars, name);
    else
        name = innermost.m_nameText;
    return name == u"@type" || name == u"@id";
}

} // namespace

std::optional<std::string> JoinCompletionList(const std::vector<std::u16string>& names) {
    return Join(names);
}

std::optional<std::string> JoinCompletionList(const std::set<std::u16string>& names) {
    return Join(names);
}

std::optional<std::string> ClassCompletionList(const LRDFClassCatalog& catalog) {
    std::vector<std::u16string> names;
    for (const auto& entry : catalog.GetEntries())
        for (const auto& [name, node] : entry->GetClasses())
            if (!name.empty())
                names.push_back(name);
    return JoinCompletionList(names);
}

void LJSONEntryHelpers::ShowAutoCompletion(LEditorOperations& editor, const std::optional<std::string>& list,
                                           const char* fillUps, int entered) {
    if (!list)
        return;
    editor.ShowAutoCompletion(*list, fillUps != nullptr ? fillUps : "", entered < 0 ? 0 : entered);
}

bool LJSONEntryHelpers::CompleteJSON(LEditorOperations& editor, int c, std::int32_t caret,
                                     const Document& document) {
    if (caret < 0)
        return false;
    bool jsonLD = false;
    // The class list is built at most once: a later document or catalog does not replace it while
    // it is set.
    if (document.isJSONLD && IsInnermostNameJSONLDKeyword(document.caretContext)) {
        jsonLD = true;
        if (!m_classList && document.catalog != nullptr)
            m_classList = ClassCompletionList(*document.catalog);
    }
    if (c == '"')
        return CompleteQuote(editor, caret, jsonLD);
    // With the caret below 2 there is no character before the typed one whose style can be tested.
    if (caret < 2)
        return false;
    const std::int32_t typed = caret - 1;
    if (editor.GetStyleAt(typed - 1) != kJSONStyleName) {
        // The styles around the typed character are current from its line's start on.
        editor.Colourise(editor.PositionFromLine(editor.LineFromPosition(typed)), caret);
        if (editor.GetStyleAt(typed) != kJSONStyleName) {
            // Outside a name, only a ':' styled as a string inside a JSON-LD "@type" or "@id"
            // member offers the classes; every other character is left to the component.
            if (jsonLD && m_classList && c == ':' && editor.GetStyleAt(typed) == kJSONStyleString) {
                ShowAutoCompletion(editor, m_classList, "", 0);
                return true;
            }
            return false;
        }
    }
    const std::optional<std::string>& list = PropertyList();
    if (!list)
        return false;
    // Counts back from the typed character through name-styled characters, so the list opens
    // already matched against them. If the typed character and the one before it are names and the
    // one before those is not, entered is 2.
    int entered = 0;
    for (std::int32_t p = typed; p >= 0 && editor.GetStyleAt(p) == kJSONStyleName; --p)
        ++entered;
    ShowAutoCompletion(editor, list, "", entered);
    return true;
}

bool LJSONEntryHelpers::CompleteQuote(LEditorOperations& editor, std::int32_t caret, bool jsonLD) {
    // While a list is open a quote is left to the component, so choosing an entry does not start a
    // second completion.
    if (editor.IsAutoCompletionActive())
        return false;
    // Colouring from the start makes the lexer report every name before the caret.
    m_collectingNames = true;
    editor.Colourise(0, caret);
    m_collectingNames = false;

    const std::int32_t quote = caret - 1;
    unsigned char before = 0;   // the style of the character before the quote
    unsigned char previous = 0; // the style of the last character before it that is not blank
    bool commaPassed = false;
    bool firstOnLine = true;
    // Scans back along the quote's line for the first character that is not default-styled, and
    // notes a ',' met on the way. A ',' at the stopping character itself counts, because it is
    // checked before the style.
    if (caret >= 2) {
        before = editor.GetStyleAt(quote - 1);
        const std::int32_t lineStart = editor.PositionFromLine(editor.LineFromPosition(quote));
        for (std::int32_t p = quote - 1; p >= lineStart; --p) {
            if (editor.GetCharAt(p) == ',')
                commaPassed = true;
            const unsigned char style = editor.GetStyleAt(p);
            if (style != kJSONStyleDefault) {
                previous = style;
                firstOnLine = false;
                break;
            }
        }
    }
    // No property names inside arrays.
    const std::int32_t parent = editor.GetFoldParent(editor.LineFromPosition(caret));
    if (parent >= 0) {
        unsigned char last = 0;
        const std::int32_t end = editor.GetLineEndPosition(parent);
        for (std::int32_t p = editor.PositionFromLine(parent); p < end; ++p) {
            const char ch = editor.GetCharAt(p);
            const unsigned char style = editor.GetStyleAt(p);
            if ((ch == '{' || ch == '}') && style == kJSONStyleBrace)
                last = style;
            else if ((ch == '[' || ch == ']') && style == kJSONStyleBracket)
                last = style;
        }
        if (last == kJSONStyleBracket)
            return false;
    }
    const std::optional<std::string>* list = &m_classList;
    // Classes stay the list only for a JSON-LD keyword value not following a string. Otherwise a
    // property name may start only first on its line, or after a comma where the quote does not
    // follow a string. The text '": ' then goes in at the caret, after the quote just typed.
    if (!jsonLD || !m_classList || previous == kJSONStyleString) {
        if (!(firstOnLine || (commaPassed && before != kJSONStyleString)))
            return false;
        editor.InsertText(caret, "\": ");
        list = &PropertyList();
    }
    ShowAutoCompletion(editor, *list, "", 0);
    return true;
}

bool LJSONEntryHelpers::SkipsAfterCompletion(LEditorOperations& editor) {
    const std::int32_t caret = editor.GetCurrentPosition();
    const std::int32_t lineEnd = editor.GetLineEndPosition(editor.LineFromPosition(caret));
    // All three characters must lie before the line's end, so the check never reads past the
    // caret's line.
    return caret + 3 <= lineEnd && editor.GetCharAt(caret) == '"' && editor.GetCharAt(caret + 1) == ':' &&
           editor.GetCharAt(caret + 2) == ' ';
}

// Names reach the document only while CompleteQuote colours; at other times the lexer's calls
// change nothing.
void LJSONEntryHelpers::OnPropertyNames(const std::set<std::u16string>& names,
                                        const std::function<void(const std::u16string&)>& add,
                                        const std::set<std::u16string>& documentNames) {
    if (!m_collectingNames)
        return;
    for (const std::u16string& name : names)
        add(name);
    m_documentList = JoinCompletionList(documentNames);
}
