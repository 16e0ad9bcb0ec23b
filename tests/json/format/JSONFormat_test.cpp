/*
 * Checks PrettyPrintJSON and RemoveJSONWhitespace three ways. A golden table fixes each function's
 * output text and return value, including the partial text left on failure. A round trip shows
 * that pretty printing keeps a document's tokens. File tests read UTF-8 from disk and refuse
 * missing or oversized files. Each call writes into its own LMemChunkBuffer, which is read back
 * with BufferText and compared as UTF-8 through qv::U8.
 */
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

// One golden row: the input text, then for each function the exact buffer contents it must leave
// and the value it must return. On a failing row the expected text is whatever partial output the
// function wrote before stopping.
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
    {.label = "empty object",
     .input = u"{ }",
     .pretty = u"{\n\n}",
     .prettyOk = true,
     .compact = u"{}",
     .compactOk = true},
    {.label = "empty array",
     .input = u" [\n] ",
     .pretty = u"[\n\n]",
     .prettyOk = true,
     .compact = u"[]",
     .compactOk = true},
    {.label = "top-level number",
     .input = u" 42 ",
     .pretty = u"42",
     .prettyOk = true,
     .compact = u"42",
     .compactOk = true},
    {.label = "top-level string",
     .input = u"\"s t\"",
     .pretty = u"\"s t\"",
     .prettyOk = true,
     .compact = u"\"s t\"",
     .compactOk = true},
    {.label = "top-level word",
     .input = u"null",
     .pretty = u"null",
     .prettyOk = true,
     .compact = u"null",
     .compactOk = true},
    {.label = "members and array",
     .input = u"{\"a\":1,\"b\":[true,null]}",
     .pretty = u"{\n\t\"a\": 1,\n\t\"b\":\n\t[\n\t\ttrue,\n\t\tnull\n\t]\n}",
     .prettyOk = true,
     .compact = u"{\"a\":1,\"b\":[true,null]}",
     .compactOk = true},
    {.label = "empty name holding an object",
     .input = u"{\"\": {\"a\": 1}}",
     .pretty = u"{\n\t\"\":\n\t{\n\t\t\"a\": 1\n\t}\n}",
     .prettyOk = true,
     .compact = u"{\"\":{\"a\":1}}",
     .compactOk = true},
    // The name is the member's own, not the name of the object around it.
    {.label = "empty name holding a scalar",
     .input = u"{\"x\": {\"\": 1}}",
     .pretty = u"{\n\t\"x\":\n\t{\n\t\t\"\": 1\n\t}\n}",
     .prettyOk = true,
     .compact = u"{\"x\":{\"\":1}}",
     .compactOk = true},
    {.label = "empty name in an array's object",
     .input = u"{\"rows\": [{\"\": false}]}",
     .pretty = u"{\n\t\"rows\":\n\t[\n\t\t{\n\t\t\t\"\": false\n\t\t}\n\t]\n}",
     .prettyOk = true,
     .compact = u"{\"rows\":[{\"\":false}]}",
     .compactOk = true},
    {.label = "name with spaces",
     .input = u"{ \"first name\" : \"a  b\" }",
     .pretty = u"{\n\t\"first name\": \"a  b\"\n}",
     .prettyOk = true,
     .compact = u"{\"first name\":\"a  b\"}",
     .compactOk = true},
    {.label = "names ending in an escaped quote",
     .input = uR"({"a\"": "x\"", "\"": [1]})",
     .pretty = u"{\n\t\"a\\\"\": \"x\\\"\",\n\t\"\\\"\":\n\t[\n\t\t1\n\t]\n}",
     .prettyOk = true,
     .compact = uR"({"a\"":"x\"","\"":[1]})",
     .compactOk = true},
    {.label = "escapes and inner spaces stay",
     .input = uR"([ "a  b\n\t\u0041\\" , -1.5e3 ])",
     .pretty = u"[\n\t\"a  b\\n\\t\\u0041\\\\\",\n\t-1.5e3\n]",
     .prettyOk = true,
     .compact = uR"(["a  b\n\t\u0041\\",-1.5e3])",
     .compactOk = true},
    {.label = "nested arrays",
     .input = u"[[],[[1]]]",
     .pretty = u"[\n\t[\n\n\t],\n\t[\n\t\t[\n\t\t\t1\n\t\t]\n\t]\n]",
     .prettyOk = true,
     .compact = u"[[],[[1]]]",
     .compactOk = true},
    {.label = "non-BMP text",
     .input = u"{\"\U0001F600\": \"\U0001F600\"}",
     .pretty = u"{\n\t\"\U0001F600\": \"\U0001F600\"\n}",
     .prettyOk = true,
     .compact = u"{\"\U0001F600\":\"\U0001F600\"}",
     .compactOk = true},
    // Strict numbers only in whitespace removal: 01 is 0 then 1 there.
    {.label = "leading zero",
     .input = u"[01, 2]",
     .pretty = u"[\n\t01,\n\t2\n]",
     .prettyOk = true,
     .compact = u"[0",
     .compactOk = false},
    // The first member and its comma, then the input as it was from just after the comma.
    {.label = "missing colon",
     .input = u"{\"a\": 1, \"b\" 2, \"c\": 3}",
     .pretty = u"{\n\t\"a\": 1,\n \"b\" 2, \"c\": 3}",
     .prettyOk = false,
     .compact = u"{\"a\":1,",
     .compactOk = false},
    {.label = "missing end",
     .input = u"[1, 2",
     .pretty = u"[\n\t1,\n\t2",
     .prettyOk = false,
     .compact = u"[1,2",
     .compactOk = false},
    {.label = "extra content",
     .input = u"[1] [2]",
     .pretty = u"[\n\t1\n] [2]",
     .prettyOk = false,
     .compact = u"[1]",
     .compactOk = false},
    // A character the lexer drops fails both; pretty print keeps it in the copied rest.
    {.label = "dropped character",
     .input = u"{\"a\": 1 @}",
     .pretty = u"{\n\t\"a\": 1 @}",
     .prettyOk = false,
     .compact = u"{\"a\":1}",
     .compactOk = false},
    {.label = "dropped character first",
     .input = u"@[1]",
     .pretty = u"@[1]",
     .prettyOk = false,
     .compact = u"[1]",
     .compactOk = false},
    {.label = "unterminated string",
     .input = u"\"abc",
     .pretty = u"\"abc",
     .prettyOk = false,
     .compact = u"",
     .compactOk = false},
    {.label = "unterminated member string",
     .input = u"{\"a\": \"abc",
     .pretty = u"{\n\"a\": \"abc",
     .prettyOk = false,
     .compact = u"{",
     .compactOk = false},
    {.label = "empty text",
     .input = u"",
     .pretty = u"",
     .prettyOk = false,
     .compact = u"",
     .compactOk = false},
};

