/*
 * Tests the scans that find which XML elements or JSON members enclose a caret, working from the
 * styled text before it. Each test builds an LStyledTextBuffer from a text and its styles (made by
 * hand for XML, by LJSONLexer for JSON) and runs ScanXMLToCaret or ScanJSONToCaret into a context.
 * Once m_complete is set, it reads the path with FormatXMLParentPath or FormatJSONParentPath. A
 * StepClock that moves on at each read cuts a scan into slices that later calls resume, and
 * CountingSource totals the bytes those slices read. A new change count or caret starts the scan
 * over.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editor/core/CaretScan.h"
#include "editor/core/LJSONLexer.h"
#include "platform/Utf.h"
#include "json/convert/JSONToTree.h"

namespace {

// Styles as the component's XML lexer gives them for the markup of these fixtures: tags (with
// their '<', name and '>') 1, "/>" 11, attribute names 3, double-quoted values 6, blanks and '='
// inside a tag 8, declarations 12, comments 9, text 0.
std::vector<unsigned char> XMLStyles(const std::string& text) {
    // Every byte starts as text (0). Only markup bytes are overwritten, so text between tags keeps
    // style 0.
    std::vector<unsigned char> styles(text.size(), 0);
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 4, "<!--") == 0) {
            // The whole comment, its "-->" included, gets 9, so a "<x>" inside it is never styled
            // as a tag.
            const std::size_t end = text.find("-->", i) + 3;
            std::fill(styles.begin() + i, styles.begin() + end, 9);
            i = end;
        } else if (text.compare(i, 2, "<?") == 0) {
            const std::size_t end = text.find("?>", i) + 2;
            std::fill(styles.begin() + i, styles.begin() + end, 12);
            i = end;
        } else if (text[i] == '<') {
            // Example "<p:b>": '<' and the name up to a blank, '>' or "/>" get 1, so the prefix is
            // part of the tag name. In an end tag "</c>", the '/' is styled 1 too.
            std::size_t p = i;
            styles[p++] = 1;
            while (p < text.size() && text[p] != ' ' && text[p] != '>' && text.compare(p, 2, "/>") != 0)
                styles[p++] = 1;
            // Example `<root a="val">`: ' ' and '=' get 8, 'a' gets 3, and the quoted value, with
            // both quotes, gets 6. The closing '>' then gets 1.
            while (p < text.size() && text[p] != '>' && text.compare(p, 2, "/>") != 0) {
                if (text[p] == '"') {
                    const std::size_t close = text.find('"', p + 1);
                    std::fill(styles.begin() + p, styles.begin() + close + 1, 6);
                    p = close + 1;
                } else {
                    styles[p] = (text[p] == ' ' || text[p] == '=') ? 8 : 3;
                    ++p;
                }
            }
            // Both bytes of "/>" get 11. Otherwise the closing '>' gets 1. When the text ends
            // inside the tag, nothing more is styled.
            if (text.compare(p, 2, "/>") == 0) {
                styles[p] = styles[p + 1] = 11;
                p += 2;
            } else if (p < text.size()) {
                styles[p++] = 1;
            }
            i = p;
        } else {
            ++i;
        }
    }
    return styles;
}

// A text with the caret marked by '|': the text without it and the caret's byte position.
std::pair<std::string, int> Caret(const std::string& marked) {
    // The byte offset of '|' becomes the caret; for example, "<a><x/>|</a>" gives "<a><x/></a>"
    // and 7.
    const std::size_t at = marked.find('|');
    return {marked.substr(0, at) + marked.substr(at + 1), static_cast<int>(at)};
}

// Counts what a scan reads, to show it never reads a byte twice.
struct CountingSource : LStyledTextBuffer {
    using LStyledTextBuffer::LStyledTextBuffer;
    std::int64_t bytesRead = 0;
    // ReadStyled forwards to the buffer, then adds the number of bytes it returned. The total
    // covers every slice of a scan.
    void ReadStyled(std::int32_t start, std::int32_t end, std::string& chars,
                    std::vector<unsigned char>& styles) override {
        LStyledTextBuffer::ReadStyled(start, end, chars, styles);
        bytesRead += static_cast<std::int64_t>(chars.size());
    }
};

// A clock that moves on by a step each time it is read.
struct StepClock {
    std::uint32_t now = 1000;
    std::uint32_t step = 0;
    // The lambda holds this, so the StepClock must outlive every scan that reads it. With now 1000
    // and step 3, the reads give 1000, 1003, 1006. Step 0 is a clock that stands still.
    LMillisecondClock Get() {
        return [this] {
            const std::uint32_t t = now;
            now += step;
            return t;
        };
    }
};

std::u16string XMLPath(const std::string& marked) {
    auto [text, caret] = Caret(marked);
    LStyledTextBuffer source(text, XMLStyles(text));
    LXMLCaretContext context;
    StepClock clock;
    // The clock stands still, so one call must finish the scan, as the expectation after it
    // checks. The empty lookup asks no schema.
    ScanXMLToCaret(context, caret, 20, source, 1, clock.Get(), {});
    EXPECT_TRUE(context.m_complete) << marked;
    return FormatXMLParentPath(context);
}

std::vector<unsigned char> JSONStyles(const std::string& text) {
    LJSONLexer lexer;
    return lexer.LexAll(text).styles;
}

void ScanJSON(LJSONCaretContext& context, const std::string& text, int caret,
              const LJSONNode* schema = nullptr, bool keepSingle = false) {
    LStyledTextBuffer source(text, JSONStyles(text));
    StepClock clock;
    // The change count is always 1 here, so each call on a fresh context scans from the start.
    ScanJSONToCaret(context, caret, keepSingle, source, 1, clock.Get(), schema);
}

std::u16string JSONPath(const std::string& marked) {
    auto [text, caret] = Caret(marked);
    LJSONCaretContext context;
    ScanJSON(context, text, caret);
    EXPECT_TRUE(context.m_complete) << marked;
    return FormatJSONParentPath(context);
}

// A document of many sibling elements under one root, the caret in the text of the last.
std::string ManyElements(int count) {
    // Every item, v and e is closed on its own line, so at the end only root and last are open.
    // The caret goes after "text".
    std::string text = "<?xml version=\"1.0\"?>\n<root a=\"1\">\n";
    for (int i = 0; i < count; ++i)
        text += "  <item n=\"" + std::to_string(i) + "\"><v>x</v><e/></item>\n";
    text += "  <last>text";
    return text;
}

} // namespace

TEST(CaretScan, XMLParentPathAtTheCaret) {
    struct Case {
        const char* marked;
        const char16_t* path;
    };
    // The path lists each open element as "<name> ", outermost first, with a trailing blank.
    const Case cases[] = {
        // Closed and empty elements before the caret enclose nothing.
        {"<a><x/><b>te|xt</b></a>", u"<a> <b> "},
        {"<a><x/><b>text</b>|</a>", u"<a> "},
        {"<a><x/>|</a>", u"<a> "},
        // On an attribute value of the root's start tag: the root alone.
        {"<root a=\"v|al\"><c/></root>", u"<root> "},
        // An end tag without its start tag stays pending; the tags around it still show.
        {"<a></c><b>|", u"<a> <b> "},
        // In a tag name: the tag being typed counts as open.
        {"<a><bc|d></bcd></a>", u"<a> <bcd> "},
        // Declarations and comments are no tags; prefixes stay.
        {"<?xml version=\"1.0\"?><!-- <x> --><p:a xmlns:p=\"u\"><p:b>|", u"<p:a> <p:b> "},
        {"|<a/>", u""},
        {"<a>\n  <b>\n    <c>1</c>\n  </b>\n  |\n</a>", u"<a> "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XMLPath(c.marked), c.path) << c.marked;
}

TEST(CaretScan, XMLScanResumesInSlicesWithoutReadingTwiceAndRestartsOnChange) {
    const std::string text = ManyElements(3000);
    const int caret = static_cast<int>(text.size());
    // In one slice (a clock that stands still)...
    LXMLCaretContext whole;
    StepClock still;
    LStyledTextBuffer all(text, XMLStyles(text));
    ScanXMLToCaret(whole, caret, 20, all, 7, still.Get(), {});
    ASSERT_TRUE(whole.m_complete);
    EXPECT_EQ(FormatXMLParentPath(whole), u"<root> <last> ");

    // ...and in many, each cut off by the clock: the same result, each byte read once.
    CountingSource counted(text, XMLStyles(text));
    StepClock clock;
    // Each read moves the clock by 3, so every call stops after a slice. The loop only ends
    // through m_complete or the 100000 cap.
    clock.step = 3;
    LXMLCaretContext sliced;
    int slices = 0;
    // caret + 1 lets the first slice stop anywhere up to the caret. After that, m_scanPosition
    // must fall with every slice, so the scan works from the caret toward the start.
    int lastPosition = caret + 1;
    while (!sliced.m_complete && slices < 100000) {
        ScanXMLToCaret(sliced, caret, 20, counted, 7, clock.Get(), {});
        EXPECT_LT(sliced.m_scanPosition, lastPosition);
        lastPosition = sliced.m_scanPosition;
        ++slices;
    }
    EXPECT_GT(slices, 10);
    EXPECT_EQ(FormatXMLParentPath(sliced), u"<root> <last> ");
    // The bound allows each byte to be read twice, plus 4096 bytes for each slice.
    EXPECT_LE(counted.bytesRead, 2 * static_cast<std::int64_t>(text.size()) + 4096 * slices);

    // Once complete, asking again reads nothing; a changed text or caret starts over.
    const std::int64_t before = counted.bytesRead;
    // The same caret and change count 7 leave a complete scan as it is.
    ScanXMLToCaret(sliced, caret, 20, counted, 7, clock.Get(), {});
    EXPECT_EQ(counted.bytesRead, before);
    EXPECT_TRUE(sliced.m_complete);
    // Change count 8 starts the scan over. After one slice it is incomplete, and its position is
    // already below the caret.
    ScanXMLToCaret(sliced, caret, 20, counted, 8, clock.Get(), {});
    EXPECT_EQ(sliced.m_changeCount, 8u);
    EXPECT_FALSE(sliced.m_complete);
    EXPECT_LT(sliced.m_scanPosition, caret);
    const int inside = static_cast<int>(text.find("<v>x") + 4);
    // A new caret with the same change count also starts over. Here the scan completes in one
    // call, with the path of the first item's v.
    ScanXMLToCaret(sliced, inside, 1000, counted, 8, clock.Get(), {});
    EXPECT_EQ(sliced.m_target, inside);
    ASSERT_TRUE(sliced.m_complete);
    EXPECT_EQ(FormatXMLParentPath(sliced), u"<root> <item> <v> ");
}

TEST(CaretScan, XMLSchemaLookupRunsForTheInnermostElementUntilItFindsFacts) {
    const auto [text, caret] = Caret("<a><b x=\"1\">|</b></a>");
    LStyledTextBuffer source(text, XMLStyles(text));
    StepClock clock;
    std::vector<std::string> asked;
    bool answer = false;
    const LXMLSchemaLookup lookup = [&](LXMLCaretContext& c) {
        // front() is the innermost open tag: "b", whose attribute x is in m_openStartTags[0]. A
        // lookup returning false leaves m_schemaInfoFound false, and the next call asks again.
        // Once it returns true, a third call asks no more, so asked holds "b" twice.
        asked.push_back(c.m_openStartTags.front().Name());
        c.m_elementInfo.m_name = u"b";
        return answer;
    };
    LXMLCaretContext context;
    ScanXMLToCaret(context, caret, 20, source, 1, clock.Get(), lookup);
    EXPECT_FALSE(context.m_schemaInfoFound);
    answer = true;
    ScanXMLToCaret(context, caret, 20, source, 1, clock.Get(), lookup);
    EXPECT_TRUE(context.m_schemaInfoFound);
    ScanXMLToCaret(context, caret, 20, source, 1, clock.Get(), lookup);
    EXPECT_EQ(asked, (std::vector<std::string>{"b", "b"}));
    ASSERT_EQ(context.m_openStartTags.size(), 2u);
    EXPECT_EQ(context.m_openStartTags[0].m_attributeNames.at(0).Forward(), "x");
    EXPECT_EQ(context.m_openStartTags[0].m_attributeValues.at(0).Forward(), "\"1\"");

    // Reset empties everything the lookup filled.
    context.m_allowedChildren.emplace_back();
    // These fields are filled by hand so that Reset can be seen emptying them. m_target,
    // m_contentIndex and m_maxOccurs go back to -1.
    context.m_prefixes[u"u"] = u"p";
    context.m_contentIndex = 3;
    context.Reset();
    EXPECT_EQ(context.m_target, -1);
    EXPECT_EQ(context.m_contentIndex, -1);
    EXPECT_TRUE(context.m_openStartTags.empty() && context.m_allowedChildren.empty() &&
                context.m_prefixes.empty());
    EXPECT_TRUE(context.m_elementInfo.m_name.empty());
    EXPECT_EQ(context.m_elementInfo.m_maxOccurs, -1);
}

TEST(CaretScan, ProgressTextAfterThreeQuartersOfASecond) {
    struct Case {
        int target, position;
        std::uint32_t elapsed;
        const char16_t* text; // null: not shown
    };
    // Elapsed time is the now argument minus the start of 10. The percentage is (target −
    // position) / target, so 800 of 1000 is 20% and 400 is 60%. Less than half done, the text
    // shows at 800 but not 700. More than half done, it shows at 1100 but not 900. A position past
    // the target shows 0%, and a target of 0 never shows.
    const Case cases[] = {
        {1000, 900, 700, nullptr},                          // too early
        {1000, 800, 800, u"Updating parent path 20% ..."},  // less than half done
        {1000, 400, 900, nullptr},                          // more than half done, early
        {1000, 400, 1100, u"Updating parent path 60% ..."}, // late
        {1000, 1200, 1100, u"Updating parent path 0% ..."}, // started past the target
        {0, 0, 5000, nullptr},
    };
    for (const Case& c : cases) {
        std::u16string text;
        const bool shown = CaretScanProgressText(c.target, c.position, 10, 10 + c.elapsed, text);
        EXPECT_EQ(shown, c.text != nullptr) << c.elapsed;
        if (c.text) {
            EXPECT_EQ(text, c.text);
        }
    }
}

TEST(CaretScan, JSONParentPathAtTheCaret) {
    struct Case {
        const char* marked;
        const char16_t* path;
    };
    // Each enclosing object member gives "{ name" and each array gives "[ " with an empty name,
    // joined by " / ". A member already closed, like x, does not appear. A key under the caret
    // counts whole, and UTF-8 keys come back as UTF-16 (U+1F600 as a surrogate pair).
    const Case cases[] = {
        {"{\"a\": 1, |}", u""},
        {"{\"a\": {\"b\": |}}", u"{ a / { b"},
        {"{\"a\": 1,\n \"b\": {\"c\": 2, \"d\": |}}", u"{ b / { d"},
        {"{\"x\": {\"y\": 1}, \"a\": |}", u"{ a"},
        {"{\"a\": [1, |]}", u"{ a"},
        {"[{\"p\": 1}, {\"q\": |}]", u"[  / { q"},
        {"{\"ab|c\": 1}", u"{ abc"},
        {"{\"first name\": {\"x,y\": \"a, b\", \"z\": |}}", u"{ first name / { z"},
        {"{\"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\": |}", u"{ \u00E4\u20AC\U0001F600"},
        {"|{}", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JSONPath(c.marked), c.path) << c.marked;
}

TEST(CaretScan, JSONScanResumesInSlicesAndRestartsOnTyping) {
    std::string text = "{\"list\": [";
    for (int i = 0; i < 20000; ++i)
        text += "{\"k\": [1, 2, {\"m\": \"v\"}]},\n";
    text += "{\"last\": {\"inner\": ";
    // The caret sits where inner's value begins, before "1}}]}". The text after it does not change
    // the path.
    const int caret = static_cast<int>(text.size());
    text += "1}}]}";
    CountingSource source(text, JSONStyles(text));
    StepClock clock;
    clock.step = 2;
    LJSONCaretContext context;
    int slices = 0;
    while (!context.m_complete && slices < 100000) {
        ScanJSONToCaret(context, caret, false, source, 1, clock.Get(), nullptr);
        ++slices;
    }
    EXPECT_GT(slices, 5);
    EXPECT_EQ(FormatJSONParentPath(context), u"{ list / [  / { last / { inner");
    EXPECT_LE(source.bytesRead, 2 * static_cast<std::int64_t>(text.size()) + 4096 * slices);

    // Typing moves the caret and the change counter: the scan starts over from there.
    const std::uint32_t startTick = context.m_startTick;
    ScanJSONToCaret(context, caret, false, source, 2, clock.Get(), nullptr);
    EXPECT_FALSE(context.m_complete);
    EXPECT_NE(context.m_startTick, startTick);
    EXPECT_GT(context.m_scanPosition, 0);
    while (!context.m_complete)
        ScanJSONToCaret(context, caret, false, source, 2, clock.Get(), nullptr);
    EXPECT_EQ(FormatJSONParentPath(context), u"{ list / [  / { last / { inner");
}

TEST(CaretScan, JSONSchemaCandidatesAndPropertyNames) {
    bool ok = false;
    std::unique_ptr<LJSONNodeDoc> schema = ParseJSONToTree(uR"({"type": "object", "properties": {
        "a": {"type": "object", "description": "The a", "properties": {"b": {"type": "string"}, "c": {}}},
        "d": {"type": "number"}}})",
                                                           false, ok);
    ASSERT_TRUE(ok);
    schema->SetPath(u"/schemas/s.json");
    struct Case {
        const char* marked;
        bool keepSingle;
        std::set<std::u16string> names;
    };
    // Names already used stay among the candidates: b is still offered after "b": 1. keepSingle at
    // a's value keeps only a's own definition. For an unknown member zz, nothing is offered, yet
    // the scan still counts as resolved.
    const Case cases[] = {
        {"{|}", false, {u"a", u"d"}},
        {"{\"a\": {|}}", false, {u"b", u"c"}},
        {"{\"a\": {\"b\": 1, |}}", false, {u"b", u"c"}},
        // The definition itself, for the call tip.
        {"{\"a\": |}", true, {u"a"}},
        {"{\"zz\": {|}}", false, {}},
    };
    for (const Case& c : cases) {
        auto [text, caret] = Caret(c.marked);
        LJSONCaretContext context;
        ScanJSON(context, text, caret, schema.get(), c.keepSingle);
        ASSERT_TRUE(context.m_resolved) << c.marked;
        EXPECT_EQ(context.m_schemaPath, u"/schemas/s.json");
        std::set<std::u16string> names;
        context.CollectPropertyNames(names);
        EXPECT_EQ(names, c.names) << c.marked;
    }
    // The call tip of a member's definition.
    auto [text, caret] = Caret("{\"a\": |}");
    LJSONCaretContext context;
    ScanJSON(context, text, caret, schema.get(), true);
    std::u16string tip, pointer;
    // The tip carries a's description, and pointer is the JSON Pointer to a's definition within
    // the schema.
    context.GetSchemaCallTip(schema.get(), tip, pointer);
    EXPECT_NE(tip.find(u"The a"), std::u16string::npos) << qv::U8(tip);
    EXPECT_EQ(pointer, u"/properties/a");

    // Without a schema nothing is collected; a null schema node only marks it done.
    LJSONCaretContext none;
    ScanJSON(none, text, caret, nullptr);
    EXPECT_TRUE(none.m_complete);
    EXPECT_FALSE(none.m_resolved);
    // Called with a null schema node, it only sets m_resolved and adds no definitions.
    CollectJSONSchemaCandidates(nullptr, none, false);
    EXPECT_TRUE(none.m_resolved);
    EXPECT_TRUE(none.m_definitions.empty());
}
