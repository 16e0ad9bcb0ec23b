// The text of a JSON operation: the text given, or else the file read whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct LInvalidBytes;

// Files of more bytes than this are not read by the JSON operations.
constexpr std::uint32_t kJSONFileSizeLimit = 500000000;

// Reads the file with encoding detection and the size limit; false when it cannot be read, or
// when bytes of it form no character (errorText names the first such sequence and its line and
// column; invalid, when given, holds them).
bool ReadJSONFileText(std::u16string_view path, std::u16string& text, std::u16string& errorText,
                      LInvalidBytes* invalid = nullptr);
