/*
 * Runs the build's conversion programs on small files written to a temporary folder and checks
 * their exit codes, output and messages. The first test walks a table of cases in order. Each case
 * gives a program and its arguments, the exit code, the whole standard output when one is given,
 * and a piece that standard error must contain. Later cases, and the checks after the table, rely
 * on files that earlier cases wrote or changed. Five refused conversions must then print nothing.
 * The second test converts attributes that could share a member name and reads the JSON back
 * twice: with Python, refusing repeated names, and with jq.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"

using qv::test::ReadFileBytes;
using qv::test::WriteFileBytes;

// Exit 0 done, 1 failed with the reason on standard error, 2 usage; output UTF-8.
TEST(ConversionDrivers, ExitCodesOutputAndReasons) {
    qv::test::TempDir dir;
    WriteFileBytes(dir / "a.xml", "<r xmlns:p='u'><p:x>1</p:x></r>");
    WriteFileBytes(dir / "bad.xml", "<r>");
    // A quoted field that holds a comma, and é as the two UTF-8 bytes C3 A9.
    WriteFileBytes(dir / "a.csv", "h1,h2\n\"x,y\",\xC3\xA9\n");
    // A second line of 8200 bytes, past the 8000-byte line limit that the long.csv case reports.
    WriteFileBytes(dir / "long.csv", "a\n" + std::string(8200, 'x') + "\n");
    WriteFileBytes(dir / "a.json", "[{\"h1\": \"x,y\", \"h2\": 2}]");
    WriteFileBytes(dir / "lines.txt", "one\r\ntwo\r\nthree");
    WriteFileBytes(dir / "new.txt", "TWO\r\n");
    // 0xC3 followed by '(' forms no UTF-8 character. Counting bytes, [ { " a " : space " x fill
    // columns 1 to 9, so 0xC3 is at column 10, as the bad.json cases expect.
    WriteFileBytes(dir / "bad.json", "[{\"a\": \"x\xC3(y\"}]");
    WriteFileBytes(dir / "bad.csv", "a,b\n1,\xE9\n");
    // Under a two-column header, one row with a single field and one with three.
    WriteFileBytes(dir / "short.csv", "a,b\n1\n1,2,3\n");
    // The header's second name is empty.
    WriteFileBytes(dir / "gap.csv", "a,,c\n1,2,3\n");
    // "a b" holds a space, so it is no XML name; "ab" is another member that the renamed one must
    // not meet.
    WriteFileBytes(dir / "names.json", "{\"a b\": 1, \"ab\": 2}");
    // Ends in a slash so that each case's program name can simply be appended.
    const std::string bin = (qv::test::BuildDir() / "bin").string() + "/";
    auto path = [&dir](const char* name) { return (dir / name).string(); };
    struct Case {
        std::vector<std::string> argv;
        int exitCode;
        std::string out; // the whole of standard output, when not empty
        // An empty part is found at position 0 of any text, so a case with an empty err leaves
        // standard error unchecked.
        std::string err; // a part of standard error
    };
    // Order matters: the second json2xml finds the out.xml that the first one wrote and fails, and
    // the --replace case changes lines.txt, which is checked after the loop.
    const Case cases[] = {
        {{"qv-xml-convert"}, 2, "", "usage"},
        {{"qv-xml-convert", "--strip-prefix", path("a.xml")},
         0,
         "{\n\t\"r\":\n\t{\n\t\t\"p\": \"u\",\n\t\t\"x\": 1\n\t}\n}\n",
         ""},
        {{"qv-xml-convert", "--colon", "-", path("a.xml")},
         0,
         "{\n\t\"r\":\n\t{\n\t\t\"xmlns-p\": \"u\",\n\t\t\"p-x\": 1\n\t}\n}\n",
         ""},
        {{"qv-xml-convert", path("bad.xml")}, 1, "", "not converted"},
        {{"qv-csv-import", "--sep", "comma", "--header", "--layout", "1", path("a.csv")},
         0,
         "[\n\t[ \"x,y\", \"\xC3\xA9\" ]\n]\n",
         ""},
        {{"qv-csv-import", "--sep", "comma", "--xml", path("a.csv")},
         0,
         "<?xml version=\"1.0\" "
         "encoding=\"UTF-8\"?>\n<rows>\n\t<row>\n\t\t<Column1>h1</Column1>\n\t\t<Column2>h2</"
         "Column2>\n\t</row>\n\t<row>\n\t\t<Column1>x,y</Column1>\n\t\t<Column2>\xC3\xA9</Column2>\n\t</"
         "row>\n</rows>\n",
         ""},
        {{"qv-csv-import", "--layout", "3", path("a.csv")}, 2, "", "usage"},
        {{"qv-csv-import", path("long.csv")}, 1, "", "Line 2 is longer than 8000 bytes"},
        {{"qv-csv-import", path("missing.csv")}, 1, "", "No such file or directory"},
        {{"qv-json-convert", "--csv", "--start", "/", "--header", "--sep", "comma", path("a.json")},
         0,
         "h1,h2\n\"x,y\",2\n",
         ""},
        {{"qv-json-convert", "--csv", "--start", "/", "--columns", "h2,h2", path("a.json")}, 0, "2;2\n", ""},
        {{"qv-convert-task", "json2xml", path("a.json"), path("out.xml")},
         0,
         "message 0:0 Target path: " + path("out.xml") + "\n",
         ""},
        {{"qv-convert-task", "json2xml", path("a.json"), path("out.xml")},
         1,
         "error 0:0 Already existing " + path("out.xml") + "\n",
         ""},
        {{"qv-convert-task", "xml2json", "--overwrite", path("a.xml"), path("out.json")},
         0,
         "message 0:0 Target path: " + path("out.json") + "\nmessage 0:0 The output JSON is well-formed.\n",
         ""},
        {{"qv-convert-task", "csv2xml", path("a.json"), path("x")}, 2, "", "usage"},
        // Bytes that form no character fail with their place; nothing is written.
        {{"qv-json-convert", "--csv", path("bad.json")},
         1,
         "",
         "Invalid UTF-8 byte sequence 0xC3 at line 1, column 10"},
        {{"qv-json-convert", "--pretty", path("bad.json")},
         1,
         "",
         "Invalid UTF-8 byte sequence 0xC3 at line 1, column 10"},
        {{"qv-json-check", path("bad.json")},
         1,
         path("bad.json") + ": not well-formed\n  1:10: Invalid UTF-8 byte sequence 0xC3\n",
         ""},
        // A member name that is no XML name is renamed, told, and meets no other member.
        {{"qv-json-convert", "--xml", path("names.json")},
         0,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<JSON>\n\t<ab_2>1</ab_2>\n\t<ab>2</ab>\n</JSON>",
         path("names.json") + ": Warning: The member name \"a b\" is not an XML name: its elements are named "
                              "\"ab_2\" (\"ab\" is the name of another member).\n"},
        {{"qv-convert-task", "json2xml", path("bad.json"), path("bad-out.xml")},
         1,
         "error 0:0 Invalid UTF-8 byte sequence 0xC3 at line 1, column 10\n",
         ""},
        {{"qv-csv-import", "--sep", "comma", path("bad.csv")},
         1,
         "",
         path("bad.csv") + ": Invalid UTF-8 byte sequence 0xE9 at line 2, column 3"},
        // A field beyond the header is kept, and a short row does not end a column.
        {{"qv-csv-import", "--sep", "comma", "--header", "--layout", "2", path("short.csv")},
         0,
         "[\n\t[\n\t\t\"1\",\n\t\t\"1\"\n\t],\n\t[\n\t\t\"\",\n\t\t\"2\"\n\t],\n\t[\n\t\t\"\","
         "\n\t\t\"3\"\n\t]\n]\n",
         ""},
        // A column without a header name keeps its fields, under its position's name, and says so.
        {{"qv-csv-import", "--sep", "comma", "--header", "--xml", path("gap.csv")},
         0,
         "<?xml version=\"1.0\" "
         "encoding=\"UTF-8\"?>\n<rows>\n\t<row>\n\t\t<a>1</a>\n\t\t<Column2>2</Column2>\n"
         "\t\t<c>3</c>\n\t</row>\n</rows>\n",
         "Column 2 is written as \"Column2\": its header is empty.\n"},
        {{"qv-lines", path("lines.txt")}, 0, "lines 3 ending CRLF codepage 65001\n", ""},
        {{"qv-lines", "--split", path("lines.txt")}, 0, "lines 3 ending CRLF codepage 65001\n", ""},
        {{"qv-lines", path("lines.txt"), "2", "9"}, 0, "two\r\nthree", ""},
        {{"qv-lines", path("lines.txt"), "4", "4"}, 1, "", "no line 4"},
        {{"qv-lines", path("lines.txt"), "0", "1"}, 2, "", "usage"},
        {{"qv-lines", "--replace", "2", "2", path("new.txt"), path("lines.txt")}, 0, "lines 3\n", ""},
        {{"qv-lines", path("missing.txt")}, 1, "", "No such file or directory"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = c.argv;
        // Only the run gets the full path; the trace label keeps the bare program name.
        argv[0] = bin + argv[0];
        std::string label;
        for (const auto& arg : c.argv)
            label += arg + " ";
        SCOPED_TRACE(label);
        const qv::test::ProgramRun run = qv::test::RunProgram(argv);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        if (!c.out.empty()) {
            EXPECT_EQ(run.out, c.out);
        }
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    EXPECT_EQ(ReadFileBytes(dir / "lines.txt"), "one\r\nTWO\r\nthree");
    // Twelve input files plus out.xml and out.json make 14. bad-out.xml must not be there because
    // its conversion failed, and deep.json is only written below.
    EXPECT_EQ(qv::test::FolderEntries(dir.path()).size(), 14u) << "no working copy left behind";

    // A refused conversion writes nothing: no XML of a JSON nested past the parser's limit, no
    // JSON or CSV of a file that does not read.
    std::string deep;
    // 10000 nested objects around one value: well formed except for its depth.
    for (int i = 0; i < 10000; ++i)
        deep += "{\"a\":";
    deep += "1" + std::string(10000, '}');
    WriteFileBytes(dir / "deep.json", deep);
    for (const std::vector<std::string>& argv :
         std::vector<std::vector<std::string>>{{bin + "qv-json-convert", "--xml", path("deep.json")},
                                               {bin + "qv-json-convert", "--xml", path("bad.json")},
                                               {bin + "qv-json-convert", "--strip", path("bad.json")},
                                               {bin + "qv-json-convert", "--csv", path("bad.json")},
                                               {bin + "qv-xml-convert", path("bad.xml")}}) {
        // Labelled by the option and the input file, argv[1] and the last argument.
        SCOPED_TRACE(argv[1] + " " + argv.back());
        const qv::test::ProgramRun run = qv::test::RunProgram(argv);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        // Standard output must stay empty: no part of a refused conversion is printed.
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(run.err.empty());
    }
}

// XML to JSON gives no object two members of one name, which every JSON reader would read as
// one (the last): attributes keep their prefix as elements do with "Keep Namespace prefix", and
// without it the names that two attributes would share keep theirs. Read back by Python's json
// with duplicate names refused, and by jq.
TEST(ConversionDrivers, XMLToJSONNamesNoTwoMembersAlike) {
    qv::test::TempDir dir;
    const std::string bin = (qv::test::BuildDir() / "bin").string() + "/";
    // object_pairs_hook gets each object's members as pairs before any dict is built, so a
    // repeated name is still seen; the script then exits nonzero and lists the names.
    const std::string readBack = "import json, sys\n"
                                 "def members(pairs):\n"
                                 "    names = [name for name, _ in pairs]\n"
                                 "    if len(names) != len(set(names)):\n"
                                 "        sys.exit('duplicate names: %r' % names)\n"
                                 "    return dict(pairs)\n"
                                 "json.load(open(sys.argv[1]), object_pairs_hook=members)\n";
    WriteFileBytes(dir / "read.py", readBack);
    // Two prefixes bound to different URIs, so a:id and b:id have the same local name, id.
    const std::string ns = " xmlns:a='urn:a' xmlns:b='urn:b'";
    const std::string xsi = " xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'";
    struct Case {
        const char* label;
        std::string xml;
        std::vector<std::string> options;
        // Compared with jq -c output, which keeps member order, so the expected text also fixes
        // the order of the members.
        std::string object; // the root's members, as jq -c gives them
    };
    // Each case gives the XML, the options that come before the file, and the root's expected
    // members. For example, with --strip-prefix, a:id='1' b:id='2' id='3' become a_id, b_id and
    // id, three distinct names.
    const Case cases[] = {
        {"a:id, b:id and id, prefixes kept",
         "<r" + ns + " a:id='1' b:id='2' id='3'/>",
         {},
         R"({"xmlns_a":"urn:a","xmlns_b":"urn:b","a_id":1,"b_id":2,"id":3})"},
        {"a:id, b:id and id, prefixes dropped",
         "<r" + ns + " a:id='1' b:id='2' id='3'/>",
         {"--strip-prefix"},
         R"({"a":"urn:a","b":"urn:b","a_id":1,"b_id":2,"id":3})"},
        {"id last of three",
         "<r" + ns + " id='3' a:id='1' b:id='2'/>",
         {"--strip-prefix"},
         R"({"a":"urn:a","b":"urn:b","id":3,"a_id":1,"b_id":2})"},
        {"xml:lang beside lang",
         "<r xml:lang='en' lang='de'/>",
         {"--strip-prefix"},
         R"({"xml_lang":"en","lang":"de"})"},
        {"xml:lang beside lang, prefixes kept",
         "<r xml:lang='en' lang='de'/>",
         {},
         R"({"xml_lang":"en","lang":"de"})"},
        {"xsi:type beside type",
         "<r" + xsi + " xsi:type='t' type='u'/>",
         {"--strip-prefix"},
         R"({"xsi":"http://www.w3.org/2001/XMLSchema-instance","xsi_type":"t","type":"u"})"},
        {"a declaration's prefix beside an attribute of that name",
         "<r xmlns:id='urn:i' id:x='1' id='2'/>",
         {"--strip-prefix"},
         R"({"xmlns_id":"urn:i","x":1,"id":2})"},
        {"a prefix kept meets a name",
         "<r" + ns + " a:id='1' a_id='2'/>",
         {},
         R"({"xmlns_a":"urn:a","xmlns_b":"urn:b","a:id":1,"a_id":2})"},
        {"a prefix kept meets a name, prefixes dropped",
         "<r" + ns + " a:id='1' a_id='2' id='3'/>",
         {"--strip-prefix"},
         R"({"a":"urn:a","b":"urn:b","a:id":1,"a_id":2,"id":3})"},
        {"with the attribute prefix",
         "<r" + ns + " a:id='1' b:id='2' id='3'/>",
         {"--strip-prefix", "--attr-prefix", "@"},
         R"({"@a":"urn:a","@b":"urn:b","@a_id":1,"@b_id":2,"@id":3})"},
        {"another colon replacement",
         "<r" + ns + " a:id='1' b:id='2' id='3'/>",
         {"--strip-prefix", "--colon", "."},
         R"({"a":"urn:a","b":"urn:b","a.id":1,"b.id":2,"id":3})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A single input file, rewritten for each case.
        WriteFileBytes(dir / "in.xml", c.xml);
        std::vector<std::string> argv{bin + "qv-xml-convert"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.push_back((dir / "in.xml").string());
        const qv::test::ProgramRun run = qv::test::RunProgram(argv);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Standard output is saved so that both readers open the same bytes.
        WriteFileBytes(dir / "out.json", run.out);
        const qv::test::ProgramRun python =
            qv::test::RunProgram({"python3", (dir / "read.py").string(), (dir / "out.json").string()});
        // Fails when read.py meets a repeated name, or when the output is not JSON at all.
        EXPECT_EQ(python.exitCode, 0) << python.err << run.out;
        // Prints .r, the root element's object, on one line followed by a newline.
        const qv::test::ProgramRun jq = qv::test::RunProgram({"jq", "-c", ".r", (dir / "out.json").string()});
        EXPECT_EQ(jq.out, c.object + "\n") << run.out;
    }
}
