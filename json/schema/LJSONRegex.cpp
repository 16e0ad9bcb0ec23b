#define PCRE2_CODE_UNIT_WIDTH 16
#include "json/schema/LJSONRegex.h"

#include <pcre2.h>
#include <re2/re2.h>
#include <re2/set.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/AsciiText.h"
#include "platform/Utf.h"

namespace {

// ECMAScript's white space and line terminators beyond ASCII (\uhhhh: the escape PCRE2_ALT_BSUX reads).
constexpr std::u16string_view kJsSpaceExtra =
    u"\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000\\ufeff";

// Bounds on one match: a catastrophic backtracking pattern stops with an error.
constexpr uint32_t kMatchLimit = 5'000'000;
constexpr uint32_t kDepthLimit = 100'000;
constexpr uint32_t kHeapLimitKiB = 64 * 1024;
// Steps a search takes free of a check's budget: a few, and a few per code unit of its subject.
constexpr uint64_t kFreeMatchSteps = 1000;
constexpr uint64_t kFreeMatchStepsPerUnit = 16;

pcre2_code* Code(void* p) {
    return static_cast<pcre2_code*>(p);
}

// ECMAScript's white space and line terminators, as RE2 class items.
constexpr const char* kRe2Space =
    "\\t\\n\\x0b\\f\\r "
    "\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}";
constexpr int64_t kRe2Memory = 8 << 20;

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendCodePoint(std::string& out, char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\x{%X}", static_cast<unsigned>(c));
    out += buffer;
}

bool IsHex(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool HasSurrogate(std::u16string_view text) {
    for (char16_t c : text)
        if (c >= 0xD800 && c <= 0xDFFF)
            return true;
    return false;
}

bool IsHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Whether every surrogate in the text is half of a pair (the text is well-formed UTF-16).
bool IsWellFormed(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
            ++i;
        else if (text[i] >= 0xD800 && text[i] <= 0xDFFF)
            return false;
    }
    return true;
}

// The code point at text[i] (a surrogate pair read as one); i moves to its last unit.
char32_t CodePointAt(std::u16string_view text, std::size_t& i) {
    const char32_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
        ++i;
        return 0x10000 + ((c - 0xD800) << 10) + (text[i] - 0xDC00);
    }
    return c;
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

// Four hex digits at p[i], or -1.
long Hex4(std::u16string_view p, std::size_t i) {
    if (i + 4 > p.size())
        return -1;
    long v = 0;
    for (std::size_t k = i; k < i + 4; ++k) {
        if (qv::HexDigitValue(p[k]) < 0)
            return -1;
        v = v * 16 + qv::HexDigitValue(p[k]);
    }
    return v;
}

// In unicode mode, reads "\u{h...}", "\uHHHH" or a surrogate pair "\uHHHH\uHHHH" at p[i] (the
// backslash). Returns the characters read, or 0 with a message.
std::size_t ReadUnicodeEscape(std::u16string_view p, std::size_t i, char32_t& code, std::u16string& error) {
    if (i + 2 < p.size() && p[i + 2] == u'{') {
        char32_t v = 0;
        std::size_t k = i + 3;
        for (; k < p.size() && qv::HexDigitValue(p[k]) >= 0; ++k) {
            v = v * 16 + static_cast<char32_t>(qv::HexDigitValue(p[k]));
            if (v > 0x10FFFF)
                break;
        }
        if (k == i + 3 || k >= p.size() || p[k] != u'}' || v > 0x10FFFF) {
            error = u"invalid \\u{...} escape";
            return 0;
        }
        if (v >= 0xD800 && v <= 0xDFFF) {
            error = u"a lone surrogate escape is not supported";
            return 0;
        }
        code = v;
        return k - i + 1;
    }
    const long v = Hex4(p, i + 2);
    if (v < 0) {
        error = u"\\u needs four hex digits";
        return 0;
    }
    code = static_cast<char32_t>(v);
    if (IsHighSurrogate(code) && i + 7 < p.size() && p[i + 6] == u'\\' && p[i + 7] == u'u') {
        const long low = Hex4(p, i + 8);
        if (low >= 0 && IsLowSurrogate(static_cast<char32_t>(low))) {
            code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
            return 12;
        }
    }
    if (code >= 0xD800 && code <= 0xDFFF) {
        error = u"a lone surrogate escape is not supported";
        return 0;
    }
    return 6;
}

// A braced quantifier at p[i] ('{'): "{n}", "{n,}" or "{n,m}" with decimal digits and nothing
// else. Returns its length, or 0 when the brace is a literal character (as ECMAScript reads any
// other "{" without the "u" flag: "{,5}", "{ 2}", "{b}"). outOfOrder is set for "{n,m}" with m < n;
// text, where given, gets the quantifier without leading zeros (RE2 reads "{01}" as literal text).
std::size_t BracedQuantifier(std::u16string_view p, std::size_t i, bool& outOfOrder,
                             std::u16string* text = nullptr) {
    auto digits = [&](std::size_t& k, std::u16string& value) {
        const std::size_t start = k;
        while (k < p.size() && p[k] >= u'0' && p[k] <= u'9')
            ++k;
        value.assign(p.substr(start, k - start));
        // Without leading zeros the longer number is the larger, whatever its size.
        const std::size_t zeros = std::min(value.find_first_not_of(u'0'), value.size() - 1);
        value.erase(0, zeros);
        return k > start;
    };
    outOfOrder = false;
    std::size_t k = i + 1;
    std::u16string min, max;
    if (!digits(k, min) || k >= p.size())
        return 0;
    bool range = false;
    if (p[k] == u',') {
        range = true;
        if (++k >= p.size())
            return 0;
        if (p[k] != u'}' && (!digits(k, max) || k >= p.size()))
            return 0;
    }
    if (p[k] != u'}')
        return 0;
    outOfOrder = !max.empty() && (max.size() < min.size() || (max.size() == min.size() && max < min));
    if (text)
        *text = u'{' + min + (range ? u"," : u"") + max + u'}';
    return k - i + 1;
}

// The length of the escape at p[i] (the backslash) as one term: in unicode mode "\u{...}",
// "\p{...}" and "\P{...}" run to their closing brace (the escape's own reader checks them).
std::size_t EscapeLength(std::u16string_view p, std::size_t i, bool unicode) {
    if (i + 1 >= p.size())
        return 1;
    const char16_t e = p[i + 1];
    if (unicode && (e == u'u' || e == u'p' || e == u'P') && i + 2 < p.size() && p[i + 2] == u'{') {
        const std::size_t close = p.find(u'}', i + 3);
        return close == std::u16string_view::npos ? p.size() - i : close - i + 1;
    }
    return 2;
}

// Where ECMAScript allows a quantifier: after an atom (a character, class, escape or group,
// look-aheads included), not after an assertion, "(" or "|", nor after another quantifier
// (ECMAScript has no possessive "a++" and no "a{2}{3}"; only "?" makes one lazy). A "{" that
// is no braced quantifier and a lone "}" are literal atoms. Both translations rely on this check.
bool CheckQuantifiers(std::u16string_view p, bool unicode, std::u16string& why) {
    enum class Before { Nothing, Atom, Quantifier, Lazy } before = Before::Nothing;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char16_t c = p[i];
        std::size_t quantifier = 0;
        bool outOfOrder = false;
        if (c == u'*' || c == u'+' || c == u'?')
            quantifier = 1;
        else if (c == u'{')
            quantifier = BracedQuantifier(p, i, outOfOrder);
        if (quantifier) {
            if (outOfOrder) {
                why = u"numbers out of order in {} quantifier";
                return false;
            }
            if (before == Before::Quantifier && c == u'?') {
                before = Before::Lazy;
            } else if (before == Before::Atom) {
                before = Before::Quantifier;
            } else {
                why = before == Before::Nothing ? u"quantifier does not follow a repeatable item"
                                                : u"a quantifier cannot follow another quantifier";
                return false;
            }
            i += quantifier - 1;
            continue;
        }
        switch (c) {
        case u'\\': {
            const char16_t e = i + 1 < p.size() ? p[i + 1] : u'\\';
            before = e == u'b' || e == u'B' ? Before::Nothing : Before::Atom;
            i += EscapeLength(p, i, unicode) - 1;
            break;
        }
        case u'[':
            // To the first unescaped "]": "[]" and "[^]" are classes of their own in ECMAScript.
            for (++i; i < p.size() && p[i] != u']'; ++i)
                if (p[i] == u'\\')
                    i += EscapeLength(p, i, unicode) - 1;
            before = Before::Atom;
            break;
        case u'(':
        case u'|':
        case u'^':
        case u'$':
            before = Before::Nothing;
            if (c == u'(' && i + 2 < p.size() && p[i + 1] == u'?')
                i += 2; // "(?:", "(?=", "(?!": the other forms are refused by the translation
            break;
        default:
            before = Before::Atom; // ")", a literal "{", "}" or "]", any other character
        }
    }
    return true;
}

