#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "json/parser/JSONParser.h"
#include "platform/Utf.h"
#include "tests/json/parser/JSONTraceListener.h"

namespace {

struct TraceCase {
    const char* name;
    const char* input; // UTF-8
    bool strict;
    std::vector<std::string> trace;
    int stopAfterValues = -1;
    bool wantsRemainder = false;
};

std::vector<std::string> Trace(const std::u16string& text, bool strict, int stopAfter = -1, bool remainder = false,
                               bool lexerErrors = true)
{
    JSONTraceListener listener;
    listener.stopAfterValues = stopAfter;
    listener.wantsRemainder = remainder;
    EXPECT_TRUE(RunJSONParser(text, listener, strict, lexerErrors));
    return listener.events;
}

const std::vector<TraceCase> kCases = {
    {"ArrayPositions", "[1,2]", true,
     {"StartArray 1:1/1", "Integer 1 1:2/1", "Comma 1:3/1", "Integer 2 1:4/1", "EndArray 1:5/1"}},
    {"ObjectPositions", "{\"a\":true}", true,
     {"StartObject 1:1/1", "PairName \"a\" 1:2/3", "True 1:6/4", "EndObject 1:10/1"}},
    {"Words", "[false,null]", true,
     {"StartArray 1:1/1", "False 1:2/5", "Comma 1:7/1", "Null 1:8/4", "EndArray 1:12/1"}},
    {"LeadingZeroStrict", "01", true, {"Integer 0 1:1/1", "ExtraContent 1 1:2/0"}},
    {"LeadingZeroLoose", "01", false, {"Integer 01 1:1/2"}},
    {"NegativeZeroFraction", "-0.25", true, {"Double -0.25 1:1/5"}},
    {"Double", "1.5e+3", true, {"Double 1.5e+3 1:1/6"}},
    {"ExponentOnly", "2E9", true, {"Double 2E9 1:1/3"}},
    // A '.' without digits after it: the lexical error at the end of input has its real column.
    {"FractionWithoutDigits", "1.", true, {"LexerError <EOF> 1:3/0", "ParserError <EOF> 1:3/0"}},
    {"LoneMinus", "-", true, {"LexerError <EOF> 1:2/0", "ParserError <EOF> 1:2/0"}},
    {"LoneMinusBeforeLetter", "[-x]", true,
     {"StartArray 1:1/1", "LexerError x 1:3/0", "EndArray 1:4/1"}},
    {"LeadingDot", ".5", true, {"LexerError . 1:1/0", "Integer 5 1:2/1"}},
    {"UnicodeEscape", "\"a\\u00e9\"", true, {"String \"a\\u00e9\" 1:1/9"}},
    {"BadEscape", "[\"a\\x\"]", true,
     {"StartArray 1:1/1", "LexerError x 1:5/0", "LexerError <EOF> 1:8/0", "ParserError <EOF> 1:8/0",
      "ParserError <EOF> 1:8/0"}},
    {"RawTabInString", "\"a\tb\"", true, {"String \"a\tb\" 1:1/5"}},
    // A character above U+FFFF is one string character: one column, two code units.
    {"EmojiInString", "[\"\xF0\x9F\x98\x80\",1]", true,
     {"StartArray 1:1/1", "String \"\xF0\x9F\x98\x80\" 1:2/4", "Comma 1:5/1", "Integer 1 1:6/1", "EndArray 1:7/1"}},
    {"EmojiOutsideString", "\xF0\x9F\x98\x80", true,
     {"LexerError \xF0\x9F\x98\x80 1:1/0", "ParserError <EOF> 1:2/0"}},
    {"CommaAfterBracket", "[,1]", true,
     {"StartArray 1:1/1", "ParserError , 1:2/0", "Comma 1:2/1", "Integer 1 1:3/1", "EndArray 1:4/1"}},
    {"TrailingCommaInObject", "{\"a\":1,}", true,
     {"StartObject 1:1/1", "PairName \"a\" 1:2/3", "Integer 1 1:6/1", "Comma 1:7/1", "ParserError } 1:8/0",
      "EndObject 1:8/1"}},
    {"MissingColon", "{\"a\" 1}", true,
     {"StartObject 1:1/1", "PairName \"a\" 1:2/3", "ParserError 1 1:6/0", "ParserError 1 1:6/0",
      "ExtraContent 1 1:6/0"}},
    {"ExtraContentWithRemainder", "{} []", true,
     {"StartObject 1:1/1", "EndObject 1:2/1", "ExtraContent [ 1:4/0", "Remainder [] 1:4/2"}, -1, true},
    {"ExtraContentNoRemainder", "{} []", true, {"StartObject 1:1/1", "EndObject 1:2/1", "ExtraContent [ 1:4/0"}},
    {"Empty", "", true, {"ParserError <EOF> 1:1/0"}},
    {"OnlySpaces", "  \n  ", true, {"ParserError <EOF> 2:3/0"}},
    {"UnclosedArray", "[1,", true,
     {"StartArray 1:1/1", "Integer 1 1:2/1", "Comma 1:3/1", "ParserError <EOF> 1:4/0", "ParserError <EOF> 1:4/0"}},
    {"UnterminatedString", "\"abc", true, {"LexerError <EOF> 1:5/0", "ParserError <EOF> 1:5/0"}},
    {"Lines", "{\r\n  \"a\": [\n    1\n  ]\n}", true,
     {"StartObject 1:1/1", "PairName \"a\" 2:3/3", "StartArray 2:8/1", "Integer 1 3:5/1", "EndArray 4:3/1",
      "EndObject 5:1/1"}},
    {"StopAfterFirstValue", "[1,2,3]", true,
     {"StartArray 1:1/1", "Integer 1 1:2/1", "Remainder ,2,3] 1:3/5", "ParserError <EOF> 1:8/0"}, 1, true},
    {"StopWithoutRemainder", "[1,\n2]", true, {"StartArray 1:1/1", "Integer 1 1:2/1", "ParserError <EOF> 2:3/0"}, 1},
};

class JSONParserTrace : public ::testing::TestWithParam<TraceCase> {};

TEST_P(JSONParserTrace, GivesTheEvents)
{
    const TraceCase& c = GetParam();
    std::vector<std::string> got = Trace(qv::U16(c.input), c.strict, c.stopAfterValues, c.wantsRemainder);
    EXPECT_EQ(got, c.trace) << "input: " << c.input;
}

INSTANTIATE_TEST_SUITE_P(Cases, JSONParserTrace, ::testing::ValuesIn(kCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(JSONParser, LexerErrorsOnlyWhenAsked)
{
    // The lexer drops the bad character: without its report the parser sees an empty array.
    EXPECT_EQ(Trace(u"[x]", true, -1, false, false), (std::vector<std::string>{"StartArray 1:1/1", "EndArray 1:3/1"}));
    EXPECT_EQ(Trace(u"[x]", true, -1, false, true),
              (std::vector<std::string>{"StartArray 1:1/1", "LexerError x 1:2/0", "EndArray 1:3/1"}));
}

TEST(JSONParser, LongInputWrapsPoolAndRing)
{
    // Far more tokens than the pool holds, whitespace tokens included.
    std::u16string text = u"[";
    const int count = 5000;
    for (int i = 0; i < count; ++i) {
        text += (i == 0 ? u"" : u", ") + qv::U16(std::to_string(i));
        if (i % 100 == 99) {
            text += u"\n";
        }
    }
    text += u"]";
    JSONTraceListener listener;
    ASSERT_TRUE(RunJSONParser(text, listener, true, true));
    ASSERT_EQ(listener.events.size(), static_cast<std::size_t>(2 * count + 1));
    EXPECT_EQ(listener.events[1], "Integer 0 1:2/1");
    // Line 50 is ", 4900, 4901, ... 4999": the last item starts at column 3 + 99 x 6.
    EXPECT_EQ(listener.events[1 + 2 * 4999], "Integer 4999 50:597/4");
    EXPECT_EQ(listener.events.back(), "EndArray 51:1/1");
}

TEST(JSONParser, ErrorsAfterManyTokensStillReported)
{
    std::u16string text = u"[";
    for (int i = 0; i < 3000; ++i) {
        text += u"1,";
    }
    text += u"}";
    JSONTraceListener listener;
    ASSERT_TRUE(RunJSONParser(text, listener, true, true));
    ASSERT_GE(listener.events.size(), 2u);
    EXPECT_EQ(listener.events[listener.events.size() - 3], "ParserError } 1:6002/0");
}

class ThrowingListener : public JSONTraceListener {
public:
    void OnInteger(const char16_t*, const LJSONTokenPos*) override { throw std::runtime_error("no"); }
};

TEST(JSONParser, ListenerExceptionEndsTheParse)
{
    ThrowingListener listener;
    EXPECT_FALSE(RunJSONParser(u"[\"a\",1,2,3]", listener, true, true));
    // Nothing is reported after the failing call.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"StartArray 1:1/1", "String \"a\" 1:2/3", "Comma 1:5/1"}));
}

} // namespace
