#include "engine/dsig/LIsolatedSignature.h"

#include <map>
#include <set>
#include <vector>

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMCDATASection.hpp>
#include <xercesc/dom/DOMComment.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMProcessingInstruction.hpp>
#include <xercesc/dom/DOMText.hpp>

#include "engine/dsig/DSIGIds.h"
#include "engine/dsig/SignatureMethods.h"

using namespace xercesc;

namespace {

constexpr std::u16string_view kEnvelopedSignature = u"http://www.w3.org/2000/09/xmldsig#enveloped-signature";
constexpr std::u16string_view kManifestType = u"http://www.w3.org/2000/09/xmldsig#Manifest";

std::u16string_view Str(const XMLCh* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

bool IsDSIG(const DOMNode* node, std::u16string_view localName) {
    if (node->getNodeType() != DOMNode::ELEMENT_NODE || Str(node->getLocalName()) != localName)
        return false;
    const std::u16string_view ns = Str(node->getNamespaceURI());
    return ns == kDSIGNamespace || ns == kDSIG11Namespace;
}

std::vector<DOMElement*> DSIGChildren(const DOMNode* parent, std::u16string_view localName) {
    std::vector<DOMElement*> found;
    for (DOMNode* child = parent->getFirstChild(); child; child = child->getNextSibling())
        if (IsDSIG(child, localName))
            found.push_back(static_cast<DOMElement*>(child));
    return found;
}

// Transforms that read only the node set they are given.
bool IsContainedTransform(std::u16string_view algorithm) {
    for (std::u16string_view known : {kEnvelopedSignature, kC14N, kC14NWithComments, kExcC14N,
                                      kExcC14NWithComments, kC14N11, kC14N11WithComments})
        if (algorithm == known)
            return true;
    return false;
}

// Key information that fetches from elsewhere (a RetrievalMethod, a KeyInfoReference).
bool PointsElsewhere(const DOMElement* signature) {
    for (DOMElement* keyInfo : DSIGChildren(signature, u"KeyInfo"))
        for (DOMNode* child = keyInfo->getFirstChild(); child; child = child->getNextSibling())
            if (IsDSIG(child, u"RetrievalMethod") || IsDSIG(child, u"KeyInfoReference"))
                return true;
    return false;
}

// The elements the signature's references name by id, each carried by exactly one element;
// false when a reference or transform reads anything else.
bool ReferencedElements(const DOMElement* signature, const LDSIGIdIndex& ids,
                        std::vector<DOMElement*>& found) {
    const std::vector<DOMElement*> signedInfo = DSIGChildren(signature, u"SignedInfo");
    if (signedInfo.size() != 1)
        return false;
    const std::vector<DOMElement*> references = DSIGChildren(signedInfo.front(), u"Reference");
    if (references.empty())
        return false;
    for (DOMElement* reference : references) {
        if (Str(reference->getAttribute(u"Type")) == kManifestType || !reference->getAttributeNode(u"URI"))
            return false;
        const std::u16string id = ReferencedId(Str(reference->getAttribute(u"URI")));
        if (id.empty())
            return false;
        const std::vector<DOMElement*>& carriers = ids.Find(id);
        if (carriers.size() != 1)
            return false;
        found.push_back(carriers.front());
        for (DOMElement* transforms : DSIGChildren(reference, u"Transforms"))
            for (DOMElement* transform : DSIGChildren(transforms, u"Transform"))
                if (!IsContainedTransform(Str(transform->getAttribute(u"Algorithm"))))
                    return false;
    }
    return true;
}

// Copies one node of the kinds an element's content holds, an element without its children.
// Attributes are copied whether given or defaulted: the canonical form has both.
DOMNode* CopyNode(const DOMNode* node, DOMDocument* target) {
    switch (node->getNodeType()) {
    case DOMNode::ELEMENT_NODE: {
        DOMElement* copy = node->getLocalName()
                               ? target->createElementNS(node->getNamespaceURI(), node->getNodeName())
                               : target->createElement(node->getNodeName());
        DOMNamedNodeMap* attributes = node->getAttributes();
        const XMLSize_t count = attributes ? attributes->getLength() : 0;
        for (XMLSize_t i = 0; i < count; ++i) {
            const auto* attribute = static_cast<const DOMAttr*>(attributes->item(i));
            if (attribute->getLocalName()) {
                DOMAttr* attr = target->createAttributeNS(attribute->getNamespaceURI(), attribute->getName());
                attr->setValue(attribute->getValue());
                copy->setAttributeNodeNS(attr);
            } else {
                DOMAttr* attr = target->createAttribute(attribute->getName());
                attr->setValue(attribute->getValue());
                copy->setAttributeNode(attr);
            }
        }
        return copy;
    }
    case DOMNode::TEXT_NODE:
        return target->createTextNode(node->getNodeValue());
    case DOMNode::CDATA_SECTION_NODE:
        return target->createCDATASection(node->getNodeValue());
    case DOMNode::COMMENT_NODE:
        return target->createComment(node->getNodeValue());
    case DOMNode::PROCESSING_INSTRUCTION_NODE:
        return target->createProcessingInstruction(node->getNodeName(), node->getNodeValue());
    default:
        return nullptr; // entity references: their content belongs to the declaration
    }
}

class Copier {
public:
    explicit Copier(DOMDocument* target) : m_target(target) {}

    // Copies element with its content below the copy of its parent (made without content when
    // missing); false when a part cannot be copied.
    bool CopyWithAncestors(DOMElement* element) {
        DOMNode* parentCopy = ParentCopy(element);
        return parentCopy && DeepCopy(element, parentCopy);
    }

    DOMElement* CopyOf(const DOMElement* element) const {
        const auto found = m_copies.find(element);
        return found == m_copies.end() ? nullptr : static_cast<DOMElement*>(found->second);
    }

private:
    // The copy of element's parent, its ancestors copied without content as needed: the
    // document for the root; null below anything but an element.
    DOMNode* ParentCopy(DOMElement* element) {
        std::vector<DOMElement*> missing; // innermost first
        DOMNode* anchor = m_target;
        for (DOMNode* parent = element->getParentNode();
             parent && parent->getNodeType() != DOMNode::DOCUMENT_NODE; parent = parent->getParentNode()) {
            if (parent->getNodeType() != DOMNode::ELEMENT_NODE)
                return nullptr;
            auto* ancestor = static_cast<DOMElement*>(parent);
            if (DOMNode* known = CopyOf(ancestor)) {
                anchor = known;
                break;
            }
            missing.push_back(ancestor);
        }
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            DOMNode* copy = CopyNode(*it, m_target);
            anchor->appendChild(copy);
            m_copies[*it] = copy;
            anchor = copy;
        }
        return anchor;
    }

    // The subtree of root below parentCopy, without recursion (documents can be deep).
    bool DeepCopy(DOMNode* root, DOMNode* parentCopy) {
        DOMNode* rootCopy = CopyNode(root, m_target);
        if (!rootCopy)
            return false;
        parentCopy->appendChild(rootCopy);
        m_copies[root] = rootCopy;
        DOMNode* source = root;
        DOMNode* copy = rootCopy;
        DOMNode* child = root->getFirstChild();
        while (true) {
            if (child) {
                DOMNode* childCopy = CopyNode(child, m_target);
                if (!childCopy)
                    return false;
                copy->appendChild(childCopy);
                if (child->getNodeType() == DOMNode::ELEMENT_NODE) {
                    m_copies[child] = childCopy;
                    if (child->getFirstChild()) {
                        source = child;
                        copy = childCopy;
                        child = child->getFirstChild();
                        continue;
                    }
                }
                child = child->getNextSibling();
                continue;
            }
            if (source == root)
                return true;
            child = source->getNextSibling();
            source = source->getParentNode();
            copy = copy->getParentNode();
        }
    }

    DOMDocument* m_target;
    std::map<const DOMNode*, DOMNode*> m_copies;
};

bool HasAncestorIn(const DOMNode* node, const std::set<const DOMNode*>& set) {
    for (const DOMNode* parent = node->getParentNode(); parent; parent = parent->getParentNode())
        if (set.count(parent))
            return true;
    return false;
}

} // namespace

