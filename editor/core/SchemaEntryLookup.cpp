/*
 * Answers schema questions about the element at the caret from the grammars cached in the
 * validator. FindElementDeclarations turns a qualified name into candidate declarations, using the
 * namespace declarations on the open tags. FindElementDeclaration narrows them by the parent's
 * type. LookupSchemaFacts then fills in the element's facts, the children and attributes its type
 * allows, the compositor and the first schema location hint. FormatElementCallTip turns one
 * element's facts into call-tip text. The open elements are indexed innermost first: index 0 is
 * the caret's element and index + 1 its parent.
 */
#include "editor/core/SchemaEntryLookup.h"

#include <algorithm>
#include <climits>
#include <string_view>

#include <xercesc/framework/XMLSchemaDescription.hpp>
#include <xercesc/framework/psvi/XSAnnotation.hpp>
#include <xercesc/framework/psvi/XSAttributeDeclaration.hpp>
#include <xercesc/framework/psvi/XSAttributeUse.hpp>
#include <xercesc/framework/psvi/XSComplexTypeDefinition.hpp>
#include <xercesc/framework/psvi/XSElementDeclaration.hpp>
#include <xercesc/framework/psvi/XSModel.hpp>
#include <xercesc/framework/psvi/XSModelGroup.hpp>
#include <xercesc/framework/psvi/XSNamedMap.hpp>
#include <xercesc/framework/psvi/XSParticle.hpp>
#include <xercesc/framework/psvi/XSSimpleTypeDefinition.hpp>
#include <xercesc/util/StringPool.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/validators/schema/SchemaGrammar.hpp>

#include "editor/core/LXSAnnotationHandler.h"
#include "engine/validation/LXercesValidator.h"

using namespace xercesc;

namespace {

// Null gives an empty string, so an absent name or namespace reads as "".
std::u16string Str(const XMLCh* text) {
    return text ? std::u16string(text) : std::u16string();
}

// Every quote is removed, not only the outer pair: the value as captured, "\"urn:a\"", becomes
// urn:a.
std::u16string Unquoted(std::u16string_view value) {
    std::u16string out;
    for (char16_t c : value)
        if (c != u'"' && c != u'\'')
            out += c;
    return out;
}

// The name of a start tag without the characters of its markup.
std::u16string ElementName(std::u16string_view name) {
    std::u16string out;
    // "<p:item>" gives "p:item" and "</x>" gives "x"; the prefix is kept.
    for (char16_t c : name)
        if (c != u'<' && c != u'>' && c != u'/')
            out += c;
    return out;
}

void AppendStrings(const StringList* list, std::vector<std::u16string>& out) {
    if (!list)
        return;
    for (XMLSize_t i = 0; i < list->size(); ++i)
        out.push_back(Str(list->elementAt(i)));
}

std::int32_t Clamped(XMLSize_t value) {
    // The library's sizes are wider than int32, so a large count is capped instead of wrapped: a
    // maxOccurs of 5000000000 becomes 2147483647.
    return static_cast<std::int32_t>(std::min<XMLSize_t>(value, INT32_MAX));
}

// Global element declarations that may stand in for head (directly or through other members).
std::vector<XSElementDeclaration*> SubstitutionMembers(XSModel& model, const XSElementDeclaration* head) {
    std::vector<XSElementDeclaration*> members;
    // Every global element's whole affiliation chain is walked, so indirect members count too:
    // with c affiliated to b and b to head, both b and c are found.
    XSNamedMap<XSObject>* globals = model.getComponents(XSConstants::ELEMENT_DECLARATION);
    if (!globals)
        return members;
    for (XMLSize_t i = 0; i < globals->getLength(); ++i) {
        auto* element = static_cast<XSElementDeclaration*>(globals->item(i));
        // head is skipped, so it is never listed as its own member.
        if (!element || element == head)
            continue;
        // Chains are short; the bound only guards against a cycle the library let through.
        int steps = 0;
        for (XSElementDeclaration* up = element->getSubstitutionGroupAffiliation(); up && steps < 64;
             up = up->getSubstitutionGroupAffiliation(), ++steps) {
            if (up == head) {
                members.push_back(element);
                break;
            }
        }
    }
    return members;
}

void AddChild(std::vector<LSchemaElementInfo>& children, LSchemaElementInfo info) {
    const bool known = std::any_of(children.begin(), children.end(), [&](const LSchemaElementInfo& child) {
        // Entries are matched by name and namespace, and the first one wins: an element reached
        // through two particles keeps the occurrence facts of the first particle met.
        return child.m_name == info.m_name && child.m_namespaceURI == info.m_namespaceURI;
    });
    if (!known)
        children.push_back(std::move(info));
}

bool IsSameOrDerivedFrom(XSTypeDefinition* type, const XSTypeDefinition* base) {
    // The walk climbs base types until it meets base. It stops where a type is its own base, and
    // the 256-step bound stops any loop.
    for (int steps = 0; type && steps < 256; ++steps) {
        if (type == base)
            return true;
        XSTypeDefinition* next = type->getBaseType();
        if (next == type)
            break;
        type = next;
    }
    return false;
}

} // namespace

