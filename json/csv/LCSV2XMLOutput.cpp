#include "json/csv/LCSV2XMLOutput.h"

#include "engine/util/LMemChunkBuffer.h"
#include "engine/xml/XMLEscape.h"
#include "json/csv/LCSVColumnNames.h"
#include "json/csv/LCSVReader.h"

namespace {

// Content with both quote characters as entities, the carriage return as &#xD; (a reader would
// turn it into a line feed), and what XML 1.0 cannot hold as U+FFFD; C1 controls stay raw.
constexpr LXMLEscape kFieldRules{.m_newlines = LXMLNewlines::References,
                                 .m_c0Controls = LXMLControls::Replaced,
                                 .m_c1Controls = LXMLControls::Kept,
                                 .m_bothQuotes = true,
                                 .m_hex = true};

} // namespace

void EscapeCSVFieldForXML(std::u16string_view field, std::u16string& out) {
    // A doubled quote inside the field is one quote.
    std::size_t start = 0;
    for (std::size_t quote = field.find(u"\"\""); quote != std::u16string_view::npos;
         quote = field.find(u"\"\"", start)) {
        AppendEscapedXML(out, field.substr(start, quote + 1 - start), kFieldRules);
        start = quote + 2;
    }
    AppendEscapedXML(out, field.substr(start), kFieldRules);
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
