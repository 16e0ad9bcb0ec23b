/*
 * Exercises the JSON conversion tasks end to end on files in a temporary folder: XML to JSON
 * (plain and with a fake XSLT step), JSON to XML, JSON to CSV, and task XML read and written
 * through the task element factory. Each test checks the result records as short strings, which
 * files were written or left alone, and the results' done flag.
 */
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "engine/dom/DOMDocuments.h"
#include "engine/tasks/LTaskElementFactory.h"
#include "engine/util/RunLedger.h"
#include "platform/Utf.h"
#include "tests/support/FakeXSLEngine.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "json/convert/JSONTaskElements.h"
#include "json/convert/LJSON2CSVConvertTask.h"
#include "json/convert/LJSON2XMLConvertTask.h"
#include "json/convert/LXML2JSONConvertTask.h"

namespace fs = std::filesystem;
using qv::test::ReadFileBytes;
using qv::test::U16Path;
using qv::test::WriteFileBytes;

namespace {

// Each record as "error: text" or "message: text", with ":line:column" when it has a position.
std::vector<std::string> Records(const LValidateResults& results) {
    // Warnings get a label of their own too. A line of 0 means no position, so such a record gets
    // no suffix.
    std::vector<std::string> lines;
    for (const auto& record : results.GetRecords()) {
        std::string line = record->m_type == kResultError     ? "error: "
                           : record->m_type == kResultWarning ? "warning: "
                                                              : "message: ";
        line += qv::U8(record->GetDescription());
        if (record->m_line != 0)
            line += ":" + std::to_string(record->m_line) + ":" + std::to_string(record->m_column);
        lines.push_back(line);
    }
    return lines;
}

// The JSON task types are registered before each test so the factory can build them from task XML.
// Each test gets a fresh temporary folder.
class ConversionTasks : public testing::Test {
protected:
    void SetUp() override { RegisterJSONTaskElements(); }
    std::u16string Path(const char* name) const { return U16Path(m_dir / name); }
    // Gives the task a run of its own.
    template <typename Task> void InRun(Task& task) { task.m_ledger = &m_runs.emplace_back(); }
    qv::test::TempDir m_dir;
    // A deque keeps every ledger at a fixed address as more are added, so pointers held by earlier
    // tasks stay valid.
    std::deque<LRunLedger> m_runs;
};

} // namespace

TEST_F(ConversionTasks, XMLToJSONWritesAndChecksItsOutput) {
    WriteFileBytes(m_dir / "in.xml", "<r><a>1</a><a>2</a></r>");
    LXML2JSONConvertTask task;
    InRun(task);
    task.m_input = Path("in.xml");
    task.m_output = Path("out.json");
    ASSERT_TRUE(task.Run());
    EXPECT_EQ(Records(task.GetResults()),
              (std::vector<std::string>{"message: Target path: " + qv::U8(task.m_output),
                                        "message: The output JSON is well-formed."}));
    // The two a elements collapse into one array member under r.
    EXPECT_EQ(ReadFileBytes(m_dir / "out.json"), "{\n\t\"r\":\n\t{\n\n\t\t\"a\": [ 1, 2 ]\n\t}\n}");
    EXPECT_TRUE(task.GetResults().m_done);
    EXPECT_EQ(task.GetResults().m_kind, LResultsKind::Conversion);
    EXPECT_EQ(task.GetResults().m_path, task.m_input);
    // The run time must be a real clock value, not zero or a small number.
    EXPECT_GT(task.GetResults().m_time, 1600000000);
    // The clone keeps the kind and both records.
    const auto clone = task.GetResults().Clone(-1);
    EXPECT_EQ(clone->m_kind, LResultsKind::Conversion);
    EXPECT_EQ(clone->GetCount(), 2u);

    // Transform first, but no engine: the input itself is converted.
    task.m_options.m_transformFirst = true;
    task.m_options.m_stylesheetPath = u"/s.xsl";
    task.m_overwrite = true;
    ASSERT_TRUE(task.Run());
    EXPECT_EQ(task.GetResults().GetCount(), 4u) << "the results gather over runs";
}

