// The grid's JSON: documents loaded into boxes and written back, against jq as the reader. A
// written document loads and writes again to the same bytes and reads as the input does; the
// grid holds names and strings decoded, and whatever is typed into them is written escaped.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/grid/core/GridTestSupport.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace qv::test::grid;
using qv::test::RunProgram;

// jq's reading of a text: sorted keys, one form of every number and string.
std::string Jq(const std::string& text, const std::vector<std::string>& filter = {"-S", "."}) {
    qv::test::TempDir dir;
    const auto path = dir / "doc.json";
    qv::test::WriteFileBytes(path, text);
    std::vector<std::string> argv{"jq"};
    argv.insert(argv.end(), filter.begin(), filter.end());
    argv.push_back(path.string());
    const qv::test::ProgramRun run = RunProgram(argv);
    EXPECT_EQ(run.exitCode, 0) << run.err << "\n" << text.substr(0, 400);
    return run.out;
}

// Written, loaded and written again: the same bytes, compact and not.
std::string RoundTrip(const std::u16string& input, bool compact) {
    FakeGridView first;
    EXPECT_TRUE(first.Load(input));
    const std::u16string written = first.Write(compact);
    FakeGridView second;
    EXPECT_TRUE(second.Load(written)) << qv::U8(written).substr(0, 400);
    EXPECT_EQ(second.Write(compact), written);
    return qv::U8(written);
}

std::u16string Nested(int levels) {
    std::u16string text;
    for (int i = 0; i < levels; ++i)
        text += i % 2 == 0 ? u"{\"k\":" : u"[1,";
    text += u"\"deep\"";
    for (int i = levels; i-- > 0;)
        text += i % 2 == 0 ? u'}' : u']';
    return text;
}

TEST(GridJSON, FixturesWriteBackAsJqReadsThem) {
    for (const char* name :
         {"escapes.json", "scalars.json", "empty.json", "top-string.json", "top-number.json"}) {
        SCOPED_TRACE(name);
        const std::string input = qv::test::ReadFileBytes(qv::test::DataPath(std::string("grid/") + name));
        const std::string expected = Jq(input);
        EXPECT_EQ(Jq(RoundTrip(qv::U16(input), false)), expected);
        EXPECT_EQ(Jq(RoundTrip(qv::U16(input), true)), expected);
    }
}

TEST(GridJSON, ValuesShowDecodedAndTheLayoutIsTabs) {
    FakeGridView view;
    ASSERT_TRUE(view.Load(uR"({"a": "caf\u00e9 \"q\"", "n\u0041": 1.50, "e": {}, "l": [true, null]})"));
    EXPECT_EQ(view.At(u"/a")->GetValue(), u"caf\u00e9 \"q\"") << "the grid shows what the escapes stand for";
    ASSERT_NE(view.At(u"/nA"), nullptr) << "the name decoded";
    // Names and strings nobody edited keep their tokens as read.
    EXPECT_EQ(view.WriteUtf8(), "{\n"
                                "\t\"a\": \"caf\\u00e9 \\\"q\\\"\",\n"
                                "\t\"n\\u0041\": 1.50,\n"
                                "\t\"e\": \n"
                                "\t{\n"
                                "\n"
                                "\t},\n"
                                "\t\"l\": \n"
                                "\t[\n"
                                "\t\ttrue,\n"
                                "\t\tnull\n"
                                "\t]\n"
                                "}");
    EXPECT_EQ(view.WriteUtf8(true),
              "{\"a\":\"caf\\u00e9 \\\"q\\\"\",\"n\\u0041\":1.50,\"e\":{},\"l\":[true,null]}");
    // A null writes as null whatever its text.
    view.SetPartText(view.At(u"/l/1"), u"text", kGridPartValue);
    EXPECT_EQ(view.WriteUtf8(true),
              "{\"a\":\"caf\\u00e9 \\\"q\\\"\",\"n\\u0041\":1.50,\"e\":{},\"l\":[true,null]}");
}

TEST(GridJSON, DeepDocumentsRoundTrip) {
    // jq reads fewer than 200 levels; the grid's own round trip goes to the parser's limit.
    EXPECT_EQ(Jq(RoundTrip(Nested(150), false)), Jq(qv::U8(Nested(150))));
    const std::string deep = RoundTrip(Nested(9990), true);
    EXPECT_EQ(deep, qv::U8(Nested(9990)));
}

