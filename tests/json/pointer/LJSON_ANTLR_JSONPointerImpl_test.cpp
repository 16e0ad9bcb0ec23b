#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Utf.h"
#include "json/pointer/LJSON_ANTLR_JSONPointerImpl.h"

namespace {

using qv::U16;
using qv::U8;

// Line 1 "{", line 2 the member a with its array, line 3 the member b.
const char* kDoc =
    "{\n  \"a\": [10, 20, 30],\n  \"b\": {\"c\": 1, \"a/b\": true, \"m~n\": null, \"1\": \"one\"},\n"
    "  \"q\\\"\": [[1, {\"x\": 2}]], \"e\\u00e9\": 5\n}";

struct PointerCase {
    const char* pointer;
    std::uint32_t line;
    std::uint32_t column;
};

// Each place is located, and the pointer computed at that place is the same pointer.
const std::vector<PointerCase> kRoundTrip = {
    {"/a", 2, 3},      {"/a/0", 2, 9},      {"/a/1", 2, 13},     {"/a/2", 2, 17},       {"/b", 3, 3},
    {"/b/c", 3, 9},    {"/b/a~1b", 3, 17},  {"/b/m~0n", 3, 30},  {"/b/1", 3, 43},       {"/q\"", 4, 3},
    {"/q\"/0", 4, 11}, {"/q\"/0/0", 4, 12}, {"/q\"/0/1", 4, 15}, {"/q\"/0/1/x", 4, 16}, {"/e\u00e9", 4, 27},
};

TEST(JSONPointer, LocateAndComputeRoundTrip) {
    std::u16string doc = U16(kDoc);
    for (const PointerCase& c : kRoundTrip) {
        std::u16string pointer = U16(c.pointer);
        std::uint32_t line = 99, column = 99;
        std::u16string message;
        ASSERT_TRUE(LocateJSONPointer(pointer, doc, line, column, message))
            << c.pointer << ": " << U8(message);
        EXPECT_EQ(line, c.line) << c.pointer;
        EXPECT_EQ(column, c.column) << c.pointer;

        std::u16string found;
        ASSERT_TRUE(GetJSONPointerAtPosition(doc, static_cast<std::int32_t>(line),
                                             static_cast<std::int32_t>(column), found, message))
            << c.pointer << ": " << U8(message);
        EXPECT_EQ(U8(found), c.pointer);
    }
}

TEST(JSONPointer, PositionInsideTokens) {
    std::u16string doc = U16(kDoc);
    std::u16string pointer, message;
    // Anywhere on the second number, and on the opening bracket of the array.
    ASSERT_TRUE(GetJSONPointerAtPosition(doc, 2, 14, pointer, message));
    EXPECT_EQ(pointer, u"/a/1");
    ASSERT_TRUE(GetJSONPointerAtPosition(doc, 2, 8, pointer, message));
    EXPECT_EQ(pointer, u"/a");
    // Past the last token of a line: nothing there.
    EXPECT_FALSE(GetJSONPointerAtPosition(doc, 2, 40, pointer, message));
    EXPECT_EQ(message, u"Unable to locate JSON pointer at line 2, position 40");
    // The line of the top-level brace: its pointer is empty, which is no answer.
    EXPECT_FALSE(GetJSONPointerAtPosition(doc, 1, 1, pointer, message));
    EXPECT_EQ(message, u"Unable to locate JSON pointer at line 1, position 1");
    message.clear();
    EXPECT_FALSE(GetJSONPointerAtPosition(u"", 1, 1, pointer, message));
    EXPECT_TRUE(message.empty());
}

TEST(JSONPointer, TopLevelArray) {
    std::u16string pointer, message;
    ASSERT_TRUE(GetJSONPointerAtPosition(u"[1, 2, 3]", 1, 8, pointer, message));
    EXPECT_EQ(pointer, u"/2");
    std::uint32_t line = 0, column = 0;
    ASSERT_TRUE(LocateJSONPointer(u"/2", u"[1, 2, 3]", line, column, message));
    EXPECT_EQ(column, 8u);
}

TEST(JSONPointer, EmptyPointerIsTheDocument) {
    std::uint32_t line = 9, column = 9;
    std::u16string message;
    EXPECT_TRUE(LocateJSONPointer(u"", u"{\"a\": 1}", line, column, message));
    EXPECT_EQ(line, 0u);
    EXPECT_EQ(column, 0u);
    EXPECT_TRUE(LocateJSONPointer(u"/", u"{\"a\": 1}", line, column, message));
}

struct FailCase {
    const char* pointer;
    const char* doc;
    const char* message;
};

TEST(JSONPointer, LocateFailures) {
    const std::vector<FailCase> cases = {
        {"/a/5", "{\"a\": [1, 2, 3]}", "Unable to locate \"5\""},
        {"/b", "{\"a\": [1, 2, 3]}", "Unable to locate \"b\""},
        {"/a//b", "{\"a\": {\"b\": 1}}", "Unable to resolve remaining pointer \"b\""},
        {"/a//b", "{\"a\": 1}", "Unable to locate \"a\""},
        // The container of the wanted member closes without it: a later container at the same
        // depth does not answer instead.
        {"/a/x", "{\"a\": {\"y\": 1}, \"b\": {\"x\": 2}}", "Unable to locate \"x\""},
        {"/a/x", "{\"a\": 1, \"b\": {\"x\": 2}}", "Unable to locate \"a\""},
        {"/0/1", "[[1], [2, 3]]", "Unable to locate \"1\""},
        // A pointer produced for a/b is "a~1b"; the raw form names a path that is not there.
        {"/a/b", "{\"a/b\": 1}", "Unable to locate \"a\""},
        {"/x", "{\"a\": [1 2], \"x\": 1}", "JSON parsing error at line 1"},
        {"/a/99999999999", "{\"a\": [1]}", "Unable to locate \"99999999999\""},
    };
    for (const FailCase& c : cases) {
        std::uint32_t line = 7, column = 7;
        std::u16string message;
        EXPECT_FALSE(LocateJSONPointer(U16(c.pointer), U16(c.doc), line, column, message))
            << c.pointer << " in " << c.doc;
        EXPECT_EQ(U8(message), c.message) << c.pointer << " in " << c.doc;
        EXPECT_EQ(line, 7u);
    }
}

TEST(JSONPointer, ErrorsBeforeAndAfterTheAnswer) {
    std::uint32_t line = 0, column = 0;
    std::u16string message;
    // Found despite an error before it.
    EXPECT_TRUE(LocateJSONPointer(u"/b", u"{\"a\": [,1],\n \"b\": 1}", line, column, message));
    EXPECT_EQ(line, 2u);
    // Leading zeros are no error here.
    EXPECT_TRUE(LocateJSONPointer(u"/b", u"{\"a\": 007, \"b\": 1}", line, column, message));
    std::u16string pointer;
    EXPECT_FALSE(GetJSONPointerAtPosition(u"{\"a\": [1 2],\n \"b\": 1}", 3, 1, pointer, message));
    EXPECT_EQ(message, u"JSON parsing error at line 1");
}

TEST(JSONPointer, PopSegment) {
    struct Step {
        const char16_t* remainingIn;
        const char16_t* segment;
        std::int32_t index;
        const char16_t* remainingOut;
    };
    const std::vector<Step> steps = {
        {u"a/b", u"a", -1, u"b"},
        {u"12/x", u"12", 12, u"x"},
        {u"a~1b~0c", u"a/b~c", -1, u""},
        {u"~01", u"~1", -1, u""},
        {u"/b", u"", -1, u"b"},
        {u"007", u"007", 7, u""},
        {u"2147483648", u"2147483648", -1, u""},
    };
    for (const Step& s : steps) {
        std::u16string remaining = s.remainingIn;
        std::u16string segment;
        std::int32_t index = 5;
        PopJSONPointerSegment(remaining, segment, index);
        EXPECT_EQ(segment, s.segment) << U8(s.remainingIn);
        EXPECT_EQ(index, s.index) << U8(s.remainingIn);
        EXPECT_EQ(remaining, s.remainingOut) << U8(s.remainingIn);
    }
}

} // namespace
