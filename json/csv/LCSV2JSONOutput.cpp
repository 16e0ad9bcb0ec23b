/*
 * Writes the records of an LCSVReader as tab-indented JSON in which every field is a quoted
 * string. Write checks the layout and then drives EachRecord, which rewinds the reader and passes
 * each data record to a callback until the row limit. The text grows in one string that Flush
 * moves to the output buffer in large pieces and empties. The per-column layout reads the records
 * several times: once to find the widest record, then once per kept column.
 */
#include "json/csv/LCSV2JSONOutput.h"

#include <algorithm>

#include "engine/util/LMemChunkBuffer.h"
#include "json/csv/LCSVColumnNames.h"
#include "json/csv/LCSVReader.h"
#include "json/schema/LJSONValue.h"

namespace {

// Output is gathered in pieces of this many code units before it goes to the buffer.
constexpr std::size_t kFlushUnits = 1 << 16;

// Used for values and, once per column, for member names.
void AppendQuoted(std::u16string_view field, std::u16string& out) {
    out += u'"';
    EscapeCSVFieldForJSON(field, out);
    out += u'"';
}

} // namespace

// For the field a""b the pair is found at 1, a" is escaped, the rest becomes b and is escaped
// after, giving one quote in place of two.
void EscapeCSVFieldForJSON(std::u16string_view field, std::u16string& out) {
    // A doubled quote stands for one.
    for (std::size_t pair; (pair = field.find(u"\"\"")) != std::u16string_view::npos;) {
        AppendJSONEscaped(field.substr(0, pair + 1), out);
        field.remove_prefix(pair + 2);
    }
    AppendJSONEscaped(field, out);
}

void LCSV2JSONOutput::Flush(std::u16string& pending, LMemChunkBuffer* output, bool all) {
    // Unless all is set, pending waits until it holds 65536 code units, so the buffer takes few
    // large appends rather than one per record.
    if (pending.empty() || (!all && pending.size() < kFlushUnits))
        return;
    output->AppendString(pending);
    pending.clear();
}

bool LCSV2JSONOutput::EachRecord(std::int32_t rowLimit,
                                 const std::function<bool(std::vector<std::u16string>&)>& take) {
    // Every pass starts at the first record, which lets the per-column layout read the data once
    // per column.
    m_reader->Rewind();
    std::vector<std::u16string> fields;
    bool first = true;
    while (m_reader->ReadNextRecord(fields)) {
        // Only a pass's first record can be the header, and only when the reader treats the first
        // row as one.
        const bool header = first && m_reader->IsFirstRowHeader();
        first = false;
        // Empty records never reach take; a false answer from take ends the pass.
        if (!header && !fields.empty() && !take(fields))
            break;
        // The count includes the header: with a header and a limit of 3, two data records are
        // passed before the loop stops.
        if (rowLimit > 0 && m_reader->GetRecordsRead() >= static_cast<std::uint64_t>(rowLimit))
            break;
    }
    // Ending early through take or the limit is not a failure; only a reader error makes this
    // false.
    return !m_reader->HasError();
}

bool LCSV2JSONOutput::Write(std::int32_t rowLimit, LMemChunkBuffer* output) {
    if (!output)
        return false;
    // Cleared before the layout check, so an unknown layout returns false with an empty output.
    output->Clear();
    m_notes.clear();
    if (m_layout < kCSVLayoutObjectPerRow || m_layout > kCSVLayoutArrayPerColumn || !m_reader)
        return false;
    const std::vector<LCSVColumn>& columns = m_reader->GetColumns();
    std::u16string out = u"[\n";
    bool ok = true;
    if (m_layout == kCSVLayoutObjectPerRow) {
        // Every column, and every field beyond them, under a name of its own: a repeated key
        // would lose a value. Each name is escaped once.
        LCSVColumnNames naming(columns, false);
        m_notes = naming.GetNotes();
        std::vector<std::u16string> names;
        // Names are escaped on first use up to the highest index any record reaches, so a field
        // beyond the columns is named once and reused by later records.
        auto nameOf = [&](std::size_t k) -> const std::u16string& {
            while (names.size() <= k) {
                names.emplace_back();
                AppendQuoted(naming.Name(names.size() - 1), names.back());
            }
            return names[k];
        };
        bool firstRecord = true;
        ok = EachRecord(rowLimit, [&](std::vector<std::u16string>& fields) {
            out += firstRecord ? u"\t{\n" : u",\n\t{\n";
            firstRecord = false;
            bool firstValue = true;
            for (std::size_t k = 0; k < fields.size(); ++k) {
                // Only known columns can be excluded; a field past them is always written.
                if (k < columns.size() && columns[k].excluded)
                    continue;
                out += firstValue ? u"\t\t" : u",\n\t\t";
                firstValue = false;
                out += nameOf(k);
                out += u": ";
                AppendQuoted(fields[k], out);
            }
            out += u"\n\t}";
            Flush(out, output, false);
            return true;
        });
    } else if (m_layout == kCSVLayoutArrayPerRow) {
        bool firstRecord = true;
        ok = EachRecord(rowLimit, [&](std::vector<std::u16string>& fields) {
            out += firstRecord ? u"\t[ " : u",\n\t[ ";
            firstRecord = false;
            bool firstValue = true;
            for (std::size_t k = 0; k < fields.size(); ++k) {
                if (k < columns.size() && columns[k].excluded)
                    continue;
                if (!firstValue)
                    out += u", ";
                firstValue = false;
                AppendQuoted(fields[k], out);
            }
            out += u" ]";
            Flush(out, output, false);
            return true;
        });
    } else {
        // Every field is kept: there is a column for each position of the longest record, and a
        // record without a column's field gives an empty string there, so that the items of
        // every column stay in row order.
        std::size_t width = columns.size();
        // The first pass sets width to the longest record's field count, never below the column
        // count: with 3 columns and a 5-field record, positions 3 and 4 get arrays too.
        ok = EachRecord(rowLimit, [&](std::vector<std::u16string>& fields) {
            width = std::max(width, fields.size());
            return true;
        });
        bool firstColumn = true;
        // A failed pass still closes its array below before the loop stops.
        for (std::size_t k = 0; k < width && ok; ++k) {
            if (k < columns.size() && columns[k].excluded)
                continue;
            out += firstColumn ? u"\t[\n" : u",\n\t[\n";
            firstColumn = false;
            bool firstValue = true;
            ok = EachRecord(rowLimit, [&](std::vector<std::u16string>& fields) {
                out += firstValue ? u"\t\t" : u",\n\t\t";
                firstValue = false;
                // A shorter record gives an empty string here, so item i of every column comes
                // from row i.
                AppendQuoted(k < fields.size() ? std::u16string_view(fields[k]) : std::u16string_view(), out);
                Flush(out, output, false);
                return true;
            });
            out += u"\n\t]";
        }
    }
    // With no records the output is an empty array with one blank line inside.
    out += u"\n]\n";
    Flush(out, output, true);
    return ok;
}
