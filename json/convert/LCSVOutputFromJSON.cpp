#include "json/convert/LCSVOutputFromJSON.h"

#include "engine/util/LMemChunkBuffer.h"
#include "platform/CaseFold.h"
#include "json/convert/JSONInputText.h"
#include "json/parser/JSONParser.h"
#include "json/parser/JSONStrings.h"

namespace {

const int kValueMarker = 0;

} // namespace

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

bool LCSVOutputFromJSON::QuoteNeeded(std::u16string_view text) const {
    return text.find(m_separator) != std::u16string_view::npos ||
           text.find_first_of(u"\"\r\n") != std::u16string_view::npos;
}

std::u16string LCSVOutputFromJSON::FormatName(std::u16string_view name) const {
    if (!QuoteNeeded(name))
        return std::u16string(name);
    std::u16string out = u"\"";
    for (const char16_t c : name) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

std::u16string LCSVOutputFromJSON::FormatCell(std::u16string_view token) const {
    return FormatName(DecodeJSONStringToken(token));
}

bool LCSVOutputFromJSON::IsStopRequested() {
    return m_rowLimit >= 1 && m_rowsWritten >= m_rowLimit;
}

void LCSVOutputFromJSON::WriteLine(const std::u16string& line) {
    m_csvOutput->AppendString(line + u"\n");
    ++m_rowsWritten;
}

bool LCSVOutputFromJSON::Run() {
    if (!m_jsonText)
        return false;
    if (m_options->m_headerRow) {
        std::u16string line;
        for (std::size_t i = 0; i < m_options->m_columns.size(); ++i) {
            if (i > 0)
                line += m_separator;
            line += FormatName(m_options->m_columns[i].name);
        }
        WriteLine(line);
    }
    // Bad characters are reported as such, not only through the parser error they cause.
    return RunJSONParser(*m_jsonText, *this, true, true);
}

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

void LCSVOutputFromJSON::UpdateRowState() {
    const std::int32_t height = Height();
    if (m_rowDepth != -1 && (height == m_rowDepth || (m_options->m_includeChildren && height > m_rowDepth))) {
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

void LCSVOutputFromJSON::OnContainerStarted(bool object) {
    StartCheck();
    UpdateRowState();
    if (!object || !m_inRow || Height() != m_rowDepth)
        return;
    m_rowPointer = CurrentPointer(nullptr, nullptr);
    m_cutLength = static_cast<std::int32_t>(m_rowPointer.size());
    // Rows that are members of an object keep their own name in the names below them.
    if (m_options->m_includeChildren && m_stack.size() >= 2 && !m_stack[m_stack.size() - 2].isArray) {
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

void LCSVOutputFromJSON::AddCell(std::int32_t kind, const char16_t* text, const LJSONTokenPos* pos) {
    // A start pointer that names a value has no rows.
    if (m_rowDepth == -1 && IsLocated())
        m_finished = true;
    if (!m_inRow)
        return;
    LCSVCell cell;
    cell.kind = kind;
    if (text && kind <= kCSVCellDecimal)
        cell.valueText.assign(text, static_cast<std::size_t>(pos->length));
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
    cell.pointer = pointer;
    cell.depth = Height();
    if (Height() > m_rowDepth || m_options->m_includeChildren)
        cell.columnName = std::move(pointer);
    else if (Height() == m_rowDepth)
        cell.columnName = m_pendingName;
    m_rowCells.push_back(std::move(cell));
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

void LCSVOutputFromJSON::OnEndObject(const LJSONTokenPos* pos) {
    if (m_inRow && Height() == m_rowDepth) {
        std::u16string line;
        const auto& columns = m_options->m_columns;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                line += m_separator;
            for (const LCSVCell& cell : m_rowCells) {
                if (cell.columnName != columns[i].name)
                    continue;
                switch (cell.kind) {
                case kCSVCellTrue:
                    line += u"TRUE";
                    break;
                case kCSVCellFalse:
                    line += u"FALSE";
                    break;
                case kCSVCellNull:
                    line += u"NULL";
                    break;
                default:
                    line += FormatCell(cell.valueText);
                }
            }
        }
        WriteLine(line);
        const bool rowsInObject = m_stack.size() >= 2 && !m_stack[m_stack.size() - 2].isArray;
        if (m_options->m_includeChildren && rowsInObject)
            m_columnsFound.insert(m_columnsFound.end(), m_rowCells.begin(), m_rowCells.end());
        else if (m_columnsFound.empty())
            m_columnsFound = m_rowCells;
        m_rowCells.clear();
    }
    LJSON_ANTLR_JSONPointerImpl::OnEndObject(pos);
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

bool ConvertJSONToCSV(const std::u16string& text, std::u16string_view path, const LJSON2CSVOptions* options,
                      LMemChunkBuffer* output, LValidateResults* results) {
    if (!options || !output)
        return false;
    std::u16string fileText;
    const std::u16string* input = &text;
    if (text.empty()) {
        if (!ReadJSONFileText(path, fileText))
            return false;
        input = &fileText;
    }
    LCSVOutputFromJSON writer(input, output, options);
    const bool ran = writer.Run();
    LJSONValidatorResults& messages = writer.GetResults();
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