TEST_F(ConversionTasks, XMLToJSONFailures) {
    WriteFileBytes(m_dir / "in.xml", "<r>1</r>");
    WriteFileBytes(m_dir / "bad.xml", "<r><a></r>");
    WriteFileBytes(m_dir / "e.ent", "entity text");
    WriteFileBytes(m_dir / "entity.xml", "<!DOCTYPE r [<!ENTITY x SYSTEM \"e.ent\">]><r>&x;</r>");
    WriteFileBytes(m_dir / "existing.json", "keep");
    // A link whose name looks like an output but which points at the input; the case below expects
    // the task to treat it as the input.
    fs::create_symlink("in.xml", m_dir / "link.json");
    struct Case {
        const char* label;
        std::u16string input;
        std::u16string output;
        bool overwrite;
        std::vector<std::string> records;
        bool done;
    };
    // Every case must fail. Done is false when the task stops before converting and true only when
    // the conversion ran but writing failed. "Output is the input" spells the path with a "."
    // component, so only a comparison of resolved paths catches it. The entity case shows that an
    // external entity is refused, not expanded.
    const Case cases[] = {
        {"existing output",
         Path("in.xml"),
         Path("existing.json"),
         false,
         {"error: Already existing " + qv::U8(Path("existing.json"))},
         false},
        {"output is the input",
         Path("in.xml"),
         U16Path(m_dir / "." / "in.xml"),
         true,
         {"error: Unable to write output file to " + (m_dir / "." / "in.xml").string() +
          "\nReason: it is the conversion's input"},
         false},
        {"output is a link to the input",
         Path("in.xml"),
         Path("link.json"),
         true,
         {"error: Unable to write output file to " + qv::U8(Path("link.json")) +
          "\nReason: it is the conversion's input"},
         false},
        {"not well-formed",
         Path("bad.xml"),
         Path("bad.json"),
         false,
         {"error: Parser error on converting XML to JSON.", "error: expected end of tag 'a':1:9",
          "error: input ended before all started tags were ended; last tag started is 'r':1:11"},
         false},
        {"an external entity in the content",
         Path("entity.xml"),
         Path("entity.json"),
         false,
         {"error: Parser error on converting XML to JSON.",
          "error: The external entity \"e.ent\" is not read into the output."},
         false},
        // The output cannot be written: the task fails, the check of the JSON still runs.
        {"no such folder",
         Path("in.xml"),
         Path("missing/out.json"),
         false,
         {"error: Error on writing " + qv::U8(Path("missing/out.json")) + ": No such file or directory",
          "message: The output JSON is well-formed."},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LXML2JSONConvertTask task;
        InRun(task);
        task.m_input = c.input;
        task.m_output = c.output;
        task.m_overwrite = c.overwrite;
        // A fresh task and ledger per case keeps one case's records out of the next.
        EXPECT_FALSE(task.Run());
        EXPECT_EQ(Records(task.GetResults()), c.records);
        EXPECT_EQ(task.GetResults().m_done, c.done);
    }
    // No failing case may change an existing file or leave a partial output behind.
    EXPECT_EQ(ReadFileBytes(m_dir / "existing.json"), "keep");
    EXPECT_EQ(ReadFileBytes(m_dir / "in.xml"), "<r>1</r>");
    EXPECT_FALSE(fs::exists(m_dir / "bad.json"));
    EXPECT_FALSE(fs::exists(m_dir / "entity.json"));
}

// The fake engine's reply holds a success flag, the result text and the messages; its calls list
// records how each call was made.
TEST_F(ConversionTasks, XMLToJSONTransformsFirst) {
    WriteFileBytes(m_dir / "in.xml", "<r/>");
    qv::test::FakeXSLEngine engine;
    engine.replies = {{true, u"<t><v>true</v></t>", {}}};
    LXML2JSONConvertTask task;
    InRun(task);
    task.SetXSLEngine(&engine);
    task.m_input = Path("in.xml");
    task.m_output = Path("out.json");
    task.m_options.m_transformFirst = true;
    task.m_options.m_stylesheetPath = Path("s.xsl");
    ASSERT_TRUE(task.Run());
    ASSERT_EQ(engine.calls.size(), 1u);
    // The task passes the stylesheet and the input as files and takes the result back as text. The
    // JSON checked below comes from the fake's t element, not from the empty input r.
    EXPECT_EQ(engine.calls[0].form, "stylesheet file, input file, result text");
    // The text true inside v becomes the JSON literal true, not a string.
    EXPECT_EQ(ReadFileBytes(m_dir / "out.json"), "{\n\t\"t\":\n\t{\n\t\t\"v\": true\n\t}\n}");

    // The stylesheet's messages say why (a refused secondary output).
    LXSLMessage refusal;
    refusal.m_type = LXSLMessage::kError;
    refusal.m_text = u"Unable to write output file to in.xml\nReason: it is an input of the run";
    // A failing reply with one error message. The task's own error comes first, then the engine's
    // message as an error record, and no output is written.
    engine.replies = {{false, u"", {refusal}}};
    LXML2JSONConvertTask failing;
    InRun(failing);
    failing.SetXSLEngine(&engine);
    failing.m_input = Path("in.xml");
    failing.m_output = Path("failed.json");
    failing.m_options = task.m_options;
    EXPECT_FALSE(failing.Run());
    EXPECT_EQ(Records(failing.GetResults()),
              (std::vector<std::string>{"error: Error on transforming input XML with stylesheet " +
                                            qv::U8(Path("s.xsl")),
                                        "error: " + qv::U8(refusal.m_text)}));
    EXPECT_FALSE(fs::exists(m_dir / "failed.json"));
}

TEST_F(ConversionTasks, JSONToXML) {
    WriteFileBytes(m_dir / "in.json", "{\"a\": [1, 2]}");
    WriteFileBytes(m_dir / "bad.json", "{\"a\": }");
    LJSON2XMLConvertTask task;
    InRun(task);
    task.m_input = Path("in.json");
    // The output's folders do not exist yet; the successful run below shows the task creates them.
    task.m_output = Path("made/folder/out.xml");
    ASSERT_TRUE(task.Run());
    // A successful JSON to XML run records only the target path.
    EXPECT_EQ(Records(task.GetResults()),
              (std::vector<std::string>{"message: Target path: " + qv::U8(task.m_output)}));
    // The root element is JSON, and each array element becomes a repeated a element.
    EXPECT_EQ(ReadFileBytes(m_dir / "made/folder/out.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<JSON>\n\t<a>1</a>\n\t<a>2</a>\n</JSON>");

    LJSON2XMLConvertTask bad;
    InRun(bad);
    bad.m_input = Path("bad.json");
    bad.m_output = Path("bad.xml");
    // Invalid JSON gives one summary error without a position and no output file.
    EXPECT_FALSE(bad.Run());
    EXPECT_EQ(Records(bad.GetResults()),
              (std::vector<std::string>{"error: Parser error(s) on converting JSON to XML."}));
    EXPECT_FALSE(fs::exists(m_dir / "bad.xml"));

    // Renamed member names are warnings of a conversion that succeeded; none meets another.
    WriteFileBytes(m_dir / "names.json", "{\"a b\": 1, \"ab\": 2}");
    LJSON2XMLConvertTask names;
    InRun(names);
    names.m_input = Path("names.json");
    names.m_output = Path("names.xml");
    // "a b" is not an XML name. Dropping the space would give ab, which the next member already
    // uses, so the first member's elements become ab_2 and a warning says why. The run still
    // succeeds.
    ASSERT_TRUE(names.Run());
    EXPECT_EQ(
        Records(names.GetResults()),
        (std::vector<std::string>{"warning: The member name \"a b\" is not an XML name: its elements are "
                                  "named \"ab_2\" (\"ab\" is the name of another member).",
                                  "message: Target path: " + qv::U8(names.m_output)}));
    EXPECT_EQ(ReadFileBytes(m_dir / "names.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<JSON>\n\t<ab_2>1</ab_2>\n\t<ab>2</ab>\n</JSON>");

    LJSON2XMLConvertTask same;
    InRun(same);
    same.m_input = Path("in.json");
    same.m_output = Path("in.json");
    same.m_overwrite = true;
    // Output equal to input is refused even with overwrite, and the input keeps its bytes.
    EXPECT_FALSE(same.Run());
    EXPECT_EQ(ReadFileBytes(m_dir / "in.json"), "{\"a\": [1, 2]}");
}

TEST_F(ConversionTasks, JSONToXMLTaskXML) {
    struct Case {
        const char16_t* xml;
        bool read;
        bool overwrite;
    };
    // Overwrite is read as true only for the value "1"; "yes" reads as false. A parameters element
    // nested inside another element still reads successfully, while a task with no parameters
    // fails to read.
    const Case cases[] = {
        {u"<task type='json2xml'><parameters json_input='a.json' output_path='b.xml' overwrite='1'/></task>",
         true, true},
        {u"<task type='json2xml'><parameters json_input='a.json' output_path='b.xml' "
         u"overwrite='yes'/></task>",
         true, false},
        {u"<task type='json2xml'><x><parameters json_input='a.json'/></x></task>", true, false},
        {u"<task type='json2xml'/>", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qv::U8(c.xml));
        std::unique_ptr<LXercesValidateResults> results;
        LDOMDocumentPtr document = ParseTaggedDocument(c.xml, results, nullptr, true, false, true);
        ASSERT_TRUE(document);
        std::unique_ptr<LTaskElement> task = CreateTaskElement(document->getDocumentElement());
        ASSERT_TRUE(task);
        EXPECT_EQ(task->GetType(), kTaskJSON2XML);
        EXPECT_EQ(task->Read(document->getDocumentElement()), c.read);
        auto* json2xml = dynamic_cast<LJSON2XMLConvertTask*>(task.get());
        ASSERT_TRUE(json2xml);
        EXPECT_EQ(json2xml->m_overwrite, c.overwrite);
    }
    // Reading from a null element returns false.
    EXPECT_FALSE(LJSON2XMLConvertTask().Read(nullptr));

    // Written and read back alike.
    std::unique_ptr<LXercesValidateResults> results;
    // A bare document owns the element that the task writes.
    LDOMDocumentPtr document = ParseTaggedDocument(u"<batch/>", results, nullptr, true, false, true);
    LJSON2XMLConvertTask written;
    InRun(written);
    written.m_input = u"dir/in put.json";
    written.m_output = u"/out/é.xml";
    written.m_overwrite = true;
    // The written element carries type json2xml. Reading it back must restore the input, the
    // output (with its space and non-ASCII character) and overwrite.
    xercesc::DOMElement* element = written.CreateXMLElement(document.get());
    ASSERT_TRUE(element);
    EXPECT_EQ(std::u16string(element->getAttribute(u"type")), u"json2xml");
    LJSON2XMLConvertTask read;
    InRun(read);
    ASSERT_TRUE(read.Read(element));
    EXPECT_EQ(read.m_input, written.m_input);
    EXPECT_EQ(read.m_output, written.m_output);
    EXPECT_TRUE(read.m_overwrite);

    // XML to JSON has no task XML: created by type, it reads nothing.
    LDOMDocumentPtr xml2json = ParseTaggedDocument(u"<task type='xml2json'><parameters/></task>", results,
                                                   nullptr, true, false, true);
    // The factory still builds an xml2json task by type, but its Read returns false.
    std::unique_ptr<LTaskElement> task = CreateTaskElement(xml2json->getDocumentElement());
    ASSERT_TRUE(task);
    EXPECT_EQ(task->GetType(), kTaskXML2JSON);
    EXPECT_FALSE(task->Read(xml2json->getDocumentElement()));
    // The JSON to CSV type has no factory entry, so creating it by type gives null.
    EXPECT_EQ(CreateTaskElement(kTaskJSON2CSV), nullptr) << "never built from task XML";
}

// The second object holds a syntax error. Counting from the opening bracket as column 1, the @
// sits at column 22, where the second record places it, and all three rows are still written.
TEST_F(ConversionTasks, JSONToCSV) {
    WriteFileBytes(m_dir / "in.json", "[{\"a\": \"x\"}, {\"a\": 2 @}, {\"a\": \"\xC3\xA9\"}]");
    LJSON2CSVConvertTask task;
    InRun(task);
    task.m_input = Path("in.json");
    task.m_output = Path("out/out.csv");
    task.m_options.m_startPointer = u"/";
    // With the start pointer "/" and the single column a, the output is one line per array element
    // and no header line.
    task.m_options.m_columns = {LCSVColumn{u"a", false, 0}};
    task.m_options.m_encoding = kEncodingUtf8;
    // A syntax error: the messages land in the results, the file is still written.
    ASSERT_TRUE(task.Run());
    const std::vector<std::string> records = Records(task.GetResults());
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(
        records.front(),
        "message: The JSON parser reported one or more errors. Not all of the JSON input was converted.");
    EXPECT_EQ(records[1], "error: Unexpected character(s): @:1:22");
    EXPECT_EQ(records.back(), "message: Output path: " + qv::U8(task.m_output));
    EXPECT_EQ(ReadFileBytes(m_dir / "out/out.csv"), "x\n2\n\xC3\xA9\n");
    EXPECT_EQ(task.GetResults().m_kind, LResultsKind::JsonToCsv);
    EXPECT_TRUE(task.GetResults().m_done);

    // The default encoding is ASCII: a character it cannot hold fails the write.
    LJSON2CSVConvertTask ascii;
    InRun(ascii);
    ascii.m_input = Path("in.json");
    ascii.m_output = Path("ascii.csv");
    // The same options with ASCII: the third row's character cannot be encoded, so the run fails,
    // done stays false and no file is left.
    ascii.m_options = task.m_options;
    ascii.m_options.m_encoding = kEncodingAscii;
    EXPECT_FALSE(ascii.Run());
    EXPECT_NE(Records(ascii.GetResults()).back().find("cannot be written in ASCII"), std::string::npos);
    EXPECT_FALSE(ascii.GetResults().m_done);
    EXPECT_FALSE(fs::exists(m_dir / "ascii.csv"));

    LJSON2CSVConvertTask missing;
    InRun(missing);
    // A missing input file is reported as one parser error and nothing else.
    missing.m_input = Path("none.json");
    missing.m_output = Path("none.csv");
    EXPECT_FALSE(missing.Run());
    EXPECT_EQ(Records(missing.GetResults()),
              (std::vector<std::string>{"error: Parser error on converting JSON to CSV."}));

    // No rows and no header: nothing to write.
    LJSON2CSVConvertTask empty;
    InRun(empty);
    empty.m_input = Path("in.json");
    empty.m_output = Path("empty.csv");
    // A pointer to a member that does not exist selects nothing, so there are no rows to write.
    empty.m_options.m_startPointer = u"/nothing";
    EXPECT_FALSE(empty.Run());
    EXPECT_EQ(Records(empty.GetResults()).back(), "error: The generated CSV output is empty.");
}
