// Puts XSDPatternMatcher in the library's place. The library's datatypes make their pattern
// expressions and match values through two functions of its expression class, neither virtual:
// the constructor from a pattern and options, and matches(value, manager). A program that links
// the library statically redirects both at link time (--wrap for each hook of XercesHooks.def:
// every call the library's datatypes make goes through QvWrap*); a program that links the shared
// library defines the same symbols itself, which the dynamic linker binds the library's own calls
// to (weak here, so that a static library's definitions take their place), and reaches the
// library's definitions with dlsym(RTLD_NEXT).
#include <cstdlib>
#include <string>

#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/regx/RegularExpression.hpp>

#include "engine/validation/LBoundedRegularExpression.h"
#include "engine/validation/LPatternMatchGuard.h"
#include "engine/validation/PatternCategories.h"
#include "engine/validation/XSDPatternMatcher.h"
#include "engine/validation/XercesHooks.h"

using namespace xercesc;

namespace {

using Constructor = void (*)(void*, const XMLCh*, const XMLCh*, MemoryManager*);
using Matches = bool (*)(const void*, const XMLCh*, MemoryManager*);

// The library keeps the pattern and its options to itself and its subclasses.
struct ExpressionAccess : RegularExpression {
    static bool SchemaMode(const RegularExpression& e) {
        return ((e.*(&ExpressionAccess::fOptions)) & XMLSCHEMA_MODE) != 0;
    }
    static const XMLCh* Pattern(const RegularExpression& e) { return e.*(&ExpressionAccess::fPattern); }
    static void SetPattern(RegularExpression& e, const XMLCh* pattern) {
        MemoryManager* manager = e.*(&ExpressionAccess::fMemoryManager);
        XMLCh*& field = e.*(&ExpressionAccess::fPattern);
        XMLCh* copy = XMLString::replicate(pattern, manager);
        manager->deallocate(field);
        field = copy;
    }
};

// What the library compiles in place of a pattern RE2 matches but its own compiler would write
// out past the bound: a class of nothing, never run.
constexpr XMLCh kNeverRun[] = u"[^\\s\\S]";

bool SchemaOptions(const XMLCh* options) {
    for (; options && *options; ++options)
        if (*options == u'X')
            return true;
    return false;
}

void Construct(void* self, const XMLCh* pattern, const XMLCh* options, MemoryManager* manager,
               Constructor real) {
    if (pattern && SchemaOptions(options)) {
        xsdpattern::CompleteCategories();
        std::u16string why;
        if (!xsdpattern::MayCompile(pattern, why)) {
            const std::shared_ptr<const xsdpattern::Compiled> compiled = xsdpattern::Get(pattern);
            if (!compiled || !compiled->re2)
                LPatternMatchGuard::GiveUp(pattern, why);
            // Its values are matched by RE2 (MatchValue finds it by its pattern).
            real(self, kNeverRun, options, manager);
            ExpressionAccess::SetPattern(*static_cast<RegularExpression*>(self), pattern);
            return;
        }
    }
    real(self, pattern, options, manager);
}

// Set while a test asks for the library's own verdict.
thread_local bool t_libraryOnly = false;

// Values this long are matched by the library on the calling thread's stack when it has this much
// left; a longer one, or on a small stack, on a large stack of its own, as the library's matcher
// recurses once per character and level of the pattern's nesting (a worker's stack would end
// within a few hundred characters).
constexpr std::size_t kShallowValue = 64;
constexpr std::size_t kShallowStack = 2 * 1024 * 1024;

struct LibraryMatch {
    const void* self;
    const XMLCh* value;
    MemoryManager* manager;
    Matches real;
};

bool RunLibraryMatch(void* context) {
    const auto& match = *static_cast<const LibraryMatch*>(context);
    return match.real(match.self, match.value, match.manager);
}

bool LibraryVerdict(const void* self, const XMLCh* value, MemoryManager* manager, Matches real) {
    LibraryMatch match{self, value, manager, real};
    if (std::char_traits<XMLCh>::length(value) <= kShallowValue &&
        LPatternMatchGuard::StackLeft() >= kShallowStack)
        return RunLibraryMatch(&match);
    return LPatternMatchGuard::OnLargeStack(&RunLibraryMatch, &match);
}

bool MatchValue(const void* self, const XMLCh* value, MemoryManager* manager, Matches real) {
    const auto& expression = *static_cast<const RegularExpression*>(self);
    const XMLCh* pattern = ExpressionAccess::Pattern(expression);
    if (!value || !pattern || !ExpressionAccess::SchemaMode(expression))
        return real(self, value, manager);
    if (t_libraryOnly)
        return LibraryVerdict(self, value, manager, real);
    const std::shared_ptr<const xsdpattern::Compiled> compiled = xsdpattern::Get(pattern);
    if (compiled && compiled->re2) {
        const bool matched = xsdpattern::FullMatch(*compiled, value);
        LPatternMatchGuard::CountMatch(pattern, std::char_traits<XMLCh>::length(value), matched);
        return matched;
    }
    // The library's matcher recurses without end on a repetition of what may match nothing, and
    // backtracks: only values of other patterns of a bounded length, and bounded.
    if (compiled && compiled->emptyLoop)
        LPatternMatchGuard::GiveUp(pattern, u"it repeats a part that may match nothing, which the "
                                            u"library's matcher cannot take");
    if (std::char_traits<XMLCh>::length(value) > xsdpattern::kFallbackValueLimit)
        LPatternMatchGuard::GiveUp(pattern, u"the value is longer than 4096 characters, the most the "
                                            u"library's matcher takes for this pattern");
    if (dynamic_cast<const LBoundedRegularExpression*>(&expression))
        return LibraryVerdict(self, value, manager, real);
    // An expression the library made for itself (while it reads a schema): a counting copy.
    try {
        LBoundedRegularExpression bounded(pattern, XMLPlatformUtils::fgMemoryManager);
        return LibraryVerdict(&bounded, value, manager, real);
    } catch (const std::bad_cast&) {
        return LibraryVerdict(self, value, manager, real);
    }
}

} // namespace