// A group name of ECMAScript's "(?<name>" at p[i] (the first character of the name): its length
// up to the ">", 0 when it is no identifier or does not end.
std::size_t GroupNameLength(std::u16string_view p, std::size_t i) {
    auto start = [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'$' || c >= 0x80;
    };
    if (i >= p.size() || !start(p[i]))
        return 0;
    std::size_t n = 1;
    while (i + n < p.size() && (start(p[i + n]) || (p[i + n] >= u'0' && p[i + n] <= u'9')))
        ++n;
    return i + n < p.size() && p[i + n] == u'>' ? n : 0;
}

// The capturing groups of the pattern ("(" without "?", and "(?<name>", outside classes and
// escapes) counted, those with names listed with their numbers; false when a name is given twice
// or a "(?<" starts neither a name nor a look-behind.
bool ScanGroups(std::u16string_view p, bool unicode, std::size_t& groups,
                std::vector<std::pair<std::u16string, std::size_t>>& names) {
    groups = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] == u'\\') {
            i += EscapeLength(p, i, unicode) - 1;
        } else if (p[i] == u'[') {
            for (++i; i < p.size() && p[i] != u']'; ++i)
                if (p[i] == u'\\')
                    i += EscapeLength(p, i, unicode) - 1;
        } else if (p[i] == u'(' && (i + 1 >= p.size() || p[i + 1] != u'?')) {
            ++groups;
        } else if (p[i] == u'(' && i + 2 < p.size() && p[i + 2] == u'<' && i + 3 < p.size() &&
                   p[i + 3] != u'=' && p[i + 3] != u'!') {
            const std::size_t n = GroupNameLength(p, i + 3);
            if (!n)
                return false;
            std::u16string name(p.substr(i + 3, n));
            for (const auto& known : names)
                if (known.first == name)
                    return false;
            names.emplace_back(std::move(name), ++groups);
        }
    }
    return true;
}

// Whether p[i] (in a class) starts a class escape that stands for a set ("\d", "\w", "\s" and
// their complements): without the "u" flag a "-" beside one is a literal.
bool IsClassEscape(std::u16string_view p, std::size_t i) {
    if (i + 1 >= p.size() || p[i] != u'\\')
        return false;
    const char16_t e = p[i + 1];
    return e == u'd' || e == u'D' || e == u'w' || e == u'W' || e == u's' || e == u'S';
}

// A "-" in a class at p[i] that ECMAScript without the "u" flag reads as itself because a class
// escape stands on one side of it ("[\w-.]", "[a-\d]").
bool LiteralDashBesideClassEscape(std::u16string_view p, std::size_t i, bool afterClassEscape) {
    if (p[i] != u'-' || i + 1 >= p.size() || p[i + 1] == u']')
        return false;
    return afterClassEscape || IsClassEscape(p, i + 1);
}

