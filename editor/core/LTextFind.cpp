// Compiles the find text once per request with PCRE2, as a literal or a regular expression, and
// searches the buffer's UTF-8 bytes from a given position. FindFrom reads a subject that starts a
// lookbehind margin before that position, matches from a character start, passes over matches that
// fail the whole-word test and turns the groups into absolute byte offsets. Expand then builds the
// replacement from those offsets while they still describe the text. LTextFindTarget drives both
// for the request loop, keeping a failure flag that TakeFailure reports and clears, and
// LStringFindBuffer backs it with a string.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "editor/core/LTextFind.h"

#include <algorithm>

#include <pcre2.h>

#include "platform/Utf.h"

namespace {

// Bounds on one search: a pattern that backtracks without end fails with a message instead of
// holding the window.
constexpr std::uint32_t kMatchLimit = 10'000'000;
constexpr std::uint32_t kDepthLimit = 100'000;
// The heap limit is given in KiB, so a match may use up to 64 MiB; the JIT stack starts at 32 KiB
// and may grow to 8 MiB.
constexpr std::uint32_t kHeapLimitKiB = 64 * 1024;
constexpr PCRE2_SIZE kJitStackStart = 32 * 1024;
constexpr PCRE2_SIZE kJitStackMax = 8 * 1024 * 1024;

pcre2_code* Code(void* p) {
    return static_cast<pcre2_code*>(p);
}

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Character classes for whole words, as the editor component tells words apart: a word starts
// and ends where the class changes.
enum class CharClass { Space, Word, Punctuation };

CharClass ClassOf(char32_t c) {
    // ASCII: tab, line feed, vertical tab, form feed, carriage return and space are blanks;
    // letters, digits and underscore are word characters; every other ASCII character, control
    // characters included, is punctuation.
    if (c < 0x80) {
        if (c == ' ' || (c >= 0x09 && c <= 0x0D))
            return CharClass::Space;
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')
            return CharClass::Word;
        return CharClass::Punctuation;
    }
    // Unicode's blanks and the punctuation of Latin-1, general punctuation and CJK; every other
    // character counts as a word character.
    if (c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
        c == 0x202F || c == 0x205F || c == 0x3000)
        return CharClass::Space;
    // Inside 0xA1-0xBF a few code points are left out of punctuation and so fall through to word
    // characters, as do the letters of Latin-1.
    if ((c >= 0xA1 && c <= 0xBF && c != 0xAA && c != 0xB2 && c != 0xB3 && c != 0xB5 && c != 0xB9 &&
         c != 0xBA && !(c >= 0xBC && c <= 0xBE)) ||
        c == 0xD7 || c == 0xF7 || (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E) ||
        (c >= 0x3001 && c <= 0x303F))
        return CharClass::Punctuation;
    return CharClass::Word;
}

// The character that starts at i (a byte that starts none counts as a word character).
char32_t CharAt(std::string_view s, std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80)
        return c;
    // The lead byte gives the number of continuation bytes: 0xF0 and up three, 0xE0 two, 0xC0 one;
    // a stray continuation byte gives none and, like a sequence cut off by the subject's end,
    // becomes U+FFFD. Worked: C3 A9 has count 1, value C3 & 0x1F = 0x03, then (0x03 << 6) | 0x29 =
    // 0xE9.
    const std::size_t count = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (count == 0 || i + count >= s.size())
        return 0xFFFD;
    char32_t value = c & (0x3F >> count);
    for (std::size_t k = 1; k <= count; ++k) {
        const unsigned char next = static_cast<unsigned char>(s[i + k]);
        if (!IsContinuation(next))
            return 0xFFFD;
        value = (value << 6) | (next & 0x3F);
    }
    return value;
}

