/*
 * Checks the XML completion code against FakeEditor, an editor over a plain string that strips the
 * '|' caret marker, styles its text with a small tag lexer, and records each insertion, completion
 * list and schema lookup as one text line. Each completion case then compares that list of
 * actions, and the text afterwards, with what is expected. GetTagAtCaret, the completion that
 * follows a typed character, ScanXMLToCaret with facts read from a real XSD file, namespace
 * prefixes in either quote, and JoinNamesIgnoringCase are tested separately. In the completion
 * tests the schema lookup is FakeEditor::Lookup, which supplies fixed children, attributes and
 * values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/core/LEntryHelperSchema.h"
#include "editor/core/XMLCompletion.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

// The XML lexer's styles for the characters the completion reads: tags, attribute names, the
// blanks and '=' between them, values in double or single quotes, text.
std::vector<unsigned char> StyleXML(const std::string& text) {
    // Every character starts at style 0. Outside a tag only '<' gets a style, so text between tags
    // keeps 0.
    std::vector<unsigned char> styles(text.size(), 0);
    // inName is set at each '<' and cleared at the first blank, '=' or newline. Only the
    // characters right after '<' therefore take the tag style; this includes the '/' of an end
    // tag, since "</" is not "/>". Later names in the same tag are attribute names.
    bool inTag = false, inName = false;
    char quote = 0; // of the value the position is in
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!inTag) {
            if (c == '<') {
                inTag = inName = true;
                styles[i] = kXMLStyleTag;
            }
            continue;
        }
        // Inside a quoted value every character takes the string style of the opening quote, the
        // closing one included. The other kind of quote does not close it, so in note='say "hi"'
        // the double quotes stay inside the single-quoted value.
        if (quote != 0) {
            styles[i] = quote == '"' ? kXMLStyleDoubleString : kXMLStyleSingleString;
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            styles[i] = c == '"' ? kXMLStyleDoubleString : kXMLStyleSingleString;
            quote = c;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '>') {
            styles[i] = styles[i + 1] = kXMLStyleTagEnd;
            ++i;
            inTag = false;
        } else if (c == '>') {
            styles[i] = kXMLStyleTag;
            inTag = false;
        } else if (c == ' ' || c == '=' || c == '\n') {
            styles[i] = kXMLStyleOther;
            inName = false;
        } else {
            styles[i] = inName ? kXMLStyleTag : kXMLStyleAttribute;
        }
    }
    return styles;
}

// A component over a string: '|' in the text given marks the caret; what the completion does
// to it is recorded.
class FakeEditor : public LEditorOperations {
public:
    // The caret is the index of the first '|', which is then removed. For example, "<r><it|em"
    // becomes "<r><item" with the caret at 6.
    explicit FakeEditor(std::string text) {
        m_caret = static_cast<std::int32_t>(text.find('|'));
        text.erase(m_caret, 1);
        m_text = text;
        m_styles = StyleXML(m_text);
    }

    std::int32_t GetLength() override { return static_cast<std::int32_t>(m_text.size()); }
    void ReadStyled(std::int32_t start, std::int32_t end, std::string& chars,
                    std::vector<unsigned char>& styles) override {
        // Start is clamped into [0, length] and end into [start, length]. A range reaching past
        // either end therefore reads only the characters that exist.
        start = std::clamp(start, 0, GetLength());
        end = std::clamp(end, start, GetLength());
        chars = m_text.substr(start, end - start);
        styles.assign(m_styles.begin() + start, m_styles.begin() + end);
    }
    // The selection is always empty and sits at the caret.
    std::int32_t GetCurrentPosition() override { return m_caret; }
    std::int32_t GetSelectionStart() override { return m_caret; }
    std::int32_t GetSelectionEnd() override { return m_caret; }
    // The anchor is ignored; only the caret moves.
    void SetSelection(std::int32_t, std::int32_t caret) override { m_caret = caret; }
    // Positions outside the text read as character 0 and, below, as style 0.
    char GetCharAt(std::int32_t position) override {
        return position >= 0 && position < GetLength() ? m_text[position] : 0;
    }
    unsigned char GetStyleAt(std::int32_t position) override {
        return position >= 0 && position < GetLength() ? m_styles[position] : 0;
    }
    std::int32_t LineFromPosition(std::int32_t position) override {
        // A position's line number is the count of newlines before it.
        return static_cast<std::int32_t>(std::count(m_text.begin(), m_text.begin() + position, '\n'));
    }
    std::int32_t PositionFromLine(std::int32_t line) override {
        std::int32_t position = 0;
        for (; line > 0 && position < GetLength(); ++position)
            if (m_text[position] == '\n')
                --line;
        return position;
    }
    std::int32_t GetLineEndPosition(std::int32_t line) override {
        // A line ends at the next newline after the line's start, or at the end of the text.
        const std::size_t end = m_text.find('\n', PositionFromLine(line));
        return end == std::string::npos ? GetLength() : static_cast<std::int32_t>(end);
    }
    // There is no fold structure: every position reports -1.
    std::int32_t GetFoldParent(std::int32_t) override { return -1; }
    // The whole text is restyled, whatever range is asked for.
    void Colourise(std::int32_t, std::int32_t) override { m_styles = StyleXML(m_text); }
    // The caret is not moved. The text is restyled so later reads see the inserted characters
    // styled, and "insert <text>" is recorded.
    void InsertText(std::int32_t position, std::string_view text) override {
        m_text.insert(position, text);
        m_styles = StyleXML(m_text);
        m_actions.push_back("insert " + std::string(text));
    }
    // Never active, so each typed character can open a new list.
    bool IsAutoCompletionActive() override { return false; }
    // Recorded as, for example, "list a~B fill[>] 1" for "<root><b|": the joined names, the
    // fill-up characters and the count of characters already entered.
    void ShowAutoCompletion(const std::string& list, const std::string& fillUps, int entered) override {
        m_actions.push_back("list " + list + " fill[" + fillUps + "] " + std::to_string(entered));
    }
    void ShowCallTip(std::int32_t, const std::string&) override {}
    void CancelCallTip() override {}

    // The schema lookup: every element allows the children B, a and b, the attributes kind (x
    // or y) and id, and has the values e1 and e2; it records the open elements it was asked
    // for, innermost first.
    bool Lookup(LXMLCaretContext& context) {
        // Joins the open start tags' names with '/'. A caret inside <root><item> records "facts
        // item/root".
        std::string path;
        for (const LXMLCaretTag& tag : context.m_openStartTags)
            path += (path.empty() ? "" : "/") + tag.Name();
        m_actions.push_back("facts " + path);
        // The request is recorded even when no facts are given. In that case the context is left
        // unchanged and false tells the completion that nothing was found.
        if (!m_hasFacts)
            return false;
        // The completion lists these as "a~B": the lowercase b is merged into the earlier B when
        // the names are joined ignoring case.
        context.m_allowedChildren.assign(3, {});
        context.m_allowedChildren[0].m_name = u"B";
        context.m_allowedChildren[1].m_name = u"a";
        context.m_allowedChildren[2].m_name = u"b";
        context.m_allowedAttributes.assign(2, {});
        context.m_allowedAttributes[0].m_name = u"kind";
        context.m_allowedAttributes[0].m_typeEnumeration = {u"x", u"y"};
        context.m_allowedAttributes[1].m_name = u"id";
        context.m_elementInfo.m_enumeration = {u"e1", u"e2"};
        return true;
    }

    // The text without the '|' marker. m_styles always holds one style for each of its characters.
    std::string m_text;
    std::vector<unsigned char> m_styles;
    std::int32_t m_caret = 0;
    // Whether Lookup supplies facts or reports none.
    bool m_hasFacts = true;
    // Every insert, list and lookup, in the order the completion made them.
    std::vector<std::string> m_actions;
};

// Per case: typedName and typedAttribute are -1 when the caret is not in that name, and start is
// the index of the tag's '<'. For "<r><it|em" the name is the whole "item", of which 2 characters
// stand before the caret, and start is 3.
TEST(XMLCompletion, GetTagAtCaretReadsTheTagAroundThePosition) {
    const struct {
        const char* text;
        bool found;
        const char16_t* name;
        int typedName;
        const char16_t* attribute;
        int typedAttribute;
        bool endTag;
        int start;
    } cases[] = {
        {"<|", true, u"", 0, u"", -1, false, 0},
        {"<r><item|", true, u"item", 4, u"", -1, false, 3},
        {"<r><it|em", true, u"item", 2, u"", -1, false, 3},
        {"<r></it|", true, u"it", 2, u"", -1, true, 3},
        {"<r><item ki|nd", true, u"item", -1, u"kind", 2, false, 3},
        {"<r><item kind=\"x\" |", true, u"item", -1, u"", -1, false, 3},
        {"<item kind=\"x\">te|xt", false, u"", -1, u"", -1, false, -1},
        {"plain te|xt", false, u"", -1, u"", -1, false, -1},
        {"<r>\n<b c|", true, u"b", -1, u"c", 1, false, 4},
        // A tag begun on an earlier line is not read.
        {"<r\n  c|", false, u"", -1, u"", -1, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FakeEditor editor(c.text);
        LTagAtCaret tag;
        // Text outside any tag, and a tag begun on an earlier line, are both reported as not
        // found. The other fields are then not compared.
        ASSERT_EQ(GetTagAtCaret(editor, editor.m_caret, tag), c.found);
        if (!c.found)
            continue;
        EXPECT_EQ(tag.m_name, c.name);
        EXPECT_EQ(tag.m_typedNameLength, c.typedName);
        EXPECT_EQ(tag.m_attribute, c.attribute);
        EXPECT_EQ(tag.m_typedAttributeLength, c.typedAttribute);
        EXPECT_EQ(tag.m_endTag, c.endTag);
        EXPECT_EQ(tag.m_start, c.start);
    }
}

TEST(XMLCompletion, ATypedCharacterOffersWhatTheSchemaAllowsThere) {
    // Here "facts" means a lookup was made. For "kind=\"|" a closing quote is inserted first, then
    // the lookup runs and the attribute's enumeration x~y is listed. For id, which has no
    // enumeration, only the quote and the lookup happen. An end tag or a text '>' does nothing.
    const struct {
        const char* text; // '|': the caret after the typed character
        bool facts;
        std::vector<std::string> actions;
        const char* after; // the text afterwards, "" when unchanged
    } cases[] = {
        {"<root><|", true, {"facts root", "list a~B fill[>] 0"}, ""},
        {"<root><b|", true, {"facts root", "list a~B fill[>] 1"}, ""},
        {"<root>\n  <item>x</item><it|", true, {"facts root", "list a~B fill[>] 2"}, ""},
        {"<root></|", true, {"facts root", "list a~B fill[>] 0"}, ""},
        {"<root><|", false, {"facts root"}, ""},
        {"<root><item |", true, {"facts item/root", "list id~kind fill[] 0"}, ""},
        {"<root><item k|", true, {"facts item/root", "list id~kind fill[] 1"}, ""},
        // A start tag too short for the scan to count is named by the completion.
        {"<root><b |", true, {"facts root", "facts b/root", "list id~kind fill[] 0"}, ""},
        {"<root></item |", true, {}, ""},
        {"<root><item kind=\"|",
         true,
         {"insert \"", "facts item/root", "list x~y fill[] 0"},
         "<root><item kind=\"\""},
        {"<root><item id=\"|", true, {"insert \"", "facts item/root"}, "<root><item id=\"\""},
        {"<root><item>|",
         true,
         {"insert </item>", "facts item/root", "list e1~e2 fill[] 0"},
         "<root><item></item>"},
        {"<root><item kind=\"x\">|",
         true,
         {"insert </item>", "facts item/root", "list e1~e2 fill[] 0"},
         "<root><item kind=\"x\"></item>"},
        {"<root><item>|", false, {"insert </item>", "facts item/root"}, "<root><item></item>"},
        {"<root><item/>|", true, {}, ""},
        {"<root></item>|", true, {}, ""},
        {"<root>a >|", true, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FakeEditor editor(c.text);
        editor.m_hasFacts = c.facts;
        const std::string before = editor.m_text;
        // The completion takes the editor, 1, a callback that always returns 0u, and the lookup.
        LXMLCompletion completion(
            editor, 1, [] { return 0u; }, [&](LXMLCaretContext& context) { return editor.Lookup(context); });
        // Passes the character just before the caret as the one typed, together with the caret
        // position.
        completion.OnCharAdded(editor.m_text[editor.m_caret - 1], editor.m_caret);
        EXPECT_EQ(editor.m_actions, c.actions);
        // An empty after string means the text must not have changed.
        EXPECT_EQ(editor.m_text, *c.after ? std::string(c.after) : before);
    }
}

TEST(XMLCompletion, TheCaretContextsOpenTagsFindTheirSchemaFacts) {
    LEntryHelperSchema schema;
    ASSERT_TRUE(schema.LoadSchema(qv::test::U16Path(qv::test::DataPath("entryhelpers/orders.xsd")), nullptr));
    FakeEditor editor(
        "<o:order xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:o=\"urn:orders\" "
        "id=\"1\">\n  <o:customer/>\n  <o:item line=\"2\">|</o:item></o:order>");
    LXMLCaretContext context;
    const LSchemaSource source = schema.GetSource(nullptr);
    // ScanXMLToCaret reads the text before the caret into the context and asks LookupSchemaFacts
    // for the schema's facts about the open elements.
    ScanXMLToCaret(
        context, editor.m_caret, 50, editor, 1, [] { return 0u; },
        [&](LXMLCaretContext& scanned) { return LookupSchemaFacts(source, scanned); });
    ASSERT_TRUE(context.m_schemaInfoFound);
    EXPECT_EQ(context.m_elementInfo.m_name, u"item");
    EXPECT_EQ(context.m_prefixes.at(u"urn:orders"), u"o");
    std::vector<std::u16string> children;
    for (const auto& child : context.m_allowedChildren)
        children.push_back(child.m_name);
    // The children come back with the document's prefix "o:" for the schema's namespace.
    EXPECT_EQ(children, (std::vector<std::u16string>{u"o:sku", u"o:name", u"o:qty"}));
    ASSERT_EQ(context.m_allowedAttributes.size(), 2u);
    EXPECT_EQ(context.m_contentIndex, 1);
    // The context's text includes the schema file's name.
    EXPECT_NE(context.m_text.find(u"orders.xsd"), std::u16string::npos);
    // The tip starts with the namespace and the element's name, here followed by two empty lines.
    EXPECT_EQ(FormatElementCallTip(context), u"urn:orders:item\n\n");

    // Without facts the tip stays empty.
    context.m_schemaInfoFound = false;
    EXPECT_EQ(FormatElementCallTip(context), u"");
}

// The root's declarations are read in either quotes, whichever order they stand in: each value
// stays with its own name.
TEST(XMLCompletion, NamespacesAreDeclaredInDoubleOrSingleQuotes) {
    LEntryHelperSchema schema;
    ASSERT_TRUE(schema.LoadSchema(qv::test::U16Path(qv::test::DataPath("entryhelpers/orders.xsd")), nullptr));
    const LSchemaSource source = schema.GetSource(nullptr);
    // Each root binds o to urn:orders, using different quotes, attribute orders and line breaks.
    // The last root also holds a double-quoted "hi" inside a single-quoted value.
    const char* const roots[] = {
        "<o:order xmlns:o='urn:orders' id='1'>",
        "<o:order id=\"1\" xmlns:o='urn:orders'>",
        "<o:order xmlns:o='urn:orders' xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">",
        "<o:order xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xmlns:o=\"urn:orders\" id='1'>",
        "<o:order\n  xmlns:o='urn:orders'\n  note='say \"hi\"'>",
    };
    for (const char* root : roots) {
        SCOPED_TRACE(root);
        // The same item follows each root, with the caret in its content.
        FakeEditor editor(std::string(root) + "\n  <o:item line='2'>|</o:item></o:order>");
        LXMLCaretContext context;
        ScanXMLToCaret(
            context, editor.m_caret, 50, editor, 1, [] { return 0u; },
            [&](LXMLCaretContext& scanned) { return LookupSchemaFacts(source, scanned); });
        ASSERT_TRUE(context.m_schemaInfoFound);
        EXPECT_EQ(context.m_elementInfo.m_name, u"item");
        // m_prefixes maps a namespace URI to the prefix the document uses for it.
        const auto prefix = context.m_prefixes.find(u"urn:orders");
        ASSERT_NE(prefix, context.m_prefixes.end());
        EXPECT_EQ(prefix->second, u"o");
    }
    // The same root with the prefix bound elsewhere: no facts.
    FakeEditor other("<o:order xmlns:o='urn:other'>\n  <o:item>|</o:item></o:order>");
    LXMLCaretContext context;
    // With o bound to urn:other, the element names no longer match the schema's namespace.
    ScanXMLToCaret(
        context, other.m_caret, 50, other, 1, [] { return 0u; },
        [&](LXMLCaretContext& scanned) { return LookupSchemaFacts(source, scanned); });
    EXPECT_FALSE(context.m_schemaInfoFound);
}

TEST(XMLCompletion, NamesAreSortedAndMergedWithoutRegardToCase) {
    // The empty name is dropped, and "B" merges into the earlier "b". What remains is sorted
    // ignoring case, giving A, a2, b.
    EXPECT_EQ(JoinNamesIgnoringCase({u"b", u"A", u"B", u"a2", u""}), "A~a2~b");
    // No names give an empty string.
    EXPECT_EQ(JoinNamesIgnoringCase({}), "");
}

} // namespace