// ECMAScript's escapes of a letter; any other letter escaped is the letter itself.
bool IsLetterEscape(char16_t e) {
    return std::u16string_view(u"dDwWsSbBfnrtvcxuk").find(e) != std::u16string_view::npos;
}

// A "\" and digits at p[i] (the first digit) that name no group, or stand in a class: without
// the "u" flag an octal escape of up to three digits ("\101" is "A", "\47" then "7"), and "\8"
// and "\9" the digits themselves. Appends the character as PCRE2 reads it; returns the digits read.
std::size_t LegacyOctalEscape(std::u16string_view p, std::size_t i, std::u16string& out) {
    auto octal = [&](std::size_t k) { return k < p.size() && p[k] >= u'0' && p[k] <= u'7'; };
    if (!octal(i)) {
        out += p[i]; // "8" or "9"
        return 1;
    }
    std::size_t n = 1;
    if (octal(i + 1))
        n = p[i] <= u'3' && octal(i + 2) ? 3 : 2;
    unsigned value = 0;
    for (std::size_t k = i; k < i + n; ++k)
        value = value * 8 + (p[k] - u'0');
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\x%02x", value);
    out.append(buffer, buffer + 4);
    return n;
}

struct PropertyAlias {
    const char* alias;
    const char* name;
};

// General_Category values with every alias ECMAScript accepts (PropertyValueAliases).
// clang-format off
constexpr PropertyAlias kCategories[] = {
    {"C", "C"}, {"Other", "C"}, {"Cc", "Cc"}, {"Control", "Cc"}, {"cntrl", "Cc"}, {"Cf", "Cf"},
    {"Format", "Cf"}, {"Cn", "Cn"}, {"Unassigned", "Cn"}, {"Co", "Co"}, {"Private_Use", "Co"}, {"Cs", "Cs"},
    {"Surrogate", "Cs"}, {"L", "L"}, {"Letter", "L"}, {"LC", "LC"}, {"Cased_Letter", "LC"}, {"Ll", "Ll"},
    {"Lowercase_Letter", "Ll"}, {"Lm", "Lm"}, {"Modifier_Letter", "Lm"}, {"Lo", "Lo"}, {"Other_Letter", "Lo"},
    {"Lt", "Lt"}, {"Titlecase_Letter", "Lt"}, {"Lu", "Lu"}, {"Uppercase_Letter", "Lu"}, {"M", "M"},
    {"Mark", "M"}, {"Combining_Mark", "M"}, {"Mc", "Mc"}, {"Spacing_Mark", "Mc"}, {"Me", "Me"},
    {"Enclosing_Mark", "Me"}, {"Mn", "Mn"}, {"Nonspacing_Mark", "Mn"}, {"N", "N"}, {"Number", "N"},
    {"Nd", "Nd"}, {"Decimal_Number", "Nd"}, {"digit", "Nd"}, {"Nl", "Nl"}, {"Letter_Number", "Nl"},
    {"No", "No"}, {"Other_Number", "No"}, {"P", "P"}, {"Punctuation", "P"}, {"punct", "P"}, {"Pc", "Pc"},
    {"Connector_Punctuation", "Pc"}, {"Pd", "Pd"}, {"Dash_Punctuation", "Pd"}, {"Pe", "Pe"},
    {"Close_Punctuation", "Pe"}, {"Pf", "Pf"}, {"Final_Punctuation", "Pf"}, {"Pi", "Pi"},
    {"Initial_Punctuation", "Pi"}, {"Po", "Po"}, {"Other_Punctuation", "Po"}, {"Ps", "Ps"},
    {"Open_Punctuation", "Ps"}, {"S", "S"}, {"Symbol", "S"}, {"Sc", "Sc"}, {"Currency_Symbol", "Sc"},
    {"Sk", "Sk"}, {"Modifier_Symbol", "Sk"}, {"Sm", "Sm"}, {"Math_Symbol", "Sm"}, {"So", "So"},
    {"Other_Symbol", "So"}, {"Z", "Z"}, {"Separator", "Z"}, {"Zl", "Zl"}, {"Line_Separator", "Zl"},
    {"Zp", "Zp"}, {"Paragraph_Separator", "Zp"}, {"Zs", "Zs"}, {"Space_Separator", "Zs"},
};
// clang-format on