std::unique_ptr<LIsolatedSignature> LIsolatedSignature::Make(DOMElement* signature, const LDSIGIdIndex& ids) {
    std::vector<DOMElement*> parts;
    if (!signature || PointsElsewhere(signature) || !ReferencedElements(signature, ids, parts))
        return nullptr;
    parts.push_back(signature);
    const std::set<const DOMNode*> partSet(parts.begin(), parts.end());

    std::unique_ptr<LIsolatedSignature> isolated(new LIsolatedSignature);
    try {
        DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"Core");
        isolated->m_document.reset(implementation->createDocument());
        Copier copier(isolated->m_document.get());
        // A part inside another is copied with it. The parts' order among their copies does not
        // matter: each reference is canonicalised alone. (Ordering siblings by document position
        // would walk the siblings, which is what this avoids.)
        std::set<const DOMNode*> copied;
        for (DOMElement* part : parts)
            if (!HasAncestorIn(part, partSet) && copied.insert(part).second &&
                !copier.CopyWithAncestors(part))
                return nullptr;
        isolated->m_signature = copier.CopyOf(signature);
    } catch (...) {
        // A name the DOM refuses to create again: the whole document verifies it.
        return nullptr;
    }
    return isolated->m_signature ? std::move(isolated) : nullptr;
}
