// A signature to verify in a document of its own.
//
// The signature library canonicalises a reference that passes through the enveloped-signature
// transform by walking the whole document, so that N such signatures in one document took time
// N x the document. A signature reads nothing of its document beyond the elements it signs, the
// attributes of their ancestors (inherited namespaces, xml:* attributes) and itself when every
// reference names one element by its id, every transform only removes the signature or
// canonicalises, and its key information points nowhere else. Such a signature is verified in a
// copy that holds just these: the same outcome, at the cost of the parts it signs.
#pragma once

#include <memory>

#include <xercesc/dom/DOMElement.hpp>

#include "engine/dom/DOMDocuments.h"

class LDSIGIdIndex;

class LIsolatedSignature {
public:
    // The copy for signature, whose document ids indexes; null when the signature reads more of
    // its document than said above, names an id that no single element carries (the whole
    // document reports that), or holds a part that is not copied (an entity reference).
    static std::unique_ptr<LIsolatedSignature> Make(xercesc::DOMElement* signature, const LDSIGIdIndex& ids);

    xercesc::DOMDocument* GetDocument() const { return m_document.get(); }
    // The signature's copy.
    xercesc::DOMElement* GetSignature() const { return m_signature; }

private:
    LIsolatedSignature() = default;

    LDOMDocumentPtr m_document;
    xercesc::DOMElement* m_signature = nullptr;
};