std::vector<const XSElementDeclaration*> FindElementDeclarations(const std::u16string& qualifiedName,
                                                                 const LSchemaSource& source,
                                                                 LSchemaLookup& lookup,
                                                                 Grammar** grammarOut) {
    std::vector<const XSElementDeclaration*> found;
    if (grammarOut)
        *grammarOut = nullptr;
    if (!source.m_validator)
        return found;
    // "p:item" splits into prefix "p" and local name "item"; without a colon the prefix is empty
    // and the default attribute "xmlns" is sought.
    const std::size_t colon = qualifiedName.find(u':');
    const std::u16string prefix = colon == std::u16string::npos ? u"" : qualifiedName.substr(0, colon);
    const std::u16string localName =
        colon == std::u16string::npos ? qualifiedName : qualifiedName.substr(colon + 1);
    const std::u16string namespaceAttribute = prefix.empty() ? u"xmlns" : u"xmlns:" + prefix;

    bool declared = false;
    std::u16string namespaceURI;
    // Walking innermost first means the nearest declaration of the prefix gives the namespace, and
    // emplace keeps the nearest prefix for each URI.
    for (const LOpenElementTag& tag : lookup.m_openElements) {
        for (const auto& [name, value] : tag.m_attributes) {
            if (name.rfind(u"xmlns", 0) != 0)
                continue;
            if (!declared && name == namespaceAttribute) {
                declared = true;
                namespaceURI = Unquoted(value);
            }
            const std::size_t nameColon = name.find(u':');
            // "xmlns:p" is recorded under the prefix p and plain "xmlns" (five characters) under
            // the empty prefix; other names that merely begin with "xmlns" are skipped.
            if (nameColon != std::u16string::npos || name.size() == 5)
                lookup.m_prefixes.emplace(
                    Unquoted(value), nameColon == std::u16string::npos ? u"" : name.substr(nameColon + 1));
        }
    }

    try {
        Grammar* grammar =
            source.m_validator->RetrieveCachedGrammar(declared ? namespaceURI : source.m_targetNamespace);
        if (!grammar && !declared && !source.m_targetNamespace.empty())
            grammar = source.m_validator->RetrieveCachedGrammar(u"");
        if (!grammar || grammar->getGrammarType() != Grammar::SchemaGrammarType)
            return found;
        auto* schemaGrammar = static_cast<SchemaGrammar*>(grammar);
        // The URI pool turns namespace strings into the ids that the grammar's element lookup
        // takes.
        XMLStringPool* uris = source.m_validator->GetURIStringPool();
        XSModel* model = source.m_validator->GetXSModel();
        if (!uris || !model)
            return found;

        // The element's namespace: the declared one, else the one of the grammar (a document
        // being typed may not declare it yet); local elements of an unqualified form have none.
        std::vector<unsigned int> uriIds;
        const auto addUri = [&](const XMLCh* uri) {
            const unsigned int id = uris->getId(uri);
            // An id the pool reports as 0 is skipped, and so is one already listed, so each
            // namespace is tried once.
            if (id != 0 && std::find(uriIds.begin(), uriIds.end(), id) == uriIds.end())
                uriIds.push_back(id);
        };
        if (declared)
            addUri(namespaceURI.c_str());
        else {
            addUri(schemaGrammar->getTargetNamespace() ? schemaGrammar->getTargetNamespace() : u"");
            addUri(u"");
        }

        const auto addDeclaration = [&](unsigned int uriId, unsigned int scope) {
            XMLElementDecl* decl = schemaGrammar->getElemDecl(uriId, localName.c_str(), nullptr, scope);
            if (!decl)
                return;
            XSObject* object = model->getXSObject(decl);
            if (!object || object->getType() != XSConstants::ELEMENT_DECLARATION)
                return;
            auto* element = static_cast<const XSElementDeclaration*>(object);
            // The same declaration can come back for several scopes or URIs; it is listed once, at
            // its first place.
            if (std::find(found.begin(), found.end(), element) == found.end())
                found.push_back(element);
        };
        // The global declaration first, then the local ones of every complex type's scope.
        for (unsigned int uriId : uriIds)
            addDeclaration(uriId, Grammar::TOP_LEVEL_SCOPE);
        // The top-level pass ran first, so a global declaration leads the list; this pass runs
        // scopes 0 through getScopeCount inclusive.
        for (unsigned int uriId : uriIds)
            for (unsigned int scope = 0; scope <= schemaGrammar->getScopeCount(); ++scope)
                addDeclaration(uriId, scope);
        // The grammar is handed out only with a result, so an empty list always comes with a null
        // grammar.
        if (!found.empty() && grammarOut)
            *grammarOut = grammar;
    } catch (...) {
        // Any exception from the library ends the lookup with an empty list, as if nothing were
        // declared.
        found.clear();
    }
    return found;
}

