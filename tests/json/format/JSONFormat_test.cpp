#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/util/LMemChunkBuffer.h"
#include "platform/Utf.h"
#include "tests/json/JSONTestSupport.h"
#include "tests/support/TestSupport.h"
#include "json/format/JSONFormat.h"

namespace {

using qv::test::BufferText;

struct FormatCase {
    const char* label;
    std::u16string input;
    std::u16string pretty;
    bool prettyOk;
    std::u16string compact;
    bool compactOk;
};

// Pretty print indents with tabs, writes "name": and a line feed before a container and
// "name": and a space before a scalar; whitespace removal writes the tokens alone.
const FormatCase kCases[] = {
    {"empty object", u"{ }", u"{\n\n}", true, u"{}", true},
    {"empty array", u" [\n] ", u"[\n\n]", true, u"[]", true},
    {"top-level number", u" 42 ", u"42", true, u"42", true},
    {"top-level string", u"\"s t\"", u"\"s t\"", true, u"\"s t\"", true},
    {"top-level word", u"null", u"null", true, u"null", true},
    {"members and array", u"{\"a\":1,\"b\":[true,null]}",
     u"{\n\t\"a\": 1,\n\t\"b\":\n\t[\n\t\ttrue,\n\t\tnull\n\t]\n}", true, u"{\"a\":1,\"b\":[true,null]}",
     true},
    {"empty name holding an object", u"{\"\": {\"a\": 1}}", u"{\n\t\"\":\n\t{\n\t\t\"a\": 1\n\t}\n}", true,
     u"{\"\":{\"a\":1}}", true},
    // The name is the member's own, not the name of the object around it.
    {"empty name holding a scalar", u"{\"x\": {\"\": 1}}", u"{\n\t\"x\":\n\t{\n\t\t\"\": 1\n\t}\n}", true,
     u"{\"x\":{\"\":1}}", true},
    {"empty name in an array's object", u"{\"rows\": [{\"\": false}]}",
     u"{\n\t\"rows\":\n\t[\n\t\t{\n\t\t\t\"\": false\n\t\t}\n\t]\n}", true, u"{\"rows\":[{\"\":false}]}",
     true},
    {"name with spaces", u"{ \"first name\" : \"a  b\" }", u"{\n\t\"first name\": \"a  b\"\n}", true,
     u"{\"first name\":\"a  b\"}", true},
    {"names ending in an escaped quote", uR"({"a\"": "x\"", "\"": [1]})",
     u"{\n\t\"a\\\"\": \"x\\\"\",\n\t\"\\\"\":\n\t[\n\t\t1\n\t]\n}", true, uR"({"a\"":"x\"","\"":[1]})",
     true},
    {"escapes and inner spaces stay", uR"([ "a  b\n\t\u0041\\" , -1.5e3 ])",
     u"[\n\t\"a  b\\n\\t\\u0041\\\\\",\n\t-1.5e3\n]", true, uR"(["a  b\n\t\u0041\\",-1.5e3])", true},
    {"nested arrays", u"[[],[[1]]]", u"[\n\t[\n\n\t],\n\t[\n\t\t[\n\t\t\t1\n\t\t]\n\t]\n]", true,
     u"[[],[[1]]]", true},
    {"non-BMP text", u"{\"\U0001F600\": \"\U0001F600\"}", u"{\n\t\"\U0001F600\": \"\U0001F600\"\n}", true,
     u"{\"\U0001F600\":\"\U0001F600\"}", true},
    // Strict numbers only in whitespace removal: 01 is 0 then 1 there.
    {"leading zero", u"[01, 2]", u"[\n\t01,\n\t2\n]", true, u"[0", false},
    // The first member and its comma, then the input as it was from just after the comma.
    {"missing colon", u"{\"a\": 1, \"b\" 2, \"c\": 3}", u"{\n\t\"a\": 1,\n \"b\" 2, \"c\": 3}", false,
     u"{\"a\":1,", false},
    {"missing end", u"[1, 2", u"[\n\t1,\n\t2", false, u"[1,2", false},
    {"extra content", u"[1] [2]", u"[\n\t1\n] [2]", false, u"[1]", false},
    // A character the lexer drops fails both; pretty print keeps it in the copied rest.
    {"dropped character", u"{\"a\": 1 @}", u"{\n\t\"a\": 1 @}", false, u"{\"a\":1}", false},
    {"dropped character first", u"@[1]", u"@[1]", false, u"[1]", false},
    {"unterminated string", u"\"abc", u"\"abc", false, u"", false},
    {"unterminated member string", u"{\"a\": \"abc", u"{\n\"a\": \"abc", false, u"{", false},
    {"empty text", u"", u"", false, u"", false},
};

