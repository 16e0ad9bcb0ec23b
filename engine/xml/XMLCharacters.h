// Characters that an XML 1.0 document can hold.
#pragma once

#include <string>
#include <string_view>

// The text with every character XML 1.0 forbids (C0 controls but tab, line feed and carriage
// return; unpaired surrogates; U+FFFE and U+FFFF) replaced by U+FFFD, so that outside text such
// as a file name cannot make a whole document unwritable.
std::u16string ReplaceNonXML10Chars(std::u16string_view text);