const XSElementDeclaration* FindElementDeclaration(const LSchemaSource& source, LSchemaLookup& lookup,
                                                   std::size_t index, Grammar** grammar) {
    // An index beyond the open elements has no declaration.
    if (index >= lookup.m_openElements.size())
        return nullptr;
    const auto declarations =
        FindElementDeclarations(ElementName(lookup.m_openElements[index].m_name), source, lookup, grammar);
    if (declarations.size() == 1)
        return declarations.front();
    if (declarations.empty())
        return nullptr;
    // Several: the local one inside the parent's type (or a type it derives from) wins.
    if (index + 1 < lookup.m_openElements.size()) {
        // The parent's own candidates are used as a whole; they are not narrowed further by the
        // parent's parent.
        Grammar* parentGrammar = nullptr;
        const auto parents = FindElementDeclarations(ElementName(lookup.m_openElements[index + 1].m_name),
                                                     source, lookup, &parentGrammar);
        // Example: local declarations of "item" inside ListType and inside TableType; when the
        // parent "list" is of ListType, or of a type derived from it, the ListType one is
        // returned.
        for (const XSElementDeclaration* declaration : declarations) {
            const XSComplexTypeDefinition* enclosing = declaration->getEnclosingCTDefinition();
            if (!enclosing)
                continue;
            for (const XSElementDeclaration* parent : parents)
                if (IsSameOrDerivedFrom(parent->getTypeDefinition(), enclosing))
                    return declaration;
        }
    }
    // No local one fits: the global declaration (one that a reference brings in).
    for (const XSElementDeclaration* declaration : declarations)
        if (declaration->getScope() == XSConstants::SCOPE_GLOBAL)
            return declaration;
    // Several candidates, with no local one that fits and no global one, give no declaration
    // rather than a guess.
    return nullptr;
}

void FillSchemaElementInfo(const XSParticle* particle, const XSElementDeclaration& declaration,
                           LSchemaElementInfo& info) {
    // Clearing first keeps facts of an earlier element from surviving. With a null particle (the
    // element itself rather than a child entry), the occurrence facts keep their cleared values.
    info.Clear();
    if (particle) {
        info.m_minOccurs = Clamped(particle->getMinOccurs());
        // An unbounded particle leaves m_maxOccurs at its cleared value.
        if (!particle->getMaxOccursUnbounded())
            info.m_maxOccurs = Clamped(particle->getMaxOccurs());
    }
    info.m_name = Str(declaration.getName());
    info.m_namespaceURI = Str(declaration.getNamespace());
    if (XSAnnotation* annotation = declaration.getAnnotation()) {
        // The annotation is replayed as SAX events into the handler, which writes the trimmed
        // documentation into info.m_documentation.
        LXSAnnotationHandler handler(&info);
        try {
            annotation->writeAnnotation(&handler);
        } catch (...) {
            // An annotation the parser refuses gives no documentation.
        }
    }
    XSTypeDefinition* type = declaration.getTypeDefinition();
    // Only simple types give an enumeration, patterns and a type name; an anonymous simple type
    // gives no type name, and a complex type gives none of the three.
    if (type && type->getTypeCategory() == XSTypeDefinition::SIMPLE_TYPE) {
        auto* simple = static_cast<XSSimpleTypeDefinition*>(type);
        AppendStrings(simple->getLexicalEnumeration(), info.m_enumeration);
        AppendStrings(simple->getLexicalPattern(), info.m_patterns);
        if (!simple->getAnonymous())
            info.m_typeName = Str(simple->getName());
    }
}