TEST(JSONFormat, GoldenTable) {
    for (const FormatCase& c : kCases) {
        SCOPED_TRACE(c.label);
        LMemChunkBuffer pretty;
        LMemChunkBuffer compact;
        if (c.input.empty()) {
            // An empty text means "read the file": with no path that fails, nothing written.
            EXPECT_FALSE(PrettyPrintJSON(c.input, u"", pretty));
            EXPECT_FALSE(RemoveJSONWhitespace(c.input, u"", compact));
            EXPECT_FALSE(pretty.HasData());
            EXPECT_FALSE(compact.HasData());
            continue;
        }
        EXPECT_EQ(PrettyPrintJSON(c.input, u"", pretty), c.prettyOk);
        EXPECT_EQ(qv::U8(BufferText(pretty)), qv::U8(c.pretty));
        EXPECT_EQ(RemoveJSONWhitespace(c.input, u"", compact), c.compactOk);
        EXPECT_EQ(qv::U8(BufferText(compact)), qv::U8(c.compact));
    }
}

// A pretty-printed document is the same document: stripping both gives the same text.
TEST(JSONFormat, PrettyPrintKeepsTheDocument) {
    const std::u16string docs[] = {
        uR"({"a": {"b": [1, {"c": [[], {}]}, "x\"y"], "": null}, "d": -0.5E-7, "e\"": false})",
        uR"([[[[]]], "\u00e9", {"k": "v"}])",
    };
    for (const std::u16string& doc : docs) {
        LMemChunkBuffer pretty;
        ASSERT_TRUE(PrettyPrintJSON(doc, u"", pretty));
        LMemChunkBuffer fromPretty;
        LMemChunkBuffer fromDoc;
        ASSERT_TRUE(RemoveJSONWhitespace(BufferText(pretty), u"", fromPretty));
        ASSERT_TRUE(RemoveJSONWhitespace(doc, u"", fromDoc));
        EXPECT_EQ(BufferText(fromPretty), BufferText(fromDoc));
    }
}

TEST(JSONFormat, Files) {
    qv::test::TempDir dir;
    const auto good = dir / "doc.json";
    // UTF-8 with a byte-order mark: the encoding is detected.
    qv::test::WriteFileBytes(good, "\xEF\xBB\xBF{\"caf\xC3\xA9\": [1]}");
    LMemChunkBuffer out;
    ASSERT_TRUE(PrettyPrintJSON(u"", qv::test::U16Path(good), out));
    EXPECT_EQ(BufferText(out), u"{\n\t\"caf\u00e9\":\n\t[\n\t\t1\n\t]\n}");
    out.Clear();
    ASSERT_TRUE(RemoveJSONWhitespace(u"", qv::test::U16Path(good), out));
    EXPECT_EQ(BufferText(out), u"{\"caf\u00e9\":[1]}");

    // The text given wins over the file.
    out.Clear();
    ASSERT_TRUE(RemoveJSONWhitespace(u"[ 2 ]", qv::test::U16Path(good), out));
    EXPECT_EQ(BufferText(out), u"[2]");

    // Missing file, and a file over the size limit (sparse: no disk space used).
    const auto big = dir / "big.json";
    { std::ofstream f(big); }
    std::filesystem::resize_file(big, 500000001);
    for (const auto& path : {dir / "missing.json", big}) {
        SCOPED_TRACE(path.string());
        LMemChunkBuffer a;
        LMemChunkBuffer b;
        EXPECT_FALSE(PrettyPrintJSON(u"", qv::test::U16Path(path), a));
        EXPECT_FALSE(RemoveJSONWhitespace(u"", qv::test::U16Path(path), b));
        EXPECT_FALSE(a.HasData());
        EXPECT_FALSE(b.HasData());
    }
}

} // namespace
