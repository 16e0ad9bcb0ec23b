// Bounds the pattern facets of the schema grammars a parser holds (LBoundedRegularExpression):
// every type of every schema grammar, with the types it derives from, its union members and its
// list item type; the library's built-in types, shared by every grammar and thread, keep their
// own patterns, which are its fixed and harmless ones.
#pragma once

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class GrammarResolver;
XERCES_CPP_NAMESPACE_END

void BoundPatternFacets(xercesc::GrammarResolver& grammars);
