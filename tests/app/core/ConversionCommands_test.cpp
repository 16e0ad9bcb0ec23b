// The conversion commands' decisions without a display: output names, the files of a copied
// explorer selection, and the three option dialogs' models (enabling, data exchange, CSV
// previews after each change).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/ConversionCommands.h"
#include "engine/results/LValidateResult.h"
#include "engine/results/LValidateResults.h"
#include "platform/Utf.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "json/csv/LCSV2JSONOutput.h"
#include "json/csv/LCSVReader.h"

namespace {

using qv::test::TempDir;
using qv::test::WriteFileBytes;

// Turns the UTF-8 literals of the tests into the UTF-16 strings the conversion functions take.
std::u16string U16(std::string_view text) {
    return qv::Utf8ToUtf16(std::string(text));
}

// An output's name: the wanted one while free, then with the postfix, then numbered.
TEST(ConversionNames, AnOutputTakesTheFirstFreeName) {
    // Builds the taken-name predicate: a name is taken when it appears in the given list, and
    // OutputDocumentName asks it about each candidate in turn.
    const auto takenOf = [](std::vector<std::u16string> names) {
        return [names](const std::u16string& name) {
            return std::find(names.begin(), names.end(), name) != names.end();
        };
    };
    struct Case {
        const char16_t* wanted;
        const char16_t* postfix;
        std::vector<std::u16string> taken;
        const char16_t* expected;
    };
    // Traced on the fourth case: po.xml, then po_converted.xml, then po_converted2.xml are taken,
    // so po_converted3.xml comes back; numbering starts at 2 and goes after the postfix, before
    // the extension. With an empty postfix the number follows the stem (order_signed2.xml), only
    // the last dot splits off the extension (a.b_converted.csv), and a name without a dot gets the
    // postfix at its end.
    const Case cases[] = {
        {u"po.xml", u"_converted", {}, u"po.xml"},
        {u"po.xml", u"_converted", {u"po.xml"}, u"po_converted.xml"},
        {u"po.xml", u"_converted", {u"po.xml", u"po_converted.xml"}, u"po_converted2.xml"},
        {u"po.xml",
         u"_converted",
         {u"po.xml", u"po_converted.xml", u"po_converted2.xml"},
         u"po_converted3.xml"},
        {u"Untitled3", u"_converted", {u"Untitled3"}, u"Untitled3_converted"},
        {u"order_signed.xml", u"", {u"order_signed.xml"}, u"order_signed2.xml"},
        {u"a.b.csv", u"_converted", {u"a.b.csv"}, u"a.b_converted.csv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qv::U8(OutputDocumentName(c.wanted, c.postfix, takenOf(c.taken))), qv::U8(c.expected));
}

TEST(ConversionNames, OnlyTheFileNamesExtensionIsReplaced) {
    // A dot counts only in the last path component: "/data/v1.2/report" gains ".json" rather than
    // losing ".2/report", ".config" keeps its leading dot as part of the name, and backslash
    // separators are honoured as well.
    struct Case {
        const char* input;
        const char* extension;
        const char* expected;
    } cases[] = {
        {"order.xml", ".json", "order.json"},
        {"Untitled3", ".json", "Untitled3.json"},
        {"/data/v1.2/report", ".json", "/data/v1.2/report.json"},
        {"/data/v1.2/report.tar.xml", ".json", "/data/v1.2/report.tar.json"},
        {"/home/u/.config", ".json", "/home/u/.config.json"},
        {"C:\\in.dir\\data", ".csv", "C:\\in.dir\\data.csv"},
        {"data.csv", ".xml", "data.xml"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qv::U8(ReplaceFileExtension(U16(c.input), U16(c.extension))), c.expected) << c.input;
    // NoWhitespaceOutputPath puts " no whitespace" before the extension and always ends in .json;
    // a name with no extension gains one, and the dot in the folder x.y is not taken for it.
    EXPECT_EQ(qv::U8(NoWhitespaceOutputPath(u"/tmp/x.y/data.json")), "/tmp/x.y/data no whitespace.json");
    EXPECT_EQ(qv::U8(NoWhitespaceOutputPath(u"/tmp/x.y/data")), "/tmp/x.y/data no whitespace.json");
}

TEST(ConversionInputs, OnlyFilesAreTakenAndAGoneFileIsReported) {
    // Each entry is a row, a path and whether it is a file; the folder and the row with an empty
    // path are dropped, so two remain, and rows keep their selection numbers (b.xml is still row
    // 3).
    const std::vector<LConversionInput> selection = {
        {0, u"/f/sub", false}, {1, u"/f/a.xml", true}, {2, u"", true}, {3, u"/f/b.xml", true}};
    const std::vector<LConversionInput> files = FilesOf(selection);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].path, u"/f/a.xml");
    EXPECT_EQ(files[1].row, 3);

    // A path that is gone becomes a results object holding one error record, whose text is "File
    // not found: " followed by the path.
    const auto results = MakeNotFoundResults(u"/f/gone.xml");
    EXPECT_EQ(results->m_path, u"/f/gone.xml");
    EXPECT_EQ(results->GetErrorCount(), 1);
    ASSERT_EQ(results->GetRecords().size(), 1u);
    EXPECT_EQ(results->GetRecords()[0]->m_description, u"File not found: /f/gone.xml");
}

TEST(ConvertFiles, OutputsBesideInputsNeverOverAnExistingFile) {
    TempDir dir;
    // Five inputs: a convertible file, a folder, a file whose output b.json already exists, a
    // missing file, and XML whose element is never closed.
    WriteFileBytes(dir / "a.xml", "<a n=\"1\"><b>x</b></a>");
    WriteFileBytes(dir / "b.xml", "<b/>");
    WriteFileBytes(dir / "b.json", "keep");
    WriteFileBytes(dir / "bad.xml", "<a>");
    const auto path = [&](const char* name) { return qv::Utf8ToUtf16((dir / name).string()); };
    const std::vector<LConversionInput> inputs = {{0, path("a.xml"), true},
                                                  {1, path("sub"), false},
                                                  {2, path("b.xml"), true},
                                                  {3, path("gone.xml"), true},
                                                  {4, path("bad.xml"), true}};
    // Five inputs give four results, in input order: the folder gets none, and the existing
    // output, the missing file and the broken XML each get one with an error.
    const auto results = ConvertFiles(LFileConversion::XMLToJSON, inputs, {}, {});
    ASSERT_EQ(results.size(), 4u);
    // b.json still holds its own bytes, so an existing output is reported instead of overwritten.
    EXPECT_EQ(qv::test::ReadFileBytes(dir / "b.json"), "keep");
    EXPECT_TRUE(std::filesystem::exists(dir / "a.json"));
    EXPECT_EQ(results[0]->GetErrorCount(), 0);
    EXPECT_GT(results[1]->GetErrorCount(), 0) << "an existing output is reported";
    EXPECT_EQ(results[2]->GetRecords()[0]->m_description, u"File not found: " + path("gone.xml"));
    EXPECT_GT(results[3]->GetErrorCount(), 0);

    // Back to XML, and a run ended after its first file.
    std::filesystem::remove(dir / "a.xml");
    const auto back = ConvertFiles(LFileConversion::JSONToXML, {{0, path("a.json"), true}}, {}, {});
    ASSERT_EQ(back.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(dir / "a.xml"));
    std::size_t asked = 0;
    // The callback answers true only on its first call, so after one file converts the second call
    // ends the run: one result, two calls.
    const auto stopped = ConvertFiles(LFileConversion::XMLToJSON, inputs, {}, {},
                                      [&](std::size_t, const std::u16string&) { return asked++ == 0; });
    EXPECT_EQ(stopped.size(), 1u);
    EXPECT_EQ(asked, 2u);
}

TEST(XML2JSONDialog, InitialisesFromTheOptionsAndStoresEveryFieldBack) {
    LXML2JSONOptions options;
    options.m_stripNamespacePrefix = true;
    options.m_colonReplacement = u"-";
    options.m_transformFirst = true;
    options.m_stylesheetPath = u"a.xsl";
    // FromOptions makes keepPrefix the opposite of m_stripNamespacePrefix; with prefixes stripped
    // the colon edit is off, the attribute prefix edit is off here too, and the stylesheet control
    // follows transformFirst.
    LXML2JSONDialogState state = LXML2JSONDialogState::FromOptions(options);
    EXPECT_FALSE(state.keepPrefix);
    EXPECT_FALSE(state.ColonEditEnabled());
    EXPECT_FALSE(state.AttributePrefixEditEnabled());
    EXPECT_TRUE(state.StylesheetEnabled());

    // A disabled edit's text is stored all the same.
    state.colonReplacement = u"__";
    state.addAttributePrefix = true;
    state.attributePrefix = u"#";
    state.transformFirst = false;
    state.allValuesAsStrings = true;
    state.attributeValuesAsStrings = true;
    state.preserveWhitespace = true;
    LXML2JSONOptions out;
    // ApplyTo writes every field back, and the stylesheet path reaches the options unchanged even
    // though transformFirst is now false.
    state.ApplyTo(out);
    EXPECT_TRUE(out.m_stripNamespacePrefix);
    EXPECT_EQ(out.m_colonReplacement, u"__");
    EXPECT_TRUE(out.m_addAttributePrefix);
    EXPECT_EQ(out.m_attributePrefix, u"#");
    EXPECT_FALSE(out.m_transformFirst);
    EXPECT_EQ(out.m_stylesheetPath, u"a.xsl");
    EXPECT_TRUE(out.m_allValuesAsStrings);
    EXPECT_TRUE(out.m_attributeValuesAsStrings);
    EXPECT_TRUE(out.m_preserveWhitespace);
}

// Writes the given bytes to in.csv in a fresh temporary folder and opens m_reader on it; each test
// builds its model on that reader, and one test later checks the reader's error state directly.
class CSVImportModel : public testing::Test {
protected:
    LCSVReader& Open(std::string_view bytes) {
        const auto path = m_dir / "in.csv";
        WriteFileBytes(path, bytes);
        const std::u16string name = qv::Utf8ToUtf16(path.string());
        EXPECT_TRUE(m_reader.Open(&name, nullptr));
        return m_reader;
    }
    TempDir m_dir;
    LCSVReader m_reader;
};

TEST_F(CSVImportModel, SeparatorHeaderFormatAndColumnsDriveThePreviews) {
    // Without a header row every line is data: the preview shows all three, columns take position
    // names "Column 1" and "Column 2", and the JSON output uses those names as keys.
    LCSVImportModel model(Open("first name;age\nAnn;31\nBob;42\n"));
    model.RefreshAll();
    LTextTable input = model.InputPreview();
    EXPECT_EQ(input.columns, (std::vector<std::u16string>{u"Column 1", u"Column 2"}));
    ASSERT_EQ(input.rows.size(), 3u);
    EXPECT_EQ(input.rows[1], (std::vector<std::u16string>{u"Ann", u"31"}));
    EXPECT_EQ(model.Columns().size(), 2u);
    EXPECT_NE(model.OutputPreview().find(u"\"Column 1\""), std::u16string::npos);

    // Comma on a semicolon file: one column.
    model.SetSeparator(kCSVComma);
    // Splitting "first name;age" on commas yields a single field per line, so both the preview and
    // the column list drop to one column.
    EXPECT_EQ(model.InputPreview().columns.size(), 1u);
    EXPECT_EQ(model.Columns().size(), 1u);
    model.SetSeparator(kCSVSemicolon);

    // The header row names the columns and leaves the output.
    model.SetHeader(true);
    // With the header on, the first line gives the labels and is no longer converted as a record,
    // so no "first name": "first name" pair appears in the output.
    EXPECT_EQ(model.Columns()[0].label, u"first name");
    EXPECT_EQ(model.OutputPreview().find(u"\"first name\": \"first name\""), std::u16string::npos);
    EXPECT_NE(model.OutputPreview().find(u"Ann"), std::u16string::npos);

    // XML: a valid element name in the list and the output; a cleared box drops the column.
    model.SetFormat(kCSVOutputXML);
    // XML offers one layout method; JSON, below, offers three.
    EXPECT_EQ(LCSVImportModel::MethodEntries(model.GetFormat()).size(), 1u);
    // The XML label for "first name" holds no space, and each record writes the value as an
    // element of that name.
    const std::u16string xmlName = model.Columns()[0].label;
    EXPECT_EQ(xmlName.find(u' '), std::u16string::npos);
    EXPECT_NE(model.OutputPreview().find(u"<" + xmlName + u">Ann</" + xmlName + u">"), std::u16string::npos);
    // Clearing column 1, age, removes its elements from the output.
    model.SetColumnSelected(1, false);
    EXPECT_EQ(model.OutputPreview().find(u"<age>"), std::u16string::npos);
    // A rename goes through the same XML name cleaning, so "given name" loses its space as well.
    model.RenameColumn(0, u"given name");
    EXPECT_EQ(model.Columns()[0].label.find(u' '), std::u16string::npos);

    // JSON layouts; the writer is handed over after OK and converts the whole file.
    model.SetFormat(kCSVOutputJSON);
    EXPECT_EQ(LCSVImportModel::MethodEntries(model.GetFormat()).size(), 3u);
    model.SetMethod(kCSVLayoutArrayPerColumn);
    EXPECT_NE(model.OutputPreview().find(u"Bob"), std::u16string::npos);
    // The writer taken after the dialog reports the output kind that was chosen.
    std::unique_ptr<LCSV2OutputBase> writer = model.TakeWriter();
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->GetOutputKind(), kCSVOutputJSON);
}

// Bytes the chosen encoding has no character for (the default, ASCII US, has none above 127)
// stop the reading with the reader's message, which names them and their place; the file's own
// encoding reads it whole. The writer refuses a file it cannot read whole.
TEST_F(CSVImportModel, BytesTheEncodingCannotReadAreNamedWithTheirPlace) {
    LCSVImportModel model(Open("name;city\nAnn;Z\xC3\xBCrich\nBob;Bern\n"));
    ASSERT_TRUE(model.SetCodePage(CodePageFromEncoding(kEncodingAscii)));
    EXPECT_EQ(model.InputPreview().rows.size(), 1u);
    const std::u16string path = qv::Utf8ToUtf16((m_dir / "in.csv").string());
    EXPECT_EQ(model.GetReadError(), path + u": Invalid " + GetEncodingDisplayName(kEncodingAscii) +
                                        u" byte sequence 0xC3 at line 2, column 6");
    // CSVReadErrorText begins with the read error and a newline; rfind at position 0 is a
    // starts-with test.
    EXPECT_EQ(CSVReadErrorText(model.GetReadError()).rfind(model.GetReadError() + u"\n", 0), 0u);
    LMemChunkBuffer output;
    // A writer built over a reader that failed refuses to write, and the reader keeps its error.
    EXPECT_FALSE(model.TakeWriter()->Write(-1, &output));
    EXPECT_TRUE(m_reader.HasError());

    // Switching to UTF-8 reads the whole file again: three rows, the second city read whole, and
    // an empty error, which CSVReadErrorText also maps to empty text.
    ASSERT_TRUE(model.SetCodePage(CodePageFromEncoding(kEncodingUtf8)));
    const LTextTable input = model.InputPreview();
    ASSERT_EQ(input.rows.size(), 3u);
    EXPECT_EQ(input.rows[1][1], u"Z\u00fcrich");
    EXPECT_EQ(model.GetReadError(), u"");
    EXPECT_EQ(CSVReadErrorText(model.GetReadError()), u"");
}

// The column list shows each column under the name the output writes (an empty header named by
// its position, a repeated one numbered); the converted document's results tell each such column.
TEST_F(CSVImportModel, TheListShowsTheNamesWrittenAndTheResultsTellThem) {
    // The header ";a;a" has an empty first name and then the same name twice.
    LCSVImportModel model(Open(";a;a\n1;2;3\n"));
    model.SetHeader(true);
    auto labels = [&model] {
        std::vector<std::u16string> list;
        for (const LCSVImportModel::Column& column : model.Columns())
            list.push_back(column.label);
        return list;
    };
    // The empty header takes its position, "Column 1", and the repeated "a" becomes "a.1".
    EXPECT_EQ(labels(), (std::vector<std::u16string>{u"Column 1", u"a", u"a.1"}));
    EXPECT_NE(model.OutputPreview().find(u"\"Column 1\": \"1\",\n\t\t\"a\": \"2\",\n\t\t\"a.1\": \"3\""),
              std::u16string::npos)
        << qv::U8(model.OutputPreview());
    model.SetFormat(kCSVOutputXML);
    // Under XML, "Column 1" loses its space and becomes "Column1"; the other two labels stay as
    // they were.
    EXPECT_EQ(labels(), (std::vector<std::u16string>{u"Column1", u"a", u"a.1"}));
    EXPECT_NE(model.OutputPreview().find(u"<Column1>1</Column1>\n\t\t<a>2</a>\n\t\t<a.1>3</a.1>"),
              std::u16string::npos)
        << qv::U8(model.OutputPreview());

    std::unique_ptr<LCSV2OutputBase> writer = model.TakeWriter();
    LMemChunkBuffer output;
    ASSERT_TRUE(writer->Write(-1, &output));
    // CSVImportNotes gives one warning per renamed column, two here, counting columns from 1 and
    // naming the label written and the reason for it.
    const std::unique_ptr<LValidateResults> notes = CSVImportNotes(*writer, u"in.csv");
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->m_path, u"in.csv");
    ASSERT_EQ(notes->GetCount(), 2u);
    EXPECT_EQ(notes->GetResult(0)->m_type, kResultWarning);
    EXPECT_EQ(notes->GetResult(0)->GetDescription(),
              u"Column 1 is written as \"Column1\": its header is empty.");
    EXPECT_EQ(notes->GetResult(1)->GetDescription(),
              u"Column 3 is written as \"a.1\": another column is named \"a\".");

