#define PCRE2_CODE_UNIT_WIDTH 16
#include "json/schema/LJSONRegex.h"

#include <pcre2.h>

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

} // namespace

LJSONRegex::LJSONRegex() = default;

LJSONRegex::~LJSONRegex() {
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
    m_matchData = pcre2_match_data_create_from_pattern(code, nullptr);
    return true;
}

LJSONRegex::MatchResult LJSONRegex::Search(std::u16string_view subject) const {
    if (!m_code)
        return MatchResult::Error;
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
