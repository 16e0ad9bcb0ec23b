// The options of the JSON to CSV conversion, held by the JSON to CSV task and edited in place by
// its dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/util/TextFiles.h"
#include "json/csv/LCSVColumn.h"
#include "json/csv/LCSVReader.h"

class LJSON2CSVOptions {
public:
    bool m_flag = true;                       // carried along; no conversion step reads it
    std::u16string m_startPointer;            // the container whose child objects are the rows ("/": the top)
    std::u16string m_nameFilter;              // when set, only rows of this name (case ignored)
    bool m_includeChildren = false;           // also the values nested in the rows, named by their pointers
    std::u16string m_text;                    // carried along; no conversion step reads it
    std::vector<LCSVColumn> m_columns;        // the names written, in order
    std::int32_t m_separator = kCSVSemicolon; // 0 ";", 1 ",", other values tab
    bool m_headerRow = false;
    LTextEncoding m_encoding = kEncodingAscii; // of the file the task writes
};