// Where the character before i starts.
std::size_t StartBefore(std::string_view s, std::size_t i) {
    // Both callers pass i > 0. At most three continuation bytes are stepped over, never past byte
    // 0: in 61 C3 A9 with i = 3, j goes 2, then 1, and 1 is returned.
    std::size_t j = i - 1;
    while (j > 0 && i - j < 4 && IsContinuation(static_cast<unsigned char>(s[j])))
        --j;
    return j;
}

std::u16string MessageOf(int code) {
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
    return qv::Utf8ToUtf16(
        std::string_view(reinterpret_cast<const char*>(buffer), n > 0 ? static_cast<std::size_t>(n) : 0));
}

} // namespace

LTextSearch::LTextSearch(const LFindSettings& settings)
    : m_regex(settings.m_useRegularExpression), m_wholeWord(settings.m_matchWholeWord),
      m_replace(qv::Utf16ToUtf8(settings.m_replaceText)) {
    // An empty find text leaves m_code null with no error message, so searches return Failed and
    // TakeFailure reports nothing.
    if (settings.m_findText.empty())
        return;
    const std::string pattern = qv::Utf16ToUtf8(settings.m_findText);
    // MATCH_INVALID_UTF lets the subject hold bytes that are not valid UTF-8 without the match
    // failing.
    std::uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (!settings.m_matchCase)
        options |= PCRE2_CASELESS;
    // UCP gives \w, \d and \b Unicode meanings; MULTILINE makes ^ and $ match at each line;
    // LITERAL makes a plain find text match its metacharacters as themselves.
    if (m_regex)
        options |= PCRE2_UCP | PCRE2_MULTILINE;
    else
        options |= PCRE2_LITERAL;
    pcre2_compile_context* compileContext = pcre2_compile_context_create(nullptr);
    // CR, LF and CR-LF end lines, whichever the document uses.
    pcre2_set_newline(compileContext, PCRE2_NEWLINE_ANYCRLF);
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                                     &errorCode, &errorOffset, compileContext);
    pcre2_compile_context_free(compileContext);
    // errorOffset is in bytes; the prefix before it is converted and its UTF-16 length plus one
    // reported, so for the pattern é( with an offset of 3 bytes the message says character 3.
    if (!code) {
        // The place counted in characters, as the user typed them.
        const std::u16string before = qv::Utf8ToUtf16(
            std::string_view(pattern).substr(0, std::min<std::size_t>(errorOffset, pattern.size())));
        m_error = u"The regular expression is not valid: " + MessageOf(errorCode) + u" (at character " +
                  qv::Utf8ToUtf16(std::to_string(before.size() + 1)) + u").";
        return;
    }
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE); // the interpreter runs where JIT is not available
    std::uint32_t lookBehind = 0;
    // The longest lookbehind in characters, 0 when there is none. Worked: (?<=abc) gives 3, so
    // m_lookBehind = (3 + 1) * 4 = 16 bytes.
    pcre2_pattern_info(code, PCRE2_INFO_MAXLOOKBEHIND, &lookBehind);
    // One character more for ^, whole words and \b; four bytes a character at most.
    m_lookBehind = (static_cast<std::int64_t>(lookBehind) + 1) * 4;
    auto* context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(context, kMatchLimit);
    pcre2_set_depth_limit(context, kDepthLimit);
    pcre2_set_heap_limit(context, kHeapLimitKiB);
    // When creation returns null the match context keeps the library's default JIT stack.
    pcre2_jit_stack* stack = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);
    if (stack)
        pcre2_jit_stack_assign(context, nullptr, stack);
    m_jitStack = stack;
    m_matchContext = context;
    // Sized from the pattern, so the output vector has one pair per capturing group plus the
    // match; every FindFrom of this search reuses it.
    m_matchData = pcre2_match_data_create_from_pattern(code, nullptr);
    m_code = code;
}

