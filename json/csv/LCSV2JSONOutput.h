// CSV records as JSON: an object per row (layout 0, named by the columns), an array per row
// (layout 1) or an array per column (layout 2). Every value is a JSON string. No field is left
// out: every column has a member name of its own (LCSVColumnNames: a column without a name, or a
// field beyond the named columns, is named by its position, "Column 3"), and in an array per
// column a record without that column's field gives an empty string.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "json/csv/LCSV2OutputBase.h"

constexpr std::int32_t kCSVLayoutObjectPerRow = 0;
constexpr std::int32_t kCSVLayoutArrayPerRow = 1;
constexpr std::int32_t kCSVLayoutArrayPerColumn = 2;

class LCSV2JSONOutput : public LCSV2OutputBase {
public:
    explicit LCSV2JSONOutput(LCSVReader* reader) : LCSV2OutputBase(reader, kCSVOutputJSON) {}

    bool Write(std::int32_t rowLimit, LMemChunkBuffer* output) override;

    std::int32_t m_layout = kCSVLayoutObjectPerRow;

protected:
    LCSV2JSONOutput(LCSVReader* reader, std::int32_t kind) : LCSV2OutputBase(reader, kind) {}

    // Calls take for each record of a pass from the start (the header record skipped, the row
    // limit counting it); take answers false to end the pass. False when the reader failed.
    bool EachRecord(std::int32_t rowLimit, const std::function<bool(std::vector<std::u16string>&)>& take);
    // Appends to pending and moves it to the output when it grows large.
    void Flush(std::u16string& pending, LMemChunkBuffer* output, bool all);
};

// A field's text inside a JSON string: a doubled quote (as a quoted CSV field holds it) or a
// lone one becomes \", a backslash \\, and every control character an escape.
void EscapeCSVFieldForJSON(std::u16string_view field, std::u16string& out);
