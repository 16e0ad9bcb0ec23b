// The schema facts behind the editor's entry helpers: which declaration an open element has in
// the grammars of a validator's pool, and what it allows (children, attributes, values) and says
// (documentation, type). Works on Xerces' schema grammars and their schema model; no wx.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "editor/core/LSchemaEntryInfo.h"

XERCES_CPP_NAMESPACE_BEGIN
class Grammar;
class XSElementDeclaration;
class XSModel;
class XSModelGroup;
class XSParticle;
class XSTypeDefinition;
XERCES_CPP_NAMESPACE_END

class LXercesValidator;

// An open start tag as the caret scan found it.
struct LOpenElementTag {
    std::u16string m_name;                                               // qualified name as written
    std::vector<std::pair<std::u16string, std::u16string>> m_attributes; // (name, value as written)
};

// The open elements at the caret (innermost first) and what the lookup found for the innermost.
struct LSchemaLookup {
    std::vector<LOpenElementTag> m_openElements;
    // Namespace URI -> the prefix the document uses for it (empty: default namespace).
    std::map<std::u16string, std::u16string> m_prefixes;
    LSchemaElementInfo m_element;
    std::int32_t m_compositor = -1; // -1 none, 1 sequence, 2 choice, 3 all
    std::vector<LSchemaElementInfo> m_children;
    std::u16string m_schemaLocation;
    std::vector<LSchemaAttributeInfo> m_attributes;
};

// The grammars to look in: the validator's pool, and the namespace its document's schema targets
// (used when the element's prefix is declared nowhere on the open elements).
struct LSchemaSource {
    LXercesValidator* m_validator = nullptr;
    std::u16string m_targetNamespace;
};

// Fills lookup's facts for its innermost open element. False when it has none (no open element,
// no grammar, no declaration); the facts are then empty.
bool LookupSchemaFacts(const LSchemaSource& source, LSchemaLookup& lookup);

// Every declaration of an element name (qualified as written) in the grammar of its namespace:
// the global one and the local ones of every complex type. The namespace comes from the xmlns
// attributes of the open elements (innermost first), which also fill the prefix map.
std::vector<const xercesc::XSElementDeclaration*> FindElementDeclarations(const std::u16string& qualifiedName,
                                                                          const LSchemaSource& source,
                                                                          LSchemaLookup& lookup,
                                                                          xercesc::Grammar** grammar);

// The declaration that applies to the open element at index (0: innermost), telling apart the
// local declarations of one name by the type of the parent element. Null when none fits.
const xercesc::XSElementDeclaration* FindElementDeclaration(const LSchemaSource& source,
                                                            LSchemaLookup& lookup, std::size_t index,
                                                            xercesc::Grammar** grammar);

// The children (in content-model order) and attributes a type allows; compositor gets the
// compositor of the group that held elements. depth: how many nested groups are followed (-1:
// all).
void CollectChildEntries(xercesc::XSModel& model, const xercesc::XSTypeDefinition* type,
                         std::vector<LSchemaElementInfo>& children,
                         std::vector<LSchemaAttributeInfo>& attributes, int depth, std::int32_t& compositor);
void CollectModelGroupEntries(xercesc::XSModel& model, const xercesc::XSModelGroup* group,
                              std::vector<LSchemaElementInfo>& children, int depth, std::int32_t& compositor);

// An element's facts from its declaration and (may be null) the particle that uses it.
void FillSchemaElementInfo(const xercesc::XSParticle* particle,
                           const xercesc::XSElementDeclaration& declaration, LSchemaElementInfo& info);

// The call tip of an element: namespace and name, type, documentation, enumeration, patterns.
std::u16string FormatElementCallTip(const LSchemaElementInfo& info);
