/*
 * Maps UTF-16 code units between cases the same way under any process locale: ASCII by arithmetic,
 * other units through one C.UTF-8 locale made on first use. Comparing while ignoring case maps
 * both sides to upper case, unit by unit, so texts of different lengths never match.
 */
#include "platform/CaseFold.h"

#include <cwctype>

#include <locale.h>

#include "platform/AsciiText.h"

namespace qv {

namespace {

// A fixed locale, so that matching does not depend on the one the process runs under.
locale_t Utf8Locale() {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return utf8;
}

// A surrogate half or a missing locale leaves c as it is, and so does a mapping outside the plane,
// which one unit cannot hold.
template <wint_t (*Map)(wint_t, locale_t)> char16_t MapCase(char16_t c) {
    if (c >= 0xD800 && c <= 0xDFFF)
        return c;
    const locale_t utf8 = Utf8Locale();
    if (!utf8)
        return c;
    const wint_t mapped = Map(static_cast<wint_t>(c), utf8);
    return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : c;
}

} // namespace

char16_t LowerCase(char16_t c) {
    return c < 0x80 ? AsciiToLower(c) : MapCase<towlower_l>(c);
}

char16_t UpperCase(char16_t c) {
    if (c < 0x80)
        return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
    return MapCase<towupper_l>(c);
}

void MakeLowerCase(std::u16string& text) {
    for (char16_t& c : text)
        c = LowerCase(c);
}

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && UpperCase(a[i]) != UpperCase(b[i]))
            return false;
    return true;
}

} // namespace qv