void CollectModelGroupEntries(XSModel& model, const XSModelGroup* group,
                              std::vector<LSchemaElementInfo>& children, int depth,
                              std::int32_t& compositor) {
    // A null group, or one without particles, adds nothing and leaves the compositor alone.
    const XSParticleList* particles = group ? group->getParticles() : nullptr;
    if (!particles)
        return;
    bool sawElement = false;
    for (XMLSize_t i = 0; i < particles->size(); ++i) {
        auto* particle = const_cast<XSParticle*>(particles->elementAt(i));
        switch (particle->getTermType()) {
        case XSParticle::TERM_MODELGROUP:
            // depth bounds the nesting: 0 stops, a positive value counts down, and a negative one
            // never reaches 0, so LookupSchemaFacts' -1 takes in every nested group.
            if (depth != 0)
                CollectModelGroupEntries(model, particle->getModelGroupTerm(), children,
                                         depth > 0 ? depth - 1 : depth, compositor);
            break;
        case XSParticle::TERM_ELEMENT: {
            sawElement = true;
            XSElementDeclaration* element = particle->getElementTerm();
            if (!element)
                break;
            const auto members = SubstitutionMembers(model, element);
            // A head that may appear itself stays; an abstract one only through its members.
            if (members.empty() || !element->getAbstract()) {
                LSchemaElementInfo info;
                FillSchemaElementInfo(particle, *element, info);
                AddChild(children, std::move(info));
            }
            for (XSElementDeclaration* member : members) {
                // Abstract members cannot appear and are skipped; their own members were already
                // found by the chain walk, so they still come through.
                if (member->getAbstract())
                    continue;
                LSchemaElementInfo info;
                // Members are given the head's particle, so they show the head's minimum and
                // maximum occurrences.
                FillSchemaElementInfo(particle, *member, info);
                AddChild(children, std::move(info));
            }
            break;
        }
        default: // wildcards and empty terms name nothing
            break;
        }
    }
    // Written after the nested groups have run, so a group with its own elements overrides them. A
    // sequence holding only a choice of a and b leaves the choice's compositor; a sequence of x
    // and that choice gives the sequence's. When no group holds an element, the value is
    // untouched.
    if (sawElement)
        compositor = static_cast<std::int32_t>(group->getCompositor());
}

void CollectChildEntries(XSModel& model, const XSTypeDefinition* typeDefinition,
                         std::vector<LSchemaElementInfo>& children,
                         std::vector<LSchemaAttributeInfo>& attributes, int depth, std::int32_t& compositor) {
    // A simple or missing type has no children or attributes, and the outputs stay as they were.
    if (!typeDefinition || typeDefinition->getTypeCategory() != XSTypeDefinition::COMPLEX_TYPE)
        return;
    // The schema model gives a derived type's whole content: an extension's particle holds the
    // base's content first, its attribute uses include the inherited ones.
    auto* type =
        const_cast<XSComplexTypeDefinition*>(static_cast<const XSComplexTypeDefinition*>(typeDefinition));
    if (XSParticle* particle = type->getParticle())
        if (particle->getTermType() == XSParticle::TERM_MODELGROUP)
            CollectModelGroupEntries(model, particle->getModelGroupTerm(), children, depth, compositor);
    // The attribute uses are the type's own list; the inherited ones are put first.
    const XSAttributeUseList* uses = type->getAttributeUses();
    if (!uses)
        return;
    // The chain holds the type, then its complex base types. It ends where a type is its own base
    // or a base is simple, and holds at most 256 entries.
    std::vector<XSComplexTypeDefinition*> chain{type};
    for (XSTypeDefinition* base = type->getBaseType();
         base && base != chain.back() && base->getTypeCategory() == XSTypeDefinition::COMPLEX_TYPE &&
         chain.size() < 256;
         base = base->getBaseType())
        chain.push_back(static_cast<XSComplexTypeDefinition*>(base));
    // Attributes are kept once by local name, the first one wins, and each carries its required
    // flag and the enumeration of its simple type.
    const auto add = [&](const XSAttributeUse* use) {
        const XSAttributeDeclaration* declaration = use ? use->getAttrDeclaration() : nullptr;
        if (!declaration)
            return;
        LSchemaAttributeInfo info;
        info.m_name = Str(declaration->getName());
        if (std::any_of(attributes.begin(), attributes.end(),
                        [&](const LSchemaAttributeInfo& known) { return known.m_name == info.m_name; }))
            return;
        info.m_required = use->getRequired();
        // Attribute documentation is the annotation's string as the model gives it, not replayed
        // through LXSAnnotationHandler.
        if (XSAnnotation* annotation = declaration->getAnnotation())
            info.m_documentation = Str(annotation->getAnnotationString());
        if (XSSimpleTypeDefinition* simple = declaration->getTypeDefinition())
            AppendStrings(simple->getLexicalEnumeration(), info.m_typeEnumeration);
        attributes.push_back(std::move(info));
    };
    // The lookup goes through the type's own uses, so an inherited attribute is added with the use
    // the type itself holds for it.
    const auto findUse = [&](const XMLCh* name) -> const XSAttributeUse* {
        for (XMLSize_t i = 0; i < uses->size(); ++i) {
            const XSAttributeUse* use = uses->elementAt(i);
            if (use && use->getAttrDeclaration() &&
                XMLString::equals(use->getAttrDeclaration()->getName(), name))
                return use;
        }
        return nullptr;
    };
    // The walk runs from the farthest base down to the type: base A with "id" and derived B adding
    // "lang" give id, lang. A restriction that drops "id" makes findUse return null for it, so it
    // is left out.
    for (auto level = chain.rbegin(); level != chain.rend(); ++level) {
        const XSAttributeUseList* own = *level == type ? uses : (*level)->getAttributeUses();
        for (XMLSize_t i = 0; own && i < own->size(); ++i) {
            const XSAttributeUse* use = own->elementAt(i);
            // Only what the type itself still allows (a restriction may prohibit an inherited one).
            if (use && use->getAttrDeclaration())
                add(findUse(use->getAttrDeclaration()->getName()));
        }
    }
}

