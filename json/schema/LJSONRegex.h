// ECMA-262 regular expressions (as JSON Schema's "pattern" and "patternProperties" use them) on
// PCRE2's 16-bit library: UTF-16 code units as in ECMAScript without the "u" flag, ECMAScript's
// "\s", "." and "$", and match limits so that a pathological pattern ends with an error.
#pragma once

#include <memory>
#include <string>
#include <string_view>

class LJSONRegex {
public:
    enum class MatchResult { NoMatch, Match, LimitExceeded, Error };

    LJSONRegex();
    ~LJSONRegex();
    LJSONRegex(const LJSONRegex&) = delete;
    LJSONRegex& operator=(const LJSONRegex&) = delete;

    // False with a message when the pattern is not a valid expression.
    bool Compile(std::u16string_view pattern, std::u16string& errorText);
    bool IsCompiled() const { return m_code != nullptr; }
    // Searches anywhere in the subject (patterns are not anchored).
    MatchResult Search(std::u16string_view subject) const;

    // The pattern rewritten for PCRE2; false for syntax ECMAScript does not have.
    static bool TranslatePattern(std::u16string_view pattern, std::u16string& out);

private:
    void* m_code = nullptr;
    void* m_matchContext = nullptr;
    void* m_matchData = nullptr;
};