// After an empty or invalid find text the pointers stay null; PCRE2's free functions do nothing
// for null.
LTextSearch::~LTextSearch() {
    pcre2_match_data_free(static_cast<pcre2_match_data*>(m_matchData));
    pcre2_match_context_free(static_cast<pcre2_match_context*>(m_matchContext));
    pcre2_jit_stack_free(static_cast<pcre2_jit_stack*>(m_jitStack));
    pcre2_code_free(Code(m_code));
}

bool LTextSearch::IsWholeWord(std::string_view subject, std::int64_t subjectStart, std::int64_t textLength,
                              std::size_t start, std::size_t end) const {
    if (start == end)
        return false;
    const auto wordOrPunctuation = [](CharClass c) { return c != CharClass::Space; };
    // The start: the text's start, or a change of class into a word or punctuation character.
    if (subjectStart + static_cast<std::int64_t>(start) > 0 && start > 0) {
        const CharClass first = ClassOf(CharAt(subject, start));
        const CharClass previous = ClassOf(CharAt(subject, StartBefore(subject, start)));
        if (!wordOrPunctuation(first) || first == previous)
            return false;
    }
    // The end: the text's end, or a change of class out of a word or punctuation character.
    if (subjectStart + static_cast<std::int64_t>(end) < textLength && end < subject.size()) {
        const CharClass last = ClassOf(CharAt(subject, StartBefore(subject, end)));
        const CharClass next = ClassOf(CharAt(subject, end));
        if (!wordOrPunctuation(last) || last == next)
            return false;
    }
    return true;
}

LTextSearchResult LTextSearch::FindFrom(LFindTextBuffer& text, std::int64_t from, LTextMatch& match) {
    // No compiled pattern counts as a failure, so that TakeFailure can report the compile error.
    if (!m_code)
        return LTextSearchResult::Failed;
    const std::int64_t length = text.GetLength();
    from = std::clamp<std::int64_t>(from, 0, length);
    // The subject starts a little before from, so that lookbehinds, ^, \b and whole words see
    // the characters there; it runs to the text's end.
    std::int64_t subjectStart = std::max<std::int64_t>(0, from - m_lookBehind);
    // The subject runs to the text's end, so the retry loop below never rereads the buffer.
    std::string_view subject = text.GetRange(subjectStart, length);
    if (subject.data() == nullptr)
        subject = std::string_view("", 0); // PCRE2 takes no null subject
    // The subject's start moves off continuation bytes, never past from, so that it begins on a
    // character and the lookbehind characters decode.
    std::size_t skip = 0;
    while (subjectStart + static_cast<std::int64_t>(skip) < from &&
           IsContinuation(static_cast<unsigned char>(subject[skip])))
        ++skip;
    subject.remove_prefix(skip);
    subjectStart += static_cast<std::int64_t>(skip);
    // A from inside a character moves on to the next character's start: with é at bytes 10-11 and
    // from = 11, the search starts at 12.
    std::size_t offset = static_cast<std::size_t>(from - subjectStart);
    while (offset < subject.size() && IsContinuation(static_cast<unsigned char>(subject[offset])))
        ++offset;
    // ^ at the subject's start is a line start only at the text's start.
    const std::uint32_t options = subjectStart > 0 ? PCRE2_NOTBOL : 0;
    auto* data = static_cast<pcre2_match_data*>(m_matchData);
    for (;;) {
        const int rc = pcre2_match(Code(m_code), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                                   offset, options, data, static_cast<pcre2_match_context*>(m_matchContext));
        // Other negative codes are failures; m_error keeps the message for TakeFailure until a
        // later failure overwrites it.
        if (rc == PCRE2_ERROR_NOMATCH)
            return LTextSearchResult::NotFound;
        if (rc < 0) {
            m_error =
                rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
                        rc == PCRE2_ERROR_JIT_STACKLIMIT
                    ? u"The search was given up: the regular expression takes too many steps on this text."
                    : u"The search failed: " + MessageOf(rc);
            return LTextSearchResult::Failed;
        }
        const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data);
        const std::size_t start = vector[0];
        const std::size_t end = vector[1];
        // A passed-over candidate resumes one character after its start, not its end, so a whole
        // word overlapping a rejected match is still found.
        if (m_wholeWord && !IsWholeWord(subject, subjectStart, length, start, end)) {
            // On from the character after this match's start.
            if (start >= subject.size())
                return LTextSearchResult::NotFound;
            offset = start + 1;
            while (offset < subject.size() && IsContinuation(static_cast<unsigned char>(subject[offset])))
                ++offset;
            continue;
        }
        // rc is one more than the highest group set; groups beyond it, beyond the vector or unset
        // become (-1, -1), the rest are made absolute by adding subjectStart.
        const std::uint32_t pairs = pcre2_get_ovector_count(data);
        for (int g = 0; g < LTextMatch::kGroups; ++g) {
            const auto index = static_cast<std::uint32_t>(g);
            if (index < pairs && g < rc && vector[2 * index] != PCRE2_UNSET)
                match.groups[index] = {subjectStart + static_cast<std::int64_t>(vector[2 * index]),
                                       subjectStart + static_cast<std::int64_t>(vector[2 * index + 1])};
            else
                match.groups[index] = {-1, -1};
        }
        return LTextSearchResult::Found;
    }
}

