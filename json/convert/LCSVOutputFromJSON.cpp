/*
 * Turns JSON text into CSV by listening to the parser's events, while the JSON pointer base keeps
 * the current path. Once the start pointer is reached, the objects one level inside that container
 * are the rows. Each scalar inside a row becomes a cell named by its member name, or by its
 * pointer below the row. At the row's end the cells are written out in column order, using a hash
 * table of column names and per-name chains of columns. In collect-names mode
 * (FindJSONToCSVColumns) only the distinct names are gathered. Output is staged in m_pending and
 * reaches the buffer in chunks, and Run flushes it.
 */
#include "json/convert/LCSVOutputFromJSON.h"

#include <algorithm>

#include "engine/util/LMemChunkBuffer.h"
#include "engine/util/TextFiles.h"
#include "platform/CaseFold.h"
#include "json/convert/JSONInputText.h"
#include "json/parser/JSONParser.h"
#include "json/parser/JSONStrings.h"

namespace {

// Only its address is used: PointerBelowRow passes &kValueMarker to CurrentPointer.
const int kValueMarker = 0;
// Marks an empty slot in the hash tables and the end of every chain of columns or matches.
constexpr std::uint32_t kNoIndex = 0xFFFFFFFFu;
// Output is gathered in pieces of this many code units before it goes to the buffer.
constexpr std::size_t kPendingUnits = 1 << 16;

} // namespace

// options must not be null. Any separator other than semicolon or comma gives a tab.
LCSVOutputFromJSON::LCSVOutputFromJSON(const std::u16string* jsonText, LMemChunkBuffer* output,
                                       const LJSON2CSVOptions* options)
    : LCSVOutputBase(options), LJSON_ANTLR_JSONPointerImpl(output), m_jsonText(jsonText),
      m_csvOutput(output) {
    m_separator = options->m_separator == kCSVSemicolon ? u";"
                  : options->m_separator == kCSVComma   ? u","
                                                        : u"\t";
    SetPointer(options->m_startPointer);
}

void LCSVOutputFromJSON::AddParserMessage(const char16_t* text, const LJSONTokenPos* pos) {
    m_results.AddSyntaxError(text, pos ? pos->line : 0, pos ? pos->column : 0);
}

// A field is quoted when it holds the separator, a quotation mark, CR or LF.
bool LCSVOutputFromJSON::QuoteNeeded(std::u16string_view text) const {
    return text.find(m_separator) != std::u16string_view::npos ||
           text.find_first_of(u"\"\r\n") != std::u16string_view::npos;
}

// With comma as the separator, a"b needs quoting and is emitted as the pieces ", a", ", b, ",
// which gives "a""b".
template <typename EmitPiece>
void LCSVOutputFromJSON::EmitCSVText(std::u16string_view text, EmitPiece emit) const {
    const bool quoted = QuoteNeeded(text);
    if (quoted)
        emit(u"\"");
    // Every quote doubled: the text up to and with each quote, then one more.
    for (std::size_t quote; (quote = text.find(u'"')) != std::u16string_view::npos;) {
        emit(text.substr(0, quote + 1));
        emit(u"\"");
        text.remove_prefix(quote + 1);
    }
    emit(text);
    if (quoted)
        emit(u"\"");
}

// Used for the header line, so column names get the same quoting as values.
std::u16string LCSVOutputFromJSON::FormatName(std::u16string_view name) const {
    std::u16string out;
    EmitCSVText(name, [&](std::u16string_view piece) { out += piece; });
    return out;
}

// A row limit below 1 means no limit. Both the header line and collected rows count toward
// m_rowsWritten.
bool LCSVOutputFromJSON::IsStopRequested() {
    return m_rowLimit >= 1 && m_rowsWritten >= m_rowLimit;
}

void LCSVOutputFromJSON::FlushPending() {
    if (!m_pending.empty())
        m_csvOutput->AppendString(m_pending);
    m_pending.clear();
}

