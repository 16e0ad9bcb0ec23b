// JSON to CSV in one walk over the parser's events: a JSON Pointer names the container whose
// child objects are the rows; the values of a row become cells named by their member names (or,
// with nested values, by their pointers below the row); each row is written as one line of the
// chosen columns, after an optional header line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/convert/LJSON2CSVOptions.h"
#include "json/pointer/LJSON_ANTLR_JSONPointerImpl.h"
#include "json/validation/LJSONValidatorResults.h"

class LMemChunkBuffer;

// Cell kinds.
constexpr std::int32_t kCSVCellString = 0;
constexpr std::int32_t kCSVCellInteger = 1;
constexpr std::int32_t kCSVCellDecimal = 2;
constexpr std::int32_t kCSVCellTrue = 3;
constexpr std::int32_t kCSVCellFalse = 4;
constexpr std::int32_t kCSVCellNull = 5;

// One value of the current row.
struct LCSVCell {
    std::int32_t kind = kCSVCellString;
    std::u16string columnName;     // what the columns are matched against
    std::u16string_view valueText; // the token as written (a string with its quotes and escapes),
                                   // inside the JSON text: valid while that text lives
    std::u16string pointer;        // the value's pointer below the row
    std::int32_t depth = 0;        // open containers when the value was read
};

class LCSVOutputBase {
public:
    explicit LCSVOutputBase(const LJSON2CSVOptions* options) : m_options(options) {}
    LCSVOutputBase(const LCSVOutputBase&) = delete;
    LCSVOutputBase& operator=(const LCSVOutputBase&) = delete;

    virtual LJSONValidatorResults& GetResults() = 0;
    virtual void AddParserMessage(const char16_t* text, const LJSONTokenPos* pos) = 0;

protected:
    ~LCSVOutputBase() = default;
    const LJSON2CSVOptions* m_options;
};

class LCSVOutputFromJSON : public LCSVOutputBase, public LJSON_ANTLR_JSONPointerImpl {
public:
    // The text, the output and the options outlive the writer.
    LCSVOutputFromJSON(const std::u16string* jsonText, LMemChunkBuffer* output,
                       const LJSON2CSVOptions* options);
    ~LCSVOutputFromJSON() override = default;

    // At most this many lines (the header included); the walk stops once they are written.
    void SetMaxRows(std::int32_t limit) { m_rowLimit = limit; }
    // Parses the text and appends the CSV lines to the output. False only when the parser could
    // not run; syntax errors go to the results.
    bool Run();
    // Before Run: keep the cells GetColumns gives (names and pointers of every value of the first
    // row); a conversion keeps only what its lines need.
    void SetKeepColumns(bool keep) { m_keepColumns = keep; }
    // With SetKeepColumns: the names of the first row's values (with nested values of rows in an
    // object: of every row).
    const std::vector<LCSVCell>& GetColumns() const { return m_columnsFound; }
    // Before Run: only gather the names of every row's values (TakeNames); no line is written and
    // no cell kept.
    void SetCollectNames(bool collect) { m_collectNames = collect; }
    // After Run: each name once, in the order first met over all rows (the writer keeps none).
    std::vector<std::u16string> TakeNames() { return std::move(m_names); }
    LJSONValidatorResults& GetResults() override { return m_results; }
    void AddParserMessage(const char16_t* text, const LJSONTokenPos* pos) override;

    // A name as a header cell: quoted by the same rule, nothing decoded.
    std::u16string FormatName(std::u16string_view name) const;