extern "C" {
// The shared library's calls.
__attribute__((weak)) void QvHookRegexConstruct(void* self, const XMLCh* pattern, const XMLCh* options,
                                                MemoryManager* manager) {
    static const auto real = xerceshooks::Library<Constructor>(XercesHook::RegexConstruct);
    xerceshooks::Reached(XercesHook::RegexConstruct);
    Construct(self, pattern, options, manager, real);
}
__attribute__((weak)) void QvHookRegexConstructBase(void* self, const XMLCh* pattern, const XMLCh* options,
                                                    MemoryManager* manager) {
    static const auto real = xerceshooks::Library<Constructor>(XercesHook::RegexConstructBase);
    xerceshooks::Reached(XercesHook::RegexConstructBase);
    Construct(self, pattern, options, manager, real);
}
__attribute__((weak)) bool QvHookRegexMatches(const void* self, const XMLCh* value, MemoryManager* manager) {
    static const auto real = xerceshooks::Library<Matches>(XercesHook::RegexMatches);
    xerceshooks::Reached(XercesHook::RegexMatches);
    return MatchValue(self, value, manager, real);
}

// The static library's calls, redirected by --wrap.
void QvWrapRegexConstruct(void* self, const XMLCh* pattern, const XMLCh* options, MemoryManager* manager) {
    xerceshooks::Reached(XercesHook::RegexConstruct);
    Construct(self, pattern, options, manager, &QvRealRegexConstruct);
}
void QvWrapRegexConstructBase(void* self, const XMLCh* pattern, const XMLCh* options,
                              MemoryManager* manager) {
    xerceshooks::Reached(XercesHook::RegexConstructBase);
    Construct(self, pattern, options, manager, &QvRealRegexConstructBase);
}
bool QvWrapRegexMatches(const void* self, const XMLCh* value, MemoryManager* manager) {
    xerceshooks::Reached(XercesHook::RegexMatches);
    return MatchValue(self, value, manager, &QvRealRegexMatches);
}
}

// Referenced by the validator so that every program that validates links this file.
void LinkXSDPatternHooks() {}

bool xsdpattern::LibraryMatches(const RegularExpression& expression, const XMLCh* value) {
    struct Flag {
        Flag() { t_libraryOnly = true; }
        ~Flag() { t_libraryOnly = false; }
    } flag;
    // A counting copy: the bound (LPatternMatchGuard) ends a match that backtracks without end.
    LBoundedRegularExpression bounded(ExpressionAccess::Pattern(expression),
                                      XMLPlatformUtils::fgMemoryManager);
    return bounded.matches(value);
}
