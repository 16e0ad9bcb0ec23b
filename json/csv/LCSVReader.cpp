#include "json/csv/LCSVReader.h"

#include "engine/util/TextFiles.h"
#include "platform/MessageTemplate.h"
#include "platform/Utf.h"

namespace {

bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}

} // namespace

LCSVReader::~LCSVReader() {
    m_columns.clear();
    m_file.Close();
}

// Closing and rewinding first lets the same reader be opened again for another source, with the
// line and record counters and any old error reset.
bool LCSVReader::Open(const std::u16string* path, LMemChunkBuffer* text) {
    m_file.Close();
    m_path = path ? *path : std::u16string();
    Rewind();
    const bool ok = m_path.empty() ? m_file.Open(nullptr, text, nullptr, false, true)
                                   : m_file.Open(&m_path, nullptr, nullptr, false, true);
    if (!ok)
        m_errorText = m_file.GetErrorText();
    return ok;
}

char16_t LCSVReader::GetSeparatorChar() const {
    return m_separatorKind == kCSVComma ? u',' : m_separatorKind == kCSVTab ? u'\t' : u';';
}

void LCSVReader::Rewind() {
    m_currentLine = 0;
    m_recordsRead = 0;
    ClearError();
}

void LCSVReader::ClearError() {
    // A new pass may read with another code page.
    m_failed = false;
    m_errorText.clear();
}

void LCSVReader::SplitLine(std::u16string_view line, std::vector<std::u16string>& fields,
                           bool& inQuotes) const {
    const char16_t separator = GetSeparatorChar();
    fields.clear();
    std::u16string current;
    // Example with ';': the line a;"b;c";d gives the fields a, "b;c" and d, with the quotes still
    // in, and leaves inQuotes false. The line a;"b leaves inQuotes true, with the last field "b
    // still open for the next line.
    for (const char16_t c : line) {
        if (c == u'"') {
            inQuotes = !inQuotes;
            current += c;
        } else if (c == separator && !inQuotes) {
            fields.push_back(std::move(current));
            current.clear();
        } else if ((c == u'\r' || c == u'\n') && !inQuotes) {
            // The end of the record.
        } else {
            current += c;
        }
    }
    fields.push_back(std::move(current));
}

bool LCSVReader::ReadLine(std::uint64_t line, std::u16string& text) {
    if (m_failed || !m_file.IsOpen())
        return false;
    int status = kLinesOk;
    // Asking for the range line..line puts at most that one line into m_lines. Out of range means
    // the data has ended, so the call returns false without setting m_failed.
    if (!m_file.GetLineBytes(line, line, m_lines, status)) {
        if (status != kLinesOutOfRange) {
            m_failed = true;
            m_errorText = m_file.GetErrorText();
            if (!m_path.empty() && status == kLinesTooLong)
                m_errorText = m_path + u": " + m_errorText;
        }
        return false;
    }
    if (m_lines.empty())
        return false; // the empty last line after a final break
    // Bytes that form no character end the reading: a field is never imported with U+FFFD in
    // place of what the file holds.
    const std::string& bytes = m_lines.front();
    const std::uint32_t codePage = m_file.GetCodePage();
    // length stays 1 when the code-page decoder fails, because that decoder reports only an
    // offset, so the message quotes one byte.
    std::size_t offset = 0, length = 1;
    const bool bad = codePage == kCodePageUtf8
                         ? FindInvalidUtf8(bytes, offset, length)
                         : !DecodeCodePageBytesStrict(codePage, bytes.data(), bytes.size(), text, offset);
    if (bad) {
        LInvalidBytes invalid;
        invalid.offset = offset;
        invalid.line = line + 1;
        // The column counts characters: a surrogate pair once, the first line's byte-order mark not.
        std::u16string before;
        DecodeCodePageBytes(codePage, bytes.data(), offset, before);
        for (std::size_t i = 0; i < before.size(); ++i) {
            // A high surrogate is skipped only when another unit follows it. So a surrogate pair
            // adds 1 to the column, and a lone high surrogate at the end still counts.
            const bool pairStart = before[i] >= 0xD800 && before[i] <= 0xDBFF && i + 1 < before.size();
            const bool mark = line == 0 && i == 0 && before[0] == 0xFEFF;
            if (!pairStart && !mark)
                ++invalid.column;
        }
        invalid.bytes = bytes.substr(offset, length);
        m_failed = true;
        m_errorText = InvalidBytesMessage(codePage, invalid);
        if (!m_path.empty())
            m_errorText = m_path + u": " + m_errorText;
        return false;
    }
    if (codePage == kCodePageUtf8)
        DecodeCodePageBytes(codePage, bytes.data(), bytes.size(), text);
    // A byte-order mark belongs to the file, not to the first name or field.
    if (line == 0 && !text.empty() && text.front() == 0xFEFF)
        text.erase(0, 1);
    return true;
}

