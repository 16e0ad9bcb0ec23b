// The nine colours every grid view draws with: process-wide, taken from the colour table at
// start-up and when the Options dialog changes them. Colours are 0x00BBGGRR.
#pragma once

#include <cstdint>

class LColorTable;

struct LGridColors {
    std::uint32_t object = 0xFACE87;
    std::uint32_t objectFrame = 0xCF8054;
    std::uint32_t array = 0xDDA0DD;
    std::uint32_t arrayFrame = 0xDB2BDB;
    std::uint32_t valueLight = 0xE1E1E1;
    std::uint32_t valueDark = 0xCDCDCD;
    std::uint32_t nameText = 0x000000;
    std::uint32_t valueText = 0x000000;
    std::uint32_t selection = 0x000000;
};

// The colours in use (GUI thread).
LGridColors& GetGridColors();
// Takes the colours of the tags "color_grid_object" ... "color_grid_selection" from the table;
// a tag the table lacks leaves its colour as it is.
void ApplyGridColors(const LColorTable& table);
