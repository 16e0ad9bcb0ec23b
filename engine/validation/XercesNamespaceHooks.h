// Namespace look-ups and the attribute duplicate checks of the XML library in linear time
// (XercesNamespaceHooks.cpp): what tests read of them.
#pragma once

#include <cstdint>

#include <xercesc/internal/ElemStack.hpp>

// Does nothing: a call links XercesNamespaceHooks.cpp into the program.
void LinkXercesNamespaceHooks();

namespace xercesnamespaces {

// The library's own look-up of a prefix, which the program's replaces.
unsigned int LibraryMapPrefixToURI(const xercesc::ElemStack& stack, const XMLCh* prefix, bool& unknown);

// While one lives, the library's own functions run on this thread in place of the program's: for
// tests that compare the two.
class LibraryOnly {
public:
    LibraryOnly();
    ~LibraryOnly();
    LibraryOnly(const LibraryOnly&) = delete;
    LibraryOnly& operator=(const LibraryOnly&) = delete;

private:
    bool m_was;
};

// Bindings compared one by one so far, in elements of few bindings (those of many are indexed).
std::uint64_t BindingSteps();

// Duplicate checks of attributes held here rather than in the library's tables, so far.
std::uint64_t HeldAttributeChecks();

} // namespace xercesnamespaces