// What is typed is the text: every backslash, quote and control character is escaped, so jq
// reads back exactly the typed text; a number or boolean whose text is no literal (a new value
// left empty) is written as the string it shows.
TEST(GridJSON, TypedTextIsWrittenEscaped) {
    struct Case {
        std::u16string typed;
        std::string written; // the string as the writer puts it
        std::string read;    // as jq reads it back
    } cases[] = {
        {u"say \"hi\"", R"("say \"hi\"")", "say \"hi\""},
        {u"C:\\temp\\new", R"("C:\\temp\\new")", "C:\\temp\\new"},
        {u"C:\\dir x\\", R"("C:\\dir x\\")", "C:\\dir x\\"},
        {u"a\tb\nc\r\nd", R"("a\tb\nc\r\nd")", "a\tb\nc\r\nd"},
        {u"bell\u0007", R"("bell\u0007")", "bell\u0007"},
        {u"\b\f\v", R"("\b\f\u000b")", "\b\f\v"},
        {u"\\u00e9\\n", R"("\\u00e9\\n")", "\\u00e9\\n"},
        {u"caf\u00e9 \U0001F600", "\"caf\u00e9 \U0001F600\"", "caf\u00e9 \U0001F600"},
    };
    for (const Case& c : cases) {
        FakeGridView view;
        ASSERT_TRUE(view.Load(uR"({"s": "", "n": 0})"));
        view.SetPartText(view.At(u"/s"), c.typed, kGridPartValue);
        view.SetPartText(view.At(u"/n"), c.typed, kGridPartName);
        const std::string written = view.WriteUtf8(true);
        EXPECT_NE(written.find(c.written + ":0"), std::string::npos) << written;
        EXPECT_EQ(Jq(written, {"-j", ".s"}), c.read) << written;
        EXPECT_EQ(Jq(written, {"-j", "keys_unsorted[1]"}), c.read) << written;
        FakeGridView again;
        ASSERT_TRUE(again.Load(qv::U16(written)));
        EXPECT_EQ(again.GetRoot()->Children().front()->Children().front()->GetValue(), c.typed)
            << "loaded again, the grid shows the typed text";
    }
    // Half a surrogate pair (only a file's escape makes one) has no UTF-8 form: it is written as
    // the escape it was.
    {
        FakeGridView view;
        ASSERT_TRUE(view.Load(uR"({"s": "x\ud800y"})"));
        EXPECT_EQ(view.At(u"/s")->GetValue(), std::u16string(u"x") + char16_t(0xD800) + u"y");
        EXPECT_EQ(view.WriteUtf8(true), R"({"s":"x\ud800y"})");
    }
    // Numbers and booleans whose text is no literal of their type.
    FakeGridView view;
    ASSERT_TRUE(view.Load(uR"({"a": 1, "b": true, "c": 2})"));
    view.SetPartText(view.At(u"/a"), u"", kGridPartValue);
    view.SetPartText(view.At(u"/b"), u"maybe", kGridPartValue);
    view.SetPartText(view.At(u"/c"), u"-0.5e+3", kGridPartValue);
    EXPECT_EQ(view.WriteUtf8(true), R"({"a":"","b":"maybe","c":-0.5e+3})");
    EXPECT_EQ(Jq(view.WriteUtf8(true), {"-c", "."}), "{\"a\":\"\",\"b\":\"maybe\",\"c\":-500}\n");
}

// Names and strings are edited decoded, but one the user left alone keeps its token as the file
// wrote it (an ASCII file with escapes stays ASCII, a diff shows only the edited line); numbers
// keep their text. An edited one is written as typed text is; undone, it is the token again.
TEST(GridJSON, UneditedTokensKeepTheirBytes) {
    struct Case {
        std::u16string token; // as written between the quotes
        std::u16string shown; // what the grid holds
        std::string retyped;  // written after an edit that appends "!"
    } cases[] = {
        {u"a\\/b", u"a/b", "a/b!"},
        {u"x\\u00e9", u"x\u00e9", "x\u00e9!"},
        {u"\\ud83d\\ude00", u"\U0001F600", "\U0001F600!"},
        {u"a\\tb", u"a\tb", "a\\tb!"},
        {u"caf\u00e9 \u4e2d", u"caf\u00e9 \u4e2d", "caf\u00e9 \u4e2d!"},
        {u"\\u00E9\\\"\\\\", u"\u00e9\"\\", "\u00e9\\\"\\\\!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qv::U8(c.token));
        const std::u16string doc =
            u"{\"v\":\"" + c.token + u"\",\"" + c.token + u"\":[1.0,1e2,-0.50E+1],\"o\":\"x\"}";
        FakeGridView view;
        ASSERT_TRUE(view.Load(doc));
        ASSERT_EQ(view.At(u"/v")->GetValue(), c.shown);
        view.SetPartText(view.At(u"/o"), u"y", kGridPartValue);
        std::u16string expected = doc;
        expected.replace(expected.size() - 3, 1, u"y");
        EXPECT_EQ(view.Write(true), expected) << "an unrelated edit leaves every other token as read";

        LGridBox* named = view.GetRoot()->Children().front()->Children()[1];
        view.SetPartText(view.At(u"/v"), c.shown + u"!", kGridPartValue);
        view.SetPartText(named, c.shown + u"!", kGridPartName);
        const std::string edited = view.WriteUtf8(true);
        EXPECT_EQ(edited,
                  "{\"v\":\"" + c.retyped + "\",\"" + c.retyped + "\":[1.0,1e2,-0.50E+1],\"o\":\"y\"}");
        view.Undo();
        view.Undo();
        EXPECT_EQ(view.Write(true), expected) << "undone, the parts hold the token's text again";
    }
}

TEST(GridJSON, PointersNameBoxes) {
    FakeGridView view;
    ASSERT_TRUE(view.Load(uR"({"a": [1, {"b~/": 2}], "caf\u00e9": 3, "d": 4, "d": 5})"));
    struct Case {
        std::u16string pointer;
        std::u16string value; // "" for none found
    } cases[] = {
        {u"/a/0", u"1"}, {u"/a/1/b~0~1", u"2"}, {u"/café", u"3"}, {u"/d", u"5"},
        {u"/a/2", u""},  {u"/x", u""},          {u"a", u""},
    };
    for (const Case& c : cases) {
        LGridBox* box = view.At(c.pointer);
        EXPECT_EQ(box != nullptr ? box->GetValue() : u"", c.value) << qv::U8(c.pointer);
    }
    EXPECT_EQ(view.At(u""), view.GetRoot()->Children().front());
}

} // namespace
