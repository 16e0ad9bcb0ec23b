/*
 * Implements the conversion commands and the models behind their option dialogs. ConvertFiles
 * keeps only the selected files, enters every one of them in a run ledger, and then converts each
 * file in order through a task of the chosen kind, collecting one results object per file. The
 * document commands do their work in memory: XML text, or a stylesheet's output, becomes JSON, and
 * JSON becomes XML for a stylesheet. LCSVImportModel wraps a reader that its caller owns; each
 * setter changes its state and then rebuilds the column list, the output preview, or both. Every
 * pass over the reader ends with a rewind, so the next reader starts at the first record.
 */
#include "app/core/ConversionCommands.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "app/core/LExplorerRuns.h"
#include "app/core/SignCommands.h"
#include "engine/results/LValidateResult.h"
#include "engine/results/LValidateResults.h"
#include "engine/util/LMemChunkBuffer.h"
#include "engine/util/PathUtils.h"
#include "engine/util/RunLedger.h"
#include "engine/xml/LStringInputSource.h"
#include "engine/xslt/LXSLEngine.h"
#include "platform/Utf.h"
#include "json/convert/JSONToXML.h"
#include "json/convert/LCSVOutputFromJSON.h"
#include "json/convert/LJSON2CSVConvertTask.h"
#include "json/convert/LJSON2XMLConvertTask.h"
#include "json/convert/LXML2JSONConvertTask.h"
#include "json/convert/XMLToJSON.h"
#include "json/csv/LCSV2JSONOutput.h"
#include "json/csv/LCSV2XMLOutput.h"
#include "json/csv/LCSVColumnNames.h"
#include "json/csv/LCSVReader.h"

namespace {

// Both slash kinds count as separators on every platform, so a path written either way finds its
// last component.
bool IsSeparator(char16_t c) {
    return c == u'/' || c == u'\\';
}

} // namespace

// Walks back to the last separator to find where the file name starts, and lets a dot cut the path
// only when it lies after that point. For "a/b.xml", nameStart is 2 and the dot is at 3, which
// gives "a/b" plus the new extension. For "dir.v2/data", the dot at 3 lies before nameStart 7, so
// the whole path is kept.
std::u16string ReplaceFileExtension(std::u16string_view path, std::u16string_view newExtension) {
    std::size_t nameStart = 0;
    for (std::size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1])) {
            nameStart = i;
            break;
        }
    std::size_t end = path.size();
    const std::size_t dot = path.rfind(u'.');
    // A dot in a folder's name or the dot that starts a hidden file's name is no extension.
    if (dot != std::u16string_view::npos && dot > nameStart)
        end = dot;
    std::u16string result(path.substr(0, end));
    result += newExtension;
    return result;
}

// Tries names in this order: wanted as given, then wanted with the postfix, then numbered forms of
// that base. A null taken accepts wanted at once.
std::u16string OutputDocumentName(std::u16string_view wanted, std::u16string_view postfix,
                                  const std::function<bool(const std::u16string&)>& taken) {
    std::u16string name(wanted);
    if (!taken || !taken(name))
        return name;
    // With an empty postfix the base is wanted itself, so the numbers attach to it directly.
    const std::u16string base = postfix.empty() ? name : SignedDocumentName(wanted, postfix);
    if (!postfix.empty() && !taken(base))
        return base;
    // Bounded: a name is free long before, as only so many documents and files can be there.
    for (int n = 2; n < 100000; ++n) {
        name = SignedDocumentName(base, qv::Utf8ToUtf16(std::to_string(n)));
        if (!taken(name))
            return name;
    }
    return base;
}

// For example, "C:/x/data.json" gives "C:/x/data no whitespace.json".
std::u16string NoWhitespaceOutputPath(std::u16string_view inputPath) {
    return ReplaceFileExtension(inputPath, u" no whitespace.json");
}

// Keeps each entry's row and order; an entry marked as a file but with an empty path is dropped as
// well.
std::vector<LConversionInput> FilesOf(const std::vector<LConversionInput>& selection) {
    std::vector<LConversionInput> files;
    for (const LConversionInput& input : selection)
        if (input.isFile && !input.path.empty())
            files.push_back(input);
    return files;
}