// A piece of 64K units or more bypasses staging, but the staged text is flushed first so the
// output keeps its order.
void LCSVOutputFromJSON::Emit(std::u16string_view piece) {
    if (piece.size() >= kPendingUnits) {
        FlushPending();
        m_csvOutput->AppendString(piece);
        return;
    }
    m_pending += piece;
    if (m_pending.size() >= kPendingUnits)
        FlushPending();
}

void LCSVOutputFromJSON::WriteLine(const std::u16string& line) {
    Emit(line);
    Emit(u"\n");
    ++m_rowsWritten;
}

// Linear probing over a power-of-two table that is at most half full, so the loop always meets a
// match or an empty slot. It returns the slot holding the first column of that name, or the empty
// slot where that column goes.
std::uint32_t& LCSVOutputFromJSON::ColumnSlot(std::u16string_view name) {
    const auto& columns = m_options->m_columns;
    const std::size_t mask = m_firstColumn.size() - 1;
    for (std::size_t i = std::hash<std::u16string_view>()(name) & mask;; i = (i + 1) & mask) {
        std::uint32_t& slot = m_firstColumn[i];
        if (slot == kNoIndex || columns[slot].name == name)
            return slot;
    }
}

// Only a column that heads its name's chain can be returned, because WriteRow walks the chain from
// it. A name with no column gives kNoIndex, and the guess restarts at column 0.
std::uint32_t LCSVOutputFromJSON::FirstColumnOf(std::u16string_view name) {
    // Values mostly come in the order of the columns: the column after the last one matched is
    // tried before the table.
    const auto& columns = m_options->m_columns;
    std::uint32_t first = m_nextColumn;
    if (first >= columns.size() || !m_firstOfName[first] || columns[first].name != name)
        first = ColumnSlot(name);
    m_nextColumn = first == kNoIndex ? 0 : first + 1;
    return first;
}

// With 20 columns, slots grow 16, 32, 64 until they reach at least 40. For columns x, y, x, the
// backward pass leaves slot x at 0 with m_nextSameName[0] = 2, so the chain for x is 0 then 2.
bool LCSVOutputFromJSON::Run() {
    if (!m_jsonText)
        return false;
    const auto& columns = m_options->m_columns;
    // An open-addressing table of column numbers: a map node per column would cost more than
    // the columns themselves when a row has a million members.
    std::size_t slots = 16;
    while (slots < columns.size() * 2)
        slots *= 2;
    m_firstColumn.assign(slots, kNoIndex);
    m_nextSameName.assign(columns.size(), kNoIndex);
    // Linked from the last column back, so that each name's chain runs in column order.
    for (std::size_t i = columns.size(); i-- > 0;) {
        std::uint32_t& slot = ColumnSlot(columns[i].name);
        if (slot != kNoIndex)
            m_nextSameName[i] = slot;
        slot = static_cast<std::uint32_t>(i);
    }
    m_firstOfName.assign(columns.size(), false);
    // Flags the chain heads, which FirstColumnOf needs before it can trust its guess.
    for (const std::uint32_t first : m_firstColumn)
        if (first != kNoIndex)
            m_firstOfName[first] = true;
    // A row holds about as many values as there are columns.
    m_rowCells.reserve(columns.size());
    // Per-column head and tail of the cells matched in the current row; WriteRow resets them to
    // empty after each row.
    m_columnHead.assign(columns.size(), kNoIndex);
    m_columnTail.assign(columns.size(), kNoIndex);
    if (m_options->m_headerRow) {
        std::u16string line;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                line += m_separator;
            line += FormatName(columns[i].name);
        }
        WriteLine(line);
    }
    // Bad characters are reported as such, not only through the parser error they cause.
    const bool ran = RunJSONParser(*m_jsonText, *this, true, true);
    // Also runs when the parser failed, so whatever rows were written reach the buffer.
    FlushPending();
    return ran;
}

// m_rowDepth stays -1 until the start pointer is located. It then becomes one level below the
// container just entered. Once the walk climbs back above that level, m_finished is set and never
// cleared.
void LCSVOutputFromJSON::StartCheck() {
    if (m_finished)
        return;
    if (m_rowDepth == -1) {
        if (IsLocated())
            m_rowDepth = Height() + 1;
    } else if (Height() < m_rowDepth) {
        m_finished = true; // the walk has left the start container
    }
}

