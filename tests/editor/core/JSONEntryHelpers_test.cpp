/*
 * Tests LJSONEntryHelpers against StringEditor, an in-memory LEditorOperations whose styles, fold
 * levels and line states come from a full LJSONLexer pass after every change. Each test marks the
 * caret with '|' in SetText and types a character with Type so the styles already include it. It
 * then calls CompleteJSON with that character and the caret, and checks the text, the caret and
 * the list recorded by ShowAutoCompletion. Document names reach the helpers only through
 * Colourise, whose lexer names go to the onNames hook. JSON-LD class offers also need a Document
 * holding a caret context from ContextAt and an LRDFClassCatalog.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "editor/core/JSONEntryHelpers.h"
#include "editor/core/LJSONLexer.h"
#include "platform/Utf.h"
#include "json/convert/JSONToTree.h"
#include "json/jsonld/LRDFClassCatalog.h"
#include "json/schemamodel/JSONSchemaLookup.h"
#include "json/schemamodel/LJSONCaretContext.h"

namespace {

// An editor made of a string, coloured by the real JSON lexer; what it was asked to show is kept.
class StringEditor : public LEditorOperations {
public:
    // Lexes at once, so styles, fold levels and line starts exist before the first query.
    explicit StringEditor(std::string text) : m_text(std::move(text)) { Lex(); }

    std::int32_t GetLength() override { return static_cast<std::int32_t>(m_text.size()); }
    void ReadStyled(std::int32_t start, std::int32_t end, std::string& chars,
                    std::vector<unsigned char>& styles) override {
        // Returns the bytes [start, end) with their styles; m_styles holds one entry per byte, and
        // Lex rebuilds it after every edit so both stay the same length.
        chars = m_text.substr(start, end - start);
        styles.assign(m_styles.begin() + start, m_styles.begin() + end);
    }
    std::int32_t GetCurrentPosition() override { return m_caret; }
    // Start and end both report the caret, so the helpers always see an empty selection at it.
    std::int32_t GetSelectionStart() override { return m_caret; }
    std::int32_t GetSelectionEnd() override { return m_caret; }
    // The anchor argument is ignored; only the caret is kept.
    void SetSelection(std::int32_t, std::int32_t caret) override { m_caret = caret; }
    // Positions outside the text give '\0' here and style 0 below, so the helpers can probe just
    // past the end without indexing out of range.
    char GetCharAt(std::int32_t p) override { return p >= 0 && p < GetLength() ? m_text[p] : '\0'; }
    unsigned char GetStyleAt(std::int32_t p) override { return p >= 0 && p < GetLength() ? m_styles[p] : 0; }
    std::int32_t LineFromPosition(std::int32_t p) override {
        std::int32_t line = 0;
        for (std::size_t i = 1; i < m_lines.size() && static_cast<std::int32_t>(m_lines[i]) <= p; ++i)
            line = static_cast<std::int32_t>(i);
        return line;
    }
    std::int32_t PositionFromLine(std::int32_t line) override {
        // No bounds check: line must be a valid line index.
        return static_cast<std::int32_t>(m_lines[line]);
    }
    std::int32_t GetLineEndPosition(std::int32_t line) override {
        // The end is the next line's start, or the text size on the last line; trailing CR and LF
        // bytes are then stripped, so for "{\r\n" the end is 1. The loop stops at the line's
        // start, so an empty line ends where it begins.
        std::size_t end =
            line + 1 < static_cast<std::int32_t>(m_lines.size()) ? m_lines[line + 1] : m_text.size();
        while (end > m_lines[line] && (m_text[end - 1] == '\n' || m_text[end - 1] == '\r'))
            --end;
        return static_cast<std::int32_t>(end);
    }
    // As the component finds it: the nearest header line before with a lower level.
    std::int32_t GetFoldParent(std::int32_t line) override {
        const int level = m_folds[line] & kJSONFoldNumberMask;
        for (std::int32_t l = line - 1; l >= 0; --l)
            if ((m_folds[l] & kJSONFoldHeaderFlag) && (m_folds[l] & kJSONFoldNumberMask) < level)
                return l;
        return -1;
    }
    // Relexes from the start of the line that holds start, seeded with the previous line's end
    // state (0 on the first line). Only the property names of this call reach onNames; the
    // result's styles are dropped because Lex already holds them.
    void Colourise(std::int32_t start, std::int32_t end) override {
        LJSONLexResult result;
        const std::size_t line = LineFromPosition(start);
        m_lexer.Lex(m_text, m_lines[line], line, end, line > 0 ? m_states[line - 1] : 0, result);
        onNames(result.propertyNames);
    }
    // The caret is left where it was, so inserting at the caret puts the text after it; the quote
    // tests rely on this to find the inserted '"' at the caret.
    void InsertText(std::int32_t p, std::string_view utf8) override {
        m_text.insert(p, utf8);
        Lex();
    }
    // Stands in for the component's own list state; the tests set it directly.
    bool IsAutoCompletionActive() override { return listOpen; }
    // Keeps the list and the count of characters already entered; the middle argument is ignored.
    void ShowAutoCompletion(const std::string& list, const std::string&, int entered) override {
        shownList = list;
        shownEntered = entered;
    }
    void ShowCallTip(std::int32_t, const std::string&) override {}
    void CancelCallTip() override {}

    // Types a character at the caret.
    void Type(char c) {
        // Unlike InsertText, Type moves the caret past the new character and relexes, as a
        // keystroke would before the component calls CompleteJSON.
        m_text.insert(m_text.begin() + m_caret, c);
        ++m_caret;
        Lex();
    }
    void SetText(const std::string& marked) {
        // The marked text must contain '|': it is removed and the caret is set to its byte offset.
        const std::size_t at = marked.find('|');
        m_text = marked.substr(0, at) + marked.substr(at + 1);
        m_caret = static_cast<std::int32_t>(at);
        Lex();
    }
    const std::string& Text() const { return m_text; }

    // The default hook ignores names, so Colourise works without any setup.
    std::function<void(const std::set<std::string>&)> onNames = [](const std::set<std::string>&) {};
    bool listOpen = false;
    // Stays empty until ShowAutoCompletion is called; tests reset it to detect a new offer.
    std::optional<std::string> shownList;
    int shownEntered = -1;

private:
    void Lex() {
        // Every edit relexes the whole text: styles per byte, fold levels and line states per
        // line, and line starts, all kept in step.
        const LJSONLexResult all = m_lexer.LexAll(m_text);
        m_styles = all.styles;
        m_folds = all.foldLevels;
        m_states = all.lineStates;
        m_lines = LineStartsOf(m_text);
    }

    std::string m_text;
    std::int32_t m_caret = 0;
    LJSONLexer m_lexer;
    std::vector<unsigned char> m_styles;
    std::vector<int> m_folds;
    std::vector<int> m_states;
    std::vector<std::size_t> m_lines;
};

// The caret context of a member name path, as the idle scan would leave it.
LJSONCaretContext ContextAt(const std::vector<std::u16string>& names) {
    // Only the step path is filled; every other context field keeps its default.
    LJSONCaretContext context;
    context.m_steps = CaretPathOfNames(names);
    return context;
}

} // namespace

TEST(JSONEntryHelpers, JoinsListsWithTildes) {
    EXPECT_EQ(JoinCompletionList(std::vector<std::u16string>{u"b", u"\u00E4", u"a"}), "b~\xC3\xA4~a");
    EXPECT_EQ(JoinCompletionList(std::set<std::u16string>{u"b", u"a"}), "a~b");
    // Empty names are dropped, so no stray tildes remain.
    EXPECT_EQ(JoinCompletionList(std::vector<std::u16string>{u"a", u"", u""}), "a");
    // An empty input, or one with only empty names, gives no value at all.
    EXPECT_FALSE(JoinCompletionList(std::vector<std::u16string>{}));
    EXPECT_FALSE(JoinCompletionList(std::vector<std::u16string>{u""}));
}

// A typed double quote: where it starts a member it gets '": ' and the names; elsewhere nothing.
TEST(JSONEntryHelpers, QuoteStartsAMemberWhereANameCanStand) {
    struct Case {
        const char* before; // '|' is the caret before typing the quote
        const char* after;  // nullptr: not handled, the text stays as typed
        bool schemaList;
    };
    // Handled only where a member name can start: at a line start inside an object, after a comma,
    // or at the very start of the text. An array element, a value after a colon and the inside of
    // a string are left alone.
    const Case cases[] = {
        {"{\n  \"a\": 1,\n  |\n}", "{\n  \"a\": 1,\n  \"\": \n}", false}, // first on the line
        {"{\"a\": 1, |}", "{\"a\": 1, \"\": }", true},                    // after a comma
        {"{\"a\": [\n  1,\n  |\n]}", nullptr, false},                     // inside an array
        {"{\"a\": |}", nullptr, false},                                   // a value, not a name
        {"{\"a\": \"x, |", nullptr, false},                               // inside a string
        {"|", "\"\": ", false},                                           // the text's start
    };
    for (const Case& c : cases) {
        // Each case gets a fresh editor and helpers. The document list is always set and the
        // schema list only in some cases; the quote is typed before CompleteJSON runs at the caret
        // after it.
        StringEditor editor("");
        editor.SetText(c.before);
        LJSONEntryHelpers helpers;
        helpers.m_documentList = "a~b";
        if (c.schemaList)
            helpers.m_schemaList = "s1~s2";
        editor.Type('"');
        const bool handled = helpers.CompleteJSON(editor, '"', editor.GetCurrentPosition(), {});
        EXPECT_EQ(handled, c.after != nullptr) << c.before;
        if (!c.after) {
            EXPECT_FALSE(editor.shownList) << c.before;
            continue;
        }
        // The typed quote plus the inserted '": ', so "{\"a\": 1, |}" becomes "{\"a\": 1, \"\":
        // }".
        EXPECT_EQ(editor.Text(), c.after);
        EXPECT_EQ(editor.GetCharAt(editor.GetCurrentPosition()), '"')
            << "the caret stays after the typed quote";
        // When both lists are set, the schema list is the one offered.
        EXPECT_EQ(editor.shownList, c.schemaList ? "s1~s2" : "a~b") << c.before;
        // Zero characters are entered, since nothing follows the quote yet.
        EXPECT_EQ(editor.shownEntered, 0);
    }
}

TEST(JSONEntryHelpers, TypedQuoteCollectsTheDocumentsNamesAndAnOpenListKeepsIt) {
    StringEditor editor("");
    editor.SetText("{\"alpha\": 1, \"beta\": {\"gamma\": 2},\n |\n}");
    LJSONEntryHelpers helpers;
    std::set<std::u16string> documentNames;
    // Converts the lexer's UTF-8 names to UTF-16 and passes them to OnPropertyNames, with a
    // callback that adds to documentNames and the set itself.
    editor.onNames = [&](const std::set<std::string>& names) {
        std::set<std::u16string> wide;
        for (const std::string& n : names)
            wide.insert(qv::U16(n));
        helpers.OnPropertyNames(
            wide, [&](const std::u16string& name) { documentNames.insert(name); }, documentNames);
    };
    // Colouring outside the quote's handling collects nothing.
    editor.Colourise(0, editor.GetLength());
    EXPECT_TRUE(documentNames.empty());

    editor.Type('"');
    ASSERT_TRUE(helpers.CompleteJSON(editor, '"', editor.GetCurrentPosition(), {}));
    // Names from every depth are collected, including gamma inside beta, each once.
    EXPECT_EQ(documentNames, (std::set<std::u16string>{u"alpha", u"beta", u"gamma"}));
    // The list follows the sorted order of the name set.
    EXPECT_EQ(editor.shownList, "alpha~beta~gamma");

    // Typing a name's letters offers the list with what was typed so far.
    editor.shownList.reset();
    editor.Type('b');
    ASSERT_TRUE(helpers.CompleteJSON(editor, 'b', editor.GetCurrentPosition(), {}));
    // Counts letters typed after the opening quote: "b" gives 1, "be" gives 2.
    EXPECT_EQ(editor.shownEntered, 1);
    editor.Type('e');
    ASSERT_TRUE(helpers.CompleteJSON(editor, 'e', editor.GetCurrentPosition(), {}));
    EXPECT_EQ(editor.shownEntered, 2);
    // The chosen name ends where '": ' follows: the caret is to skip it.
    EXPECT_TRUE(LJSONEntryHelpers::SkipsAfterCompletion(editor));

    // With a list open, another quote is left to the component.
    editor.listOpen = true;
    editor.Type('"');
    // false leaves the keystroke to the component.
    EXPECT_FALSE(helpers.CompleteJSON(editor, '"', editor.GetCurrentPosition(), {}));
}

TEST(JSONEntryHelpers, JSONLDTypeValuesOfferTheCatalogsClasses) {
    LRDFClassCatalog catalog;
    // The catalog gets a root Thing with children Person, Event and name; name is an rdf:Property,
    // and the expected offers below leave it out.
    ASSERT_TRUE(catalog.AddFromJSON(uR"({"@context": {"schema": "https://schema.example/"},
        "@type": "rdfs:Class", "name": "Thing", "children": [
        {"@id": "schema:Person", "@type": "rdfs:Class", "name": "Person"},
        {"@id": "schema:Event", "@type": "rdfs:Class", "name": "Event"},
        {"@id": "schema:name", "@type": "rdf:Property", "name": "name"}]})"));
    // The Document stores the addresses of atType and catalog, so both must outlive its use.
    LJSONCaretContext atType = ContextAt({u"@type"});
    LJSONEntryHelpers::Document jsonLD{true, &atType, &catalog};

    StringEditor editor("");
    editor.SetText("{\"@context\": \"x\", \"@type\": |}");
    LJSONEntryHelpers helpers;
    // A document list is set, yet a value under @type offers classes instead.
    helpers.m_documentList = "a";
    editor.Type('"');
    ASSERT_TRUE(helpers.CompleteJSON(editor, '"', editor.GetCurrentPosition(), jsonLD));
    EXPECT_EQ(editor.shownList, "Event~Person~Thing");
    // In a value position only the typed quote stands; no '": ' is added.
    EXPECT_EQ(editor.Text(), "{\"@context\": \"x\", \"@type\": \"}") << "nothing inserted for a value";

    // ':' after a vocabulary prefix inside the value offers them again.
    editor.shownList.reset();
    // Only the ':' keystroke calls CompleteJSON; the letters before it are just typed.
    for (char c : std::string("schema:")) {
        editor.Type(c);
        if (c == ':') {
            EXPECT_TRUE(helpers.CompleteJSON(editor, c, editor.GetCurrentPosition(), jsonLD));
        }
    }
    EXPECT_EQ(editor.shownList, "Event~Person~Thing");

    // Not a JSON-LD document, or another member: no classes.
    LJSONCaretContext atName = ContextAt({u"name"});
    // One document lacks the JSON-LD flag; the other has its caret context at member "name"
    // instead of "@type".
    for (const LJSONEntryHelpers::Document& other : {LJSONEntryHelpers::Document{false, &atType, &catalog},
                                                     LJSONEntryHelpers::Document{true, &atName, &catalog}}) {
        StringEditor plain("");
        plain.SetText("{\"@type\": |}");
        LJSONEntryHelpers fresh;
        plain.Type('"');
        EXPECT_FALSE(fresh.CompleteJSON(plain, '"', plain.GetCurrentPosition(), other));
        // The class list is never built in either case.
        EXPECT_FALSE(fresh.m_classList);
    }
}

TEST(JSONEntryHelpers, NoListsNoCompletionAndNoSkipElsewhere) {
    StringEditor editor("");
    editor.SetText("{\n|\n}");
    LJSONEntryHelpers helpers;
    editor.Type('"');
    // Handled (the quote's companions are inserted) even without names to offer.
    EXPECT_TRUE(helpers.CompleteJSON(editor, '"', editor.GetCurrentPosition(), {}));
    EXPECT_FALSE(editor.shownList);
    editor.Type('x');
    // A plain letter with no list to offer is not handled, at the caret or at position 1 just
    // after '{'.
    EXPECT_FALSE(helpers.CompleteJSON(editor, 'x', editor.GetCurrentPosition(), {}));
    EXPECT_FALSE(helpers.CompleteJSON(editor, 'x', 1, {}));

    StringEditor other("");
    other.SetText("{\"a\": |1}");
    // The caret stands before a value, not at the end of a name followed by '": ', so nothing is
    // skipped.
    EXPECT_FALSE(LJSONEntryHelpers::SkipsAfterCompletion(other));
    other.SetText("{\"a|\":\n 1}");
    EXPECT_FALSE(LJSONEntryHelpers::SkipsAfterCompletion(other)) << "the blank is on the next line";
}
