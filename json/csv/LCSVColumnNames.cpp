#include "json/csv/LCSVColumnNames.h"

#include "platform/MessageTemplate.h"
#include "platform/Utf.h"
#include "json/convert/JSONToXML.h"
#include "json/csv/LCSVReader.h"

namespace {

bool IsBlank(std::u16string_view name) {
    for (const char16_t c : name)
        if (c != u' ' && c != u'"' && c != u'\t')
            return false;
    return true;
}

} // namespace

std::u16string LCSVColumnNames::OutputForm(std::u16string_view name, bool xml) {
    if (IsBlank(name))
        return {};
    std::u16string bare;
    for (const char16_t c : name)
        if (c != u'"')
            bare += c;
    if (!xml)
        return bare;
    // A prefix would need a namespace declaration the output does not have.
    for (char16_t& c : bare)
        if (c == u':')
            c = u'_';
    return MakeValidXMLName(bare);
}

LCSVColumnNames::LCSVColumnNames(const std::vector<LCSVColumn>& columns, bool xml) : m_xml(xml) {
    // The names first, each for the first column that has it, in column order: the header's,
    // and a position's name for a column named by its position (no header row, or a header
    // giving the column that very name, which is then its own).
    const std::size_t count = columns.size();
    std::vector<std::u16string> forms(count);
    std::vector<bool> byPosition(count, false), own(count, false);
    for (std::size_t k = 0; k < count; ++k) {
        byPosition[k] = columns[k].name == LCSVReader::DefaultColumnName(k);
        if (!byPosition[k])
            forms[k] = OutputForm(columns[k].name, xml);
        const std::u16string claim =
            byPosition[k] ? OutputForm(LCSVReader::DefaultColumnName(k), xml) : forms[k];
        own[k] = !claim.empty() && m_taken.insert(claim).second;
    }
    m_names.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        const std::u16string stand = OutputForm(LCSVReader::DefaultColumnName(k), xml);
        const bool unnamed = forms[k].empty();
        m_names[k] = own[k] ? (unnamed ? stand : forms[k]) : TakeFree(unnamed ? stand : forms[k]);
        // What the column would be written as had its name been free (a JSON name loses its
        // quotes, as it always has).
        const std::u16string expected = byPosition[k] ? stand : xml ? columns[k].name : forms[k];
        if (m_names[k] == expected || columns[k].excluded)
            continue;
        std::u16string reason;
        if (unnamed && !byPosition[k]) {
            reason = u"its header is empty";
        } else {
            if (xml && !byPosition[k] && forms[k] != columns[k].name)
                reason = qv::FillTemplate(u"\"%s\" is no XML element name", {columns[k].name});
            if (!own[k])
                reason += (reason.empty() ? u"" : u", and ") +
                          qv::FillTemplate(u"another column is named \"%s\"", {unnamed ? stand : forms[k]});
        }
        m_notes.push_back(qv::FillTemplate(u"Column %d is written as \"%s\": %s.",
                                           {qv::U16(std::to_string(k + 1)), m_names[k], reason}));
    }
}

std::u16string LCSVColumnNames::TakeFree(const std::u16string& name) {
    if (m_taken.insert(name).second)
        return name;
    for (std::size_t n = 1;; ++n) {
        std::u16string other = name + u"." + qv::U16(std::to_string(n));
        if (m_taken.insert(other).second)
            return other;
    }
}

const std::u16string& LCSVColumnNames::Name(std::size_t position) {
    while (m_names.size() <= position)
        m_names.push_back(TakeFree(OutputForm(LCSVReader::DefaultColumnName(m_names.size()), m_xml)));
    return m_names[position];
}
