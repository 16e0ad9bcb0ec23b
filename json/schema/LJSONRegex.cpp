#define PCRE2_CODE_UNIT_WIDTH 16
#include "json/schema/LJSONRegex.h"

#include <pcre2.h>
#include <re2/re2.h>

#include <cstdio>

namespace {

// ECMAScript's white space and line terminators beyond ASCII (\uhhhh: the escape PCRE2_ALT_BSUX reads).
constexpr std::u16string_view kJsSpaceExtra =
    u"\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000\\ufeff";

// Bounds on one match: a catastrophic backtracking pattern stops with an error.
constexpr uint32_t kMatchLimit = 5'000'000;
constexpr uint32_t kDepthLimit = 100'000;
constexpr uint32_t kHeapLimitKiB = 64 * 1024;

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

} // namespace

LJSONRegex::LJSONRegex() = default;

LJSONRegex::~LJSONRegex() {
    delete static_cast<RE2*>(m_re2);
    pcre2_match_data_free(static_cast<pcre2_match_data*>(m_matchData));
    pcre2_match_context_free(static_cast<pcre2_match_context*>(m_matchContext));
    pcre2_code_free(Code(m_code));
}

// Returns false for syntax that ECMAScript (edition 5, as the schema drafts mean it) does not
// have but PCRE2 would accept: group extensions other than (?: (?= (?!, possessive quantifiers.
bool LJSONRegex::TranslatePattern(std::u16string_view p, std::u16string& out) {
    out.clear();
    out.reserve(p.size() + 16);
    bool inClass = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        char16_t c = p[i];
        if (c == u'\\' && i + 1 < p.size()) {
            char16_t e = p[i + 1];
            ++i;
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
                out += c;
                out += e;
            }
            continue;
        }
        if (inClass) {
            if (c == u']')
                inClass = false;
            out += c;
            continue;
        }
        switch (c) {
        case u'[':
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
                if (i + 2 >= p.size() || (p[i + 2] != u':' && p[i + 2] != u'=' && p[i + 2] != u'!'))
                    return false;
            }
            out += c;
            break;
        case u'*':
        case u'+':
        case u'?':
        case u'}':
            out += c;
            if (i + 1 < p.size() && p[i + 1] == u'+')
                return false;
            break;
        default:
            out += c;
        }
    }
    return true;
}

// Emits only what RE2 reads as ECMAScript does; anything else (back-references, look-around,
// control and octal escapes, "\b" in a class, surrogates) stays with PCRE2.
bool LJSONRegex::TranslateForRE2(std::u16string_view p, std::string& out) {
    out.clear();
    if (HasSurrogate(p))
        return false;
    bool inClass = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char16_t c = p[i];
        if (c == u'\\') {
            if (i + 1 >= p.size())
                return false;
            const char16_t e = p[++i];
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
                // Any other escaped character is itself.
                if (e < 0x80 && !((e >= u'a' && e <= u'z') || (e >= u'A' && e <= u'Z')))
                    out += '\\';
                AppendUtf8(out, e);
            }
            continue;
        }
        if (inClass) {
            if (c == u']')
                inClass = false;
            else if (c == u'[')
                out += '\\'; // a literal in ECMAScript, a POSIX class opening in RE2
            AppendUtf8(out, c);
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
        case u'(':
            if (i + 1 < p.size() && p[i + 1] == u'?') {
                if (i + 2 >= p.size() || p[i + 2] != u':')
                    return false;
            }
            out += '(';
            break;
        default:
            AppendUtf8(out, c);
        }
    }
    return !inClass;
}

bool LJSONRegex::Compile(std::u16string_view pattern, std::u16string& errorText) {
    std::u16string translated;
    if (!TranslatePattern(pattern, translated)) {
        errorText = u"syntax not supported by ECMAScript regular expressions";
        return false;
    }
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    uint32_t options = PCRE2_ALT_BSUX | PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_UNSET_BACKREF |
                       PCRE2_ALLOW_EMPTY_CLASS | PCRE2_NEVER_UTF | PCRE2_NO_UTF_CHECK;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(),
                                     options, &errorCode, &errorOffset, nullptr);
    if (!code) {
        PCRE2_UCHAR buffer[256];
        int n = pcre2_get_error_message(errorCode, buffer, 256);
        errorText.assign(reinterpret_cast<const char16_t*>(buffer), n > 0 ? static_cast<std::size_t>(n) : 0);
        return false;
    }
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE); // falls back to the interpreter when unavailable
    auto* context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(context, kMatchLimit);
    pcre2_set_depth_limit(context, kDepthLimit);
    pcre2_set_heap_limit(context, kHeapLimitKiB);
    m_code = code;
    m_matchContext = context;
    // PCRE2 has checked the syntax; RE2 takes the searches where it has the same meaning.
    if (std::string re2Pattern; TranslateForRE2(pattern, re2Pattern)) {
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

LJSONRegex::MatchResult LJSONRegex::Search(std::u16string_view subject) const {
    if (!m_code)
        return MatchResult::Error;
    if (m_re2 && !HasSurrogate(subject)) {
        std::string utf8;
        utf8.reserve(subject.size());
        for (char16_t c : subject)
            AppendUtf8(utf8, c);
        return RE2::PartialMatch(utf8, *static_cast<const RE2*>(m_re2)) ? MatchResult::Match
                                                                        : MatchResult::NoMatch;
    }
    int rc = pcre2_match(Code(m_code), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0,
                         static_cast<pcre2_match_data*>(m_matchData),
                         static_cast<pcre2_match_context*>(m_matchContext));
    if (rc >= 0)
        return MatchResult::Match;
    if (rc == PCRE2_ERROR_NOMATCH)
        return MatchResult::NoMatch;
    if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
        rc == PCRE2_ERROR_JIT_STACKLIMIT)
        return MatchResult::LimitExceeded;
    return MatchResult::Error;
}
