// Message templates in the printf style of the program's own texts: each "%s" or "%d" takes
// the next argument, already as text (numbers in decimal).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace qv {

// Placeholders beyond the arguments are left out; an argument is never read as a template, so
// outside text (a path, a parser's message) can be passed safely.
std::u16string FillTemplate(std::u16string_view templ, std::initializer_list<std::u16string_view> args);

} // namespace qv