    void OnPairName(const char16_t* text, const LJSONTokenPos* pos) override;
    void OnStartObject(const LJSONTokenPos* pos) override;
    void OnEndObject(const LJSONTokenPos* pos) override;
    void OnStartArray(const LJSONTokenPos* pos) override;
    void OnEndArray(const LJSONTokenPos* pos) override;
    void OnString(const char16_t* text, const LJSONTokenPos* pos) override;
    void OnInteger(const char16_t* text, const LJSONTokenPos* pos) override;
    void OnDouble(const char16_t* text, const LJSONTokenPos* pos) override;
    void OnTrue(const LJSONTokenPos* pos) override;
    void OnFalse(const LJSONTokenPos* pos) override;
    void OnNull(const LJSONTokenPos* pos) override;
    void OnParserError(bool extraContent, const char16_t* text, const LJSONTokenPos* pos) override;
    void OnLexerError(const char16_t* text, const LJSONTokenPos* pos) override;
    bool IsStopRequested() override;

private:
    void StartCheck();
    void UpdateRowState();
    void OnContainerStarted(bool object);
    void AddCell(std::int32_t kind, const char16_t* text, const LJSONTokenPos* pos);
    void WriteLine(const std::u16string& line);
    // Writes the current row's line: the cells of each column in column order.
    void WriteRow();
    // Output goes through a pending piece, so that small pieces do not each reach the buffer;
    // a long piece goes there as it stands.
    void Emit(std::u16string_view piece);
    void FlushPending();
    // A value of the current row: what its cell writes and the first column of its name.
    struct RowCell {
        std::int32_t kind;
        std::u16string_view valueText;
        std::uint32_t firstColumn;
    };
    void EmitCell(const RowCell& cell);
    // The current value's pointer below the row.
    std::u16string PointerBelowRow() const;
    // Calls emit with the pieces of the CSV form of a text (FormatName's rule).
    template <typename EmitPiece> void EmitCSVText(std::u16string_view text, EmitPiece emit) const;
    bool QuoteNeeded(std::u16string_view text) const;
    std::int32_t Height() const { return static_cast<std::int32_t>(m_stack.size()); }

    const std::u16string* m_jsonText;
    LMemChunkBuffer* m_csvOutput;
    std::u16string m_separator;
    std::int32_t m_rowDepth = -1;
    std::u16string m_rowPointer;
    std::int32_t m_cutLength = 0;
    bool m_finished = false;
    bool m_inRow = false;
    std::vector<RowCell> m_rowCells;
    bool m_keepColumns = false;
    std::vector<LCSVCell> m_rowColumns; // the current row's cells, with SetKeepColumns
    std::vector<LCSVCell> m_columnsFound;
    std::u16string m_pending;
    std::u16string m_decoded; // a cell's text with its escapes resolved
    // The columns by name (the first of a name, then the next of the same name), and the cells
    // of the current row by column: a row costs its cells and columns, not their product.
    std::vector<std::uint32_t> m_firstColumn; // open addressing, by the name's hash
    // The slot of the first column of that name, or the empty slot where it would go.
    std::uint32_t& ColumnSlot(std::u16string_view name);
    std::vector<std::uint32_t> m_nextSameName;
    std::vector<bool> m_firstOfName; // by column: the first column of its name
    std::uint32_t m_nextColumn = 0;  // the column after the last one a value matched
    // The first column of that name, or kNoIndex.
    std::uint32_t FirstColumnOf(std::u16string_view name);
    struct Match {
        std::uint32_t cell;
        std::uint32_t next;
    };
    std::vector<Match> m_matches;
    std::vector<std::uint32_t> m_columnHead, m_columnTail;
    std::int32_t m_rowsWritten = 0;
    std::int32_t m_rowLimit = -1;
    LJSONValidatorResults m_results;
    bool m_collectNames = false;
    std::vector<std::u16string> m_names;
    std::vector<std::uint32_t> m_namesSeen; // numbers of m_names by hash
    void AddName(std::u16string_view name);
    void AddRowName(std::u16string_view name);
    // Room for this many more names without growing the table or the list name by name.
    void ReserveNames(std::size_t more);
    std::uint32_t* NameSlot(std::u16string_view name);
    // The names of the current row while only names are gathered: their text one after the
    // other, and where each ends (a string each would cost more than the names themselves).
    std::u16string m_rowNameText;
    std::vector<std::uint32_t> m_rowNameEnds;
};

// The columns a conversion with these options offers (the dialog's list, and the driver's
// without --columns): the names of the values of every row, each once, in the order first met.
// The options' own columns do not matter.
std::vector<std::u16string> FindJSONToCSVColumns(const std::u16string& json, const LJSON2CSVOptions& options);

// Converts the text, or, when it is empty, the file at the path (at most 500,000,000 bytes),
// appending CSV text to the output; parser messages go to the results after an information line.
// False when the file cannot be read (for bytes that form no character with an error record that
// says which and where) or the parser cannot run.
bool ConvertJSONToCSV(const std::u16string& text, std::u16string_view path, const LJSON2CSVOptions* options,
                      LMemChunkBuffer* output, LValidateResults* results);
