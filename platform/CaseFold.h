// Case rules for names users type (registry names, file extensions, path texts): the same
// whatever the process locale. ASCII goes by table, the rest of the Basic Multilingual Plane by
// the C.UTF-8 locale's mapping; surrogates and characters whose other case lies outside the
// plane stay as they are. Protocol and markup names use the ASCII-only helpers of AsciiText.h.
#pragma once

#include <string>
#include <string_view>

namespace qv {

char16_t LowerCase(char16_t c);
char16_t UpperCase(char16_t c);
void MakeLowerCase(std::u16string& text);
// Compares by upper case, as Windows compares names.
bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b);

} // namespace qv