// Script values: four-letter alias (and the Qaac/Qaai ones) to long name (Unicode 14).
// clang-format off
constexpr PropertyAlias kScripts[] = {
    {"Adlm", "Adlam"}, {"Aghb", "Caucasian_Albanian"}, {"Ahom", "Ahom"}, {"Arab", "Arabic"},
    {"Armi", "Imperial_Aramaic"}, {"Armn", "Armenian"}, {"Avst", "Avestan"}, {"Bali", "Balinese"},
    {"Bamu", "Bamum"}, {"Bass", "Bassa_Vah"}, {"Batk", "Batak"}, {"Beng", "Bengali"}, {"Bhks", "Bhaiksuki"},
    {"Bopo", "Bopomofo"}, {"Brah", "Brahmi"}, {"Brai", "Braille"}, {"Bugi", "Buginese"}, {"Buhd", "Buhid"},
    {"Cakm", "Chakma"}, {"Cans", "Canadian_Aboriginal"}, {"Cari", "Carian"}, {"Cham", "Cham"},
    {"Cher", "Cherokee"}, {"Chrs", "Chorasmian"}, {"Copt", "Coptic"}, {"Qaac", "Coptic"},
    {"Cpmn", "Cypro_Minoan"}, {"Cprt", "Cypriot"}, {"Cyrl", "Cyrillic"}, {"Deva", "Devanagari"},
    {"Diak", "Dives_Akuru"}, {"Dogr", "Dogra"}, {"Dsrt", "Deseret"}, {"Dupl", "Duployan"},
    {"Egyp", "Egyptian_Hieroglyphs"}, {"Elba", "Elbasan"}, {"Elym", "Elymaic"}, {"Ethi", "Ethiopic"},
    {"Geor", "Georgian"}, {"Glag", "Glagolitic"}, {"Gong", "Gunjala_Gondi"}, {"Gonm", "Masaram_Gondi"},
    {"Goth", "Gothic"}, {"Gran", "Grantha"}, {"Grek", "Greek"}, {"Gujr", "Gujarati"}, {"Guru", "Gurmukhi"},
    {"Hang", "Hangul"}, {"Hani", "Han"}, {"Hano", "Hanunoo"}, {"Hatr", "Hatran"}, {"Hebr", "Hebrew"},
    {"Hira", "Hiragana"}, {"Hluw", "Anatolian_Hieroglyphs"}, {"Hmng", "Pahawh_Hmong"},
    {"Hmnp", "Nyiakeng_Puachue_Hmong"}, {"Hrkt", "Katakana_Or_Hiragana"}, {"Hung", "Old_Hungarian"},
    {"Ital", "Old_Italic"}, {"Java", "Javanese"}, {"Kali", "Kayah_Li"}, {"Kana", "Katakana"},
    {"Khar", "Kharoshthi"}, {"Khmr", "Khmer"}, {"Khoj", "Khojki"}, {"Kits", "Khitan_Small_Script"},
    {"Knda", "Kannada"}, {"Kthi", "Kaithi"}, {"Lana", "Tai_Tham"}, {"Laoo", "Lao"}, {"Latn", "Latin"},
    {"Lepc", "Lepcha"}, {"Limb", "Limbu"}, {"Lina", "Linear_A"}, {"Linb", "Linear_B"}, {"Lisu", "Lisu"},
    {"Lyci", "Lycian"}, {"Lydi", "Lydian"}, {"Mahj", "Mahajani"}, {"Maka", "Makasar"}, {"Mand", "Mandaic"},
    {"Mani", "Manichaean"}, {"Marc", "Marchen"}, {"Medf", "Medefaidrin"}, {"Mend", "Mende_Kikakui"},
    {"Merc", "Meroitic_Cursive"}, {"Mero", "Meroitic_Hieroglyphs"}, {"Mlym", "Malayalam"}, {"Modi", "Modi"},
    {"Mong", "Mongolian"}, {"Mroo", "Mro"}, {"Mtei", "Meetei_Mayek"}, {"Mult", "Multani"},
    {"Mymr", "Myanmar"}, {"Nand", "Nandinagari"}, {"Narb", "Old_North_Arabian"}, {"Nbat", "Nabataean"},
    {"Newa", "Newa"}, {"Nkoo", "Nko"}, {"Nshu", "Nushu"}, {"Ogam", "Ogham"}, {"Olck", "Ol_Chiki"},
    {"Orkh", "Old_Turkic"}, {"Orya", "Oriya"}, {"Osge", "Osage"}, {"Osma", "Osmanya"}, {"Ougr", "Old_Uyghur"},
    {"Palm", "Palmyrene"}, {"Pauc", "Pau_Cin_Hau"}, {"Perm", "Old_Permic"}, {"Phag", "Phags_Pa"},
    {"Phli", "Inscriptional_Pahlavi"}, {"Phlp", "Psalter_Pahlavi"}, {"Phnx", "Phoenician"}, {"Plrd", "Miao"},
    {"Prti", "Inscriptional_Parthian"}, {"Rjng", "Rejang"}, {"Rohg", "Hanifi_Rohingya"}, {"Runr", "Runic"},
    {"Samr", "Samaritan"}, {"Sarb", "Old_South_Arabian"}, {"Saur", "Saurashtra"}, {"Sgnw", "SignWriting"},
    {"Shaw", "Shavian"}, {"Shrd", "Sharada"}, {"Sidd", "Siddham"}, {"Sind", "Khudawadi"}, {"Sinh", "Sinhala"},
    {"Sogd", "Sogdian"}, {"Sogo", "Old_Sogdian"}, {"Sora", "Sora_Sompeng"}, {"Soyo", "Soyombo"},
    {"Sund", "Sundanese"}, {"Sylo", "Syloti_Nagri"}, {"Syrc", "Syriac"}, {"Tagb", "Tagbanwa"},
    {"Takr", "Takri"}, {"Tale", "Tai_Le"}, {"Talu", "New_Tai_Lue"}, {"Taml", "Tamil"}, {"Tang", "Tangut"},
    {"Tavt", "Tai_Viet"}, {"Telu", "Telugu"}, {"Tfng", "Tifinagh"}, {"Tglg", "Tagalog"}, {"Thaa", "Thaana"},
    {"Thai", "Thai"}, {"Tibt", "Tibetan"}, {"Tirh", "Tirhuta"}, {"Tnsa", "Tangsa"}, {"Toto", "Toto"},
    {"Ugar", "Ugaritic"}, {"Vaii", "Vai"}, {"Vith", "Vithkuqi"}, {"Wara", "Warang_Citi"}, {"Wcho", "Wancho"},
    {"Xpeo", "Old_Persian"}, {"Xsux", "Cuneiform"}, {"Yezi", "Yezidi"}, {"Yiii", "Yi"},
    {"Zanb", "Zanabazar_Square"}, {"Zinh", "Inherited"}, {"Qaai", "Inherited"}, {"Zyyy", "Common"},
    {"Zzzz", "Unknown"},
};
// clang-format on

const char* FindAlias(const PropertyAlias* table, std::size_t n, std::string_view name, bool longNames) {
    for (std::size_t k = 0; k < n; ++k)
        if (name == table[k].alias || (longNames && name == table[k].name))
            return table[k].name;
    return nullptr;
}

// Whether RE2 (and so the linear-time search) has the property; asked once per name.
bool RE2HasProperty(const std::string& name) {
    static std::mutex mutex;
    static std::unordered_map<std::string, bool> known;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = known.find(name);
    if (it != known.end())
        return it->second;
    RE2::Options options;
    options.set_log_errors(false);
    const bool has = RE2("\\p{" + name + "}", options).ok();
    known.emplace(name, has);
    return has;
}

