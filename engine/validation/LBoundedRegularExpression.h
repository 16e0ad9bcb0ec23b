// A pattern facet of an XML Schema type with the library's own meaning and matcher, whose
// matching is bounded by LPatternMatchGuard. The library compiles the pattern as it would; the
// program it runs is then replaced by a copy whose operations count a step each time the matcher
// reads them (every repetition, alternative, character and class), behind a first operation that
// starts the count and matches nothing. The library calls the matcher directly, so a match keeps
// exactly the library's verdict unless it is ended by the guard.
#pragma once

#include <vector>

#include <xercesc/util/regx/RegularExpression.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class DatatypeValidator;
class Op;
XERCES_CPP_NAMESPACE_END

class LBoundedRegularExpression : public xercesc::RegularExpression {
public:
    // The pattern as a facet holds it (XML Schema syntax); the library's exceptions for a bad
    // pattern pass on.
    LBoundedRegularExpression(const XMLCh* pattern, xercesc::MemoryManager* manager);
    ~LBoundedRegularExpression() override;

    // Gives the validator's pattern facet a bounded expression in place of the library's; false
    // when it has none, has one already, or the library's program holds an operation of a kind
    // this class does not copy (its own expression then stays).
    static bool Bound(xercesc::DatatypeValidator& validator);

private:
    // The copied program's operations, freed with the expression.
    std::vector<xercesc::Op*> m_operations;
};
