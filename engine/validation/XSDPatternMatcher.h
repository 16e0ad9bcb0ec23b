// The matcher of XML Schema pattern facets. The library's own matcher backtracks and recurses once
// per character (a crash on a long value, hours on "(a+)+b"), and its compiler copies a counted
// repetition once per count ("(a|b){1,1000000}" took 1.4 GB). Every pattern the library reads in
// its XML Schema mode is therefore parsed by the library's own parser (so the dialect is exactly
// its reading: class subtraction, \i \c \d \w, blocks, categories) and the parsed tree is written
// out for RE2, whose automaton takes time linear in the value and bounded memory. A pattern RE2
// cannot take (a count above 1000, a program past its memory) keeps the library's matcher, under
// LPatternMatchGuard's bound, on values of at most kFallbackValueLimit characters, and only when
// its compiled program stays within kCompileBudget operations.
//
// XercesPatternHooks.cpp puts this matcher in the library's place: at link time for a static
// library (--wrap), by symbol interposition for the shared one.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class RegularExpression;
XERCES_CPP_NAMESPACE_END

namespace re2 {
class RE2;
}

namespace xsdpattern {

class Alphabet;

// Operations the library's compiler may make for one pattern (a few hundred bytes each).
inline constexpr std::size_t kCompileBudget = 100'000;
// Parentheses and classes nested deeper than this are not given to the library's parser, which
// recurses once per level.
inline constexpr std::size_t kMaxNesting = 200;
// The longest value the library's matcher (which recurses once per character) is given.
inline constexpr std::size_t kFallbackValueLimit = 4096;

struct Compiled {
    std::unique_ptr<re2::RE2> re2; // null: the library's matcher
    std::size_t compileCost = 0;   // operations the library's compiler would make
    bool tooDeep = false;
    // A repetition of a part that may match nothing ("(a*)*"): the library's matcher recurses on
    // it without end.
    bool emptyLoop = false;
    std::string why; // why RE2 did not take it (for tests and notes)
    // The classes of characters RE2's program reads (one byte each), when the pattern has at
    // most 256; the program reads UTF-8 otherwise.
    std::shared_ptr<const Alphabet> alphabet;
    ~Compiled();
};

// The pattern read once (cached by its text); null when the library cannot parse it.
std::shared_ptr<const Compiled> Get(std::u16string_view pattern);

// Whether the library may compile the pattern (its nesting and program size within the bounds);
// otherwise why not, as the record's reason.
bool MayCompile(std::u16string_view pattern, std::u16string& why);

// RE2's verdict on the whole value (UTF-16; an unpaired surrogate matches nothing); false
// without RE2's program.
bool FullMatch(const Compiled& compiled, std::u16string_view value);

// The library's own matcher's verdict, under LPatternMatchGuard's bound (for tests that compare
// the two).
bool LibraryMatches(const xercesc::RegularExpression& expression, const XMLCh* value);

} // namespace xsdpattern

// Do nothing: a call links XercesPatternHooks.cpp, XercesDateTimeHooks.cpp into the program.
void LinkXSDPatternHooks();
void LinkXercesDateTimeHooks();
void LinkXercesContentModelHooks();
void LinkXercesValueHooks();