// m_stack[m_rowDepth - 1] is the row container itself. For example, with m_rowDepth 2 the row is
// m_stack[1]. The name filter compares the innermost entry's name case-insensitively; an array
// entry never matches. Outside a row, the row pointer and cut length are reset.
void LCSVOutputFromJSON::UpdateRowState() {
    const std::int32_t height = Height();
    // Rows are objects: the values of an array beside them belong to no row.
    const bool rowIsObject =
        m_rowDepth >= 1 && height >= m_rowDepth && !m_stack[static_cast<std::size_t>(m_rowDepth - 1)].isArray;
    if (rowIsObject && (height == m_rowDepth || (m_options->m_includeChildren && height > m_rowDepth))) {
        if (!m_finished) {
            if (m_options->m_nameFilter.empty())
                m_inRow = true;
            else if (m_stack.empty() || m_stack.back().isArray)
                m_inRow = false;
            else
                m_inRow = qv::EqualsIgnoringCase(m_stack.back().name, m_options->m_nameFilter);
        }
        return;
    }
    m_inRow = false;
    m_rowPointer.clear();
    m_cutLength = 0;
}

// Only an object at the row depth starts a row. Its pointer length becomes the prefix that
// PointerBelowRow cuts.
void LCSVOutputFromJSON::OnContainerStarted(bool object) {
    StartCheck();
    UpdateRowState();
    if (!object || !m_inRow || Height() != m_rowDepth)
        return;
    m_rowPointer = CurrentPointer(nullptr, nullptr);
    m_cutLength = static_cast<std::int32_t>(m_rowPointer.size());
    // Rows that are members of an object keep their own name in the names below them.
    if (m_options->m_includeChildren && m_stack.size() >= 2 && !m_stack[m_stack.size() - 2].isArray) {
        // For row "/items/a", the cut is 6, so a value at "/items/a/x" is named "a/x" once the
        // leading slash is stripped. With no slash, the cut is -1 and nothing is cut.
        const std::size_t slash = m_rowPointer.rfind(u'/');
        m_cutLength = slash == std::u16string::npos ? -1 : static_cast<std::int32_t>(slash);
    }
}

void LCSVOutputFromJSON::OnStartObject(const LJSONTokenPos* pos) {
    LJSON_ANTLR_JSONPointerImpl::OnStartObject(pos);
    OnContainerStarted(true);
}

void LCSVOutputFromJSON::OnStartArray(const LJSONTokenPos* pos) {
    LJSON_ANTLR_JSONPointerImpl::OnStartArray(pos);
    OnContainerStarted(false);
}

void LCSVOutputFromJSON::OnPairName(const char16_t* text, const LJSONTokenPos* pos) {
    LJSON_ANTLR_JSONPointerImpl::OnPairName(text, pos);
}

// A cut at or past the pointer's length leaves an empty name.
std::u16string LCSVOutputFromJSON::PointerBelowRow() const {
    std::u16string pointer = CurrentPointer(nullptr, &kValueMarker);
    if (m_cutLength > 0) {
        if (static_cast<std::size_t>(m_cutLength) < pointer.size()) {
            pointer.erase(0, static_cast<std::size_t>(m_cutLength));
            const std::size_t first = pointer.find_first_not_of(u'/');
            pointer.erase(0, first == std::u16string::npos ? pointer.size() : first);
        } else {
            pointer.clear();
        }
    }
    return pointer;
}