// The time stamp is in seconds since the epoch, as std::time gives it.
std::unique_ptr<LValidateResults> MakeNotFoundResults(std::u16string_view path) {
    auto results = std::make_unique<LValidateResults>();
    results->m_path = path;
    results->m_time = static_cast<std::int64_t>(std::time(nullptr));
    auto error = std::make_unique<LValidateResult>();
    error->m_type = kResultError;
    error->SetDescription(u"File not found: " + std::u16string(path));
    results->AddResult(std::move(error));
    return results;
}

// An enum value that no case covers gives an empty path.
std::u16string FileConversionOutput(LFileConversion kind, std::u16string_view input) {
    switch (kind) {
    case LFileConversion::XMLToJSON:
        return ReplaceFileExtension(input, u".json");
    case LFileConversion::JSONToXML:
        return ReplaceFileExtension(input, u".xml");
    case LFileConversion::JSONToCSV:
        return ReplaceFileExtension(input, u".csv");
    }
    return {};
}

// Results follow the order of the files. A run stopped by keepGoing returns fewer results than
// there are files, since files after the stop get no entry.
std::vector<std::unique_ptr<LValidateResults>>
ConvertFiles(LFileConversion kind, const std::vector<LConversionInput>& inputs, const LXML2JSONOptions& xml,
             const LJSON2CSVOptions& csv,
             const std::function<bool(std::size_t, const std::u16string&)>& keepGoing, LXSLEngine* engine) {
    std::vector<std::unique_ptr<LValidateResults>> results;
    const std::vector<LConversionInput> files = FilesOf(inputs);
    // Every selected file is the run's before the first output: a.json's a.xml never replaces
    // a selected a.xml.
    LRunLedger ledger;
    // Filling the ledger before any task runs is what lets the tasks see every input of the run,
    // including inputs whose turn comes later.
    for (const LConversionInput& file : files)
        ledger.Add(file.path, u"it is an input of the run");
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::u16string& path = files[i].path;
        // keepGoing is asked before the existence check, so progress also counts files that turn
        // out to be missing. A null keepGoing runs every file.
        if (keepGoing && !keepGoing(i, path))
            break;
        // A missing file gets its error entry, and the run carries on with the next file.
        if (!PathExists(path)) {
            results.push_back(MakeNotFoundResults(path));
            continue;
        }
        // A FIFO would block the conversion: passed over with its reason.
        if (std::unique_ptr<LValidateResults> refused = IrregularFileResults(path)) {
            // The refusal is stamped with the current time here, the same way MakeNotFoundResults
            // stamps its own.
            refused->m_time = static_cast<std::int64_t>(std::time(nullptr));
            results.push_back(std::move(refused));
            continue;
        }
        // The output lies beside the input; the ledger handed to each task lets it keep the run's
        // inputs from being overwritten.
        const std::u16string output = FileConversionOutput(kind, path);
        switch (kind) {
        case LFileConversion::XMLToJSON: {
            LXML2JSONConvertTask task;
            task.m_ledger = &ledger;
            task.m_input = path;
            task.m_output = output;
            task.m_options = xml;
            // A relative stylesheet lies beside the input, as for a document, never in the
            // working folder.
            if (!xml.m_stylesheetPath.empty())
                ResolveAssociatedPath(xml.m_stylesheetPath, path, task.m_options.m_stylesheetPath);
            task.SetXSLEngine(engine);
            task.Run();
            // The task is local to this case block, so its results are handed on through Clone(-1)
            // before the block ends.
            results.push_back(task.GetResults().Clone(-1));
            break;
        }
        case LFileConversion::JSONToXML: {
            LJSON2XMLConvertTask task;
            task.m_ledger = &ledger;
            task.m_input = path;
            task.m_output = output;
            task.Run();
            results.push_back(task.GetResults().Clone(-1));
            break;
        }
        case LFileConversion::JSONToCSV: {
            LJSON2CSVConvertTask task;
            task.m_ledger = &ledger;
            task.m_input = path;
            task.m_output = output;
            task.m_options = csv;
            task.Run();
            results.push_back(task.GetResults().Clone(-1));
            break;
        }
        }
    }
    return results;
}

