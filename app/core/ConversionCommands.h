// The conversion and JSON formatting commands: their numbers, the names of their outputs, the
// files they take from the explorer's selection, and the state of their three option dialogs
// (XML to JSON, CSV import, JSON to CSV) as models the dialogs only draw.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/StylesheetStep.h"
#include "engine/util/TextFiles.h"
#include "grid/core/CommandIds.h"
#include "json/convert/LJSON2CSVOptions.h"
#include "json/convert/LXML2JSONOptions.h"
#include "json/csv/LCSV2OutputBase.h"

class LCSVReader;
struct JSONNameRenames;
class LValidateResults;
class LXSLEngine;

// ---- output names ------------------------------------------------------------------------------

// The name of a file (or a document's display name) with its extension replaced: only the last
// path component loses its extension ("dir.v2/data" keeps "dir.v2"), and a leading dot is part
// of the name (".config" gives ".config.json").
std::u16string ReplaceFileExtension(std::u16string_view path, std::u16string_view newExtension);
// The display name of a document the program made from another: wanted (the source's name with
// the output's extension, or signing's "order_signed.xml") while taken says no for it (no open
// document shows that name, no file of that name stands where it would be saved); else with
// postfix before the extension ("po_converted.xml"), then numbered ("po_converted2.xml"). An
// empty postfix goes to the numbers at once ("order_signed2.xml").
std::u16string OutputDocumentName(std::u16string_view wanted, std::u16string_view postfix,
                                  const std::function<bool(const std::u16string&)>& taken);
// The postfix of a converted document's own name.
inline constexpr std::u16string_view kConvertedPostfix = u"_converted";
// What "Save JSON output" proposes: the input without its extension plus " no whitespace.json".
std::u16string NoWhitespaceOutputPath(std::u16string_view inputPath);

// ---- the explorer's selection --------------------------------------------------------------

// One selected row, copied under the list's lock: nothing of the list is held afterwards (the
// listing worker may refill it while a dialog waits).
struct LConversionInput {
    std::int64_t row = 0;
    std::u16string path;
    bool isFile = false;
};

// The inputs that are files, in order (folders, drives and the parent entry are skipped).
std::vector<LConversionInput> FilesOf(const std::vector<LConversionInput>& selection);
// The results of a selected file that is gone by the time its turn comes: one error
// "File not found: <path>" with the file's path.
std::unique_ptr<LValidateResults> MakeNotFoundResults(std::u16string_view path);

// What the explorer form of a conversion writes beside each input.
enum class LFileConversion { XMLToJSON, JSONToXML, JSONToCSV };
// The output of an input file: its extension replaced by ".json", ".xml" or ".csv".
std::u16string FileConversionOutput(LFileConversion kind, std::u16string_view input);
// Converts each file among the inputs (folders skipped) into a file beside it, never over an
// existing file (the task reports "Already existing"), and gives one results object per file;
// a file gone since the selection was copied gets MakeNotFoundResults. xml: the XML to JSON
// options, csv: the JSON to CSV options (the other kinds ignore them). keepGoing is asked
// before each file with its index and path (it shows progress); false ends the run there.
// engine: runs the XML options' stylesheet before the conversion when they ask for it (null:
// no transformation); a relative stylesheet path is taken from each input's folder.
std::vector<std::unique_ptr<LValidateResults>>
ConvertFiles(LFileConversion kind, const std::vector<LConversionInput>& inputs, const LXML2JSONOptions& xml,
             const LJSON2CSVOptions& csv,
             const std::function<bool(std::size_t, const std::u16string&)>& keepGoing = {},
             LXSLEngine* engine = nullptr);

// ---- stylesheets before and after a conversion ------------------------------------------------

inline constexpr char16_t kConversionRelativeStylesheetMessage[] =
    u"Unable to resolve relative path to stylesheet if the document is not saved.";
inline constexpr char16_t kTransformBeforeConversionFailedMessage[] =
    u"XSL transformation of the input XML failed!\nPlease take a look at the Results window for error "
    u"information.";
inline constexpr char16_t kXMLToJSONParserErrorsMessage[] = u"Parser error(s) on converting XML to JSON.";
inline constexpr char16_t kAssignStylesheetToJSONMessage[] =
    u"Please assign a stylesheet to this document on the \"Quick Associations\" pane.";
inline constexpr char16_t kJSONToXMLParserErrorMessage[] = u"Parser error on converting JSON to XML.";
inline constexpr char16_t kJSONTransformFailedMessage[] =
    u"Transformation of the input JSON failed!\nPlease take a look at the Results window for more error "
    u"information.";
inline constexpr char16_t kJSONTransformFailedSilentlyMessage[] =
    u"Transformation of the input JSON failed!\nPlease check if the stylesheet is well-formed and "
    u"accessible.";