// Reaching the located value while m_rowDepth is still -1 means the start pointer names a scalar.
void LCSVOutputFromJSON::AddCell(std::int32_t kind, const char16_t* text, const LJSONTokenPos* pos) {
    // A start pointer that names a value has no rows.
    if (m_rowDepth == -1 && IsLocated())
        m_finished = true;
    if (!m_inRow)
        return;
    std::u16string_view valueText;
    // Only strings and numbers carry text, taken as the token's length from pos. EmitCell later
    // strips the quotes.
    if (text && kind <= kCSVCellDecimal)
        valueText = std::u16string_view(text, static_cast<std::size_t>(pos->length));
    // Without m_includeChildren, a row's direct members are matched by member name. Everything
    // deeper, and everything when children are included, is matched by pointer.
    const bool atRowLevel = Height() <= m_rowDepth && !m_options->m_includeChildren;
    if (m_collectNames && atRowLevel) {
        // Only the names are wanted: a row's own members need no pointer and no cell.
        AddRowName(m_pendingName);
        return;
    }
    // A member of the row itself is matched by its name: its pointer is needed only when kept.
    std::u16string pointer;
    if (!atRowLevel || m_keepColumns)
        pointer = PointerBelowRow();
    if (!atRowLevel && m_collectNames) {
        AddRowName(pointer);
        return;
    }
    const std::u16string_view name = !atRowLevel              ? std::u16string_view(pointer)
                                     : Height() == m_rowDepth ? std::u16string_view(m_pendingName)
                                                              : std::u16string_view();
    // firstColumn is kNoIndex when no column has this name, and then WriteRow drops the cell.
    m_rowCells.push_back({kind, valueText, FirstColumnOf(name)});
    // The fuller record, with pointer and depth, is kept only when columns are being recorded into
    // m_columnsFound.
    if (m_keepColumns) {
        LCSVCell cell;
        cell.kind = kind;
        cell.valueText = valueText;
        cell.columnName = name;
        cell.depth = Height();
        cell.pointer = std::move(pointer);
        m_rowColumns.push_back(std::move(cell));
    }
}

void LCSVOutputFromJSON::OnString(const char16_t* text, const LJSONTokenPos* pos) {
    LJSON_ANTLR_JSONPointerImpl::OnString(text, pos);
    AddCell(kCSVCellString, text, pos);
}

void LCSVOutputFromJSON::OnInteger(const char16_t* text, const LJSONTokenPos* pos) {
    LJSON_ANTLR_JSONPointerImpl::OnInteger(text, pos);
    AddCell(kCSVCellInteger, text, pos);
}

void LCSVOutputFromJSON::OnDouble(const char16_t* text, const LJSONTokenPos* pos) {
    LJSON_ANTLR_JSONPointerImpl::OnDouble(text, pos);
    AddCell(kCSVCellDecimal, text, pos);
}

void LCSVOutputFromJSON::OnTrue(const LJSONTokenPos* pos) {
    LJSON_ANTLR_JSONPointerImpl::OnTrue(pos);
    AddCell(kCSVCellTrue, nullptr, pos);
}

void LCSVOutputFromJSON::OnFalse(const LJSONTokenPos* pos) {
    LJSON_ANTLR_JSONPointerImpl::OnFalse(pos);
    AddCell(kCSVCellFalse, nullptr, pos);
}

void LCSVOutputFromJSON::OnNull(const LJSONTokenPos* pos) {
    LJSON_ANTLR_JSONPointerImpl::OnNull(pos);
    AddCell(kCSVCellNull, nullptr, pos);
}

// true, false and null become TRUE, FALSE and NULL. Other values lose their quotes, and escapes
// are decoded only when a backslash is present, into the reused m_decoded. For example, "a\"b"
// becomes a"b and is then written as "a""b".
void LCSVOutputFromJSON::EmitCell(const RowCell& cell) {
    switch (cell.kind) {
    case kCSVCellTrue:
        Emit(u"TRUE");
        return;
    case kCSVCellFalse:
        Emit(u"FALSE");
        return;
    case kCSVCellNull:
        Emit(u"NULL");
        return;
    default:
        break;
    }
    std::u16string_view text = StripJSONQuotes(cell.valueText);
    if (text.find(u'\\') != std::u16string_view::npos) {
        m_decoded = DecodeJSONEscapes(text);
        text = m_decoded;
    }
    EmitCSVText(text, [this](std::u16string_view piece) { Emit(piece); });
}