// The text to convert starts as the document's own text. It switches to the stylesheet's output
// only when there is an engine, the options ask for a transformation first, and a stylesheet path
// is set.
LXML2JSONDocumentOutcome ConvertDocumentXMLToJSON(LXSLEngine* engine, const LXML2JSONOptions& options,
                                                  const LEditorDocumentInput& document,
                                                  const std::u16string& displayName,
                                                  const LOpenTextLookup& openText) {
    LXML2JSONDocumentOutcome outcome;
    const std::u16string* text = &document.text;
    if (engine && options.m_transformFirst && !options.m_stylesheetPath.empty()) {
        outcome.transform = TransformForConversion(*engine, options.m_stylesheetPath, document.path,
                                                   document.text, document.path, openText);
        switch (outcome.transform.step) {
        // Either early return leaves json empty, so the caller has nothing to open.
        case LConversionTransform::Step::UnsavedRelative:
            outcome.step = LXML2JSONDocumentOutcome::Step::UnsavedRelative;
            return outcome;
        case LConversionTransform::Step::Failed:
            outcome.step = LXML2JSONDocumentOutcome::Step::TransformFailed;
            return outcome;
        case LConversionTransform::Step::Transformed:
            break;
        }
        outcome.transformed = true;
        text = &outcome.transform.output;
        std::u16string folder;
        // An unsaved document has no path, so its display name supplies the name. For a saved
        // "C:/in/po.xml", the file's name gives "po.output".
        const std::u16string name = document.path.empty() ? displayName : SplitPath(document.path, folder);
        outcome.transformedName = ReplaceFileExtension(name, u".output");
    }
    // text points either into document or into outcome, and both outlive this call. The JSON is
    // taken even when the parser reported errors.
    LStringInputSource source(*text);
    LMemChunkBuffer output;
    // The document's path: its DTD is found relative to it.
    outcome.parserErrors =
        !ConvertXMLToJSON(&source, document.path, &output, outcome.parserResults, &options);
    output.GetText(outcome.json, true);
    return outcome;
}

// The checks run in a fixed order: an associated stylesheet, then an engine, then JSON that
// converts to XML, and only then the transformation. The first check that fails sets the step.
LStylesheetOnJSONOutcome ApplyStylesheetToJSON(LXSLEngine* engine, const LEditorDocumentInput& document,
                                               const std::u16string& displayName,
                                               const LOpenTextLookup& openText) {
    using Step = LStylesheetOnJSONOutcome::Step;
    LStylesheetOnJSONOutcome outcome;
    if (document.association.empty()) {
        outcome.step = Step::NoStylesheet;
        return outcome;
    }
    if (!engine) {
        outcome.step = Step::NoEngine;
        return outcome;
    }
    LMemChunkBuffer xml;
    // The JSON becomes XML with an empty base path, and that XML text is what the stylesheet
    // reads.
    if (!ConvertJSONToXML(document.text, u"", xml)) {
        outcome.step = Step::ParserError;
        return outcome;
    }
    std::u16string xmlText;
    xml.GetText(xmlText, true);
    outcome.transform =
        TransformForConversion(*engine, document.association, document.path, xmlText, u"", openText);
    switch (outcome.transform.step) {
    case LConversionTransform::Step::UnsavedRelative:
        outcome.step = Step::UnsavedRelative;
        break;
    case LConversionTransform::Step::Failed:
        outcome.step = Step::Failed;
        break;
    case LConversionTransform::Step::Transformed:
        outcome.step = Step::Transformed;
        // The output name is set only when the transformation succeeded; "data.json" gives
        // "data.html".
        outcome.outputName = ReplaceFileExtension(displayName, u".html");
        break;
    }
    return outcome;
}

// ---- XML to JSON ------------------------------------------------------------------------------

LXML2JSONDialogState LXML2JSONDialogState::FromOptions(const LXML2JSONOptions& options) {
    // keepPrefix is the inverse of m_stripNamespacePrefix. ApplyTo inverts it back, so FromOptions
    // followed by ApplyTo leaves every field as it was.
    LXML2JSONDialogState state;
    state.keepPrefix = !options.m_stripNamespacePrefix;
    state.colonReplacement = options.m_colonReplacement;
    state.addAttributePrefix = options.m_addAttributePrefix;
    state.attributePrefix = options.m_attributePrefix;
    state.transformFirst = options.m_transformFirst;
    state.stylesheetPath = options.m_stylesheetPath;
    state.allValuesAsStrings = options.m_allValuesAsStrings;
    state.attributeValuesAsStrings = options.m_attributeValuesAsStrings;
    state.preserveWhitespace = options.m_preserveWhitespace;
    return state;
}

