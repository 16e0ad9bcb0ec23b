#include "json/csv/LCSV2XMLOutput.h"

#include <unordered_set>

#include "engine/util/LMemChunkBuffer.h"
#include "json/convert/JSONToXML.h"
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
    if (m_layout != kCSVLayoutObjectPerRow || !m_reader)
        return false;
    // Element names are made valid here each time; the reader's names stay as they are.
    const std::vector<LCSVColumn>& columns = m_reader->GetColumns();
    std::vector<std::u16string> startTags(columns.size()), endTags(columns.size());
    std::vector<bool> written(columns.size(), false);
    std::unordered_set<std::u16string> taken; // element names of the columns
    for (std::size_t k = 0; k < columns.size(); ++k) {
        bool blank = true;
        for (char16_t c : columns[k].name)
            blank = blank && (c == u'"' || c == u' ');
        written[k] = !columns[k].excluded && !blank;
        const std::u16string name = MakeValidXMLName(columns[k].name);
        startTags[k] = u"<" + name + u">";
        endTags[k] = u"</" + name + u">";
        taken.insert(name);
    }
    std::u16string out = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rows>\n";
    bool firstRecord = true;
    const bool ok = EachRecord(rowLimit, [&](std::vector<std::u16string>& fields) {
        out += firstRecord ? u"\t<row>\n" : u"\n\t<row>\n";
        firstRecord = false;
        bool firstValue = true;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            if (k >= written.size()) {
                // A field beyond the named columns is kept under a name no column has.
                const std::u16string name =
                    MakeValidXMLName(LCSVReader::ExtraColumnName(k, [&](const std::u16string& candidate) {
                        return taken.count(MakeValidXMLName(candidate)) != 0;
                    }));
                taken.insert(name);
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