std::string LTextSearch::Expand(LFindTextBuffer& text, const LTextMatch& match) const {
    // Outside regular-expression mode the replace text is used as typed, backslashes included.
    if (!m_regex)
        return m_replace;
    std::string out;
    out.reserve(m_replace.size());
    for (std::size_t i = 0; i < m_replace.size(); ++i) {
        const char c = m_replace[i];
        if (c != '\\' || i + 1 == m_replace.size()) {
            out.push_back(c);
            continue;
        }
        const char next = m_replace[++i];
        // The group's bytes come from the text, so Expand must run before Replace changes it.
        // Worked: the replace text <\1> with group 1 over ab gives <ab>; an unset or empty group
        // adds nothing.
        if (next >= '0' && next <= '9') {
            const auto& group = match.groups[static_cast<std::size_t>(next - '0')];
            if (group.first >= 0 && group.second > group.first)
                out.append(text.GetRange(group.first, group.second));
            continue;
        }
        switch (next) {
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'a':
            out.push_back('\a');
            break;
        case 'b':
            out.push_back('\b');
            break;
        case 'f':
            out.push_back('\f');
            break;
        case 'v':
            out.push_back('\v');
            break;
        case '\\':
            out.push_back('\\');
            break;
        // Any other escape keeps both characters: \x stays \x.
        default:
            out.push_back('\\');
            out.push_back(next);
            break;
        }
    }
    return out;
}

// ---- the request target

LTextFindTarget::LTextFindTarget(LFindTextBuffer& buffer, const LFindSettings& settings, Ask ask)
    : m_buffer(buffer), m_search(settings), m_ask(std::move(ask)) {}

bool LTextFindTarget::FindFrom(std::int64_t from) {
    LTextMatch match;
    // A failure is remembered in m_failed, since the request loop only sees false.
    switch (m_search.FindFrom(m_buffer, from, match)) {
    case LTextSearchResult::Found:
        m_buffer.Select(match.Start(), match.End());
        return true;
    case LTextSearchResult::NotFound:
        return false;
    case LTextSearchResult::Failed:
        m_failed = true;
        return false;
    }
    return false;
}

bool LTextFindTarget::Find(const LFindSettings&, bool fromCaret) {
    // From the caret, the search starts at the selection's end, so the occurrence already selected
    // is not found again.
    return FindFrom(fromCaret ? m_buffer.GetSelectionEnd() : 0);
}