void LXML2JSONDialogState::ApplyTo(LXML2JSONOptions& options) const {
    options.m_stripNamespacePrefix = !keepPrefix;
    options.m_colonReplacement = colonReplacement;
    options.m_addAttributePrefix = addAttributePrefix;
    options.m_attributePrefix = attributePrefix;
    options.m_transformFirst = transformFirst;
    options.m_stylesheetPath = stylesheetPath;
    options.m_allValuesAsStrings = allValuesAsStrings;
    options.m_attributeValuesAsStrings = attributeValuesAsStrings;
    options.m_preserveWhitespace = preserveWhitespace;
}

// ---- CSV import -------------------------------------------------------------------------------

LCSVImportModel::LCSVImportModel(LCSVReader& reader) : m_reader(reader) {
    // The separator starts at 0 and is pushed into the reader, while the header flag comes from
    // the reader's own check of the first row. Nothing is previewed until RefreshAll is called.
    m_separator = 0;
    m_reader.SetSeparator(m_separator);
    m_header = m_reader.IsFirstRowHeader();
}

LCSVImportModel::~LCSVImportModel() = default;

// The XML format has one entry and any other format value has three, so SetMethod can pick only
// method 0 for XML.
std::vector<std::u16string> LCSVImportModel::MethodEntries(std::int32_t format) {
    if (format == kCSVOutputXML)
        return {u"An element for each CSV row"};
    return {u"An object as array item for each CSV row", u"An array for each CSV row",
            u"An array for each CSV column"};
}

void LCSVImportModel::RefreshAll() {
    // Columns come before output because the writer reads the column names that RefreshColumns has
    // just set.
    RefreshColumns();
    RefreshOutput();
}

void LCSVImportModel::SetSeparator(std::int32_t separator) {
    m_separator = separator;
    m_reader.SetSeparator(separator);
    RefreshAll();
}

void LCSVImportModel::SetHeader(bool header) {
    m_header = header;
    RefreshAll();
}

// Any value other than XML means JSON. The method goes back to 0 because the new format may offer
// fewer entries.
void LCSVImportModel::SetFormat(std::int32_t format) {
    m_format = format == kCSVOutputXML ? kCSVOutputXML : kCSVOutputJSON;
    m_method = 0;
    RefreshAll();
}

void LCSVImportModel::SetMethod(std::int32_t method) {
    const auto count = static_cast<std::int32_t>(MethodEntries(m_format).size());
    // Clamped to the format's entries: with JSON, 5 becomes 2 and -1 becomes 0.
    m_method = std::clamp(method, 0, count - 1);
    RefreshOutput();
}

bool LCSVImportModel::SetCodePage(std::uint32_t codePage) {
    // When the code page is refused, nothing changes and nothing is refreshed.
    if (!m_reader.GetFile().SetCodePage(codePage))
        return false;
    RefreshAll();
    return true;
}

void LCSVImportModel::SetColumnSelected(std::size_t column, bool selected) {
    std::vector<LCSVColumn>& columns = m_reader.GetColumns();
    // An index past the column list is ignored, and the preview is left as it was.
    if (column >= columns.size())
        return;
    columns[column].excluded = !selected;
    RefreshOutput();
}

void LCSVImportModel::RenameColumn(std::size_t column, std::u16string_view label) {
    std::vector<LCSVColumn>& columns = m_reader.GetColumns();
    if (column >= columns.size())
        return;
    // The name is made a valid XML name only for XML output; JSON keeps the label as typed.
    columns[column].name = m_format == kCSVOutputXML ? MakeValidXMLName(label) : std::u16string(label);
    RefreshOutput();
}

namespace {

// The value a CSV reader takes from a field: the reader leaves a quoted field's quotes doubled.
void UndoubleQuotes(std::u16string& field) {
    // After each erase, pair moves past the remaining quote, so each pair gives exactly one quote:
    // x""""y becomes x""y.
    for (std::size_t pair = 0; (pair = field.find(u"\"\"", pair)) != std::u16string::npos; ++pair)
        field.erase(pair, 1);
}

} // namespace