    // Named by their positions, without a header row, the columns have nothing to tell.
    model.SetHeader(false);
    writer = model.TakeWriter();
    ASSERT_TRUE(writer->Write(-1, &output));
    EXPECT_FALSE(CSVImportNotes(*writer, u"in.csv"));
}

// The preview shows a quoted field's value as the conversion reads it: the outer quotes gone and
// each doubled quote one, a separator or line break inside the quotes part of the value.
TEST_F(CSVImportModel, InputPreviewShowsQuotedFieldsAsRead) {
    // The third record's field is eight quote characters: the outer pair goes and three doubled
    // pairs leave three quotes. The fourth record spans two lines, so seven file lines give six
    // rows, the header and five records.
    LCSVImportModel model(Open(
        "id;text\n1;\"says \"\"hi\"\"...\"\n2;\"a;b\"\n3;\"\"\"\"\"\"\"\"\n4;\"two\nlines\"\n5;plain\n"));
    model.RefreshAll();
    const LTextTable input = model.InputPreview();
    ASSERT_EQ(input.rows.size(), 6u);
    const std::u16string expected[] = {u"says \"hi\"...", u"a;b", u"\"\"\"", u"two\nlines", u"plain"};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        ASSERT_EQ(input.rows[i + 1].size(), 2u) << i;
        EXPECT_EQ(input.rows[i + 1][1], expected[i]) << i;
    }
    // The output says the same.
    EXPECT_NE(model.OutputPreview().find(u"\"says \\\"hi\\\"...\""), std::u16string::npos)
        << qv::U8(model.OutputPreview());
}

