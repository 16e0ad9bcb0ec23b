// CSV records as XML: a `rows` element with a `row` element per record, whose children are
// named by the columns and hold the fields; every column has an element name of its own
// (LCSVColumnNames: a column without a name, or a field beyond the named columns, is named by its
// position, Column3).
#pragma once

#include <string>
#include <string_view>

#include "json/csv/LCSV2JSONOutput.h"

class LCSV2XMLOutput : public LCSV2JSONOutput {
public:
    explicit LCSV2XMLOutput(LCSVReader* reader) : LCSV2JSONOutput(reader, kCSVOutputXML) {}

    // Layout 0 only.
    bool Write(std::int32_t rowLimit, LMemChunkBuffer* output) override;
};

// A field's text as XML character data: markup characters as entities, a doubled quote as one,
// CR as a character reference (so that it survives parsing), and characters XML 1.0 does not
// allow as U+FFFD.
void EscapeCSVFieldForXML(std::u16string_view field, std::u16string& out);