void LCSVReader::TrimQuotes(std::u16string& field) {
    // Example: "a""b" becomes a""b, and an unclosed "abc becomes abc. A field that starts with a
    // space before its quote is left as it is.
    if (field.empty() || field.front() != u'"')
        return;
    field.erase(0, 1);
    if (!field.empty() && field.back() == u'"')
        field.pop_back();
}

bool LCSVReader::ReadNextRecord(std::vector<std::u16string>& fields) {
    fields.clear();
    std::u16string line;
    if (!ReadLine(m_currentLine, line))
        return false;
    ++m_currentLine;
    bool inQuotes = false;
    // Example: the lines x;"a and b";y give x, then "a plus its line break plus b", then y.
    // TrimQuotes then leaves a, the break and b in the middle field.
    SplitLine(line, fields, inQuotes);
    // A quoted field that runs over the line end continues on the next line (its line break
    // stays in it); one that never closes runs to the end of the data.
    std::vector<std::u16string> more;
    while (inQuotes) {
        if (!ReadLine(m_currentLine, line))
            break;
        ++m_currentLine;
        SplitLine(line, more, inQuotes);
        fields.back() += more.front();
        for (std::size_t i = 1; i < more.size(); ++i)
            fields.push_back(std::move(more[i]));
    }
    // A read failure inside a quoted field drops the partial record. Reaching the end of the data
    // instead keeps the record and returns it.
    if (m_failed) {
        fields.clear();
        return false;
    }
    ++m_recordsRead;
    for (std::u16string& field : fields)
        TrimQuotes(field);
    return true;
}

void LCSVReader::ReadRow(std::uint64_t index, std::vector<std::u16string>& fields) {
    fields.clear();
    ClearError();
    std::uint64_t record = 0;
    bool inQuotes = false;
    std::vector<std::u16string> parts;
    std::u16string line;
    for (std::uint64_t number = 0; ReadLine(number, line); ++number) {
        const bool continues = inQuotes;
        SplitLine(line, parts, inQuotes);
        if (record == index) {
            if (continues && !fields.empty()) {
                fields.back() += parts.front();
                fields.insert(fields.end(), parts.begin() + 1, parts.end());
            } else {
                fields = parts;
            }
        }
        // A record ends on a line that leaves no quote open. The wanted record stops the scan; if
        // the data ends first, the fields read so far are kept.
        if (!inQuotes) {
            if (record == index)
                break;
            ++record;
        }
    }
    if (m_failed) {
        fields.clear();
        return;
    }
    for (std::u16string& field : fields)
        TrimQuotes(field);
}

// Record 0 sets the count whether it is a header or data. An empty source, or one whose first
// record fails to read, gives 0.
std::int32_t LCSVReader::CountColumns() {
    std::vector<std::u16string> fields;
    ReadRow(0, fields);
    return static_cast<std::int32_t>(fields.size());
}

bool LCSVReader::ReadColumnNames() {
    m_columns.clear();
    if (!m_file.IsOpen())
        return false;
    std::vector<std::u16string> fields;
    ReadRow(0, fields);
    // Example: a field with spaces outside its quotes, such as   "Price"  , was left alone by
    // TrimQuotes and becomes Price here. Every quote is removed, inner ones too, while inner
    // spaces stay.
    for (std::u16string& field : fields) {
        std::size_t begin = 0, end = field.size();
        while (begin < end && IsSpace(field[begin]))
            ++begin;
        while (end > begin && IsSpace(field[end - 1]))
            --end;
        std::u16string name;
        for (std::size_t i = begin; i < end; ++i)
            if (field[i] != u'"')
                name += field[i];
        m_columns.push_back(LCSVColumn{std::move(name), false, 0});
    }
    return true;
}

void LCSVReader::MakeDefaultColumnNames() {
    m_columns.clear();
    const std::int32_t count = CountColumns();
    for (std::int32_t i = 0; i < count; ++i)
        m_columns.push_back(LCSVColumn{DefaultColumnName(static_cast<std::size_t>(i)), false, 0});
}

std::u16string LCSVReader::DefaultColumnName(std::size_t position) {
    return qv::FillTemplate(u"Column %d", {qv::U16(std::to_string(position + 1))});
}