// "Convert XML to JSON" of the active document, after its options dialog: the options'
// stylesheet first when they ask for it and there is an engine, then the conversion.
struct LXML2JSONDocumentOutcome {
    // UnsavedRelative and TransformFailed end the command (transform tells why); Converted may
    // still carry parser errors.
    enum class Step { UnsavedRelative, TransformFailed, Converted };
    Step step = Step::Converted;
    bool transformed = false; // a stylesheet ran; its output is transform.output
    LConversionTransform transform;
    bool parserErrors = false;
    std::unique_ptr<LValidateResults> parserResults;
    // With parser errors after a stylesheet: the name of the document that shows its output
    // (the file's name, or an unsaved document's, with ".output" for its extension).
    std::u16string transformedName;
    std::u16string json; // empty: nothing to open
};
LXML2JSONDocumentOutcome ConvertDocumentXMLToJSON(LXSLEngine* engine, const LXML2JSONOptions& options,
                                                  const LEditorDocumentInput& document,
                                                  const std::u16string& displayName,
                                                  const LOpenTextLookup& openText);

// "Apply stylesheet to JSON...": the document's JSON as XML through its associated stylesheet
// (document.association).
struct LStylesheetOnJSONOutcome {
    enum class Step { NoStylesheet, NoEngine, ParserError, UnsavedRelative, Transformed, Failed };
    Step step = Step::NoStylesheet;
    LConversionTransform transform;
    std::u16string outputName; // the display name with ".html" for its extension
};
LStylesheetOnJSONOutcome ApplyStylesheetToJSON(LXSLEngine* engine, const LEditorDocumentInput& document,
                                               const std::u16string& displayName,
                                               const LOpenTextLookup& openText);

// ---- "Convert XML to JSON" ---------------------------------------------------------------------

struct LXML2JSONDialogState {
    bool keepPrefix = true;
    std::u16string colonReplacement;
    bool addAttributePrefix = false;
    std::u16string attributePrefix;
    bool transformFirst = false;
    std::u16string stylesheetPath;
    bool allValuesAsStrings = false;
    bool attributeValuesAsStrings = false;
    bool preserveWhitespace = false;

    static LXML2JSONDialogState FromOptions(const LXML2JSONOptions& options);
    // Every field, whether or not its edit is enabled.
    void ApplyTo(LXML2JSONOptions& options) const;
    bool ColonEditEnabled() const { return keepPrefix; }
    bool AttributePrefixEditEnabled() const { return addAttributePrefix; }
    bool StylesheetEnabled() const { return transformFirst; }
};

// ---- "Import CSV ..." --------------------------------------------------------------------------

// A grid of text cells: a preview list's column titles and rows.
struct LTextTable {
    std::vector<std::u16string> columns;
    std::vector<std::vector<std::u16string>> rows;
};

constexpr int kPreviewRows = 20;
// The encodings the dialogs offer (0 to 22).
constexpr int kDialogEncodingCount = 23;

// The CSV import dialog's state over a reader (not owned): separator, header, output format
// and layout, the column list, and the writer kept for the conversion after OK.
class LCSVImportModel {
public:
    explicit LCSVImportModel(LCSVReader& reader);
    ~LCSVImportModel();
    LCSVImportModel(const LCSVImportModel&) = delete;
    LCSVImportModel& operator=(const LCSVImportModel&) = delete;

    // The conversion-method entries of the format (0 JSON, 1 XML).
    static std::vector<std::u16string> MethodEntries(std::int32_t format);

    LCSVReader& GetReader() { return m_reader; }
    std::int32_t GetSeparator() const { return m_separator; }
    bool IsHeader() const { return m_header; }
    std::int32_t GetFormat() const { return m_format; }
    std::int32_t GetMethod() const { return m_method; }

    // Each changes the state and refreshes what depends on it (as the dialog's events do).
    void SetSeparator(std::int32_t separator); // input preview, columns, output
    void SetHeader(bool header);               // columns, output
    void SetFormat(std::int32_t format);       // method back to the first, columns, output
    void SetMethod(std::int32_t method);       // output
    // False when the reader's file model refuses the code page.
    bool SetCodePage(std::uint32_t codePage);
    void SetColumnSelected(std::size_t column, bool selected);
    // XML output: the name becomes a valid element name.
    void RenameColumn(std::size_t column, std::u16string_view label);

