// Colours stored in settings and used by the lexers are 0x00BBGGRR.
#pragma once

#include <cstdint>

#include <wx/colour.h>

inline wxColour FromColorRef(std::uint32_t bgr) {
    return wxColour(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}
