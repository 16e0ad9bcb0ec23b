// The text of a JSON operation: the text given, or else the file read whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Files of more bytes than this are not read by the JSON operations.
constexpr std::uint32_t kJSONFileSizeLimit = 500000000;

// Reads the file with encoding detection and the size limit; false when it cannot be read.
bool ReadJSONFileText(std::u16string_view path, std::u16string& text);