// SCOPED_TRACE tags every failed expectation with the row's label, so a mismatch names the row
// instead of only the loop.
TEST(JSONFormat, GoldenTable) {
    for (const FormatCase& c : kCases) {
        SCOPED_TRACE(c.label);
        // Fresh buffers per row keep one row's output from showing up in the next row's
        // comparison.
        LMemChunkBuffer pretty;
        LMemChunkBuffer compact;
        // For the empty row the pretty and compact fields are not compared; the buffers must stay
        // empty instead.
        if (c.input.empty()) {
            // An empty text means "read the file": with no path that fails, nothing written.
            EXPECT_FALSE(PrettyPrintJSON(c.input, u"", pretty));
            EXPECT_FALSE(RemoveJSONWhitespace(c.input, u"", compact));
            EXPECT_FALSE(pretty.HasData());
            EXPECT_FALSE(compact.HasData());
            continue;
        }
        // The text is compared even when the call fails, which fixes the partial output. For
        // example, "[1, 2" pretty prints to "[\n\t1,\n\t2" with no closing bracket, and its
        // compact form is "[1,2".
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
        // The pretty output goes back in as text. If pretty printing had changed, dropped or added
        // any token, its compact form would differ from the original's.
        ASSERT_TRUE(RemoveJSONWhitespace(BufferText(pretty), u"", fromPretty));
        ASSERT_TRUE(RemoveJSONWhitespace(doc, u"", fromDoc));
        // Comparing compact forms makes the check independent of where the pretty printer puts
        // tabs and line feeds.
        EXPECT_EQ(BufferText(fromPretty), BufferText(fromDoc));
    }
}

// Passes empty text so both functions read the file named by the second argument.
TEST(JSONFormat, Files) {
    qv::test::TempDir dir;
    const auto good = dir / "doc.json";
    // UTF-8 with a byte-order mark: the encoding is detected.
    qv::test::WriteFileBytes(good, "\xEF\xBB\xBF{\"caf\xC3\xA9\": [1]}");
    LMemChunkBuffer out;
    ASSERT_TRUE(PrettyPrintJSON(u"", qv::test::U16Path(good), out));
    EXPECT_EQ(BufferText(out), u"{\n\t\"caf\u00e9\":\n\t[\n\t\t1\n\t]\n}");
    // The buffer is cleared between calls so each comparison sees only the output of the call
    // before it.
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
    // resize_file extends the empty file to 500000001 bytes. The test expects this size to be
    // refused in the same way as a path that does not exist.
    std::filesystem::resize_file(big, 500000001);
    for (const auto& path : {dir / "missing.json", big}) {
        SCOPED_TRACE(path.string());
        LMemChunkBuffer a;
        LMemChunkBuffer b;
        EXPECT_FALSE(PrettyPrintJSON(u"", qv::test::U16Path(path), a));
        EXPECT_FALSE(RemoveJSONWhitespace(u"", qv::test::U16Path(path), b));
        // On a read failure neither function writes anything, unlike the parse failures in the
        // table, which leave partial text.
        EXPECT_FALSE(a.HasData());
        EXPECT_FALSE(b.HasData());
    }
}

} // namespace
