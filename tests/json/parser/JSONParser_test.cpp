/*
 * Drives RunJSONParser with a JSONTraceListener that records each callback as a string: the event
 * name, the token text if any, then line:column/length. Lines and columns are 1-based, and error
 * events have length 0. A value-parameterised table fixes the traces for tokens, strict and loose
 * numbers, error recovery, and stopping after a count of values with or without the remaining
 * text. Separate tests cover turning lexer reports off, inputs long enough to wrap internal
 * buffers, a listener that throws, the nesting limit, and stack use at the deepest accepted depth.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <ostream>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Utf.h"
#include "tests/json/parser/JSONTraceListener.h"
#include "json/parser/JSONParser.h"

namespace {

// One table row. stopAfterValues -1 means the listener never asks to stop. wantsRemainder asks for
// a Remainder event carrying the unparsed text after a stop or after extra content.
struct TraceCase {
    const char* name;
    const char* input; // UTF-8
    bool strict;
    std::vector<std::string> trace;
    int stopAfterValues = -1;
    bool wantsRemainder = false;
};

// ctest lists the case by name, not as raw bytes.
[[maybe_unused]] void PrintTo(const TraceCase& c, std::ostream* os) {
    *os << c.name;
}

// RunJSONParser returns true even when the text has syntax errors; those only appear as events.
// The EXPECT_TRUE therefore checks only that the run completed, and it returns false only when a
// listener call throws.
std::vector<std::string> Trace(const std::u16string& text, bool strict, int stopAfter = -1,
                               bool remainder = false, bool lexerErrors = true) {
    JSONTraceListener listener;
    listener.stopAfterValues = stopAfter;
    listener.wantsRemainder = remainder;
    EXPECT_TRUE(RunJSONParser(text, listener, strict, lexerErrors));
    return listener.events;
}

// Positions count UTF-16 code units: a string token includes its quotes, so "a" is length 3.
// Strict mode lexes "01" as 0 then 1, and the 1 becomes extra content. Loose mode reads "01" as
// one integer of length 2.
const std::vector<TraceCase> kCases = {
    {"ArrayPositions",
     "[1,2]",
     true,
     {"StartArray 1:1/1", "Integer 1 1:2/1", "Comma 1:3/1", "Integer 2 1:4/1", "EndArray 1:5/1"}},
    {"ObjectPositions",
     "{\"a\":true}",
     true,
     {"StartObject 1:1/1", "PairName \"a\" 1:2/3", "True 1:6/4", "EndObject 1:10/1"}},
    {"Words",
     "[false,null]",
     true,
     {"StartArray 1:1/1", "False 1:2/5", "Comma 1:7/1", "Null 1:8/4", "EndArray 1:12/1"}},
    {"LeadingZeroStrict", "01", true, {"Integer 0 1:1/1", "ExtraContent 1 1:2/0"}},
    {"LeadingZeroLoose", "01", false, {"Integer 01 1:1/2"}},
    {"NegativeZeroFraction", "-0.25", true, {"Double -0.25 1:1/5"}},
    {"Double", "1.5e+3", true, {"Double 1.5e+3 1:1/6"}},
    {"ExponentOnly", "2E9", true, {"Double 2E9 1:1/3"}},
    // A '.' without digits after it: the lexical error at the end of input has its real column.
    {"FractionWithoutDigits", "1.", true, {"LexerError <EOF> 1:3/0", "ParserError <EOF> 1:3/0"}},
    {"LoneMinus", "-", true, {"LexerError <EOF> 1:2/0", "ParserError <EOF> 1:2/0"}},
    {"LoneMinusBeforeLetter", "[-x]", true, {"StartArray 1:1/1", "LexerError x 1:3/0", "EndArray 1:4/1"}},
    {"LeadingDot", ".5", true, {"LexerError . 1:1/0", "Integer 5 1:2/1"}},
    {"UnicodeEscape", "\"a\\u00e9\"", true, {"String \"a\\u00e9\" 1:1/9"}},
    {"BadEscape",
     "[\"a\\x\"]",
     true,
     {"StartArray 1:1/1", "LexerError x 1:5/0", "LexerError <EOF> 1:8/0", "ParserError <EOF> 1:8/0",
      "ParserError <EOF> 1:8/0"}},
    {"RawTabInString", "\"a\tb\"", true, {"String \"a\tb\" 1:1/5"}},
    // A character above U+FFFF is one string character: one column, two code units.
    {"EmojiInString",
     "[\"\xF0\x9F\x98\x80\",1]",
     true,
     {"StartArray 1:1/1", "String \"\xF0\x9F\x98\x80\" 1:2/4", "Comma 1:5/1", "Integer 1 1:6/1",
      "EndArray 1:7/1"}},
    {"EmojiOutsideString",
     "\xF0\x9F\x98\x80",
     true,
     {"LexerError \xF0\x9F\x98\x80 1:1/0", "ParserError <EOF> 1:2/0"}},
    {"CommaAfterBracket",
     "[,1]",
     true,
     {"StartArray 1:1/1", "ParserError , 1:2/0", "Comma 1:2/1", "Integer 1 1:3/1", "EndArray 1:4/1"}},
    {"TrailingCommaInObject",
     "{\"a\":1,}",
     true,
     {"StartObject 1:1/1", "PairName \"a\" 1:2/3", "Integer 1 1:6/1", "Comma 1:7/1", "ParserError } 1:8/0",
      "EndObject 1:8/1"}},
    {"MissingColon",
     "{\"a\" 1}",
     true,
     {"StartObject 1:1/1", "PairName \"a\" 1:2/3", "ParserError 1 1:6/0", "ParserError 1 1:6/0",
      "ExtraContent 1 1:6/0"}},
    {"ExtraContentWithRemainder",
     "{} []",
     true,
     {"StartObject 1:1/1", "EndObject 1:2/1", "ExtraContent [ 1:4/0", "Remainder [] 1:4/2"},
     -1,
     true},
    {"ExtraContentNoRemainder",
     "{} []",
     true,
     {"StartObject 1:1/1", "EndObject 1:2/1", "ExtraContent [ 1:4/0"}},
    {"Empty", "", true, {"ParserError <EOF> 1:1/0"}},
    {"OnlySpaces", "  \n  ", true, {"ParserError <EOF> 2:3/0"}},
    {"UnclosedArray",
     "[1,",
     true,
     {"StartArray 1:1/1", "Integer 1 1:2/1", "Comma 1:3/1", "ParserError <EOF> 1:4/0",
      "ParserError <EOF> 1:4/0"}},
    {"UnterminatedString", "\"abc", true, {"LexerError <EOF> 1:5/0", "ParserError <EOF> 1:5/0"}},
    {"Lines",
     "{\r\n  \"a\": [\n    1\n  ]\n}",
     true,
     {"StartObject 1:1/1", "PairName \"a\" 2:3/3", "StartArray 2:8/1", "Integer 1 3:5/1", "EndArray 4:3/1",
      "EndObject 5:1/1"}},
    {"StopAfterFirstValue",
     "[1,2,3]",
     true,
     {"StartArray 1:1/1", "Integer 1 1:2/1", "Remainder ,2,3] 1:3/5", "ParserError <EOF> 1:8/0"},
     1,
     true},
    {"StopWithoutRemainder",
     "[1,\n2]",
     true,
     {"StartArray 1:1/1", "Integer 1 1:2/1", "ParserError <EOF> 2:3/0"},
     1},
};

// Empty fixture; each row reaches the test body through GetParam.
class JSONParserTrace : public ::testing::TestWithParam<TraceCase> {};

TEST_P(JSONParserTrace, GivesTheEvents) {
    const TraceCase& c = GetParam();
    std::vector<std::string> got = Trace(qv::U16(c.input), c.strict, c.stopAfterValues, c.wantsRemainder);
    EXPECT_EQ(got, c.trace) << "input: " << c.input;
}

// The generator names each instance after the row, for example
// Cases/JSONParserTrace.GivesTheEvents/ArrayPositions. This needs every row name to be a distinct
// identifier made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, JSONParserTrace, ::testing::ValuesIn(kCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(JSONParser, LexerErrorsOnlyWhenAsked) {
    // The lexer drops the bad character: without its report the parser sees an empty array.
    EXPECT_EQ(Trace(u"[x]", true, -1, false, false),
              (std::vector<std::string>{"StartArray 1:1/1", "EndArray 1:3/1"}));
    // With reports on, the dropped x appears at column 2 with length 0, and the closing bracket
    // still sits at column 3.
    EXPECT_EQ(Trace(u"[x]", true, -1, false, true),
              (std::vector<std::string>{"StartArray 1:1/1", "LexerError x 1:2/0", "EndArray 1:3/1"}));
}

TEST(JSONParser, LongInputWrapsPoolAndRing) {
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
    // Events are the start, 5000 integers, 4999 commas and the end: 1 + 5000 + 4999 + 1 = 2 × 5000
    // + 1. Integer k sits at index 1 + 2k.
    ASSERT_EQ(listener.events.size(), static_cast<std::size_t>(2 * count + 1));
    EXPECT_EQ(listener.events[1], "Integer 0 1:2/1");
    // Line 50 is ", 4900, 4901, ... 4999": the last item starts at column 3 + 99 x 6.
    EXPECT_EQ(listener.events[1 + 2 * 4999], "Integer 4999 50:597/4");
    EXPECT_EQ(listener.events.back(), "EndArray 51:1/1");
}

TEST(JSONParser, ErrorsAfterManyTokensStillReported) {
    std::u16string text = u"[";
    // 3000 "1," pairs follow the bracket, so the text ends in a trailing comma and then a brace
    // that does not match.
    for (int i = 0; i < 3000; ++i) {
        text += u"1,";
    }
    text += u"}";
    JSONTraceListener listener;
    ASSERT_TRUE(RunJSONParser(text, listener, true, true));
    ASSERT_GE(listener.events.size(), 2u);
    // The '[' and 3000 two-unit pairs take columns 1 to 6001, so the '}' is at 6002. The check is
    // on the third-last event, leaving the two events after it unchecked.
    EXPECT_EQ(listener.events[listener.events.size() - 3], "ParserError } 1:6002/0");
}

class ThrowingListener : public JSONTraceListener {
public:
    // Throws on the first integer, after the string and the first comma have already been
    // reported.
    void OnInteger(const char16_t*, const LJSONTokenPos*) override { throw std::runtime_error("no"); }
};

TEST(JSONParser, ListenerExceptionEndsTheParse) {
    ThrowingListener listener;
    // The throw ends the run, and RunJSONParser reports it by returning false rather than letting
    // it escape.
    EXPECT_FALSE(RunJSONParser(u"[\"a\",1,2,3]", listener, true, true));
    // Nothing is reported after the failing call.
    EXPECT_EQ(listener.events,
              (std::vector<std::string>{"StartArray 1:1/1", "String \"a\" 1:2/3", "Comma 1:5/1"}));
}

std::u16string Repeat(std::u16string_view piece, std::size_t count) {
    std::u16string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

// Builds the "line:column/length" suffix the trace listener writes after each event.
std::string At(std::size_t line, std::size_t column, std::size_t length) {
    return std::to_string(line) + ":" + std::to_string(column) + "/" + std::to_string(length);
}

// N levels parse. The bracket that would open level N + 1 ends the parse: one parser error at
// that bracket, the rest of the text for a listener that wants it, and no event after that.
TEST(JSONParser, NestingLimit) {
    // Arrays at the limit give n starts, one integer and n ends: 2n + 1 events. An object level
    // writes {"a": in 5 units and gives two events. The last PairName of n + 1 levels starts at
    // 5(n − 1) + 2 = 5n − 3, and the refused brace is at 5n + 1.
    const std::size_t n = kJSONMaxNesting;
    const std::string error =
        "ParserError Nesting depth exceeds the maximum of " + std::to_string(n) + " levels ";
    struct Case {
        const char* name;
        std::u16string text;
        bool remainder;
        std::size_t events;
        // Only these last events are compared; the event count and the ParserError count check the
        // rest.
        std::vector<std::string> tail; // the last events
    } cases[] = {
        {"arrays at the limit",
         Repeat(u"[", n) + u"1" + Repeat(u"]", n),
         false,
         2 * n + 1,
         {"EndArray " + At(1, 2 * n, 1), "EndArray " + At(1, 2 * n + 1, 1)}},
        {"objects at the limit",
         Repeat(u"{\"a\":", n) + u"1" + Repeat(u"}", n),
         false,
         3 * n + 1,
         {"EndObject " + At(1, 6 * n, 1), "EndObject " + At(1, 6 * n + 1, 1)}},
        // The depth is that of the containers open at once, not of all containers seen.
        {"siblings at the limit",
         Repeat(u"[", n - 1) + u"[],{},[]" + Repeat(u"]", n - 1),
         false,
         2 * n + 6,
         {"EndArray " + At(1, 2 * n + 5, 1), "EndArray " + At(1, 2 * n + 6, 1)}},
        {"arrays one too deep",
         Repeat(u"[", n + 1) + Repeat(u"]", n + 1),
         false,
         n + 1,
         {"StartArray " + At(1, n, 1), error + At(1, n + 1, 0)}},
        {"objects one too deep",
         Repeat(u"{\"a\":", n + 1) + u"1" + Repeat(u"}", n + 1),
         false,
         2 * n + 1,
         {"PairName \"a\" " + At(1, 5 * n - 3, 3), error + At(1, 5 * n + 1, 0)}},
        {"remainder from the refused bracket",
         Repeat(u"[", n) + u"\n [{}]" + Repeat(u"]", n),
         true,
         n + 2,
         {"StartArray " + At(1, n, 1), error + At(2, 2, 0),
          "Remainder " + qv::U8(u"[{}]" + Repeat(u"]", n)) + " " + At(2, 2, 4 + n)}},
        {"a million levels", Repeat(u"[", 1000000), false, n + 1, {error + At(1, n + 1, 0)}},
    };
    // Each case expects RunJSONParser to return true: exceeding the depth is reported as an event,
    // not as a failed run.
    for (const Case& c : cases) {
        JSONTraceListener listener;
        listener.wantsRemainder = c.remainder;
        EXPECT_TRUE(RunJSONParser(c.text, listener, true, true)) << c.name;
        ASSERT_EQ(listener.events.size(), c.events) << c.name;
        // The tail is cut from the end of the recorded events, so it relies on the size check
        // above having passed.
        std::vector<std::string> tail(listener.events.end() - static_cast<std::ptrdiff_t>(c.tail.size()),
                                      listener.events.end());
        EXPECT_EQ(tail, c.tail) << c.name;
        std::size_t errors = 0;
        for (const std::string& event : listener.events) {
            errors += event.rfind("ParserError", 0) == 0 ? 1 : 0;
        }
        // A case whose last event closes a container must have no ParserError at all. Every other
        // case must have exactly one, the depth error, with nothing after it but an optional
        // Remainder.
        EXPECT_EQ(errors, c.tail.back().rfind("EndArray", 0) == 0 || c.tail.back().rfind("EndObject", 0) == 0
                              ? 0u
                              : 1u)
            << c.name;
    }
}

// The limit and the stack cost per level stay in step: the deepest document that the parser
// accepts parses on a thread with a 1.5 MB stack (4 MB for unoptimised or sanitised builds,
// whose frames are twice as large).
TEST(JSONParser, DeepestDocumentFitsASmallThreadStack) {
#if defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
    // The stack size comes from the build flags: __OPTIMIZE__ without __SANITIZE_ADDRESS__ gives
    // the smaller stack.
    const std::size_t stackSize = 1536 * 1024;
#else
    const std::size_t stackSize = 4096 * 1024;
#endif
    struct Run {
        std::u16string text;
        JSONTraceListener listener;
        bool ran = false;
    } run;
    // Each {"a":[ opens two levels in 6 units, and each ]} closes two in 2 units. kJSONMaxNesting
    // / 2 repeats give 8 × (kJSONMaxNesting / 2) units plus the 1, so the final brace is at 4 ×
    // kJSONMaxNesting + 1.
    run.text = Repeat(u"{\"a\":[", kJSONMaxNesting / 2) + u"1" + Repeat(u"]}", kJSONMaxNesting / 2);
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, stackSize), 0);
    pthread_t thread;
    // The lambda captures nothing, so it converts to the plain function pointer pthread_create
    // needs; all state travels through the Run pointer.
    auto body = [](void* arg) -> void* {
        auto* r = static_cast<Run*>(arg);
        r->ran = RunJSONParser(r->text, r->listener, true, true);
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, body, &run), 0);
    pthread_attr_destroy(&attr);
    // Joining before any check makes the thread's writes to run visible here and keeps run alive
    // while the thread uses it.
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    EXPECT_TRUE(run.ran);
    ASSERT_FALSE(run.listener.events.empty());
    EXPECT_EQ(run.listener.events.back(), "EndObject " + At(1, 4 * kJSONMaxNesting + 1, 1));
    // Each repeat gives StartObject, PairName and StartArray on the way in and EndArray and
    // EndObject on the way out, plus one integer. That is 3n/2 + n + 1 = 2n + n/2 + 1 events for n
    // = kJSONMaxNesting.
    EXPECT_EQ(run.listener.events.size(), 2 * kJSONMaxNesting + kJSONMaxNesting / 2 + 1);
}

} // namespace