// In unicode mode, reads "\p{...}" or "\P{...}" at p[i] (the backslash) and gives the name both
// engines use: a General_Category short name, a script's long name or "Any". Returns the
// characters read, or 0 with a message.
std::size_t ReadPropertyEscape(std::u16string_view p, std::size_t i, std::string& name,
                               std::u16string& error) {
    const std::size_t close = p.find(u'}', i + 2);
    if (i + 2 >= p.size() || p[i + 2] != u'{' || close == std::u16string_view::npos || close == i + 3) {
        error = u"\\p and \\P need a property name in braces";
        return 0;
    }
    const std::u16string_view body = p.substr(i + 3, close - i - 3);
    std::string text;
    for (char16_t c : body) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
              c == u'=')) {
            error = u"invalid Unicode property name";
            return 0;
        }
        text += static_cast<char>(c);
    }
    const std::u16string escape(p.substr(i, close - i + 1));
    const std::size_t eq = text.find('=');
    const char* found = nullptr;
    if (eq == std::string::npos) {
        found = FindAlias(kCategories, std::size(kCategories), text, false);
        if (!found && text == "Any")
            found = "Any";
    } else {
        const std::string property = text.substr(0, eq), value = text.substr(eq + 1);
        if (property == "General_Category" || property == "gc") {
            found = FindAlias(kCategories, std::size(kCategories), value, false);
        } else if (property == "Script" || property == "sc") {
            found = FindAlias(kScripts, std::size(kScripts), value, true);
        } else if (property == "Script_Extensions" || property == "scx") {
            error = u"Unicode property " + escape + u" is not supported (Script_Extensions)";
            return 0;
        }
    }
    if (!found) {
        error = u"Unicode property " + escape + u" is unknown or not supported";
        return 0;
    }
    if (!RE2HasProperty(found)) {
        error = u"Unicode property " + escape + u" is not supported";
        return 0;
    }
    name = found;
    return close - i + 1;
}
} // namespace

LJSONRegex::LJSONRegex() = default;

LJSONRegex::~LJSONRegex() {
    delete static_cast<RE2*>(m_re2);
    pcre2_match_data_free(static_cast<pcre2_match_data*>(m_matchData));
    pcre2_match_context_free(static_cast<pcre2_match_context*>(m_matchContext));
    pcre2_code_free(Code(m_code));
}