// Rewinds before reading so the preview always starts at the first record, and again afterwards so
// the column and output refreshes also start there.
LTextTable LCSVImportModel::InputPreview() {
    LTextTable table;
    m_reader.Rewind();
    std::vector<std::u16string> fields;
    // Stops after 20 records, at the end, or at an empty record. The first record fixes the number
    // of columns, and later records are cut to that number.
    for (int row = 0; row < kPreviewRows && m_reader.ReadNextRecord(fields) && !fields.empty(); ++row) {
        if (row == 0)
            for (std::size_t i = 0; i < fields.size(); ++i)
                table.columns.push_back(u"Column " + qv::U16(std::to_string(i + 1)));
        fields.resize(std::min(fields.size(), table.columns.size()));
        for (std::u16string& field : fields)
            UndoubleQuotes(field);
        table.rows.push_back(fields);
    }
    m_readError = m_reader.HasError() ? m_reader.GetErrorText() : std::u16string();
    m_reader.Rewind();
    return table;
}

namespace {

// An empty list gives null, so the caller shows no results. Each note becomes one warning in a
// finished conversion results object.
std::unique_ptr<LValidateResults> ConversionNotes(const std::vector<std::u16string>& notes,
                                                  const std::u16string& path) {
    if (notes.empty())
        return nullptr;
    auto results = std::make_unique<LValidateResults>();
    results->m_kind = LResultsKind::Conversion;
    results->m_path = path;
    results->m_done = true;
    for (const std::u16string& note : notes) {
        auto record = std::make_unique<LValidateResult>();
        record->m_type = kResultWarning;
        record->SetDescription(note);
        results->AddResult(std::move(record));
    }
    return results;
}

} // namespace

std::unique_ptr<LValidateResults> CSVImportNotes(const LCSV2OutputBase& writer, const std::u16string& path) {
    return ConversionNotes(writer.GetNotes(), path);
}

std::unique_ptr<LValidateResults> JSONToXMLRenameNotes(const JSONNameRenames& renames,
                                                       const std::u16string& path) {
    return ConversionNotes(renames.Messages(), path);
}

std::u16string CSVReadErrorText(const std::u16string& readerError) {
    // An empty reader error means there is nothing to show under the preview.
    if (readerError.empty())
        return {};
    return readerError + u"\nThe file cannot be read in the chosen encoding beyond this point: choose the "
                         u"encoding it is written in.";
}

// Labels come from LCSVColumnNames for the current format, so they can differ from the names
// stored in the reader. selected is the inverse of the reader's excluded flag.
std::vector<LCSVImportModel::Column> LCSVImportModel::Columns() const {
    std::vector<Column> list;
    const std::vector<LCSVColumn>& columns = m_reader.GetColumns();
    LCSVColumnNames names(columns, m_format == kCSVOutputXML);
    for (std::size_t k = 0; k < columns.size(); ++k)
        list.push_back({names.Name(k), !columns[k].excluded});
    return list;
}

// The reader is told about the header first, so the names come either from the first row or from
// the reader's defaults.
void LCSVImportModel::RefreshColumns() {
    m_reader.SetFirstRowIsHeader(m_header);
    if (m_header)
        m_reader.ReadColumnNames();
    else
        m_reader.MakeDefaultColumnNames();
}

// A new writer replaces the previous one on every refresh, and only the JSON writer takes the
// method as its layout.
void LCSVImportModel::RefreshOutput() {
    if (m_format == kCSVOutputXML) {
        m_writer = std::make_unique<LCSV2XMLOutput>(&m_reader);
    } else {
        auto writer = std::make_unique<LCSV2JSONOutput>(&m_reader);
        writer->m_layout = m_method;
        m_writer = std::move(writer);
    }
    LMemChunkBuffer buffer;
    m_writer->Write(kPreviewRows, &buffer);
    m_outputPreview.clear();
    buffer.GetText(m_outputPreview, true);
    // The rewind leaves the reader at the first record, so the writer taken after OK converts the
    // whole file from the start.
    m_reader.Rewind();
}

// After the move m_writer is empty, so a second call builds a new writer from the current choices.
std::unique_ptr<LCSV2OutputBase> LCSVImportModel::TakeWriter() {
    if (!m_writer)
        RefreshOutput();
    return std::move(m_writer);
}

// ---- JSON to CSV ------------------------------------------------------------------------------

