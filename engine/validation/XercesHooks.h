// The XML library's functions the engine stands in for (XercesHooks.def), declared once from the
// list, and the start-up self-test that sees each hook take. A build that links the library
// without one (a --wrap missing, a library that binds its own calls) would check documents by
// the library's own code without a word: the self-test finds that, and the validator refuses.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include <xercesc/util/XMLExceptMsgs.hpp>
#include <xercesc/util/XercesDefs.hpp>
#include <xercesc/util/XercesVersion.hpp>

// The hooks read the library's private members and name its functions by their mangled names:
// both are checked against one version only.
#if XERCES_VERSION_MAJOR != 3 || XERCES_VERSION_MINOR != 2 || XERCES_VERSION_REVISION != 4
#error                                                                                                       \
    "The XML library's hooks were written for Xerces-C 3.2.4: check every symbol of engine/validation/XercesHooks.def and the private members the Xerces*Hooks.cpp files read against this version, then update the list and this guard."
#endif

XERCES_CPP_NAMESPACE_BEGIN
class DOMNode;
class KVStringPair;
class MemoryManager;
class XMLAttr;
class XMLDateTime;
class XMLElementDecl;
class XMLNumber;
template <class TElem> class RefVectorOf;
XERCES_CPP_NAMESPACE_END

enum class XercesHook {
#define QV_XERCES_HOOK(id, ...) id,
#define QV_XERCES_REPLACED(id, ...) id,
#define QV_XERCES_CALLED(...)
#include "engine/validation/XercesHooks.def"
#undef QV_XERCES_HOOK
#undef QV_XERCES_REPLACED
#undef QV_XERCES_CALLED
    Count
};

// For each hook id: QvHook<id> is a definition of the library's symbol itself (weak: the shared
// library's calls bind to it, a static library's definition takes its place), QvWrap<id> what
// --wrap redirects the static library's calls to, QvReal<id> the static library's own definition
// (null where the link wrapped nothing). A replaced template instance is QvHook<id>; a function
// called by name QvCall<id>.
extern "C" {
#define QV_XERCES_HOOK(id, symbol, result, parameters)                                                       \
    result QvHook##id parameters __asm__(#symbol);                                                           \
    result QvWrap##id parameters __asm__("__wrap_" #symbol);                                                 \
    result QvReal##id parameters __asm__("__real_" #symbol) __attribute__((weak));
#define QV_XERCES_REPLACED(id, symbol, result, parameters) result QvHook##id parameters __asm__(#symbol);
#define QV_XERCES_CALLED(id, symbol, result, parameters) result QvCall##id parameters __asm__(#symbol);
#include "engine/validation/XercesHooks.def"
#undef QV_XERCES_HOOK
#undef QV_XERCES_REPLACED
#undef QV_XERCES_CALLED
}

namespace xerceshooks {

// The mangled name of a hook's function.
const char* Symbol(XercesHook hook);
// Its name as the library's source writes it (the class, the function and its parameters).
std::string Name(XercesHook hook);

// The library's own definition of a hooked function in a program that links the shared library:
// the next definition of its symbol after the program's. Ends the program where there is none.
void* LibraryFunction(XercesHook hook);
template <typename Function> Function Library(XercesHook hook) {
    return reinterpret_cast<Function>(LibraryFunction(hook));
}

extern std::atomic<bool> g_reached[static_cast<std::size_t>(XercesHook::Count)];

// Called by each hook as it runs: the self-test reads it. Written once, so that threads that
// validate at once share the flag's cache line afterwards.
inline void Reached(XercesHook hook) {
    std::atomic<bool>& flag = g_reached[static_cast<std::size_t>(hook)];
    if (!flag.load(std::memory_order_relaxed))
        flag.store(true, std::memory_order_relaxed);
}

struct SelfTest {
    // The hooks the probes' work did not pass through, in the list's order.
    std::vector<XercesHook> missing;
    // Why the program refuses to validate (empty when every hook took).
    std::u16string refusal;
    // How long the probes took.
    double milliseconds = 0;
};

// Drives a small piece of the library's real work through every hook (a schema with a pattern,
// dates, a float, a mixed content model, namespaces, an element of many attributes, ...) and
// reports those that were not reached. Runs once per process; the first call initializes the
// library for its duration if nobody has.
const SelfTest& RunSelfTest();
// Whether every hook took (runs the self-test on the first call).
inline bool Took() {
    return RunSelfTest().missing.empty();
}

} // namespace xerceshooks