// Returns false for syntax that ECMAScript (edition 5, as the schema drafts mean it) does not
// have but PCRE2 would accept: group extensions other than (?: (?= (?!, possessive quantifiers
// (see CheckQuantifiers).
bool LJSONRegex::TranslatePattern(std::u16string_view p, std::u16string& out, bool unicode,
                                  std::u16string* why) {
    out.clear();
    std::u16string error;
    if (!CheckQuantifiers(p, unicode, error)) {
        if (why)
            *why = error;
        return false;
    }
    out.reserve(p.size() + 16);
    std::u16string quantifier;
    std::vector<std::pair<std::u16string, std::size_t>> names;
    std::size_t groups = 0;
    if (!ScanGroups(p, unicode, groups, names)) {
        if (why)
            *why = u"invalid or repeated group name";
        return false;
    }
    bool inClass = false;
    // In a class: the item before was a class escape ("\d", "\w", "\s", ...).
    bool afterClassEscape = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        char16_t c = p[i];
        const bool classEscapeBefore = afterClassEscape;
        afterClassEscape = inClass && IsClassEscape(p, i);
        if (c == u'\\' && i + 1 < p.size()) {
            char16_t e = p[i + 1];
            ++i;
            // "\k<name>": a back-reference by name. Without the "u" flag and without named
            // groups "\k" is the letter.
            if (e == u'k' && !inClass && (unicode || !names.empty())) {
                const std::size_t n = i + 1 < p.size() && p[i + 1] == u'<' ? GroupNameLength(p, i + 2) : 0;
                std::size_t number = 0;
                for (const auto& [name, index] : names)
                    if (n && p.substr(i + 2, n) == name)
                        number = index;
                if (!number) {
                    if (why)
                        *why = u"\\k names no group of the pattern";
                    return false;
                }
                out.append(u"(?:\\").append(qv::U16(std::to_string(number))).append(u")");
                i += n + 2;
                continue;
            }
            if (e >= u'1' && e <= u'9') {
                // A back-reference names a group of the pattern (forward ones too). Without the
                // "u" flag any other number, and every one in a class, is read as ECMAScript's
                // legacy escapes; with it they stay PCRE2's, which refuses a group the pattern
                // lacks as ECMAScript does. The group keeps a digit after it apart, and PCRE2's
                // JIT from failing "\1+" where group 1 is unset (it matches the empty text).
                std::size_t end = i, number = 0;
                for (; end < p.size() && p[end] >= u'0' && p[end] <= u'9'; ++end)
                    number = std::min<std::size_t>(number * 10 + (p[end] - u'0'), 1'000'000);
                if (!inClass && number <= groups) {
                    out.append(u"(?:\\").append(p.substr(i, end - i)).append(u")");
                    i = end - 1;
                    continue;
                }
                if (!unicode) {
                    i += LegacyOctalEscape(p, i, out) - 1;
                    continue;
                }
                // With the flag the legacy escapes are gone: a number that names no group is
                // an error.
                if (why)
                    *why = u"\\" + std::u16string(p.substr(i, end - i)) + u" names no group of the pattern";
                return false;
            }
            // With the flag "\0" is the NUL character, never the start of an octal escape.
            if (unicode && e == u'0' && i + 1 < p.size() && p[i + 1] >= u'0' && p[i + 1] <= u'9') {
                if (why)
                    *why = u"\\0 followed by a digit is not an escape";
                return false;
            }
            if (unicode && (e == u'p' || e == u'P')) {
                std::string name;
                const std::size_t n = ReadPropertyEscape(p, i - 1, name, error);
                if (!n) {
                    if (why)
                        *why = error;
                    return false;
                }
                out += u'\\';
                out += e;
                out += u'{';
                out.append(name.begin(), name.end());
                out += u'}';
                i += n - 2;
                continue;
            }
            if (unicode && e == u'u') {
                char32_t code = 0;
                const std::size_t n = ReadUnicodeEscape(p, i - 1, code, error);
                if (!n) {
                    if (why)
                        *why = error;
                    return false;
                }
                // A character that is no metacharacter: ASCII as an escape, the rest as itself.
                if (code < 0x80) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned>(code));
                    out.append(buffer, buffer + 4);
                } else {
                    AppendUtf16(out, code);
                }
                i += n - 2;
                continue;
            }
            switch (e) {
            case u's':
                if (inClass)
                    out.append(u"\\s").append(kJsSpaceExtra);
                else
                    out.append(u"[\\s").append(kJsSpaceExtra).append(u"]");
                break;
            case u'S':
                if (inClass)
                    out.append(u"\\S");
                else
                    out.append(u"[^\\s").append(kJsSpaceExtra).append(u"]");
                break;
            case u'v':
                out.append(u"\\x0b");
                break;
            case u'c': {
                // A control letter; in a class also a digit or "_". Any other "\c" is a backslash
                // followed by the letter c (so "\c{2}" repeats the c); PCRE2 takes any character.
                const char16_t l = i + 1 < p.size() ? p[i + 1] : u'\0';
                if ((l >= u'a' && l <= u'z') || (l >= u'A' && l <= u'Z') ||
                    (inClass && ((l >= u'0' && l <= u'9') || l == u'_'))) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned>(l % 32));
                    out.append(buffer, buffer + 4);
                    ++i;
                } else {
                    out.append(u"\\\\");
                    --i; // the "c" is read again as itself
                }
                break;
            }
            // Letters that PCRE2 gives a meaning and ECMAScript reads as themselves.
            case u'A':
            case u'C':
            case u'E':
            case u'G':
            case u'H':
            case u'K':
            case u'L':
            case u'N':
            case u'P':
            case u'Q':
            case u'R':
            case u'U':
            case u'X':
            case u'Z':
            case u'a':
            case u'e':
            case u'g':
            case u'h':
            case u'l':
            case u'o':
            case u'p':
            case u'z':
                out += e;
                break;
            default:
                // Any other letter escaped is the letter itself (PCRE2 refuses most of them), "\k"
                // too where no group has a name.
                if (((e >= u'a' && e <= u'z') || (e >= u'A' && e <= u'Z')) &&
                    (!IsLetterEscape(e) || e == u'k')) {
                    out += e;
                    break;
                }
                out += c;
                out += e;
            }
            continue;
        }
        if (inClass) {
            if (c == u']')
                inClass = false;
            if (!unicode && LiteralDashBesideClassEscape(p, i, classEscapeBefore))
                out += u'\\';
            out += c;
            continue;
        }
        switch (c) {
        case u'[':
            // PCRE2 drops a quantifier on the empty class, so that "[]?" matched nothing.
            if (i + 1 < p.size() && p[i + 1] == u']') {
                out.append(u"(?:[])");
                ++i;
                break;
            }
            inClass = true;
            out += c;
            if (i + 1 < p.size() && p[i + 1] == u'^') {
                out += u'^';
                ++i;
            }
            break;
        case u'.':
            out.append(u"[^\\n\\r\\u2028\\u2029]");
            break;
        case u'(':
            if (i + 1 < p.size() && p[i + 1] == u'?') {
                if (i + 3 < p.size() && p[i + 2] == u'<' && p[i + 3] != u'=' && p[i + 3] != u'!') {
                    // A named group: numbered as PCRE2 numbers it, its name read by "\k".
                    out += c;
                    i += 3 + GroupNameLength(p, i + 3);
                    break;
                }
                if (i + 2 >= p.size() ||
                    (p[i + 2] != u':' && p[i + 2] != u'=' && p[i + 2] != u'!' &&
                     !(p[i + 2] == u'<' && i + 3 < p.size() && (p[i + 3] == u'=' || p[i + 3] == u'!'))))
                    return false;
            }
            out += c;
            break;
        case u'{':
            // A literal brace is escaped: PCRE2 from 10.43 on reads "{,5}" and "{ 2}" as quantifiers.
            if (bool outOfOrder; const std::size_t n = BracedQuantifier(p, i, outOfOrder, &quantifier)) {
                out += quantifier;
                i += n - 1;
            } else {
                out.append(u"\\{");
            }
            break;
        case u'}':
            out.append(u"\\}");
            break;
        default:
            out += c;
        }
    }
    return true;
}