void LJSON2CSVDialogState::ApplyTo(LJSON2CSVOptions& options) const {
    // Start choice 0 always means the root pointer "/", and an unchecked name filter is passed as
    // empty. Only the names of the columns are carried into the options.
    options.m_startPointer = startRadio == 0 ? std::u16string(u"/") : pointer;
    options.m_flag = true;
    options.m_includeChildren = includeChildren;
    options.m_nameFilter = nameCheck ? name : std::u16string();
    options.m_separator = separator;
    options.m_headerRow = headerRow;
    options.m_encoding = encoding;
    options.m_columns.clear();
    for (const std::u16string& column : columns) {
        LCSVColumn entry;
        entry.name = column;
        options.m_columns.push_back(entry);
    }
}

// Returns the index of the new last row, which becomes the selected row.
int LJSON2CSVDialogState::AddColumn() {
    columns.push_back(u"column");
    return static_cast<int>(columns.size()) - 1;
}

// The selection stays at the same index, or moves to the new last row. With 3 columns, removing
// row 2 leaves 2 and gives 1; removing the only column gives -1.
int LJSON2CSVDialogState::RemoveColumn(int row) {
    if (row < 0 || row >= static_cast<int>(columns.size()))
        return -1;
    columns.erase(columns.begin() + row);
    return columns.empty() ? -1 : std::min(row, static_cast<int>(columns.size()) - 1);
}

// Row 0, or an index past the list, cannot move up and is returned unchanged.
int LJSON2CSVDialogState::MoveColumnUp(int row) {
    if (row <= 0 || row >= static_cast<int>(columns.size()))
        return row;
    std::swap(columns[row], columns[row - 1]);
    return row - 1;
}

// The last row, or an index out of range, is returned unchanged.
int LJSON2CSVDialogState::MoveColumnDown(int row) {
    if (row < 0 || row + 1 >= static_cast<int>(columns.size()))
        return row;
    std::swap(columns[row], columns[row + 1]);
    return row + 1;
}

// options is writable because a refill replaces its columns. When the writer fails, found may
// already be filled while ran stays false.
LJSON2CSVPreview MakeJSON2CSVPreview(const std::u16string& json, LJSON2CSVOptions& options,
                                     bool refillColumns) {
    LJSON2CSVPreview preview;
    if (refillColumns) {
        // The columns the engine offers make the list; the preview is then made over them.
        preview.found = FindJSONToCSVColumns(json, options);
        options.m_columns.clear();
        for (const std::u16string& name : preview.found) {
            LCSVColumn column;
            column.name = name;
            options.m_columns.push_back(column);
        }
    }
    LMemChunkBuffer csv;
    LCSVOutputFromJSON writer(&json, &csv, &options);
    writer.SetMaxRows(kPreviewRows);
    if (!writer.Run())
        return preview;
    preview.ran = true;
    if (writer.GetResults().GetCount() > 0)
        if (const LValidateResultRef first = writer.GetResults().GetResult(0))
            preview.message = u"Line " + qv::U16(std::to_string(first->m_line)) + u", column " +
                              qv::U16(std::to_string(first->m_column)) + u": " + first->m_description;
    for (const LCSVColumn& column : options.m_columns)
        preview.table.columns.push_back(column.name);
    // With no columns there is no table to fill, so the CSV is not read back.
    if (preview.table.columns.empty())
        return preview;
    LCSVReader reader;
    if (!reader.Open(nullptr, &csv))
        return preview;
    reader.SetSeparator(options.m_separator);
    reader.SetFirstRowIsHeader(options.m_headerRow);
    std::vector<std::u16string> fields;
    int skip = options.m_headerRow ? 1 : 0;
    // The header record uses one turn of the loop and is skipped, so up to 20 data rows still
    // reach the table.
    for (int row = 0; row < kPreviewRows + skip && reader.ReadNextRecord(fields) && !fields.empty(); ++row) {
        if (row < skip)
            continue;
        fields.resize(std::min(fields.size(), preview.table.columns.size()));
        // Each cell shows the value a reader of the CSV gets, as the import's preview does.
        for (std::u16string& field : fields)
            UndoubleQuotes(field);
        preview.table.rows.push_back(fields);
    }
    return preview;
}

std::optional<std::u16string> JSONPointerStatusText(bool found, const std::u16string& pointer,
                                                    const LValidateResults* answer) {
    // The checks run in order: a found pointer, then no answer, then an answer with no message,
    // then the answer's first message.
    if (found)
        return pointer;
    if (!answer)
        return std::u16string(kNoJSONPointerStatus);
    if (answer->GetCount() == 0)
        return std::nullopt;
    return answer->GetResult(0)->m_description;
}