// Thirty lines are written, yet the preview holds twenty records; the column count still comes
// from the three fields of each line.
TEST_F(CSVImportModel, InputPreviewStopsAtTwentyRecords) {
    std::string bytes;
    for (int i = 0; i < 30; ++i)
        bytes += "r" + std::to_string(i) + ";x;y\n";
    LCSVImportModel model(Open(bytes));
    model.RefreshAll();
    const LTextTable input = model.InputPreview();
    EXPECT_EQ(input.rows.size(), 20u);
    EXPECT_EQ(input.columns.size(), 3u);
}

// As the cases show, the pointer edit follows startRadio 1, the name edit follows the name check
// alone, and set-from-selection is on only in the case where startRadio is 1, the name check is
// set and a document is open.
TEST(JSON2CSVDialog, EnablingAndDataExchange) {
    struct Case {
        int startRadio;
        bool nameCheck;
        bool hasDocument;
        bool pointerEdit, fromSelection, nameEdit;
    } cases[] = {
        {0, false, false, false, false, false},
        {1, false, false, true, false, false},
        {1, true, true, true, true, true},
        {0, true, true, false, false, true},
    };
    for (const Case& c : cases) {
        LJSON2CSVDialogState state;
        state.startRadio = c.startRadio;
        state.nameCheck = c.nameCheck;
        state.hasDocument = c.hasDocument;
        EXPECT_EQ(state.PointerEditEnabled(), c.pointerEdit);
        EXPECT_EQ(state.SetFromSelectionEnabled(), c.fromSelection);
        EXPECT_EQ(state.NameEditEnabled(), c.nameEdit);
    }

    LJSON2CSVDialogState state;
    state.pointer = u"/items";
    state.name = u"row";
    state.separator = kCSVComma;
    state.columns = {u"a", u"b"};
    LJSON2CSVOptions options;
    // With the default radio and the name check off, ApplyTo writes "/" as the start and an empty
    // filter, whatever was typed; once both are turned on the typed pointer and name pass through.
    state.ApplyTo(options);
    EXPECT_EQ(options.m_startPointer, u"/");
    EXPECT_EQ(options.m_nameFilter, u"");
    state.startRadio = 1;
    state.nameCheck = true;
    state.ApplyTo(options);
    EXPECT_EQ(options.m_startPointer, u"/items");
    EXPECT_EQ(options.m_nameFilter, u"row");
    EXPECT_EQ(options.m_separator, kCSVComma);
    ASSERT_EQ(options.m_columns.size(), 2u);
    EXPECT_EQ(options.m_columns[1].name, u"b");
}