bool LTextFindTarget::ReplaceAndFindNext(const LFindSettings&, LReplaceStep& step) {
    const std::int64_t start = m_buffer.GetSelectionStart();
    const std::int64_t end = m_buffer.GetSelectionEnd();
    if (end <= start)
        return FindFrom(end);
    // The selection is an occurrence when a find from its start selects exactly it; otherwise
    // that find's occurrence is selected, and nothing is replaced yet.
    LTextMatch match;
    switch (m_search.FindFrom(m_buffer, start, match)) {
    case LTextSearchResult::Failed:
        m_failed = true;
        return false;
    case LTextSearchResult::NotFound:
        return false;
    case LTextSearchResult::Found:
        break;
    }
    if (match.Start() != start || match.End() != end) {
        m_buffer.Select(match.Start(), match.End());
        return true;
    }
    const std::string replacement = m_search.Expand(m_buffer, match);
    // A text that cannot be changed moves on past the selection, leaving step.replaced false.
    if (!m_buffer.Replace(start, end, replacement))
        return FindFrom(end);
    step.replaced = true;
    // Worked: replacing cat (3 bytes) by tiger (5) gives a length change of +2.
    step.lengthChange = static_cast<std::int64_t>(replacement.size()) - (end - start);
    // The next search starts after the inserted text, so a replacement that contains the find text
    // (a by aa) is not found again.
    const std::int64_t caret = start + static_cast<std::int64_t>(replacement.size());
    m_buffer.Select(caret, caret);
    return FindFrom(caret);
}

void LTextFindTarget::SetCaret(std::int64_t position) {
    // A caret stands between characters.
    const std::int64_t length = m_buffer.GetLength();
    // Clamped to the text, then moved forward off continuation bytes so the caret never splits a
    // character.
    position = std::clamp<std::int64_t>(position, 0, length);
    while (position < length) {
        const std::string_view next = m_buffer.GetRange(position, position + 1);
        if (next.empty() || !IsContinuation(static_cast<unsigned char>(next[0])))
            break;
        ++position;
    }
    m_buffer.Select(position, position);
}

bool LTextFindTarget::TakeFailure(std::u16string& message) {
    // An invalid pattern keeps IsValid false, so its message comes back on every call; a failed
    // search is reported once, as m_failed is cleared.
    if (!m_failed && m_search.IsValid())
        return false;
    message = m_search.GetError();
    m_failed = false;
    return !message.empty();
}

LFindOutcome RunTextFindReplace(LFindTextBuffer& buffer, const LFindSettings& settings,
                                const LFindRequest& request, LTextFindTarget::Ask ask) {
    LTextFindTarget target(buffer, settings, std::move(ask));
    return RunFindReplace(target, settings, request);
}

// ---- a text in a string

std::string_view LStringFindBuffer::GetRange(std::int64_t start, std::int64_t end) {
    // Positions outside the text are clamped, so a range past the end is empty; the view points
    // into m_text and a Replace invalidates it.
    const auto size = static_cast<std::int64_t>(m_text.size());
    start = std::clamp<std::int64_t>(start, 0, size);
    end = std::clamp<std::int64_t>(end, start, size);
    return std::string_view(m_text).substr(static_cast<std::size_t>(start),
                                           static_cast<std::size_t>(end - start));
}

void LStringFindBuffer::Select(std::int64_t start, std::int64_t end) {
    const auto size = static_cast<std::int64_t>(m_text.size());
    // The end is clamped to at least the start, so a reversed range becomes an empty selection at
    // the start.
    m_start = std::clamp<std::int64_t>(start, 0, size);
    m_end = std::clamp<std::int64_t>(end, m_start, size);
}

bool LStringFindBuffer::Replace(std::int64_t start, std::int64_t end, std::string_view bytes) {
    const auto size = static_cast<std::int64_t>(m_text.size());
    start = std::clamp<std::int64_t>(start, 0, size);
    end = std::clamp<std::int64_t>(end, start, size);
    // Never refuses; each call counts one replacement.
    m_text.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), bytes);
    ++m_replaces;
    return true;
}
