// The parse of JSON instances from UTF-8 (simdjson) against the parse of their UTF-16 text: the
// same document, node for node (types, values, member order after duplicates, numbers as
// written, lines and columns), or no document at all, so that the UTF-16 parse gives its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Utf.h"
#include "json/schema/LJSONValueBuilder.h"

using qv::U16;
using qv::U8;

namespace {

// Every node of both documents, in document order.
void ExpectSame(const LJSONValue& a, const LJSONValue& b, const std::string& where) {
    ASSERT_EQ(a.Type(), b.Type()) << where;
    EXPECT_EQ(a.Line(), b.Line()) << where;
    EXPECT_EQ(a.Column(), b.Column()) << where;
    switch (a.Type()) {
    case LJSONType::Null:
        break;
    case LJSONType::Boolean:
        EXPECT_EQ(a.BoolValue(), b.BoolValue()) << where;
        break;
    case LJSONType::Integer:
    case LJSONType::Number:
        EXPECT_EQ(a.NumberText(), b.NumberText()) << where;
        break;
    case LJSONType::String:
        EXPECT_TRUE(a.StringValue() == b.StringValue()) << where;
        break;
    case LJSONType::Array:
        ASSERT_EQ(a.Size(), b.Size()) << where;
        for (std::uint32_t i = 0; i < a.Size(); ++i)
            ExpectSame(a.Item(i), b.Item(i), where + "/" + std::to_string(i));
        break;
    case LJSONType::Object:
        ASSERT_EQ(a.Size(), b.Size()) << where;
        for (std::uint32_t i = 0; i < a.Size(); ++i) {
            EXPECT_TRUE(a.MemberName(i) == b.MemberName(i)) << where << " member " << i;
            ExpectSame(a.MemberValue(i), b.MemberValue(i), where + "/" + U8(std::u16string(a.MemberName(i))));
        }
        break;
    }
}

} // namespace

TEST(JSONValueUtf8, SameDocumentAsTheTextParse) {
    std::vector<std::string> documents = {
        "{}",
        "[]",
        " \r\n\t[1, -0, 0.5, -12.75e+3, 1E5, 2e-7, 123456789012345678901234567890,\n"
        "  0.1000000000000000000000000000001, true, false, null, \"\"]\r\n",
        "{\"a\": 1, \"b\": [2, {\"a\": 3, \"a\": 4}], \"a\": \"later wins, earlier place\", \"c\": {}}",
        "{\"esc\": \"q\\\" b\\\\ s\\/ \\b\\f\\n\\r\\t \\u0041\\u00e9\\u0000 \\ud83d\\ude00 lone \\ud800 "
        "\\uDFFF\",\n"
        " \"\\u006eame\": \"k\"}",
        "{\n\t\"caf\xc3\xa9\": \"\xe2\x82\xac \xf0\x9f\x98\x80 \xe4\xb8\xad\",\n"
        "\t\"after\": [\"\xf0\x9f\x98\x80\", 1,\n\t\t{\"deep\": [[[[\"x\"]]]]}]\n}",
        "[\"line one\",\r\n \"\xc3\xa9\xc3\xa9\", {\"k\":\r\n\r\n   null}]",
        "{\"n\": 12 ,\"m\":[-3.5e2\t, 0\r\n], \"\xf0\x9f\x98\x80\": 7\n}",
    };
    // Strings shorter and longer than the widening buffer, with an escape or a wide character
    // at either side of its end.
    for (const std::size_t n : {63, 64, 65, 200})
        for (const char* tail : {"", "\\n", "\xc3\xa9", "\xf0\x9f\x98\x80z"}) {
            const std::string text = std::string(n, 'a') + tail;
            documents.push_back("{\"" + text + "\": [\"" + text + "\", \"" + text.substr(1) + "\"]}");
        }
    for (const std::string& text : documents) {
        SCOPED_TRACE(text);
        std::u16string error;
        auto reference = ParseJSONValueDocument(U16(text), error);
        ASSERT_TRUE(reference) << U8(error);
        auto fast = ParseJSONValueDocumentUtf8(text);
        ASSERT_TRUE(fast);
        ExpectSame(reference->Root(), fast->Root(), "");
    }
    // Positions far into a long line and after many lines come from the checkpoints.
    std::string big = "[";
    for (int i = 0; i < 20000; ++i)
        big += (i ? "," : "") + std::string(i % 7 == 0 ? "\n" : "") + "{\"n\xc3\xa9\":" + std::to_string(i) +
               ",\"s\":\"\xf0\x9f\x98\x80x\"}";
    big += "]";
    std::u16string error;
    auto reference = ParseJSONValueDocument(U16(big), error);
    auto fast = ParseJSONValueDocumentUtf8(std::string(big));
    ASSERT_TRUE(reference && fast);
    ExpectSame(reference->Root(), fast->Root(), "");
}

// What the UTF-8 parse leaves to the text parse: not JSON (which the text parse reports with its
// own words), scalars at the root, control characters in strings, whitespace only the text
// parse takes, bytes that are not UTF-8, nesting beyond its depth.
TEST(JSONValueUtf8, LeavesToTheTextParse) {
    const std::string refused[] = {
        "1",
        "\"text\"",
        "null",
        "[01]",
        "[1.]",
        "[.5]",
        "[-]",
        "[1e]",
        "[+1]",
        "[1,]",
        "{\"a\" 1}",
        "[1] [2]",
        "[\"tab\tin string\"]",
        "\f[1]",
        "[\"\xff\"]",
        "[\"\xc3\"]",
        "[\"\\x\"]",
        "[\"\\u12G4\"]",
        "[tru]",
        "[nul]",
        "",
        "   ",
        std::string(2000, '[') + std::string(2000, ']'),
        std::string("[1]\0", 4),
    };
    for (const std::string& text : refused) {
        SCOPED_TRACE(text.substr(0, 40));
        EXPECT_EQ(ParseJSONValueDocumentUtf8(std::string(text)), nullptr);
    }
}