// For columns x, y, x and the row {"x":1,"y":2}, the cell x joins columns 0 and 2, so the line is
// 1,2,1. Several cells matching one column are written back to back with no separator, and a
// column with no match gives an empty field.
void LCSVOutputFromJSON::WriteRow() {
    // Each cell joins the chain of every column of its name, in cell order.
    m_matches.clear();
    m_matches.reserve(m_rowCells.size());
    for (std::uint32_t c = 0; c < m_rowCells.size(); ++c) {
        for (std::uint32_t col = m_rowCells[c].firstColumn; col != kNoIndex; col = m_nextSameName[col]) {
            const auto match = static_cast<std::uint32_t>(m_matches.size());
            m_matches.push_back({c, kNoIndex});
            if (m_columnTail[col] == kNoIndex)
                m_columnHead[col] = match;
            else
                m_matches[m_columnTail[col]].next = match;
            m_columnTail[col] = match;
        }
    }
    for (std::size_t i = 0; i < m_columnHead.size(); ++i) {
        if (i > 0)
            Emit(m_separator);
        for (std::uint32_t m = m_columnHead[i]; m != kNoIndex; m = m_matches[m].next)
            EmitCell(m_rowCells[m_matches[m].cell]);
        m_columnHead[i] = m_columnTail[i] = kNoIndex;
    }
    Emit(u"\n");
    ++m_rowsWritten;
}

// wanted keeps the table at most half full. For example, 9 names expected gives 18 slots wanted,
// so a 16-slot table grows to 32 and every name is re-inserted. Reserving m_names lets the next
// additions avoid reallocating.
void LCSVOutputFromJSON::ReserveNames(std::size_t more) {
    // The names seen are found through a table of their numbers (open addressing, at most half
    // full), not a set of copies.
    const std::size_t wanted = 2 * (m_names.size() + more);
    if (m_namesSeen.size() >= wanted)
        return;
    std::size_t slots = std::max<std::size_t>(16, m_namesSeen.size() * 2);
    while (slots < wanted)
        slots *= 2;
    m_namesSeen.assign(slots, kNoIndex);
    for (std::size_t n = 0; n < m_names.size(); ++n)
        *NameSlot(m_names[n]) = static_cast<std::uint32_t>(n);
    m_names.reserve(m_names.size() + more);
}

// A row's names are held as one string plus end offsets and are added to m_names only when the row
// ends.
void LCSVOutputFromJSON::AddRowName(std::u16string_view name) {
    m_rowNameText += name;
    m_rowNameEnds.push_back(static_cast<std::uint32_t>(m_rowNameText.size()));
}

// Duplicates are dropped, so m_names keeps each name once, in first-seen order.
void LCSVOutputFromJSON::AddName(std::u16string_view name) {
    ReserveNames(1);
    std::uint32_t* slot = NameSlot(name);
    if (*slot != kNoIndex)
        return;
    *slot = static_cast<std::uint32_t>(m_names.size());
    m_names.emplace_back(name);
}

// Same probing as ColumnSlot. It needs a non-empty table, which ReserveNames provides first.
std::uint32_t* LCSVOutputFromJSON::NameSlot(std::u16string_view name) {
    const std::size_t mask = m_namesSeen.size() - 1;
    for (std::size_t i = std::hash<std::u16string_view>()(name) & mask;; i = (i + 1) & mask)
        if (m_namesSeen[i] == kNoIndex || m_names[m_namesSeen[i]] == name)
            return &m_namesSeen[i];
}

