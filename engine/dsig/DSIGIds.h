// Elements by id for signing and verifying. The signature library finds "#id" references only
// through the DOM's own ids (attributes typed ID), so the attribute a reference names is marked
// as an id first; an id carried by more than one element is refused, as a signed element moved
// aside with an edited copy in its place would otherwise verify.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

class DSIGReferenceList;

// The element whose id, Id or xml:id attribute equals id; null for none, for several, or for a
// null id or document. Any text is an id here (quotes too): nothing is built from it.
xercesc::DOMElement* FindElementById(const char16_t* id, xercesc::DOMDocument* document);
// The elements FindElementById looks at, in document order, at most limit of them: a caller
// that must tell none from several asks for two.
std::vector<xercesc::DOMElement*> FindElementsById(std::u16string_view id, xercesc::DOMDocument* document,
                                                   std::size_t limit);

// The elements carrying value in an attribute named Id, ID, id or xml:id, or in any attribute
// already typed ID, in document order.
std::vector<xercesc::DOMElement*> ElementsWithId(xercesc::DOMDocument* document, std::u16string_view value);
// True when some element carries value as an id (as ElementsWithId).
bool DocumentHasId(xercesc::DOMDocument* document, std::u16string_view value);

// The id named by a same-document reference URI ("#id" or "#xpointer(id('id'))"); empty for
// the whole document, other XPointers and outside URIs.
std::u16string ReferencedId(std::u16string_view uri);

// The elements carrying each id value (as ElementsWithId), gathered in one walk of the document:
// a document with many references costs one walk, not one per reference. Marking an id
// (MarkReferencedIds) leaves the index true.
class LDSIGIdIndex {
public:
    explicit LDSIGIdIndex(xercesc::DOMDocument* document);

    // The elements carrying value, in document order; empty for none.
    const std::vector<xercesc::DOMElement*>& Find(std::u16string_view value) const;

private:
    std::unordered_map<std::u16string, std::vector<xercesc::DOMElement*>> m_elements;
};

// Marks the attribute carrying each id that the references (and the manifests among them) name
// as a DOM id. False with "The reference #%s matches more than one element." when an id is
// carried by several elements; an id carried by none is left for the library to report.
bool MarkReferencedIds(xercesc::DOMDocument* document, const DSIGReferenceList* references,
                       std::u16string& message);
// The same with the ids looked up in an index of the document.
bool MarkReferencedIds(const LDSIGIdIndex& ids, const DSIGReferenceList* references, std::u16string& message);
// The same for one id.
bool MarkId(xercesc::DOMDocument* document, std::u16string_view id, std::u16string& message);
