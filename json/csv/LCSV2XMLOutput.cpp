#include "json/csv/LCSV2XMLOutput.h"

#include "engine/util/LMemChunkBuffer.h"
#include "json/csv/LCSVColumnNames.h"
#include "json/csv/LCSVReader.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

void EscapeCSVFieldForXML(std::u16string_view field, std::u16string& out) {
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char16_t c = field[i];
        switch (c) {
        case u'&':
            out += u"&amp;";
            break;
        case u'"':
            if (i + 1 < field.size() && field[i + 1] == u'"')
                ++i;
            out += u"&quot;";
            break;
        case u'\'':
            out += u"&apos;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'\r':
            out += u"&#xD;";
            break;
        case u'\t':
        case u'\n':
            out += c;
            break;
        default:
            if (IsHighSurrogate(c) && i + 1 < field.size() && IsLowSurrogate(field[i + 1])) {
                out += c;
                out += field[++i];
            } else if (c < 0x20 || IsHighSurrogate(c) || IsLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
                out += kReplacement;
            } else {
                out += c;
            }
        }
    }
}

bool LCSV2XMLOutput::Write(std::int32_t rowLimit, LMemChunkBuffer* output) {
    if (!output)
        return false;
    output->Clear();
    m_notes.clear();
    if (m_layout != kCSVLayoutObjectPerRow || !m_reader)
        return false;
    // Element names are made here each time, one of its own for every column (a field beyond
    // them too); the reader's names stay as they are.
    const std::vector<LCSVColumn>& columns = m_reader->GetColumns();
    LCSVColumnNames naming(columns, true);
    m_notes = naming.GetNotes();
    std::vector<std::u16string> startTags(columns.size()), endTags(columns.size());
    std::vector<bool> written(columns.size(), false);
    for (std::size_t k = 0; k < columns.size(); ++k) {
        written[k] = !columns[k].excluded;
        startTags[k] = u"<" + naming.Name(k) + u">";
        endTags[k] = u"</" + naming.Name(k) + u">";
    }
    std::u16string out = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rows>\n";
    bool firstRecord = true;
    const bool ok = EachRecord(rowLimit, [&](std::vector<std::u16string>& fields) {
        out += firstRecord ? u"\t<row>\n" : u"\n\t<row>\n";
        firstRecord = false;
        bool firstValue = true;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            while (k >= written.size()) {
                const std::u16string& name = naming.Name(written.size());
                startTags.push_back(u"<" + name + u">");
                endTags.push_back(u"</" + name + u">");
                written.push_back(true);
            }
            if (!written[k])
                continue;
            out += firstValue ? u"\t\t" : u"\n\t\t";
            firstValue = false;
            out += startTags[k];
            EscapeCSVFieldForXML(fields[k], out);
            out += endTags[k];
        }
        out += u"\n\t</row>";
        Flush(out, output, false);
        return true;
    });
    out += u"\n</rows>\n";
    Flush(out, output, true);
    return ok;
}