void LCSVOutputFromJSON::OnEndObject(const LJSONTokenPos* pos) {
    // This runs before the base pops the object, while Height() still equals the row depth.
    if (m_inRow && Height() == m_rowDepth && m_collectNames) {
        // A row's names count once it is complete.
        ReserveNames(m_rowNameEnds.size());
        std::size_t start = 0;
        for (const std::uint32_t end : m_rowNameEnds) {
            AddName(std::u16string_view(m_rowNameText).substr(start, end - start));
            start = end;
        }
        m_rowNameText.clear();
        m_rowNameEnds.clear();
        // In collect mode the row limit therefore counts collected rows.
        ++m_rowsWritten;
    } else if (m_inRow && Height() == m_rowDepth) {
        WriteRow();
        const bool rowsInObject = m_stack.size() >= 2 && !m_stack[m_stack.size() - 2].isArray;
        // When children are included and rows are members of an object, every row's columns
        // accumulate. Otherwise only the first row's columns are kept.
        if (m_options->m_includeChildren && rowsInObject)
            m_columnsFound.insert(m_columnsFound.end(), std::make_move_iterator(m_rowColumns.begin()),
                                  std::make_move_iterator(m_rowColumns.end()));
        else if (m_columnsFound.empty())
            m_columnsFound = std::move(m_rowColumns);
        m_rowColumns.clear();
        m_rowCells.clear();
    }
    LJSON_ANTLR_JSONPointerImpl::OnEndObject(pos);
    // The pending name and the row state are updated after the pop, so they describe the parent
    // level.
    m_pendingName.clear();
    UpdateRowState();
}

void LCSVOutputFromJSON::OnEndArray(const LJSONTokenPos* pos) {
    LJSON_ANTLR_JSONPointerImpl::OnEndArray(pos);
    UpdateRowState();
}

void LCSVOutputFromJSON::OnParserError(bool extraContent, const char16_t* text, const LJSONTokenPos* pos) {
    LJSON_ANTLR_JSONPointerImpl::OnParserError(extraContent, text, pos);
    // After a stop the parser meets the end of the input early; that is no fault of the text.
    if (!IsStopRequested())
        AddParserMessage(text, pos);
}

void LCSVOutputFromJSON::OnLexerError(const char16_t* text, const LJSONTokenPos* pos) {
    LJSON_ANTLR_JSONPointerImpl::OnLexerError(text, pos);
    if (!IsStopRequested())
        AddParserMessage(text, pos);
}

// A copy of the options with no columns and no header is used, and the CSV it writes is discarded.
// The result is each distinct name in first-seen order.
std::vector<std::u16string> FindJSONToCSVColumns(const std::u16string& json,
                                                 const LJSON2CSVOptions& options) {
    LJSON2CSVOptions walk = options;
    walk.m_columns.clear();
    walk.m_headerRow = false;
    LMemChunkBuffer ignored;
    LCSVOutputFromJSON finder(&json, &ignored, &walk);
    finder.SetCollectNames(true);
    finder.Run();
    return finder.TakeNames();
}

// The result says whether the parser ran, not whether it reported errors; those go to results.
bool ConvertJSONToCSV(const std::u16string& text, std::u16string_view path, const LJSON2CSVOptions* options,
                      LMemChunkBuffer* output, LValidateResults* results) {
    if (!options || !output)
        return false;
    std::u16string fileText;
    const std::u16string* input = &text;
    if (text.empty()) {
        std::u16string reason;
        LInvalidBytes invalid;
        // When reading fails without invalid bytes, false is returned and nothing is recorded.
        if (!ReadJSONFileText(path, fileText, reason, &invalid)) {
            // Bytes that form no character are the input's fault: said where they stand.
            if (results && !invalid.bytes.empty()) {
                auto record = std::make_unique<LValidateResult>();
                record->m_type = kResultError;
                record->m_line = static_cast<std::uint32_t>(invalid.line);
                record->m_column = static_cast<std::uint32_t>(invalid.column);
                record->SetDescription(reason);
                results->AddResult(std::move(record));
            }
            return false;
        }
        input = &fileText;
    }
    LCSVOutputFromJSON writer(input, output, options);
    const bool ran = writer.Run();
    LJSONValidatorResults& messages = writer.GetResults();
    // One summary message comes first, followed by a copy of each parser message.
    if (results && messages.GetCount() > 0) {
        auto info = std::make_unique<LValidateResult>();
        info->m_type = kResultMessage;
        info->SetDescription(std::u16string_view(
            u"The JSON parser reported one or more errors. Not all of the JSON input was converted."));
        results->Add(std::move(info));
        for (std::uint32_t i = 0; i < messages.GetCount(); ++i) {
            LValidateResultRef record = messages.GetResult(i);
            if (record)
                results->AddResult(record->Clone());
        }
    }
    return ran;
}
