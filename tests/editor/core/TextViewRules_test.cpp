#include <gtest/gtest.h>

#include "editor/core/LTextViewRules.h"
#include "platform/Utf.h"

namespace {

using namespace textview;

// "ä" is 2 bytes and 1 unit, "中" 3 bytes and 1 unit, "😀" 4 bytes and 2 units.
constexpr std::string_view kMixed = "a\xC3\xA4\xE4\xB8\xAD\xF0\x9F\x98\x80z";

TEST(TextViewPositions, CountsAndMapsUtf16UnitsOverUtf8Bytes) {
    EXPECT_EQ(Utf16Length(kMixed), 1 + 1 + 1 + 2 + 1);
    EXPECT_EQ(Utf16Length(""), 0);
    EXPECT_EQ(Utf16Length(std::string(100, 'x') + "\xC3\xA4"), 101);
    struct Case {
        std::int64_t units;
        std::size_t bytes;
    };
    const Case cases[] = {
        {0, 0},  {1, 1},  {2, 3},   {3, 6}, {4, 6}, // inside the emoji's surrogate pair: stops before it
        {5, 10}, {6, 11}, {99, 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ByteOffsetOfUtf16(kMixed, c.units), c.bytes) << c.units;
}

TEST(TextViewPositions, InvalidBytesCountAsOneReplacementEach) {
    // A lone continuation byte, a truncated 3-byte sequence, an overlong lead.
    const std::string_view bad = "\x80"
                                 "a"
                                 "\xE4\xB8"
                                 "b"
                                 "\xC0\xAF";
    EXPECT_EQ(Utf16Length(bad), 1 + 1 + 1 + 1 + 2);
    EXPECT_EQ(Utf16Length(bad), static_cast<std::int64_t>(qv::Utf8ToUtf16(bad).size()));
    EXPECT_EQ(ByteOffsetOfUtf16(bad, 3), 4u);
}

TEST(TextViewPositions, SelectOnLineTakesColumnsAndLengthsInUtf16Units) {
    const std::string line = std::string(kMixed) + "\n";
    const std::string crlf = "  x\xC3\xA4y\r\n";
    struct Case {
        const char* name;
        std::string_view line;
        int column;
        std::int64_t length;
        std::size_t start, end;
    };
    const Case cases[] = {
        {"column 0 counts as 1", line, 0, 0, 0, 0},
        {"one unit after the a", line, 2, 1, 1, 3},
        {"CJK then the emoji", line, 3, 3, 3, 10},
        {"negative length ends before LF", line, 2, -1, 1, 11},
        {"negative length ends before CRLF", crlf, 1, -1, 0, 6},
        {"last line without line end", "ab", 2, -1, 1, 2},
        {"length past the end stops at the text's end", "ab\n", 1, 10, 0, 3},
        {"a length runs on across the line end", "ab\ncd", 2, 3, 1, 4},
        // beyond the end: from one character after the first non-blank to the end
        {"column beyond the end", crlf, 40, -1, 3, 6},
        {"blank line beyond the end", "   \n", 9, -1, 3, 3},
    };
    for (const Case& c : cases) {
        // The first line of c.line.
        const std::size_t lineEnd = c.line.find('\n');
        const std::size_t lineLength = lineEnd == std::string_view::npos ? c.line.size() : lineEnd + 1;
        const LLineSelection s = SelectOnLine(c.line, lineLength, c.column, c.length);
        EXPECT_EQ(s.start, c.start) << c.name;
        EXPECT_EQ(s.end, c.end) << c.name;
    }
}

TEST(TextViewRules, EnterIndentsOnlyAnEmptyNewLine) {
    struct Case {
        std::string_view previous;
        std::string_view caretLine;
        std::string_view indent;
    };
    const std::string longLine = "\t" + std::string(1999, 'x');
    const Case cases[] = {
        {"\t  <a>\n", "\n", "\t  "},
        {"\t  <a>\r\n", "\r\n", "\t  "}, // the caret's line holds only its CRLF
        {"\t  <a>\n", "", "\t  "},       // the last line: nothing after the caret
        {"\t  <a>\n", "b\n", ""},        // Enter in the middle of a line: one character came along
        {"\t  <a>\n", "bc\n", ""},
        {"<a>\n", "\n", ""},
        {"", "\n", ""},
        {longLine, "\n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IndentForNewLine(c.previous, c.caretLine), c.indent) << c.previous.substr(0, 10);
}

TEST(TextViewRules, ChoosesTheLexerByNameThenByText) {
    constexpr LContentFormat X = LContentFormat::XML, J = LContentFormat::JSON, Y = LContentFormat::YAML,
                             O = LContentFormat::Other;
    struct Case {
        bool schema;
        std::u16string_view name;
        std::string text;
        LContentFormat format;
    };
    const Case cases[] = {
        {true, u"a.xml", "<a/>", J},
        {false, u"Untitled1", "{}", X}, // a new document's title has no extension
        {false, u"/data/a.JSON", "<a/>", J},
        {false, u"b.yml", "", Y},
        {false, u"b.Yaml", "", Y},
        {false, u"c.xsd", "{", X},
        {false, u"rows.csv", "<a/>", O},
        {false, u"/data/rows.TSV", "[1]", O},
        {false, u"dir.v2/readme", "{", X},
        {false, u"", "  \r\n\t{\"a\":1}", J},
        {false, u"", "[1]", J},
        {false, u"", "<a/>", X},
        {false, u"", std::string(1000, ' ') + "{", X},
        {false, u"", std::string(999, ' ') + "{", J},
        {false, u"", "", X},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseLexerFormat(c.schema, c.name, c.text), c.format) << c.text.substr(0, 10);
}

TEST(TextViewRules, StatusTextSpacing) {
    EXPECT_EQ(StatusText(3, 5, 4), u"Ln 3   Col 5   Ch 4");
}

// Which texts hold a line past the wrapping limit (line ends of every kind end a line), and the
// column the component counts: characters, tabs to the next stop.
TEST(TextViewRules, LongLinesAndColumns) {
    const struct {
        std::string text;
        bool longer;
    } texts[] = {
        {"", false},
        {std::string(10, 'x'), false},
        {std::string(11, 'x'), true},
        {std::string(10, 'x') + "\n" + std::string(10, 'y'), false},
        {std::string(10, 'x') + "\r\n" + std::string(10, 'y') + "\r", false},
        {"a\r" + std::string(11, 'y') + "\nb", true},
        {std::string(10, 'x') + "\n\n" + std::string(11, 'z'), true},
    };
    for (const auto& t : texts)
        EXPECT_EQ(HasLineLongerThan(t.text, 10), t.longer) << t.text;

    const struct {
        std::string utf8;
        std::int64_t from;
        std::int64_t column;
    } columns[] = {
        {"abc", 0, 3},
        {"\tx", 0, 5}, // tab width 4
        {"ab\t", 0, 4},
        {"\t", 2, 4}, // from column 2 to the stop at 4
        {"\t", 4, 8},
        {"\xC3\xA4\xE4\xB8\xAD\xF0\x9F\x98\x80", 1, 4}, // three characters of 2, 3 and 4 bytes
    };
    for (const auto& c : columns)
        EXPECT_EQ(ColumnAfter(c.utf8, c.from, 4), c.column) << c.utf8;
}

} // namespace
