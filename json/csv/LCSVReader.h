// Reads CSV line by line through the line-based file model, from a file or a text in memory:
// splits records into fields (quoted fields may hold separators, quotes and line breaks) and
// names the columns from a header row or as "Column 1", "Column 2", ...
//
// Fields keep a quoted field's inner quotes doubled as written ("a""b" gives a""b): the writers
// turn a doubled quote into one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/lines/LLineBasedFile.h"
#include "json/csv/LCSVColumn.h"

// Separator kinds.
constexpr std::int32_t kCSVSemicolon = 0;
constexpr std::int32_t kCSVComma = 1;
constexpr std::int32_t kCSVTab = 2;

class LCSVReader {
public:
    LCSVReader() = default;
    virtual ~LCSVReader();
    LCSVReader(const LCSVReader&) = delete;
    LCSVReader& operator=(const LCSVReader&) = delete;

    // Opens the file at path, or, when path is null or empty, the text held in the buffer.
    bool Open(const std::u16string* path, LMemChunkBuffer* text);
    // 1 comma, 2 tab, any other value semicolon.
    void SetSeparator(std::int32_t kind) { m_separatorKind = kind; }
    char16_t GetSeparatorChar() const;
    void SetFirstRowIsHeader(bool header) { m_firstRowIsHeader = header; }
    bool IsFirstRowHeader() const { return m_firstRowIsHeader; }
    std::vector<LCSVColumn>& GetColumns() { return m_columns; }
    const std::vector<LCSVColumn>& GetColumns() const { return m_columns; }
    // The file model: its code page is the input encoding.
    LLineBasedFile& GetFile() { return m_file; }

    void Rewind();
    // Splits one line: a double quote toggles inQuotes (and stays in the field), the separator
    // outside quotes ends a field, a line break outside quotes is dropped and inside quotes kept.
    // The last field is always added. inQuotes is carried from line to line.
    void SplitLine(std::u16string_view line, std::vector<std::u16string>& fields, bool& inQuotes) const;
    // The fields of the record with that 0-based index, read from the first line on.
    void ReadRow(std::uint64_t index, std::vector<std::u16string>& fields);
    // The fields of the next record; false at the end, or when a line cannot be read (HasError).
    bool ReadNextRecord(std::vector<std::u16string>& fields);
    std::int32_t CountColumns();
    // Column names from record 0: whitespace trimmed, quotes removed. False when not open.
    bool ReadColumnNames();
    void MakeDefaultColumnNames();
    // "Column 1" for position 0: the name of a column without a header name (LCSVColumnNames
    // makes it one no other column has).
    static std::u16string DefaultColumnName(std::size_t position);

    std::uint64_t GetRecordsRead() const { return m_recordsRead; }
    // A line that could not be read (longer than the model's limit, a read failure, or bytes that
    // form no character in the code page) ends the reading; the error names it.
    bool HasError() const { return m_failed; }
    const std::u16string& GetErrorText() const { return m_errorText; }

private:
    // The decoded line; false at the end of the data or on a failure.
    bool ReadLine(std::uint64_t line, std::u16string& text);
    void ClearError();
    // A quoted field loses one pair of outer quotes.
    static void TrimQuotes(std::u16string& field);

    std::u16string m_path;
    LLineBasedFile m_file;
    std::uint64_t m_currentLine = 0;
    std::uint64_t m_recordsRead = 0;
    std::int32_t m_separatorKind = kCSVSemicolon;
    std::vector<LCSVColumn> m_columns;
    bool m_firstRowIsHeader = false;
    bool m_failed = false;
    std::u16string m_errorText;
    std::vector<std::string> m_lines; // reused between reads
};
