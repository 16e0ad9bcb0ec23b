/*
 * Tests JSON-to-CSV conversion. Options builds the settings, and Csv runs ConvertJSONToCSV into a
 * memory buffer and returns the result as UTF-8. A table test covers row choice, name filters,
 * value spelling, quoting, separators and nested cells. Further tests drive LCSVOutputFromJSON
 * directly for found columns and the row limit, and check FindJSONToCSVColumns. The rest cover
 * very wide and very long input, syntax errors reaching the results, and a round trip through
 * python3's csv module.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/results/LValidateResults.h"
#include "engine/util/LMemChunkBuffer.h"
#include "platform/Utf.h"
#include "tests/json/JSONTestSupport.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "json/convert/LCSVOutputFromJSON.h"

using qv::test::BufferText;

namespace {

// Each name becomes a column with false and 0 in its other two fields. The header row is off
// unless asked for, so most expected texts start with the first data row.
LJSON2CSVOptions Options(std::u16string start, std::vector<std::u16string> columns, bool header = false) {
    LJSON2CSVOptions options;
    options.m_startPointer = std::move(start);
    for (auto& name : columns)
        options.m_columns.push_back(LCSVColumn{std::move(name), false, 0});
    options.m_headerRow = header;
    return options;
}

// Without a caller's results, a local collection takes the messages and must stay empty, so any
// message fails the test. With one, the messages are left for the caller to check. The empty
// second argument means no file, so the text itself is converted.
std::string Csv(const std::u16string& json, const LJSON2CSVOptions& options,
                LValidateResults* results = nullptr) {
    LMemChunkBuffer output;
    LValidateResults own;
    EXPECT_TRUE(ConvertJSONToCSV(json, u"", &options, &output, results ? results : &own));
    if (!results) {
        EXPECT_EQ(own.GetCount(), 0u);
    }
    return qv::U8(BufferText(output));
}

} // namespace

TEST(JSONToCSV, RowsColumnsAndCells) {
    struct Case {
        const char* label;
        std::u16string json;
        LJSON2CSVOptions options;
        std::string csv;
    };
    // Columns a and b plus a name filter. The cases show the filter matching without regard to
    // case, and array items matching through the name of the array that holds them.
    auto filtered = [](std::u16string start, std::u16string filter) {
        LJSON2CSVOptions options = Options(std::move(start), {u"a", u"b"});
        options.m_nameFilter = std::move(filter);
        return options;
    };
    // The column "c/d" names a member nested in "c". The cases show it filled only when
    // m_includeChildren is on.
    auto children = [](bool include) {
        LJSON2CSVOptions options = Options(u"/", {u"a", u"c/d"});
        options.m_includeChildren = include;
        return options;
    };
    auto comma = Options(u"/", {u"a", u"b"});
    comma.m_separator = kCSVComma;
    auto tab = Options(u"/", {u"a"});
    tab.m_separator = kCSVTab;
    // No separator is set in most options, and those expect ';'. Each row ends in "\n" and a
    // missing member gives an empty cell. For example, the header case's second row {"a": 2}
    // becomes "2;".
    const Case cases[] = {
        {"top-level array with header", uR"([{"a": 1, "b": "x"}, {"a": 2}])",
         Options(u"/", {u"a", u"b"}, true), "a;b\n1;x\n2;\n"},
        {"members of the top object", uR"({"s": 5, "r1": {"a": 1, "b": 2}, "r2": {"a": 3, "b": 4}})",
         Options(u"/", {u"a", u"b"}), "1;2\n3;4\n"},
        {"start pointer", uR"({"data": [{"a": 1}, {"a": 2}], "other": [{"a": 3}]})",
         Options(u"/data", {u"a"}), "1\n2\n"},
        {"name filter ignores case", uR"({"book": {"a": 1}, "note": {"a": 2}})", filtered(u"/", u"BOOK"),
         "1;\n"},
        {"array items take the array's name", uR"({"items": [{"a": 1}, {"a": 2}]})",
         filtered(u"/items", u"items"), "1;\n2;\n"},
        {"other names keep none", uR"({"items": [{"a": 1}, {"a": 2}]})", filtered(u"/items", u"x"), ""},
        {"words and numbers as written",
         uR"([{"a": true, "b": false}, {"a": null, "b": 1.50}, {"a": -0, "b": 2e3}])",
         Options(u"/", {u"a", u"b"}), "TRUE;FALSE\nNULL;1.50\n-0;2e3\n"},
        // Quoted when holding the separator, a quote, CR or LF; quotes doubled.
        {"quoting",
         uR"([{"a": "x;y", "b": "say \"hi\""}, {"a": "end\"", "b": "two\r\nlines"}, {"a": "a,b"}])",
         Options(u"/", {u"a", u"b"}), "\"x;y\";\"say \"\"hi\"\"\"\n\"end\"\"\";\"two\r\nlines\"\na,b;\n"},
        {"comma separator", uR"([{"a": "a,b", "b": "c;d"}])", comma, "\"a,b\",c;d\n"},
        {"tab separator", uR"([{"a": "a\tb"}])", tab, "\"a\tb\"\n"},
        {"every escape decoded", uR"([{"a": "\/\\\b\f\u00e9\ud83d\ude00"}])", Options(u"/", {u"a"}),
         "/\\\b\f\xC3\xA9\xF0\x9F\x98\x80\n"},
        {"nested values with children", uR"([{"a": 1, "c": {"d": 2}}])", children(true), "1;2\n"},
        {"nested values without", uR"([{"a": 1, "c": {"d": 2}}])", children(false), "1;\n"},
        {"same column twice, unknown column", uR"([{"a": 1}])", Options(u"/", {u"a", u"a", u"z"}), "1;1;\n"},
        {"no columns", uR"([{"a": 1}, {"a": 2}])", Options(u"/", {}), "\n\n"},
        {"pointer that names nothing", uR"({"a": [{"a": 1}]})", Options(u"/zzz", {u"a"}, true), "a\n"},
        {"pointer that names a value", uR"({"a": 5, "b": {"c": {"a": 1}}})", Options(u"/a", {u"a"}), ""},
        {"a container without objects", uR"({"a": [1, 2]})", Options(u"/a", {u"a"}), ""},
        // Rows are objects: the values of an array beside them are no row's (and no unnamed
        // column's).
        {"an array beside the rows", uR"({"s": 5, "list": [1, 2], "r1": {"a": 1}, "r2": {"a": 2}})",
         Options(u"/", {u"a", u""}), "1;\n2;\n"},
    };
    // The label names the failing case in the test output, since one loop runs them all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Csv(c.json, c.options), c.csv);
    }
}

TEST(JSONToCSV, ColumnsFoundAndRowLimit) {
    const std::u16string array = uR"([{"a": 1, "c": {"d": 2}}, {"b": 3}])";
    LJSON2CSVOptions options = Options(u"/", {});
    options.m_includeChildren = true;
    LMemChunkBuffer output;
    // SetKeepColumns must come before Run for GetColumns to report the cells found. With no
    // columns given and children included, only the first array row supplies them: "a" and "c/d",
    // whose pointer is also "c/d". The second row's "b" is not added.
    LCSVOutputFromJSON first(&array, &output, &options);
    first.SetKeepColumns(true);
    ASSERT_TRUE(first.Run());
    ASSERT_EQ(first.GetColumns().size(), 2u) << "the first row's cells";
    EXPECT_EQ(first.GetColumns()[0].columnName, u"a");
    EXPECT_EQ(first.GetColumns()[1].columnName, u"c/d");
    EXPECT_EQ(first.GetColumns()[1].pointer, u"c/d");

    // Rows that are members of an object keep their name; every row adds its cells.
    const std::u16string object = uR"({"r1": {"a": 1}, "r2": {"b": {"c": 2}}})";
    // The buffer is reused from the first run, and only the found columns are checked here.
    LCSVOutputFromJSON all(&object, &output, &options);
    all.SetKeepColumns(true);
    ASSERT_TRUE(all.Run());
    std::vector<std::u16string> names;
    for (const auto& cell : all.GetColumns())
        names.push_back(cell.columnName);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"/r1/a", u"/r2/b/c"}));

    // This builds 3000 rows followed by a stray '@' the lexer would reject.
    std::u16string many = u"[";
    for (int i = 0; i < 3000; ++i)
        many += (i ? u",{\"a\": " : u"{\"a\": ") + qv::U16(std::to_string(i)) + u"}";
    many += u", @]"; // never reached: the walk stops first
    LJSON2CSVOptions limited = Options(u"/", {u"a"}, true);
    LMemChunkBuffer preview;
    LCSVOutputFromJSON writer(&many, &preview, &limited);
    // Twenty lines in all, header included: "a", then the values 0 to 18. A count of 0 results
    // shows the '@' was never reached.
    writer.SetMaxRows(20);
    ASSERT_TRUE(writer.Run());
    const std::string text = qv::U8(BufferText(preview));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 20);
    EXPECT_EQ(text.substr(0, 6), "a\n0\n1\n");
    EXPECT_EQ(writer.GetResults().GetCount(), 0u) << "the stop is no syntax error";
}

// The columns a conversion offers: every row's value names, each once, in the order first met;
// values beside the rows name none.
TEST(JSONToCSV, ColumnsOfferedAreEveryRowsNamesOnce) {
    // The configured column "ignored" plays no part in what is found. The scalar "s" and the array
    // "list" beside the object rows add nothing, and "a" is listed once although both rows have
    // it.
    LJSON2CSVOptions options = Options(u"/", {u"ignored"});
    EXPECT_EQ(FindJSONToCSVColumns(
                  uR"({"s": 5, "list": [1, 2], "r1": {"a": 1, "b": "p"}, "r2": {"c": 2, "a": 3}})", options),
              (std::vector<std::u16string>{u"a", u"b", u"c"}));
    options.m_includeChildren = true;
    // With children included, an array member adds its index ("b/0"), while the array row [5, [6]]
    // adds no names.
    EXPECT_EQ(FindJSONToCSVColumns(uR"([{"a": 1, "c": {"d": 2}}, [5, [6]], {"b": [3], "a": 4}])", options),
              (std::vector<std::u16string>{u"a", u"c/d", u"b/0"}));
    // A start pointer that names nothing finds no columns.
    options.m_startPointer = u"/none";
    EXPECT_TRUE(FindJSONToCSVColumns(uR"([{"a": 1}])", options).empty());
}

// A row of many members and a cell of many characters: every value is written, in the order
// of the columns (which need not be that of the members).
TEST(JSONToCSV, WideRowsAndLongCells) {
    // The columns are listed in reverse member order, so the expected line runs from 199999 down
    // to 0. EXPECT_TRUE on == keeps a failure from printing both multi-megabyte strings.
    constexpr int kMembers = 200000;
    std::u16string json = u"[{";
    std::vector<std::u16string> columns;
    for (int i = 0; i < kMembers; ++i) {
        const std::u16string n = qv::U16(std::to_string(i));
        json += (i ? u",\"m" : u"\"m") + n + u"\":" + n;
    }
    json += u"}]";
    for (int i = kMembers; i-- > 0;)
        columns.push_back(u"m" + qv::U16(std::to_string(i)));
    const LJSON2CSVOptions options = Options(u"/", columns);
    std::string expected;
    for (int i = kMembers; i-- > 0;)
        expected += std::to_string(i) + (i ? ";" : "\n");
    EXPECT_TRUE(Csv(json, options) == expected);

    // Quotes doubled and the whole enclosed, escapes resolved, across the output's pieces.
    const std::u16string body(3000000, u'x');
    const std::u16string cell = uR"([{"a": ")" + body + uR"(\"q\";)" + body + u"\"}]";
    const std::string csv = Csv(cell, Options(u"/", {u"a"}));
    const std::string x(3000000, 'x');
    EXPECT_TRUE(csv == "\"" + x + "\"\"q\"\";" + x + "\"\n") << csv.size();
}

TEST(JSONToCSV, SyntaxErrorsReachTheResults) {
    LValidateResults results;
    // '@' sits inside the second object, and the third and fourth objects have no comma between
    // them. The first row is still written.
    const std::string csv =
        Csv(uR"([{"a": 1}, {"a": 2 @}, {"a": 3} {"a": 4}])", Options(u"/", {u"a"}), &results);
    EXPECT_NE(csv.find("1\n"), std::string::npos) << "what was converted stays";
    ASSERT_GE(results.GetCount(), 3u);
    // The first result is a plain message summing up the failure. Every later result counts as an
    // error, which the check on GetErrorCount states.
    EXPECT_EQ(results.GetResult(0)->m_type, kResultMessage);
    EXPECT_EQ(qv::U8(results.GetResult(0)->GetDescription()),
              "The JSON parser reported one or more errors. Not all of the JSON input was converted.");
    EXPECT_EQ(qv::U8(results.GetResult(1)->GetDescription()), "Unexpected character(s): @")
        << "the lexer's error";
    EXPECT_EQ(results.GetResult(1)->m_line, 1u);
    EXPECT_EQ(results.GetErrorCount(), static_cast<std::int32_t>(results.GetCount() - 1));

    LMemChunkBuffer output;
    LJSON2CSVOptions options = Options(u"/", {u"a"});
    // Empty text with a path to a missing file makes the conversion fail.
    EXPECT_FALSE(ConvertJSONToCSV(u"", u"/no/such/file.json", &options, &output, &results));
}

// CSV written from JSON reads back with python3's csv module as the JSON's values.
TEST(JSONToCSV, PythonReadsBackTheValues) {
    // The JSON and the CSV go to a temporary directory, and the script compares them value by
    // value. The CSV has a header row, because DictReader takes its keys from the first line.
    qv::test::TempDir dir;
    const std::u16string json = uR"([
        {"name": "plain", "note": "a,b", "n": 1, "flag": true},
        {"name": "quote \"q\"", "note": "line\r\nbreak", "n": -20, "flag": false},
        {"name": "\u00e9\ud83d\ude00", "note": "tab\there", "n": 0, "flag": null},
        {"name": "", "note": "lf\nonly", "n": 3, "flag": true}
    ])";
    LJSON2CSVOptions options = Options(u"/", {u"name", u"note", u"n", u"flag"}, true);
    options.m_separator = kCSVComma;
    qv::test::WriteFileBytes(dir / "in.json", qv::U8(json));
    qv::test::WriteFileBytes(dir / "out.csv", Csv(json, options));
    // The script maps true, false and null to TRUE, FALSE and NULL and other values to str(). It
    // opens the CSV with newline='' so the CR LF inside a quoted field stays part of the value. It
    // exits with 1 and prints both sides on a mismatch.
    const std::string script = R"(
import csv, json, sys
words = {True: 'TRUE', False: 'FALSE', None: 'NULL'}
with open(sys.argv[1], encoding='utf-8') as f:
    rows = [{k: words[v] if v is None or isinstance(v, bool) else str(v) for k, v in r.items()} for r in json.load(f)]
with open(sys.argv[2], newline='', encoding='utf-8') as f:
    read = list(csv.DictReader(f))
if read != rows:
    print('json:', rows)
    print('csv: ', read)
    sys.exit(1)
)";
    const auto run = qv::test::RunProgram(
        {"/usr/bin/python3", "-c", script, (dir / "in.json").string(), (dir / "out.csv").string()});
    // The script's output and error streams are shown only when it fails.
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
}
