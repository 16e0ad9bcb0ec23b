/*
 * Walks every schema grammar that a GrammarResolver holds (its own, referenced and, with a pool,
 * cached ones) and passes each user-defined type it reaches to LBoundedRegularExpression::Bound. A
 * single FacetWalk shares its m_seen set across all three enumerations. A type reached from
 * several grammars, registries or declarations is therefore bounded once, and a cycle in the types
 * ends the walk.
 */
#include "engine/validation/PatternFacets.h"

#include <unordered_set>

#include <xercesc/framework/XMLAttDefList.hpp>
#include <xercesc/validators/common/GrammarResolver.hpp>
#include <xercesc/validators/datatype/DatatypeValidatorFactory.hpp>
#include <xercesc/validators/datatype/ListDatatypeValidator.hpp>
#include <xercesc/validators/datatype/UnionDatatypeValidator.hpp>
#include <xercesc/validators/schema/ComplexTypeInfo.hpp>
#include <xercesc/validators/schema/SchemaAttDef.hpp>
#include <xercesc/validators/schema/SchemaElementDecl.hpp>
#include <xercesc/validators/schema/SchemaGrammar.hpp>

#include "engine/validation/LBoundedRegularExpression.h"

using namespace xercesc;

namespace {

class FacetWalk {
public:
    // Follows the base chain in a loop, recursing only into union members and list item types.
    // When insert reports a type already seen, the chain ends there.
    void Type(DatatypeValidator* type) {
        while (type && m_seen.insert(type).second) {
            // A built-in type ends the chain, since the types it derives from are built in as
            // well.
            if (IsBuiltIn(*type))
                return;
            LBoundedRegularExpression::Bound(*type);
            if (type->getType() == DatatypeValidator::Union) {
                if (RefVectorOf<DatatypeValidator>* members =
                        static_cast<UnionDatatypeValidator*>(type)->getMemberTypeValidators())
                    for (XMLSize_t i = 0; i < members->size(); ++i)
                        Type(members->elementAt(i));
            } else if (type->getType() == DatatypeValidator::List) {
                Type(static_cast<ListDatatypeValidator*>(type)->getItemTypeDTV());
            }
            // For example, in the chain myCode → myToken → xs:token, the two user types are
            // bounded and xs:token stops the walk.
            type = type->getBaseValidator();
        }
    }

    // Only schema attribute definitions carry a datatype validator; any other kind is skipped.
    void Attributes(XMLAttDefList& list) {
        for (XMLSize_t i = 0; i < list.getAttDefCount(); ++i)
            if (auto* attribute = dynamic_cast<SchemaAttDef*>(&list.getAttDef(i)))
                Type(attribute->getDatatypeValidator());
    }

    void Grammar(SchemaGrammar& grammar) {
        MemoryManager* manager = XMLPlatformUtils::fgMemoryManager;
        if (DatatypeValidatorFactory* factory = grammar.getDatatypeRegistry())
            if (RefHashTableOf<DatatypeValidator>* types = factory->getUserDefinedRegistry()) {
                // False: the enumerator does not take over the grammar's table.
                RefHashTableOfEnumerator<DatatypeValidator> each(types, false, manager);
                while (each.hasMoreElements())
                    Type(&each.nextElement());
            }
        if (RefHashTableOf<ComplexTypeInfo>* complexTypes = grammar.getComplexTypeRegistry()) {
            RefHashTableOfEnumerator<ComplexTypeInfo> each(complexTypes, false, manager);
            while (each.hasMoreElements()) {
                ComplexTypeInfo& complexType = each.nextElement();
                // Null for a complex type without simple content; Type then does nothing.
                Type(complexType.getDatatypeValidator());
                if (complexType.hasAttDefs())
                    Attributes(complexType.getAttDefList());
            }
        }
        if (RefHashTableOf<XMLAttDef>* attributes = grammar.getAttributeDeclRegistry()) {
            RefHashTableOfEnumerator<XMLAttDef> each(attributes, false, manager);
            while (each.hasMoreElements())
                if (auto* attribute = dynamic_cast<SchemaAttDef*>(&each.nextElement()))
                    Type(attribute->getDatatypeValidator());
        }
        RefHash3KeysIdPoolEnumerator<SchemaElementDecl> elements = grammar.getElemEnumerator();
        while (elements.hasMoreElements())
            Type(elements.nextElement().getDatatypeValidator());
    }

    // Only schema grammars are walked; any other grammar type is skipped.
    void Grammars(RefHashTableOfEnumerator<xercesc::Grammar> each) {
        while (each.hasMoreElements()) {
            xercesc::Grammar& grammar = each.nextElement();
            if (grammar.getGrammarType() == xercesc::Grammar::SchemaGrammarType)
                Grammar(static_cast<SchemaGrammar&>(grammar));
        }
    }

private:
    // Compares identity, not name: a user type whose local name matches a built-in one is a
    // different object and is still bounded.
    static bool IsBuiltIn(const DatatypeValidator& type) {
        RefHashTableOf<DatatypeValidator>* builtIn = DatatypeValidatorFactory::getBuiltInRegistry();
        return builtIn && builtIn->get(type.getTypeLocalName()) == &type;
    }

    std::unordered_set<const DatatypeValidator*> m_seen;
};

} // namespace

// One walk serves all three enumerations, so a type shared between them is bounded once.
void BoundPatternFacets(GrammarResolver& grammars) {
    FacetWalk walk;
    walk.Grammars(grammars.getGrammarEnumerator());
    walk.Grammars(grammars.getReferencedGrammarEnumerator());
    // Cached grammars exist only when the resolver has a pool.
    if (grammars.getGrammarPool())
        walk.Grammars(grammars.getCachedGrammarEnumerator());
}