// Emits only what RE2 reads as ECMAScript does; anything else (back-references, look-around,
// control and octal escapes, "\b" in a class, surrogates) stays with PCRE2.
bool LJSONRegex::TranslateForRE2(std::u16string_view p, std::string& out, bool unicode) {
    out.clear();
    if (std::u16string why; !CheckQuantifiers(p, unicode, why))
        return false;
    std::u16string quantifier;
    // Without the "u" flag a surrogate is a character of its own, which UTF-8 cannot carry.
    if (unicode ? !IsWellFormed(p) : HasSurrogate(p))
        return false;
    bool inClass = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char16_t c = p[i];
        if (c == u'\\') {
            if (i + 1 >= p.size())
                return false;
            const char16_t e = p[++i];
            if (unicode && (e == u'p' || e == u'P')) {
                std::string name;
                std::u16string error;
                const std::size_t n = ReadPropertyEscape(p, i - 1, name, error);
                if (!n)
                    return false;
                out += '\\';
                out += static_cast<char>(e);
                out += '{' + name + '}';
                i += n - 2;
                continue;
            }
            if (unicode && e == u'u') {
                char32_t code = 0;
                std::u16string error;
                const std::size_t n = ReadUnicodeEscape(p, i - 1, code, error);
                if (!n)
                    return false;
                AppendCodePoint(out, code);
                i += n - 2;
                continue;
            }
            switch (e) {
            case u'd':
            case u'D':
            case u'w':
            case u'W':
            case u'f':
            case u'n':
            case u'r':
            case u't':
                out += '\\';
                out += static_cast<char>(e);
                break;
            case u'b':
            case u'B':
                if (inClass)
                    return false;
                out += '\\';
                out += static_cast<char>(e);
                break;
            case u'v':
                out += "\\x0b";
                break;
            case u's':
                out += inClass ? "" : "[";
                out += kRe2Space;
                out += inClass ? "" : "]";
                break;
            case u'S':
                if (inClass)
                    return false;
                out += "[^";
                out += kRe2Space;
                out += "]";
                break;
            case u'u':
                if (i + 4 >= p.size() + 0 || !IsHex(p[i + 1]) || !IsHex(p[i + 2]) || !IsHex(p[i + 3]) ||
                    !IsHex(p[i + 4]))
                    return false;
                {
                    const char32_t code = static_cast<char32_t>(
                        std::stoul(std::string(p.begin() + i + 1, p.begin() + i + 5), nullptr, 16));
                    if (code >= 0xD800 && code <= 0xDFFF)
                        return false;
                    AppendCodePoint(out, code);
                }
                i += 4;
                break;
            case u'x':
                if (i + 2 >= p.size() || !IsHex(p[i + 1]) || !IsHex(p[i + 2]))
                    return false;
                AppendCodePoint(out, static_cast<char32_t>(std::stoul(
                                         std::string(p.begin() + i + 1, p.begin() + i + 3), nullptr, 16)));
                i += 2;
                break;
            default:
                if (e < 0x80 && ((e >= u'0' && e <= u'9') || e == u'c' || e == u'k'))
                    return false;
                if (!unicode && inClass && i + 1 < p.size() && p[i + 1] == u'-' && IsClassEscape(p, i - 1))
                    return false;
                // Any other escaped character is itself.
                if (e < 0x80 && !((e >= u'a' && e <= u'z') || (e >= u'A' && e <= u'Z')))
                    out += '\\';
                AppendUtf8(out, CodePointAt(p, i));
            }
            continue;
        }
        if (inClass) {
            if (c == u']')
                inClass = false;
            else if (c == u'[')
                out += '\\'; // a literal in ECMAScript, a POSIX class opening in RE2
            else if (!unicode && LiteralDashBesideClassEscape(p, i, i >= 2 && IsClassEscape(p, i - 2)))
                out += '\\';
            AppendUtf8(out, CodePointAt(p, i));
            continue;
        }
        switch (c) {
        case u'[':
            inClass = true;
            out += '[';
            if (i + 1 < p.size() && p[i + 1] == u'^') {
                out += '^';
                ++i;
            }
            // "[]" and "[^]" mean nothing and anything in ECMAScript.
            if (i + 1 < p.size() && p[i + 1] == u']')
                return false;
            break;
        case u'.':
            out += "[^\\n\\r\\x{2028}\\x{2029}]";
            break;
        case u'{':
            if (bool outOfOrder; const std::size_t n = BracedQuantifier(p, i, outOfOrder, &quantifier)) {
                out.append(quantifier.begin(), quantifier.end());
                i += n - 1;
            } else {
                out += "\\{";
            }
            break;
        case u'}':
            out += "\\}";
            break;
        case u'(':
            if (i + 1 < p.size() && p[i + 1] == u'?') {
                // A named group captures nothing here; look-behind stays with PCRE2.
                if (i + 3 < p.size() && p[i + 2] == u'<' && p[i + 3] != u'=' && p[i + 3] != u'!') {
                    const std::size_t n = GroupNameLength(p, i + 3);
                    if (!n)
                        return false;
                    out += '(';
                    i += 3 + n;
                    break;
                }
                if (i + 2 >= p.size() || p[i + 2] != u':')
                    return false;
            }
            out += '(';
            break;
        default:
            AppendUtf8(out, CodePointAt(p, i));
        }
    }
    return !inClass;
}

bool LJSONRegex::Compile(std::u16string_view pattern, std::u16string& errorText, bool unicode,
                         bool* unsupported) {
    if (unsupported)
        *unsupported = false;
    if (unicode && !IsWellFormed(pattern)) {
        errorText = u"a lone surrogate is not supported";
        return false;
    }
    std::u16string translated, why;
    if (!TranslatePattern(pattern, translated, unicode, &why)) {
        errorText = why.empty() ? u"syntax not supported by ECMAScript regular expressions" : why;
        return false;
    }
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    // With the "u" flag the characters are code points; a lone surrogate in a subject then
    // matches nothing (PCRE2 reads it as an invalid unit).
    uint32_t options = PCRE2_ALT_BSUX | PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_UNSET_BACKREF |
                       PCRE2_ALLOW_EMPTY_CLASS |
                       (unicode ? PCRE2_UTF | PCRE2_MATCH_INVALID_UTF : PCRE2_NEVER_UTF | PCRE2_NO_UTF_CHECK);
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(),
                                     options, &errorCode, &errorOffset, nullptr);
    if (!code) {
        PCRE2_UCHAR buffer[256];
        int n = pcre2_get_error_message(errorCode, buffer, 256);
        errorText.assign(reinterpret_cast<const char16_t*>(buffer), n > 0 ? static_cast<std::size_t>(n) : 0);
        // Valid ECMAScript past what PCRE2 takes: its counts, fixed-length look-behind, size and
        // nesting.
        if (unsupported)
            *unsupported = errorCode == PCRE2_ERROR_QUANTIFIER_TOO_BIG ||
                           errorCode == PCRE2_ERROR_LOOKBEHIND_NOT_FIXED_LENGTH ||
                           errorCode == PCRE2_ERROR_LOOKBEHIND_TOO_LONG ||
                           errorCode == PCRE2_ERROR_PATTERN_TOO_LARGE ||
                           errorCode == PCRE2_ERROR_PARENTHESES_NEST_TOO_DEEP ||
                           errorCode == PCRE2_ERROR_PATTERN_TOO_COMPLICATED;
        return false;
    }
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE); // falls back to the interpreter when unavailable
    auto* context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(context, kMatchLimit);
    pcre2_set_depth_limit(context, kDepthLimit);
    pcre2_set_heap_limit(context, kHeapLimitKiB);
    m_code = code;
    m_matchContext = context;
    m_unicode = unicode;
    // PCRE2 has checked the syntax; RE2 takes the searches where it has the same meaning.
    if (std::string re2Pattern; TranslateForRE2(pattern, re2Pattern, unicode)) {
        RE2::Options re2Options;
        re2Options.set_encoding(RE2::Options::EncodingUTF8);
        re2Options.set_log_errors(false);
        re2Options.set_never_capture(true);
        re2Options.set_max_mem(kRe2Memory);
        auto* re = new RE2(re2Pattern, re2Options);
        if (re->ok())
            m_re2 = re;
        else
            delete re;
    }
    m_matchData = pcre2_match_data_create_from_pattern(code, nullptr);
    return true;
}