bool LookupSchemaFacts(const LSchemaSource& source, LSchemaLookup& lookup) {
    // The element, children, attributes and compositor are reset first, so a failed lookup shows
    // none of an earlier element's; -1 means no compositor was found.
    lookup.m_compositor = -1;
    lookup.m_children.clear();
    lookup.m_attributes.clear();
    lookup.m_element.Clear();
    if (lookup.m_openElements.empty() || !source.m_validator)
        return false;
    Grammar* grammar = nullptr;
    // Index 0 is the innermost open element, the one at the caret.
    const XSElementDeclaration* declaration = FindElementDeclaration(source, lookup, 0, &grammar);
    if (!declaration)
        return false;
    XSModel* model = source.m_validator->GetXSModel();
    if (!model)
        return false;
    try {
        FillSchemaElementInfo(nullptr, *declaration, lookup.m_element);
        CollectChildEntries(*model, declaration->getTypeDefinition(), lookup.m_children, lookup.m_attributes,
                            -1, lookup.m_compositor);
    } catch (...) {
        return false;
    }
    // Children take the prefix the document uses for their namespace: with xmlns:p="urn:a", a
    // child in urn:a reads "p:item". The empty prefix of a default namespace, or a namespace with
    // no recorded prefix, leaves the bare name.
    for (LSchemaElementInfo& child : lookup.m_children) {
        const auto prefix = lookup.m_prefixes.find(child.m_namespaceURI);
        if (prefix != lookup.m_prefixes.end() && !prefix->second.empty())
            child.m_name = prefix->second + u":" + child.m_name;
    }
    // The first location hint of the grammar's schema description becomes the schema location.
    if (grammar && grammar->getGrammarType() == Grammar::SchemaGrammarType) {
        auto* description = dynamic_cast<XMLSchemaDescription*>(grammar->getGrammarDescription());
        const RefArrayVectorOf<XMLCh>* hints = description ? description->getLocationHints() : nullptr;
        if (hints && hints->size() > 0)
            lookup.m_schemaLocation = Str(hints->elementAt(0));
    }
    return true;
}

std::u16string FormatElementCallTip(const LSchemaElementInfo& info) {
    std::u16string tip;
    // The layout is "urn:a:item\nItemType\n\n" followed by the documentation; without a type name
    // the second line is empty: "item\n\n".
    if (!info.m_namespaceURI.empty())
        tip += info.m_namespaceURI + u":";
    tip += info.m_name + u"\n";
    tip += info.m_typeName.empty() ? u"\n" : info.m_typeName + u"\n\n";
    if (!info.m_documentation.empty())
        tip += info.m_documentation + u"\n\n";
    if (!info.m_enumeration.empty()) {
        tip += u"Enumeration:\n";
        for (std::size_t i = 0; i < info.m_enumeration.size(); ++i) {
            tip += info.m_enumeration[i] + u", ";
            // A line break follows every tenth value.
            if ((i + 1) % 10 == 0)
                tip += u"\n";
        }
        // With the values a and b, "a, b, " is cut back to "a, b" before the closing line break.
        const std::size_t end = tip.find_last_not_of(u", \n");
        // Only the run of commas and blanks (and the break after a tenth value) goes.
        tip.erase(end + 1);
        tip += u"\n";
    }
    if (!info.m_patterns.empty()) {
        tip += u"Pattern:\n";
        for (const std::u16string& pattern : info.m_patterns)
            tip += pattern + u"\n";
    }
    return tip;
}
