// ECMA-262 regular expressions (as JSON Schema's "pattern" and "patternProperties" use them).
// Searched with RE2, whose automaton takes time linear in the subject, whenever RE2 can express
// the pattern and the subject holds no surrogate (so that its characters are ECMAScript's code
// units); otherwise (back-references, look-around, counts above 1000, surrogates) on PCRE2's
// 16-bit library: UTF-16 code units as in ECMAScript without the "u" flag, ECMAScript's "\s",
// "." and "$", and match limits so that a pathological pattern ends with an error.
// In unicode mode (ECMAScript's "u" flag) the characters are code points, and "\u{...}" and the
// property escapes "\p{...}" / "\P{...}" are read: General_Category values and their aliases,
// "Script=" / "sc=" values and "Any", as far as RE2 has them; any other property is an error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The backtracking work that the searches of one check may take together. A search that ends
// within a few steps per code unit of its subject is free (its cost is bounded by the subject);
// a longer one is run again with limits four times as large until it ends, and charged the limit
// it ended within, at most four times what it took.
struct LJSONRegexBudget {
    std::uint64_t limit = 0; // 0: none
    std::uint64_t used = 0;
};

class LJSONRegex {
public:
    // BudgetExhausted: the search would take more than the check's budget has left.
    enum class MatchResult { NoMatch, Match, LimitExceeded, Error, BudgetExhausted };

    LJSONRegex();
    ~LJSONRegex();
    LJSONRegex(const LJSONRegex&) = delete;
    LJSONRegex& operator=(const LJSONRegex&) = delete;

    // False with a message when the pattern is not a valid expression, or (unsupported set) when
    // it is one that the engine cannot take: a count above 65535, a look-behind of no fixed
    // length, a pattern past PCRE2's size or nesting.
    bool Compile(std::u16string_view pattern, std::u16string& errorText, bool unicode = false,
                 bool* unsupported = nullptr);
    // Searches anywhere in the subject (patterns are not anchored).
    MatchResult Search(std::u16string_view subject, LJSONRegexBudget* budget = nullptr) const;

    // The pattern rewritten for PCRE2; false for syntax ECMAScript does not have (a quantifier
    // after another, an assertion or nothing), with the reason in why where there is one.
    static bool TranslatePattern(std::u16string_view pattern, std::u16string& out, bool unicode = false,
                                 std::u16string* why = nullptr);
    // The pattern rewritten for RE2 (UTF-8); false where RE2 has no form with ECMAScript's meaning.
    static bool TranslateForRE2(std::u16string_view pattern, std::string& out, bool unicode = false);
    // Whether a search runs on RE2 (for tests).
    bool UsesRE2() const { return m_re2 != nullptr; }

private:
    friend class LJSONRegexSet;
    // Whether the RE2 search takes the subject (else PCRE2's does).
    bool RE2Takes(std::u16string_view subject) const;

    void* m_re2 = nullptr;
    void* m_code = nullptr;
    void* m_matchContext = nullptr;
    void* m_matchData = nullptr;
    bool m_unicode = false;
    mutable std::string m_utf8; // the last subject, for RE2
};

// Patterns of one flag searched together (patternProperties): one pass of RE2's set over the
// subject for those RE2 searches, in place of a pass per pattern. The set answers as each
// pattern's own search would.
class LJSONRegexSet {
public:
    explicit LJSONRegexSet(const std::vector<const LJSONRegex*>& patterns);
    ~LJSONRegexSet();
    LJSONRegexSet(const LJSONRegexSet&) = delete;
    LJSONRegexSet& operator=(const LJSONRegexSet&) = delete;

    // Whether the set answers for any pattern.
    bool HoldsAny() const { return m_set != nullptr; }
    // Whether the set answers for pattern i (else it is searched alone).
    bool Holds(std::size_t i) const { return i < m_held.size() && m_held[i]; }
    // The indices, ascending, of the held patterns that match the subject; false when the set
    // cannot answer for this subject (each pattern is then searched alone).
    bool Matching(std::u16string_view subject, std::vector<std::size_t>& indices) const;

private:
    void* m_set = nullptr;
    std::vector<bool> m_held;
    std::vector<std::size_t> m_index; // the set's numbers to the patterns'
    bool m_unicode = false;
    mutable bool m_failed = false; // the automaton ran out of memory once: not asked again
    mutable std::string m_utf8;
    mutable std::vector<int> m_found;
};