namespace {

// The subject's UTF-8 in a buffer kept between searches; ASCII as it stands.
void SubjectUtf8(std::u16string_view subject, std::string& utf8) {
    utf8.clear();
    std::size_t i = 0;
    for (; i < subject.size() && subject[i] < 0x80; ++i)
        utf8 += static_cast<char>(subject[i]);
    for (; i < subject.size(); ++i)
        AppendUtf8(utf8, CodePointAt(subject, i));
}

// RE2's set holds many patterns: room for its program and automaton.
constexpr int64_t kRe2SetMemory = 64 << 20;

} // namespace

bool LJSONRegex::RE2Takes(std::u16string_view subject) const {
    return m_re2 && (m_unicode ? IsWellFormed(subject) : !HasSurrogate(subject));
}

LJSONRegex::MatchResult LJSONRegex::Search(std::u16string_view subject, LJSONRegexBudget* budget) const {
    if (!m_code)
        return MatchResult::Error;
    if (RE2Takes(subject)) {
        SubjectUtf8(subject, m_utf8);
        return RE2::PartialMatch(m_utf8, *static_cast<const RE2*>(m_re2)) ? MatchResult::Match
                                                                          : MatchResult::NoMatch;
    }
    auto* context = static_cast<pcre2_match_context*>(m_matchContext);
    auto run = [&](std::uint64_t limit) {
        pcre2_set_match_limit(context, static_cast<uint32_t>(limit));
        return pcre2_match(Code(m_code), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0,
                           static_cast<pcre2_match_data*>(m_matchData), context);
    };
    auto limited = [](int rc) {
        return rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
               rc == PCRE2_ERROR_JIT_STACKLIMIT;
    };
    int rc = 0;
    if (!budget || budget->limit == 0) {
        rc = run(kMatchLimit);
    } else {
        // Work in proportion to the subject is free: only what grows faster is charged.
        const std::uint64_t free =
            std::min<std::uint64_t>(kFreeMatchSteps + kFreeMatchStepsPerUnit * subject.size(), kMatchLimit);
        rc = run(free);
        for (std::uint64_t tier = free * 16; rc == PCRE2_ERROR_MATCHLIMIT; tier *= 4) {
            const std::uint64_t left = budget->used < budget->limit ? budget->limit - budget->used : 0;
            const std::uint64_t limit = std::min<std::uint64_t>({tier, kMatchLimit, left});
            if (limit <= free)
                return MatchResult::BudgetExhausted;
            rc = run(limit);
            if (rc != PCRE2_ERROR_MATCHLIMIT) {
                budget->used += limit;
                break;
            }
            if (limit == left && left < kMatchLimit) {
                budget->used = budget->limit;
                return MatchResult::BudgetExhausted;
            }
            if (limit == kMatchLimit)
                break;
        }
        pcre2_set_match_limit(context, kMatchLimit);
    }
    if (rc >= 0)
        return MatchResult::Match;
    if (rc == PCRE2_ERROR_NOMATCH)
        return MatchResult::NoMatch;
    if (limited(rc))
        return MatchResult::LimitExceeded;
    return MatchResult::Error;
}

LJSONRegexSet::LJSONRegexSet(const std::vector<const LJSONRegex*>& patterns)
    : m_held(patterns.size(), false) {
    RE2::Options options;
    options.set_encoding(RE2::Options::EncodingUTF8);
    options.set_log_errors(false);
    options.set_never_capture(true);
    options.set_max_mem(kRe2SetMemory);
    auto set = std::make_unique<RE2::Set>(options, RE2::UNANCHORED);
    bool any = false;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        const LJSONRegex* re = patterns[i];
        // One flag for all: the subject is read one way.
        if (!re || !re->m_re2 || (any && re->m_unicode != m_unicode))
            continue;
        std::string error;
        if (set->Add(static_cast<const RE2*>(re->m_re2)->pattern(), &error) < 0)
            continue;
        m_unicode = re->m_unicode;
        m_held[i] = true;
        m_index.push_back(i);
        any = true;
    }
    if (any && set->Compile())
        m_set = set.release();
    else
        m_held.assign(patterns.size(), false);
}

LJSONRegexSet::~LJSONRegexSet() {
    delete static_cast<RE2::Set*>(m_set);
}

bool LJSONRegexSet::Matching(std::u16string_view subject, std::vector<std::size_t>& indices) const {
    indices.clear();
    if (!m_set || m_failed || (m_unicode ? !IsWellFormed(subject) : HasSurrogate(subject)))
        return false;
    SubjectUtf8(subject, m_utf8);
    RE2::Set::ErrorInfo error{};
    m_found.clear();
    if (!static_cast<const RE2::Set*>(m_set)->Match(m_utf8, &m_found, &error) &&
        error.kind != RE2::Set::kNoError) {
        m_failed = true;
        return false;
    }
    for (int k : m_found)
        indices.push_back(m_index[static_cast<std::size_t>(k)]);
    std::sort(indices.begin(), indices.end());
    return true;
}