    // The first 20 records, one column per field of the first ("Column 1", ...), each field's
    // value as the conversion reads it (a doubled quote is one). Reading stops
    // at a line the reader cannot read (bytes that form no character in the chosen encoding, a
    // line too long): GetReadError says which and where.
    LTextTable InputPreview();
    // The reader's message for the records InputPreview read; empty when they all read.
    const std::u16string& GetReadError() const { return m_readError; }
    // The column list: each column's label and whether it is selected.
    struct Column {
        std::u16string label;
        bool selected = true;
    };
    std::vector<Column> Columns() const;
    // The output of the first 20 records by the current writer.
    const std::u16string& OutputPreview() const { return m_outputPreview; }
    // The writer of the current choices; the caller takes it after OK.
    std::unique_ptr<LCSV2OutputBase> TakeWriter();

    // Refills everything from the reader (initialisation and a new code page).
    void RefreshAll();

private:
    void RefreshColumns();
    void RefreshOutput();

    LCSVReader& m_reader;
    std::int32_t m_separator = 0;
    bool m_header = false;
    std::int32_t m_format = kCSVOutputJSON;
    std::int32_t m_method = 0;
    std::unique_ptr<LCSV2OutputBase> m_writer;
    std::u16string m_outputPreview;
    std::u16string m_readError;
};

// The start of what "Convert" tells of CSV files it could not convert, each on a line of its own
// with the reader's message.
inline constexpr std::u16string_view kCSVConvertFailedMessage = u"Error on converting the CSV file:";
// "Convert CSV file..." over a selection of folders only: it converts files, not what a folder holds.
inline constexpr std::u16string_view kCSVNoFileSelectedMessage =
    u"There is no CSV file to convert: the selection in the File Explorer holds only folders. Select the "
    u"CSV files themselves.";
// What the dialog says under the input preview of a file the reader cannot read.
std::u16string CSVReadErrorText(const std::u16string& readerError);
// The results the document converted from the file shows: the writer's notes of its last Write
// (columns written under another name than the header's) as warnings; null when it has none.
std::unique_ptr<LValidateResults> CSVImportNotes(const LCSV2OutputBase& writer, const std::u16string& path);
// The member names a JSON to XML conversion of a document renamed, as warnings; null when none.
std::unique_ptr<LValidateResults> JSONToXMLRenameNotes(const JSONNameRenames& renames,
                                                       const std::u16string& path);

// ---- "Convert JSON to CSV" ---------------------------------------------------------------------

struct LJSON2CSVDialogState {
    std::int32_t startRadio = 0; // 0 top-level objects, 1 objects at the pointer
    std::u16string pointer;
    bool nameCheck = false;
    std::u16string name;
    bool includeChildren = false;
    std::int32_t separator = 0;
    bool headerRow = true;
    // The output's encoding: UTF-8 holds every value (the command gives the user's last choice).
    LTextEncoding encoding = kEncodingUtf8;
    std::vector<std::u16string> columns; // the column list, in order
    bool hasDocument = false;            // JSON from the editor: "Set from selection" may work

    // The dialog's data exchange into the options.
    void ApplyTo(LJSON2CSVOptions& options) const;
    bool PointerEditEnabled() const { return startRadio == 1; }
    bool SetFromSelectionEnabled() const { return startRadio == 1 && hasDocument; }
    bool NameEditEnabled() const { return nameCheck; }

    // The column list's buttons; each acts on one selected row and answers the row selected
    // afterwards (-1: none).
    int AddColumn(); // appends "column"
    int RemoveColumn(int row);
    int MoveColumnUp(int row);
    int MoveColumnDown(int row);
};

struct LJSON2CSVPreview {
    bool ran = false;                  // false: the writer could not run (nothing changes)
    std::vector<std::u16string> found; // the columns the engine offers (FindJSONToCSVColumns)
    LTextTable table;                  // the CSV preview: the options' columns and up to 20 rows
    std::u16string message;            // the engine's first message about the JSON; empty: none
};
// Runs the writer over the JSON with the options, at most 20 lines, and reads its CSV back. With
// refillColumns, the options' columns become the columns the engine offers for the options (as
// qv-json-convert --csv has them) before the preview is made.
LJSON2CSVPreview MakeJSON2CSVPreview(const std::u16string& json, LJSON2CSVOptions& options,
                                     bool refillColumns);

// ---- the JSON Pointer in status field 0 --------------------------------------------------------

inline constexpr std::u16string_view kNoJSONPointerStatus =
    u"Unable to get JSON pointer for current selection.";
// What status field 0 shows for a JSON document while "Display JSON pointer in status line" is
// on, once its view was asked for the pointer of its selection: the pointer when it gave one;
// else the first message of its answer; with an answer that holds no message, nullopt (the field
// stays as it is); with no answer at all (a view that gives no pointers: the large-file view, the
// JSON Schema view) kNoJSONPointerStatus.
std::optional<std::u16string> JSONPointerStatusText(bool found, const std::u16string& pointer,
                                                    const LValidateResults* answer);
