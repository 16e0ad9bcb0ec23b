/*
 * Tests the CSV import: LCSVReader splitting bytes into records and fields and naming columns, and
 * the LCSV2JSONOutput and LCSV2XMLOutput writers that turn a reader's records into JSON, in three
 * layouts, or into XML rows. The CSVImport fixture writes each input to a new numbered file in a
 * temporary directory and opens a reader on it with the chosen separator and header setting. The
 * fixture owns that reader, and each Open replaces it, so a reference from Open, and any writer
 * built on it, is valid only until the next Open. Outputs are compared byte for byte and, where
 * noted, checked by JSON, jq, XML well-formedness and python3 csv checks.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/util/LMemChunkBuffer.h"
#include "engine/validation/LXercesValidator.h"
#include "platform/Utf.h"
#include "tests/json/JSONTestSupport.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "json/csv/LCSV2JSONOutput.h"
#include "json/csv/LCSV2XMLOutput.h"
#include "json/csv/LCSVReader.h"

namespace fs = std::filesystem;
using qv::test::BufferText;
using qv::test::TempDir;
using qv::test::U16Path;
using qv::test::WriteFileBytes;

namespace {

// Owns the temporary directory, a running file counter and the one current reader that Open hands
// out by reference.
class CSVImport : public testing::Test {
protected:
    // A reader over a file holding the bytes.
    LCSVReader& Open(const std::string& bytes, std::int32_t separator = kCSVSemicolon, bool header = false) {
        // The counter gives every input its own file, in0.csv, in1.csv and so on, and earlier
        // files stay on disk. The python test rebuilds these names from m_files.
        const fs::path path = m_dir / ("in" + std::to_string(m_files++) + ".csv");
        WriteFileBytes(path, bytes);
        // Replacing the unique_ptr destroys the previous reader, so references and writers made
        // from it must not be used afterwards.
        m_reader = std::make_unique<LCSVReader>();
        const std::u16string name = U16Path(path);
        // A file name and a null memory buffer select reading from the file; TextFromMemory opens
        // the other way round.
        EXPECT_TRUE(m_reader->Open(&name, nullptr));
        m_reader->SetSeparator(separator);
        m_reader->SetFirstRowIsHeader(header);
        // With a header the first row supplies the column names; otherwise the columns are named
        // by position, "Column 1", "Column 2" and so on, as ColumnNames shows.
        if (header)
            m_reader->ReadColumnNames();
        else
            m_reader->MakeDefaultColumnNames();
        return *m_reader;
    }

    // Rewinds first, so every record is read whatever the reader has read before. Fields are
    // converted to UTF-8 so a mismatch prints readably.
    std::vector<std::vector<std::string>> Records(LCSVReader& reader) {
        std::vector<std::vector<std::string>> records;
        std::vector<std::u16string> fields;
        reader.Rewind();
        while (reader.ReadNextRecord(fields)) {
            records.emplace_back();
            for (const auto& field : fields)
                records.back().push_back(qv::U8(field));
        }
        return records;
    }

    // A limit of 0, the default, writes every record in the cases here. A failed Write is flagged
    // by EXPECT_TRUE, but the buffer's text is still returned.
    std::u16string Write(LCSV2JSONOutput& writer, std::int32_t limit = 0) {
        LMemChunkBuffer output;
        EXPECT_TRUE(writer.Write(limit, &output));
        return BufferText(output);
    }

    TempDir m_dir;
    int m_files = 0;
    std::unique_ptr<LCSVReader> m_reader;
};

using Rows = std::vector<std::vector<std::string>>;

} // namespace

TEST_F(CSVImport, RecordsAndFields) {
    struct Case {
        const char* label;
        std::string bytes;
        std::int32_t separator;
        Rows records;
    };
    // Each case gives the bytes, the separator and the records expected as UTF-8 strings.
    const Case cases[] = {
        {"plain and empty fields", "a;b;c\na;;c\n", kCSVSemicolon, {{"a", "b", "c"}, {"a", "", "c"}}},
        {"an empty line is one empty field", "x\n\ny", kCSVSemicolon, {{"x"}, {""}, {"y"}}},
        {"separator in quotes", "\"x;y\";z", kCSVSemicolon, {{"x;y", "z"}}},
        // The line break inside quotes stays as written.
        {"LF in quotes", "\"a\nb\";d\n", kCSVSemicolon, {{"a\nb", "d"}}},
        {"CRLF in quotes", "\"a\r\nb\";d\r\nn;m\r\n", kCSVSemicolon, {{"a\r\nb", "d"}, {"n", "m"}}},
        // One pair of outer quotes goes; doubled quotes inside stay doubled for the writers.
        {"outer quotes", "\"\"x\"\";a\"\"b;\"a\"\"\"", kCSVSemicolon, {{"\"x\"", "a\"\"b", "a\"\""}}},
        {"comma separator", "1,5;2", kCSVComma, {{"1", "5;2"}}},
        {"tab separator", "a\t\"b\tc\"", kCSVTab, {{"a", "b\tc"}}},
        {"byte-order mark", "\xEF\xBB\xBFid;name\n", kCSVSemicolon, {{"id", "name"}}},
        {"quote never closed", "\"a;b\nc", kCSVSemicolon, {{"a;b\nc"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Records(Open(c.bytes, c.separator)), c.records);
    }
    // ReadRow reads any record from the start, its continuation lines included.
    LCSVReader& reader = Open("h1;h2\n\"a\nb\";c\nd;e\n");
    std::vector<std::u16string> fields;
    // Rows count from 0, and the header line is row 0 because this reader has no header. Row 1 is
    // the quoted record that spans two lines.
    reader.ReadRow(1, fields);
    EXPECT_EQ(fields, (std::vector<std::u16string>{u"a\nb", u"c"}));
    reader.ReadRow(2, fields);
    EXPECT_EQ(fields, (std::vector<std::u16string>{u"d", u"e"}));
    // A row past the last record leaves fields empty rather than keeping the previous row.
    reader.ReadRow(3, fields);
    EXPECT_TRUE(fields.empty());
    EXPECT_EQ(reader.CountColumns(), 2);
}

TEST_F(CSVImport, ColumnNames) {
    // With a header the names come from the first line, and that line is not written as data.
    LCSVReader& header = Open("Name;Age\nBob;3\n", kCSVSemicolon, true);
    ASSERT_EQ(header.GetColumns().size(), 2u);
    EXPECT_EQ(header.GetColumns()[0].name, u"Name");
    EXPECT_EQ(header.GetColumns()[1].name, u"Age");
    LCSV2JSONOutput json(&header);
    // The default layout is an object per row, and values stay strings: 3 is written as "3".
    EXPECT_EQ(Write(json), u"[\n\t{\n\t\t\"Name\": \"Bob\",\n\t\t\"Age\": \"3\"\n\t}\n]\n");

    LCSVReader& plain = Open("Name;Age\nBob;3\n");
    EXPECT_EQ(plain.GetColumns()[0].name, u"Column 1");
    EXPECT_EQ(plain.GetColumns()[1].name, u"Column 2");
    LCSV2JSONOutput rows(&plain);
    rows.m_layout = kCSVLayoutArrayPerRow;
    // Without a header, "Name" and "Age" are ordinary data in the first array.
    EXPECT_EQ(Write(rows), u"[\n\t[ \"Name\", \"Age\" ],\n\t[ \"Bob\", \"3\" ]\n]\n")
        << "the first line is data";

    // Spaces around a quoted header name are dropped along with its quotes.
    LCSVReader& spaced = Open("  \"Name\"  ;x\n", kCSVSemicolon, true);
    EXPECT_EQ(spaced.GetColumns()[0].name, u"Name");
}

TEST_F(CSVImport, LayoutsAndLimits) {
    std::vector<std::u16string> jsonOutputs;
    // A header line and 30 one-field records, 31 lines in all.
    std::string many = "h\n";
    for (int i = 0; i < 30; ++i)
        many += std::to_string(i) + "\n";
    LCSVReader& limited = Open(many, kCSVSemicolon, true);
    LCSV2JSONOutput json(&limited);
    json.m_layout = kCSVLayoutArrayPerRow;
    // With a limit of 20, the header takes one of the 20 rows read, so 19 data rows are written.
    // Together with the outer bracket that makes 20 opening brackets.
    const std::u16string preview = Write(json, 20);
    EXPECT_EQ(std::count(preview.begin(), preview.end(), u'['), 1 + 19)
        << "the header counts against the limit";
    jsonOutputs.push_back(preview);

    // A record without a column's field gives an empty item there; later records still count.
    LCSVReader& uneven = Open("a;b\nc\nd;e\n");
    LCSV2JSONOutput columns(&uneven);
    columns.m_layout = kCSVLayoutArrayPerColumn;
    // Each column becomes one array of its values. The record "c" has no second field, so the b
    // column gets "" in its place, and "e" still follows.
    const std::u16string byColumn = Write(columns);
    EXPECT_EQ(
        byColumn,
        u"[\n\t[\n\t\t\"a\",\n\t\t\"c\",\n\t\t\"d\"\n\t],\n\t[\n\t\t\"b\",\n\t\t\"\",\n\t\t\"e\"\n\t]\n]\n");
    jsonOutputs.push_back(byColumn);

    // Excluded columns are left out; a field beyond the columns is named by its position.
    LCSVReader& wide = Open("1;2;3\n4;5;6;7\n");
    // The second column is excluded before the writer is made. The fourth field of the second
    // record has no column, so it is written as "Column 4".
    wide.GetColumns()[1].excluded = true;
    LCSV2JSONOutput objects(&wide);
    const std::u16string object = Write(objects);
    EXPECT_EQ(object,
              u"[\n\t{\n\t\t\"Column 1\": \"1\",\n\t\t\"Column 3\": \"3\"\n\t},\n\t{\n\t\t\"Column 1\": "
              u"\"4\",\n\t\t\"Column 3\": \"6\",\n\t\t\"Column 4\": \"7\"\n\t}\n]\n");
    jsonOutputs.push_back(object);

    LMemChunkBuffer output;
    // 7 is not a layout the writer accepts, so Write fails and the buffer stays empty.
    objects.m_layout = 7;
    EXPECT_FALSE(objects.Write(0, &output));
    EXPECT_FALSE(output.HasData());
    LCSV2XMLOutput xml(&wide);
    // The XML writer accepts only its one layout, so array per row is refused with nothing
    // written.
    xml.m_layout = kCSVLayoutArrayPerRow;
    EXPECT_FALSE(xml.Write(0, &output)) << "XML has one layout";
    EXPECT_FALSE(output.HasData());

    LCSVReader& empty = Open("");
    LCSV2JSONOutput none(&empty);
    const std::u16string nothing = Write(none);
    // An empty file still gives a valid empty JSON array.
    EXPECT_EQ(nothing, u"[\n\n]\n");
    jsonOutputs.push_back(nothing);
    // All collected JSON outputs are checked in one run.
    EXPECT_EQ(qv::test::JqErrors(jsonOutputs), "");
}

TEST_F(CSVImport, EscapingForJSONAndXML) {
    // A doubled quote is one quote, a lone one too; backslashes and control characters escaped;
    // characters XML 1.0 forbids become U+FFFD, CR a reference.
    const std::string bytes = std::string("1st col;\" \";x\n") + "\"a\"\"b\";\"c\\d\";x\"y\"z\x01\x1F\n" +
                              "\"e\r\nf\";<&'>;\xEF\xBF\xBE\n";
    LCSVReader& reader = Open(bytes, kCSVSemicolon, true);
    LCSV2JSONOutput json(&reader);
    const std::u16string jsonText = Write(json);
    EXPECT_EQ(qv::U8(jsonText),
              "[\n\t{\n\t\t\"1st col\": \"a\\\"b\",\n\t\t\"Column 2\": \"c\\\\d\",\n\t\t\"x\": "
              "\"x\\\"y\\\"z\\u0001\\u001f\"\n\t},\n\t{\n\t\t\"1st col\": \"e\\r\\nf\",\n\t\t\"Column 2\": "
              "\"<&'>\",\n\t\t\"x\": \"\xEF\xBF\xBE\"\n\t}\n]\n");
    EXPECT_EQ(qv::test::JSONSyntaxError(jsonText), "");
    EXPECT_EQ(qv::test::JqErrors({jsonText}), "");

    LCSV2XMLOutput xml(&reader);
    LMemChunkBuffer output;
    ASSERT_TRUE(xml.Write(0, &output));
    const std::u16string xmlText = BufferText(output);
    // The header "1st col" becomes the element name stcol. CR is written as a character reference
    // before the LF. The markup characters become entities, and characters XML 1.0 excludes become
    // replacement characters.
    EXPECT_EQ(qv::U8(xmlText),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rows>\n\t<row>\n\t\t<stcol>a&quot;b</stcol>"
              "\n\t\t<Column2>c\\d</Column2>\n\t\t<x>x&quot;y&quot;z\xEF\xBF\xBD\xEF\xBF\xBD</x>\n\t</row>\n"
              "\t<row>\n\t\t<stcol>e&#xD;\nf</stcol>\n\t\t<Column2>&lt;&amp;&apos;&gt;</Column2>\n"
              "\t\t<x>\xEF\xBF\xBD</x>\n\t</row>\n</rows>\n");
    EXPECT_EQ(qv::test::XercesWellFormedError(xmlText), "");
    // Renaming for XML does not change the reader's column names.
    EXPECT_EQ(reader.GetColumns()[0].name, u"1st col") << "the reader's names stay as read";
}

// A field's XML form on the characters a field can hold that the import above cannot show (a lone
// surrogate, C1 controls, quotes next to each other): byte for byte as the converter writes it.
TEST(CSVFieldAsXML, TrickyFields) {
    const struct {
        std::u16string field, xml;
    } cases[] = {
        {u"", u""},
        {u"plain", u"plain"},
        {u"\"\"", u"&quot;"},
        {u"\"\"\"", u"&quot;&quot;"},
        {u"\"\"\"\"", u"&quot;&quot;"},
        {u"a\"\"b\"c\"", u"a&quot;b&quot;c&quot;"},
        {u"'<&>]]>", u"&apos;&lt;&amp;&gt;]]&gt;"},
        {u"\t\n\r\r\n", u"\t\n&#xD;&#xD;\n"},
        {u"\x01\x08\x0B\x0C\x1F\x7F\x80\x85\x9F\xA0", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\x7F\x80\x85\x9F\xA0"},
        {u"\U0001F600|\xD800|\xDC00|\xDBFF\xDFFF|\xFFFE\xFFFF\xFFFD",
         u"\U0001F600|\uFFFD|\uFFFD|\xDBFF\xDFFF|\uFFFD\uFFFD\uFFFD"},
        {u"\xD800", u"\uFFFD"},
        {u"x\xDC00\xD800", u"x\uFFFD\uFFFD"},
        {std::u16string(u"\u2028\0z", 3), u"\u2028\uFFFDz"},
    };
    for (const auto& c : cases) {
        std::u16string out = u"kept:";
        EscapeCSVFieldForXML(c.field, out);
        EXPECT_TRUE(out == u"kept:" + c.xml) << qv::U8(c.field) << " -> " << qv::U8(out);
    }
}

TEST_F(CSVImport, ALineTooLongEndsTheImportWithAnError) {
    // The second line is 9000 bytes, over the reader's 8000-byte line limit, so the import stops
    // there with an error.
    LCSVReader& reader = Open("a;b\n" + std::string(9000, 'x') + "\nc;d\n");
    LCSV2JSONOutput json(&reader);
    LMemChunkBuffer output;
    EXPECT_FALSE(json.Write(0, &output));
    // The error is kept on the reader, not in the output buffer.
    EXPECT_TRUE(reader.HasError());
    EXPECT_NE(qv::U8(reader.GetErrorText()).find("Line 2 is longer than 8000 bytes"), std::string::npos)
        << qv::U8(reader.GetErrorText());
}

// A record longer or shorter than the header loses no field in any output form.
TEST_F(CSVImport, EveryFieldIsKept) {
    // The header has two columns. Record "1" is short and record "1,2,3" is long.
    LCSVReader& reader = Open("a,b\n1\n1,2,3\n", kCSVComma, true);
    struct Case {
        const char* label;
        std::int32_t layout;
        bool xml;
        std::string expected;
    };
    const Case cases[] = {
        {"object per row", kCSVLayoutObjectPerRow, false,
         "[\n\t{\n\t\t\"a\": \"1\"\n\t},\n\t{\n\t\t\"a\": \"1\",\n\t\t\"b\": \"2\",\n\t\t\"Column 3\": "
         "\"3\"\n\t}\n]\n"},
        {"array per row", kCSVLayoutArrayPerRow, false, "[\n\t[ \"1\" ],\n\t[ \"1\", \"2\", \"3\" ]\n]\n"},
        {"array per column", kCSVLayoutArrayPerColumn, false,
         "[\n\t[\n\t\t\"1\",\n\t\t\"1\"\n\t],\n\t[\n\t\t\"\",\n\t\t\"2\"\n\t],\n\t[\n\t\t\"\","
         "\n\t\t\"3\"\n\t]\n]\n"},
        {"XML", kCSVLayoutObjectPerRow, true,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rows>\n\t<row>\n\t\t<a>1</a>\n\t</row>\n\t<row>\n"
         "\t\t<a>1</a>\n\t\t<b>2</b>\n\t\t<Column3>3</Column3>\n\t</row>\n</rows>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LCSV2JSONOutput json(&reader);
        LCSV2XMLOutput xml(&reader);
        // The XML writer binds through an LCSV2JSONOutput reference, and the same Write call still
        // produces XML for that case.
        LCSV2JSONOutput& writer = c.xml ? xml : json;
        writer.m_layout = c.layout;
        const std::u16string text = Write(writer);
        EXPECT_EQ(qv::U8(text), c.expected);
        // Each form gets the check that suits it: XML well-formedness for XML, JqErrors for JSON.
        EXPECT_EQ(c.xml ? qv::test::XercesWellFormedError(text) : qv::test::JqErrors({text}), "");
    }
    // Naming the extra field "Column 3" does not add a column to the reader.
    EXPECT_EQ(reader.GetColumns().size(), 2u) << "the reader's columns stay as read";
}

// A field beyond the header is named by its position unless the header has that name already:
// a repeated key would lose one of the values (a JSON reader keeps the last).
TEST_F(CSVImport, ExtraColumnNamesNeverRepeatAHeaderName) {
    // The third field's position name "Column 3" is already a header, and "Column 3.1" is taken
    // too, so it becomes "Column 3.2". The fourth field's position name is free and is used as is.
    LCSVReader& reader = Open("Column 3,Column 3.1\n1,2,3,4\n", kCSVComma, true);
    LCSV2JSONOutput json(&reader);
    EXPECT_EQ(qv::U8(Write(json)), "[\n\t{\n\t\t\"Column 3\": \"1\",\n\t\t\"Column 3.1\": \"2\",\n"
                                   "\t\t\"Column 3.2\": \"3\",\n\t\t\"Column 4\": \"4\"\n\t}\n]\n");
    LCSV2XMLOutput xml(&reader);
    // XML drops the space from every name, so "Column 3.1" is written as Column3.1.
    EXPECT_EQ(qv::U8(Write(xml)),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rows>\n\t<row>\n"
              "\t\t<Column3>1</Column3>\n\t\t<Column3.1>2</Column3.1>\n"
              "\t\t<Column3.2>3</Column3.2>\n\t\t<Column4>4</Column4>\n\t</row>\n</rows>\n");
}

// Every column is written under a name of its own that the output takes: an empty header is
// named by its position, a repeated one numbered, a prefix or a character no element name may
// hold does not reach XML; each such column is told in a note. The XML passes the engine's own
// check, and no field of the record is lost.
TEST_F(CSVImport, EveryColumnHasANameOfItsOwn) {
    using Names = std::vector<std::u16string>;
    using Notes = std::vector<std::string>;
    // The header line, then the names and notes expected for JSON and for XML. Each names list
    // holds the three keys in column order.
    struct Case {
        const char* header;
        Names json;
        Notes jsonNotes;
        Names xml;
        Notes xmlNotes;
    };
    const Case cases[] = {
        {"a,,c",
         {u"a", u"Column 2", u"c"},
         {"Column 2 is written as \"Column 2\": its header is empty."},
         {u"a", u"Column2", u"c"},
         {"Column 2 is written as \"Column2\": its header is empty."}},
        {",,",
         {u"Column 1", u"Column 2", u"Column 3"},
         {"Column 1 is written as \"Column 1\": its header is empty.",
          "Column 2 is written as \"Column 2\": its header is empty.",
          "Column 3 is written as \"Column 3\": its header is empty."},
         {u"Column1", u"Column2", u"Column3"},
         {"Column 1 is written as \"Column1\": its header is empty.",
          "Column 2 is written as \"Column2\": its header is empty.",
          "Column 3 is written as \"Column3\": its header is empty."}},
        {"a,a,a",
         {u"a", u"a.1", u"a.2"},
         {"Column 2 is written as \"a.1\": another column is named \"a\".",
          "Column 3 is written as \"a.2\": another column is named \"a\"."},
         {u"a", u"a.1", u"a.2"},
         {"Column 2 is written as \"a.1\": another column is named \"a\".",
          "Column 3 is written as \"a.2\": another column is named \"a\"."}},
        // A name the header gives keeps it; the repeated one takes the next free number.
        {"a,a,a.1",
         {u"a", u"a.2", u"a.1"},
         {"Column 2 is written as \"a.2\": another column is named \"a\"."},
         {u"a", u"a.2", u"a.1"},
         {"Column 2 is written as \"a.2\": another column is named \"a\"."}},
        {"x:y,xmlns:p,1st col",
         {u"x:y", u"xmlns:p", u"1st col"},
         {},
         {u"x_y", u"xmlns_p", u"stcol"},
         {"Column 1 is written as \"x_y\": \"x:y\" is no XML element name.",
          "Column 2 is written as \"xmlns_p\": \"xmlns:p\" is no XML element name.",
          "Column 3 is written as \"stcol\": \"1st col\" is no XML element name."}},
        // A position's name the header gives to another column; a field beyond the header.
        {"Column 2,\" \"",
         {u"Column 2", u"Column 2.1", u"Column 3"},
         {"Column 2 is written as \"Column 2.1\": its header is empty."},
         {u"Column2", u"Column2.1", u"Column3"},
         {"Column 1 is written as \"Column2\": \"Column 2\" is no XML element name.",
          "Column 2 is written as \"Column2.1\": its header is empty."}},
        // A header repeating its first column's position name keeps it for that column.
        {"Column 1,Column 1,Column 1",
         {u"Column 1", u"Column 1.1", u"Column 1.2"},
         {"Column 2 is written as \"Column 1.1\": another column is named \"Column 1\".",
          "Column 3 is written as \"Column 1.2\": another column is named \"Column 1\"."},
         {u"Column1", u"Column1.1", u"Column1.2"},
         {"Column 2 is written as \"Column1.1\": \"Column 1\" is no XML element name, and another column is "
          "named \"Column1\".",
          "Column 3 is written as \"Column1.2\": \"Column 1\" is no XML element name, and another column is "
          "named \"Column1\"."}},
        {"x:y,x_y",
         {u"x:y", u"x_y", u"Column 3"},
         {},
         {u"x_y", u"x_y.1", u"Column3"},
         {"Column 1 is written as \"x_y\": \"x:y\" is no XML element name.",
          "Column 2 is written as \"x_y.1\": another column is named \"x_y\"."}},
    };
    // Every case's single record is 1,2,3, so field k is expected under name k.
    const char16_t* fields[] = {u"1", u"2", u"3"};
    LXercesValidator validator;
    // One validator is initialized once and reused for every case's check.
    ASSERT_TRUE(validator.Init(nullptr, nullptr, false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // Checks the table itself: the three expected names of each form must be distinct, so a
        // wrong row cannot pass by repeating a key.
        ASSERT_EQ(std::set<std::u16string>(c.json.begin(), c.json.end()).size(), 3u);
        ASSERT_EQ(std::set<std::u16string>(c.xml.begin(), c.xml.end()).size(), 3u);
        LCSVReader& reader = Open(std::string(c.header) + "\n1,2,3\n", kCSVComma, true);

        LCSV2JSONOutput json(&reader);
        std::u16string expected = u"[\n\t{\n";
        for (std::size_t k = 0; k < 3; ++k)
            expected += (k ? u",\n\t\t\"" : u"\t\t\"") + c.json[k] + u"\": \"" + fields[k] + u"\"";
        // The expected object is built from the case's names, with a comma ending every line but
        // the last member's.
        EXPECT_EQ(qv::U8(Write(json)), qv::U8(expected + u"\n\t}\n]\n"));
        Notes notes;
        for (const std::u16string& note : json.GetNotes())
            notes.push_back(qv::U8(note));
        EXPECT_EQ(notes, c.jsonNotes);

        LCSV2XMLOutput xml(&reader);
        expected = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rows>\n\t<row>";
        for (std::size_t k = 0; k < 3; ++k)
            expected += u"\n\t\t<" + c.xml[k] + u">" + fields[k] + u"</" + c.xml[k] + u">";
        const std::u16string xmlText = Write(xml);
        EXPECT_EQ(qv::U8(xmlText), qv::U8(expected + u"\n\t</row>\n</rows>\n"));
        notes.clear();
        for (const std::u16string& note : xml.GetNotes())
            notes.push_back(qv::U8(note));
        EXPECT_EQ(notes, c.xmlNotes);
        // The validator checks a file by path, so the XML is written to one file that each case
        // overwrites.
        const fs::path written = m_dir / "out.xml";
        WriteFileBytes(written, qv::U8(xmlText));
        const auto check = validator.CheckWellFormedFile(U16Path(written));
        // On failure the first record's description is printed, or nothing if there is no record.
        EXPECT_TRUE(check->m_wellFormed)
            << (check->GetCount() ? qv::U8(check->GetResult(0)->GetDescription()) : std::string());
    }
    // Without a header row the columns are named by their positions, as always, and nothing is told.
    LCSVReader& plain = Open("1,2\n", kCSVComma, false);
    // No header row: position names without spaces, and the notes list stays empty.
    LCSV2XMLOutput xml(&plain);
    EXPECT_EQ(qv::U8(Write(xml)), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rows>\n\t<row>\n"
                                  "\t\t<Column1>1</Column1>\n\t\t<Column2>2</Column2>\n\t</row>\n</rows>\n");
    EXPECT_TRUE(xml.GetNotes().empty());
}

// Bytes that form no character in the code page end the import with their place, rather than
// becoming U+FFFD.
TEST_F(CSVImport, InvalidBytesEndTheImportWithTheirPlace) {
    struct Case {
        const char* label;
        std::string bytes;
        std::uint32_t codePage;
        std::string message;
    };
    const Case cases[] = {
        {"a lone continuation byte", "a;b\n\xC3\xA9x;\x80y\n", 65001,
         "Invalid UTF-8 byte sequence 0x80 at line 2, column 4"},
        {"a sequence cut short", "\xEF\xBB\xBF\xF0\x9F\x98\x80\xE4\xB8;z\n", 65001,
         "Invalid UTF-8 byte sequence 0xE4 0xB8 at line 1, column 2"},
        {"a surrogate written in UTF-8", "ok\n\"q\n\xED\xA0\x80\"\n", 65001,
         "Invalid UTF-8 byte sequence 0xED at line 3, column 1"},
        {"a byte Windows-1252 does not define", "caf\xE9;\x81\n", 1252,
         "Invalid Windows-1252 Western European byte sequence 0x81 at line 1, column 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Opened with the default semicolon separator and no header, then switched to the case's
        // code page before any record is read.
        LCSVReader& reader = Open(c.bytes);
        ASSERT_TRUE(reader.GetFile().SetCodePage(c.codePage));
        reader.MakeDefaultColumnNames();
        LCSV2JSONOutput json(&reader);
        LMemChunkBuffer output;
        // Write must fail, and the reader's error text must name the bad bytes and their line and
        // column.
        EXPECT_FALSE(json.Write(0, &output));
        ASSERT_TRUE(reader.HasError());
        const std::string error = qv::U8(reader.GetErrorText());
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // No replacement character reaches the output before the import stops.
        EXPECT_EQ(BufferText(output).find(u'\xFFFD'), std::u16string::npos);
    }
    // A U+FFFD written as such is a character like any other.
    EXPECT_EQ(Records(Open("\xEF\xBF\xBD;x\n")), (Rows{{"\xEF\xBF\xBD", "x"}}));
}

TEST_F(CSVImport, TextFromMemory) {
    LMemChunkBuffer text;
    text.AppendString(u"x;\"y\ny\"\nz;w");
    LCSVReader reader;
    // A null file name and a memory buffer make the reader take its text from the buffer. The
    // quoted field keeps its line break there too.
    ASSERT_TRUE(reader.Open(nullptr, &text));
    reader.MakeDefaultColumnNames();
    EXPECT_EQ(Records(reader), (Rows{{"x", "y\ny"}, {"z", "w"}}));
}

// The values of python3's csv module on RFC 4180 cases: each file is imported as an array per
// row and python compares the JSON with what csv.reader makes of the same file.
TEST_F(CSVImport, AgreesWithPythonCsv) {
    struct Case {
        std::string bytes;
        std::int32_t separator;
    };
    const Case cases[] = {
        {"a,b,c\r\n1,2,3\r\n", kCSVComma},
        {"\"a,b\",c\n\"x,y\",\"z\"\n", kCSVComma},
        {"\"say \"\"hi\"\"\",x\n\"\"\"\",y\n\"a\"\"\",b\n", kCSVComma},
        {"\"line1\nline2\",x\n", kCSVComma},
        {"\"line1\r\nline2\",x\r\nnext,y\r\n", kCSVComma},
        {"a,,c\n,,\n\"\",x,\"\"\n", kCSVComma},
        {"\xEF\xBB\xBFname,age\nBob,3\n", kCSVComma},
        {"\xC3\xA9,\xF0\x9F\x98\x80,\xE4\xB8\x8A\n", kCSVComma},
        {"a;\"b;c\";d\n", kCSVSemicolon},
        {"a\t\"b\tc\"\td\n", kCSVTab},
        {"a,b\nc,d", kCSVComma},
        {"\"a\"\"b,c\r\nd\",e\r\n", kCSVComma},
    };
    // A JSON array of [csv path, json path, delimiter] triples, passed to the script as its one
    // argument.
    std::string manifest = "[";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        LCSVReader& reader = Open(cases[i].bytes, cases[i].separator);
        LCSV2JSONOutput json(&reader);
        json.m_layout = kCSVLayoutArrayPerRow;
        const fs::path out = m_dir / ("out" + std::to_string(i) + ".json");
        WriteFileBytes(out, qv::U8(Write(json)));
        // The tab is written as backslash t, so the JSON string in the manifest decodes to a real
        // tab for python.
        const char* delimiter = cases[i].separator == kCSVComma ? ","
                                : cases[i].separator == kCSVTab ? "\\t"
                                                                : ";";
        // m_files - 1 is the number of the file that Open wrote just above, so this rebuilds its
        // name.
        manifest += (i ? ",[\"" : "[\"") + (m_dir / ("in" + std::to_string(m_files - 1) + ".csv")).string() +
                    "\",\"" + out.string() + "\",\"" + delimiter + "\"]";
    }
    manifest += "]";
    // Opens each CSV with newline='' as the csv module needs, and with utf-8-sig so a leading
    // byte-order mark is dropped. It compares csv.reader's lists with the imported JSON, prints
    // each mismatch, and exits 1 if there was any.
    const std::string script = R"(
import csv, json, sys
failures = 0
for source, converted, delimiter in json.loads(sys.argv[1]):
    with open(source, newline='', encoding='utf-8-sig') as f:
        expected = list(csv.reader(f, delimiter=delimiter))
    with open(converted, encoding='utf-8') as f:
        got = json.load(f)
    if got != expected:
        failures += 1
        print(source, 'python:', expected, 'import:', got)
sys.exit(1 if failures else 0)
)";
    // The interpreter's path is fixed. The test passes only on exit code 0, and on failure it
    // prints the program's output and error streams.
    const qv::test::ProgramRun run = qv::test::RunProgram({"/usr/bin/python3", "-c", script, manifest});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
}
