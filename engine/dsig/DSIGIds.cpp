/*
 * Finds elements by id-valued attributes and marks those attributes as DOM ids, so that the
 * signature library can resolve "#id" references. Collect walks the document iteratively with
 * NextNode and stops after a given number of matches, which lets callers cheaply tell none, one
 * and several apart. IdNames::Find accepts id, Id and xml:id; IdNames::Reference also accepts ID
 * and any attribute already typed ID. MarkReferences walks reference lists and nested manifests
 * and hands each referenced id to a marker. The marker either collects matches afresh or looks
 * them up in an LDSIGIdIndex, and MarkFound applies the one-carrier rule to either result.
 */
#include "engine/dsig/DSIGIds.h"

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xsec/dsig/DSIGReference.hpp>
#include <xsec/dsig/DSIGReferenceList.hpp>

#include "platform/MessageTemplate.h"

using namespace xercesc;

namespace {

constexpr std::u16string_view kXmlNamespace = u"http://www.w3.org/XML/1998/namespace";

std::u16string_view Str(const XMLCh* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

// The next node in document order below root, without recursion (documents can be deep).
DOMNode* NextNode(DOMNode* node, const DOMNode* root) {
    // The order is first child, else next sibling, else the next sibling of the nearest ancestor
    // below root. For <a><b><c/></b><d/></a> under a document, starting from a, this gives b, c,
    // d, then null.
    if (DOMNode* child = node->getFirstChild())
        return child;
    while (node && node != root) {
        if (DOMNode* sibling = node->getNextSibling())
            return sibling;
        node = node->getParentNode();
    }
    return nullptr;
}

enum class IdNames { Find, Reference };

// Whether attribute is an id by its name (id, Id, xml:id; ID too for references) or, for
// references, by its type.
bool IsIdAttribute(DOMAttr* attribute, IdNames names) {
    // In Reference mode, an attribute the DOM already types as ID counts whatever its name.
    if (names == IdNames::Reference && attribute->isId())
        return true;
    const std::u16string_view ns = Str(attribute->getNamespaceURI());
    // Attributes built without namespaces have no local name, so their full name is compared
    // instead.
    const std::u16string_view local =
        attribute->getLocalName() ? Str(attribute->getLocalName()) : Str(attribute->getName());
    // In the XML namespace only xml:id counts. Any other namespace excludes the attribute, so a
    // prefixed p:Id is not an id here.
    if (ns == kXmlNamespace)
        return local == u"id";
    if (!ns.empty())
        return false;
    return local == u"id" || local == u"Id" || (names == IdNames::Reference && local == u"ID");
}

// The attribute of element that carries value as an id; null when none does.
DOMAttr* IdAttribute(DOMElement* element, std::u16string_view value, IdNames names) {
    DOMNamedNodeMap* attributes = element->getAttributes();
    const XMLSize_t count = attributes ? attributes->getLength() : 0;
    for (XMLSize_t i = 0; i < count; ++i) {
        auto* attribute = static_cast<DOMAttr*>(attributes->item(i));
        // The value is compared first. The first attribute that both carries value and passes
        // IsIdAttribute is returned.
        if (Str(attribute->getValue()) == value && IsIdAttribute(attribute, names))
            return attribute;
    }
    return nullptr;
}

std::vector<DOMElement*> Collect(DOMDocument* document, std::u16string_view value, IdNames names,
                                 std::size_t stopAfter) {
    std::vector<DOMElement*> found;
    if (!document)
        return found;
    for (DOMNode* node = document->getDocumentElement(); node; node = NextNode(node, document)) {
        if (node->getNodeType() != DOMNode::ELEMENT_NODE)
            continue;
        auto* element = static_cast<DOMElement*>(node);
        if (IdAttribute(element, value, names)) {
            found.push_back(element);
            // stopAfter bounds the walk: FindElementById passes 2, DocumentHasId passes 1, and
            // ElementsWithId passes the largest size_t.
            if (found.size() >= stopAfter)
                break;
        }
    }
    return found;
}

// Marks the id of each reference through mark(id, message), manifests included.
template <typename Mark>
bool MarkReferences(const DSIGReferenceList* references, std::u16string& message, int depth, Mark& mark) {
    // Manifests nested deeper than 16 levels are not followed and count as success.
    if (!references || depth > 16)
        return true;
    for (DSIGReferenceList::size_type i = 0; i < references->getSize(); ++i) {
        const DSIGReference* reference = references->item(i);
        if (!reference)
            continue;
        // An empty id (whole document, another XPointer, an outside URI) is skipped. The first
        // refused id stops the walk, leaving its message in place.
        const std::u16string id = ReferencedId(Str(reference->getURI()));
        if (!id.empty() && !mark(id, message))
            return false;
        if (reference->isManifest() &&
            !MarkReferences(reference->getManifestReferenceList(), message, depth + 1, mark))
            return false;
    }
    return true;
}

// Marks the id attribute of the one element in found; refuses several.
bool MarkFound(const std::vector<DOMElement*>& found, std::u16string_view id, std::u16string& message) {
    if (found.size() > 1) {
        message = qv::FillTemplate(u"The reference #%s matches more than one element.", {id});
        return false;
    }
    if (found.empty())
        return true;
    DOMAttr* attribute = IdAttribute(found.front(), id, IdNames::Reference);
    // The attribute is typed as an ID only when it is not one already. The elements were matched
    // in Reference mode, so IdAttribute in that mode finds a carrying attribute again.
    if (!attribute->isId())
        found.front()->setIdAttributeNode(attribute, true);
    return true;
}

} // namespace

DOMElement* FindElementById(const char16_t* id, DOMDocument* document) {
    if (!id || !document)
        return nullptr;
    std::vector<DOMElement*> found = Collect(document, id, IdNames::Find, 2);
    // Collect stops at two, which is enough to tell one match from several: exactly one is
    // returned, while zero or two give null.
    return found.size() == 1 ? found.front() : nullptr;
}

std::vector<DOMElement*> FindElementsById(std::u16string_view id, DOMDocument* document, std::size_t limit) {
    if (!document || limit == 0)
        return {};
    return Collect(document, id, IdNames::Find, limit);
}

std::vector<DOMElement*> ElementsWithId(DOMDocument* document, std::u16string_view value) {
    // static_cast<std::size_t>(-1) is the largest size, so the limit is never reached and every
    // match is returned.
    return Collect(document, value, IdNames::Reference, static_cast<std::size_t>(-1));
}

bool DocumentHasId(DOMDocument* document, std::u16string_view value) {
    return !Collect(document, value, IdNames::Reference, 1).empty();
}

std::u16string ReferencedId(std::u16string_view uri) {
    // Only "#" followed by at least one character names a same-document id. "", "#" and
    // "other.xml#id" all give empty.
    if (uri.size() < 2 || uri.front() != u'#')
        return {};
    std::u16string_view fragment = uri.substr(1);
    constexpr std::u16string_view xpointer = u"xpointer(id(";
    // A plain fragment is returned as is: "#abc" gives "abc".
    if (!fragment.starts_with(u"xpointer("))
        return std::u16string(fragment);
    if (!fragment.starts_with(xpointer) || !fragment.ends_with(u"))"))
        return {};
    // For "#xpointer(id('abc'))", the text between "xpointer(id(" and "))" is "'abc'". Matching
    // single or double quotes are stripped to give "abc"; an unquoted "#xpointer(id(abc))" gives
    // empty.
    fragment = fragment.substr(xpointer.size(), fragment.size() - xpointer.size() - 2);
    if (fragment.size() >= 2 && (fragment.front() == u'\'' || fragment.front() == u'"') &&
        fragment.back() == fragment.front())
        return std::u16string(fragment.substr(1, fragment.size() - 2));
    return {};
}

bool MarkId(DOMDocument* document, std::u16string_view id, std::u16string& message) {
    // Collecting two matches is enough for MarkFound to refuse duplicates.
    return MarkFound(Collect(document, id, IdNames::Reference, 2), id, message);
}

bool MarkReferencedIds(DOMDocument* document, const DSIGReferenceList* references, std::u16string& message) {
    auto mark = [document](std::u16string_view id, std::u16string& text) {
        return MarkId(document, id, text);
    };
    return MarkReferences(references, message, 0, mark);
}

bool MarkReferencedIds(const LDSIGIdIndex& ids, const DSIGReferenceList* references,
                       std::u16string& message) {
    // Lookups go to the index built beforehand, so there is no document walk per reference.
    auto mark = [&ids](std::u16string_view id, std::u16string& text) {
        return MarkFound(ids.Find(id), id, text);
    };
    return MarkReferences(references, message, 0, mark);
}

LDSIGIdIndex::LDSIGIdIndex(DOMDocument* document) {
    if (!document)
        return;
    for (DOMNode* node = document->getDocumentElement(); node; node = NextNode(node, document)) {
        if (node->getNodeType() != DOMNode::ELEMENT_NODE)
            continue;
        auto* element = static_cast<DOMElement*>(node);
        DOMNamedNodeMap* attributes = element->getAttributes();
        const XMLSize_t count = attributes ? attributes->getLength() : 0;
        for (XMLSize_t i = 0; i < count; ++i) {
            auto* attribute = static_cast<DOMAttr*>(attributes->item(i));
            // Ids are indexed in Reference mode, so Find returns the same elements ElementsWithId
            // would.
            if (!IsIdAttribute(attribute, IdNames::Reference))
                continue;
            // operator[] creates the list on first use. Elements arrive in document order because
            // the walk follows document order.
            std::vector<DOMElement*>& carriers = m_elements[std::u16string(Str(attribute->getValue()))];
            // An element with two id attributes of one value is one carrier.
            if (carriers.empty() || carriers.back() != element)
                carriers.push_back(element);
        }
    }
}

const std::vector<DOMElement*>& LDSIGIdIndex::Find(std::u16string_view value) const {
    // A missing value returns a reference to one static empty list, which stays valid for the
    // caller. The lookup copies value into a u16string because that is the map's key type.
    static const std::vector<DOMElement*> none;
    const auto found = m_elements.find(std::u16string(value));
    return found == m_elements.end() ? none : found->second;
}
