// One column of a CSV import, also a column of the JSON to CSV options.
#pragma once

#include <cstdint>
#include <string>

struct LCSVColumn {
    std::u16string name;
    bool excluded = false;  // left out of the output
    std::int32_t value = 0; // carried along; nothing reads it
};