TEST(JSON2CSVDialog, ColumnButtons) {
    LJSON2CSVDialogState state;
    state.columns = {u"a", u"b", u"c"};
    // The moves return the column's new index: the first column cannot go up and stays 0, moving
    // it down swaps it with "b" to 1, and the last cannot go down and stays 2. AddColumn appends
    // "column" at 3; removing it returns 2, and index 7, out of range, returns -1 and leaves three
    // columns.
    EXPECT_EQ(state.MoveColumnUp(0), 0);
    EXPECT_EQ(state.MoveColumnDown(0), 1);
    EXPECT_EQ(state.columns, (std::vector<std::u16string>{u"b", u"a", u"c"}));
    EXPECT_EQ(state.MoveColumnDown(2), 2);
    EXPECT_EQ(state.AddColumn(), 3);
    EXPECT_EQ(state.columns.back(), u"column");
    EXPECT_EQ(state.RemoveColumn(3), 2);
    EXPECT_EQ(state.RemoveColumn(7), -1);
    EXPECT_EQ(state.columns.size(), 3u);
}

// With the dialog's default choices the list and the preview are the table qv-json-convert
// --csv writes for the same choices: every row's names once, an array beside the rows in none.
TEST(JSON2CSVDialog, TheTableIsTheOneTheConverterWrites) {
    // In the first case the object members r1 and r2 are rows, their keys give columns a, b, c in
    // first-seen order and a missing key an empty cell, while the string and the array add
    // nothing. In the second the array's objects are the rows and the "tags" array is no column.
    const struct {
        const char* json;
        std::vector<std::u16string> columns;
        std::vector<std::vector<std::u16string>> rows;
    } cases[] = {
        {R"({"name": "x", "list": [1, 2], "r1": {"a": 1, "b": "p"}, "r2": {"a": 2, "c": "q"}})",
         {u"a", u"b", u"c"},
         {{u"1", u"p", u""}, {u"2", u"", u"q"}}},
        {R"([{"a": 1, "tags": ["t1", "t2"]}, {"a": 2, "b": 3}])", {u"a", u"b"}, {{u"1", u""}, {u"2", u"3"}}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        LJSON2CSVDialogState state; // "Take only top-level objects", semicolons, a header row
        LJSON2CSVOptions options;
        state.ApplyTo(options);
        const LJSON2CSVPreview preview = MakeJSON2CSVPreview(U16(c.json), options, true);
        ASSERT_TRUE(preview.ran);
        EXPECT_EQ(preview.found, c.columns);
        EXPECT_EQ(preview.table.columns, c.columns);
        EXPECT_EQ(preview.table.rows, c.rows);
        EXPECT_EQ(preview.message, u"");

        WriteFileBytes(dir / "in.json", c.json);
        // The converter program runs on the same input with start "/" and a header row; its output
        // must equal the preview's header and rows joined with ';' and ended by newlines, byte for
        // byte.
        const qv::test::ProgramRun run =
            qv::test::RunProgram({(qv::test::BuildDir() / "bin/qv-json-convert").string(), "--csv", "--start",
                                  "/", "--header", (dir / "in.json").string()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        auto join = [](const std::vector<std::u16string>& fields) {
            std::u16string text;
            for (std::size_t i = 0; i < fields.size(); ++i)
                text += (i ? u";" : u"") + fields[i];
            return qv::Utf16ToUtf8(text) + "\n";
        };
        std::string expected = join(preview.table.columns);
        for (const auto& row : preview.table.rows)
            expected += join(row);
        EXPECT_EQ(run.out, expected);
    }

    // A syntax error is the engine's message.
    LJSON2CSVOptions options;
    LJSON2CSVDialogState().ApplyTo(options);
    const LJSON2CSVPreview broken = MakeJSON2CSVPreview(u"[{\"a\": 1}, {\"a\" 2}]", options, true);
    EXPECT_EQ(broken.message.rfind(u"Line 1, column ", 0), 0u) << qv::Utf16ToUtf8(broken.message);
}

// A value with quotes or the separator is written quoted; the preview shows the value a reader of
// the CSV gets, as the import's preview shows a quoted field.
TEST(JSON2CSVDialog, PreviewShowsQuotedValuesAsReadBack) {
    LJSON2CSVOptions options;
    LJSON2CSVDialogState().ApplyTo(options);
    // The JSON values decode to "hi" in quotes, a;b, and x "y" z; the preview rows show these as
    // read back, not in the quoted form written to the CSV.
    const LJSON2CSVPreview preview = MakeJSON2CSVPreview(
        u"[{\"t\": \"\\\"hi\\\"\"}, {\"t\": \"a;b\"}, {\"t\": \"x \\\"y\\\" z\"}]", options, true);
    ASSERT_TRUE(preview.ran);
    ASSERT_EQ(preview.table.rows.size(), 3u);
    EXPECT_EQ(qv::U8(preview.table.rows[0][0]), "\"hi\"");
    EXPECT_EQ(qv::U8(preview.table.rows[1][0]), "a;b");
    EXPECT_EQ(qv::U8(preview.table.rows[2][0]), "x \"y\" z");
}

TEST(JSON2CSVDialog, PreviewRefillsColumnsAndKeepsAnAddedOne) {
    // Twenty-five objects with the same two keys, id and name, so the found list holds just those
    // two.
    std::u16string json = u"[";
    for (int i = 0; i < 25; ++i)
        json +=
            std::u16string(i ? u"," : u"") + u"{\"id\": " + U16(std::to_string(i)) + u", \"name\": \"n\"}";
    json += u"]";
    LJSON2CSVOptions options;
    options.m_startPointer = u"/";
    options.m_headerRow = true;
    LJSON2CSVPreview preview = MakeJSON2CSVPreview(json, options, true);
    ASSERT_TRUE(preview.ran);
    EXPECT_EQ(preview.found, (std::vector<std::u16string>{u"id", u"name"}));
    EXPECT_EQ(preview.table.columns, preview.found);
    // The header line is the list's titles: 19 data rows at most.
    ASSERT_EQ(preview.table.rows.size(), 19u);
    EXPECT_EQ(preview.table.rows[0], (std::vector<std::u16string>{u"0", u"n"}));

    // An added column shows empty until a value of that name exists.
    LCSVColumn added;
    added.name = u"extra";
    options.m_columns.push_back(added);
    // The added column comes after the two found, making three; no value named "extra" exists, so
    // the first row either ends before it or leaves it empty.
    preview = MakeJSON2CSVPreview(json, options, false);
    ASSERT_EQ(preview.table.columns.size(), 3u);
    ASSERT_FALSE(preview.table.rows.empty());
    const auto& row = preview.table.rows[0];
    EXPECT_TRUE(row.size() < 3 || row[2].empty());
}

// Status field 0 with the JSON Pointer toggle on: the pointer, else why there is none.
TEST(JSONPointerStatus, ThePointerOrWhyThereIsNone) {
    // Two error records, so the first one's text is the one expected in the status field.
    LValidateResults twoMessages;
    for (const char16_t* text : {u"Syntax error at line 3", u"second"}) {
        auto record = std::make_unique<LValidateResult>();
        record->m_type = kResultError;
        record->SetDescription(text);
        twoMessages.Add(std::move(record));
    }
    const LValidateResults noMessage;
    const struct {
        const char* what;
        bool found;
        const char16_t* pointer;
        const LValidateResults* answer;
        const char16_t* expected; // null: the field stays as it is
    } cases[] = {
        {"a pointer", true, u"/a/b/1", nullptr, u"/a/b/1"},
        {"the empty pointer before any name", true, u"", nullptr, u""},
        {"none, with messages: the first", false, u"", &twoMessages, u"Syntax error at line 3"},
        {"none, an answer without messages", false, u"", &noMessage, nullptr},
        {"none and no answer (a view without pointers)", false, u"", nullptr,
         u"Unable to get JSON pointer for current selection."},
    };
    // In these cases the field is left alone only when no pointer was found and an answer without
    // messages is present; a found empty pointer comes back as empty text, not as a missing value.
    for (const auto& c : cases) {
        const std::optional<std::u16string> text = JSONPointerStatusText(c.found, c.pointer, c.answer);
        ASSERT_EQ(text.has_value(), c.expected != nullptr) << c.what;
        if (c.expected) {
            EXPECT_EQ(*text, c.expected) << c.what;
        }
    }
}

} // namespace
