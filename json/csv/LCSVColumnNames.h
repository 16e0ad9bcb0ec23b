// The names a CSV import writes for its columns: every column gets a name that no other column
// has and that the output takes as it stands (a JSON member name, or an XML element name without
// a prefix). A column whose header is empty (or only spaces and quotes) gets its position's
// name ("Column 2"), as does a field beyond the header; a name the header gives twice keeps it
// for its first column and the others get the first free of "a.1", "a.2", ...; for XML a name
// that is no element name loses the characters that cannot stand in one, a colon becoming "_".
// The header's names come first: a stand-in never takes a name the header gives. Each column of
// the header written under another name than its header's is told in a note.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "json/csv/LCSVColumn.h"

class LCSVColumnNames {
public:
    // The columns as the reader holds them; xml: element names.
    LCSVColumnNames(const std::vector<LCSVColumn>& columns, bool xml);

    // The name of the column at the 0-based position; a position past the header is named on
    // first ask, after every position before it.
    const std::u16string& Name(std::size_t position);
    // One line for each column of the header, not excluded, written under another name than the
    // header's (or than its position's), in order.
    const std::vector<std::u16string>& GetNotes() const { return m_notes; }

    // A name in the form the output takes: the double quotes removed; for XML an element name
    // without a prefix. Empty when nothing but spaces and quotes is left.
    static std::u16string OutputForm(std::u16string_view name, bool xml);

private:
    // The first of name, name.1, name.2, ... that no column has taken; it is taken then.
    std::u16string TakeFree(const std::u16string& name);

    bool m_xml;
    std::vector<std::u16string> m_names;
    std::unordered_set<std::u16string> m_taken;
    std::vector<std::u16string> m_notes;
};
