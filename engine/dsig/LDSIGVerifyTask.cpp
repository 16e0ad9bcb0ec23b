#include "engine/dsig/LDSIGVerifyTask.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xsec/dsig/DSIGSignature.hpp>
#include <xsec/enc/OpenSSL/OpenSSLCryptoX509.hpp>
#include <xsec/enc/XSECCryptoException.hpp>
#include <xsec/enc/XSECCryptoKeyHMAC.hpp>
#include <xsec/enc/XSECCryptoProvider.hpp>
#include <xsec/enc/XSECKeyInfoResolverDefault.hpp>
#include <xsec/framework/XSECException.hpp>
#include <xsec/framework/XSECProvider.hpp>
#include <xsec/utils/XSECPlatformUtils.hpp>

#include "engine/dom/DOMDocuments.h"
#include "engine/dsig/DSIGIds.h"
#include "engine/dsig/LCertificate.h"
#include "engine/dsig/LDSIGPlatform.h"
#include "engine/dsig/LIsolatedSignature.h"
#include "engine/dsig/SignatureMethods.h"
#include "engine/xml/ScanXMLInfo.h"
#include "platform/MessageTemplate.h"
#include "platform/Utf.h"

using namespace xercesc;

namespace {

std::u16string_view Str(const XMLCh* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

struct SignatureRelease {
    XSECProvider* provider;
    void operator()(DSIGSignature* signature) const { provider->releaseSignature(signature); }
};

bool IsSignatureElement(const DOMNode* node) {
    if (Str(node->getLocalName()) != u"Signature")
        return false;
    const std::u16string_view ns = Str(node->getNamespaceURI());
    return ns == kDSIGNamespace || ns == kDSIG11Namespace;
}

// The keys a signature is verified with: an HMAC key, a certificate's public key, or neither
// (the signature's KeyInfo).
struct VerificationKeys {
    const XSECCryptoKeyHMAC* hmac = nullptr;
    const XSECCryptoKey* certificate = nullptr;
};

struct SignatureOutcome {
    bool found = true;    // false: the library made no signature of the element
    bool started = false; // loaded and keyed: verification ran
    bool valid = false;
    bool keyFromKeyInfo = false;
    std::u16string reason;
};

// Loads and verifies the signature element of document. ids: the document's id index, or null
// to look ids up by walking the document (a small one).
SignatureOutcome VerifySignature(XSECProvider& provider, DOMDocument* document, DOMElement* element,
                                 const VerificationKeys& keys, const LDSIGIdIndex* ids) {
    SignatureOutcome outcome;
    std::unique_ptr<DSIGSignature, SignatureRelease> signature(nullptr, SignatureRelease{&provider});
    try {
        signature.reset(provider.newSignatureFromDOM(document, element));
        if (!signature) {
            outcome.found = false;
            return outcome;
        }
        signature->registerIdAttributeName(u"ID");
        signature->load();
        if (keys.hmac) {
            signature->setSigningKey(keys.hmac->clone());
        } else if (!keys.certificate) {
            XSECKeyInfoResolverDefault resolver;
            signature->setKeyInfoResolver(&resolver);
            outcome.keyFromKeyInfo = true;
        } else {
            signature->setSigningKey(keys.certificate->clone());
        }
        signature->registerIdAttributeNameNS(u"http://www.w3.org/XML/1998/namespace", u"id");
        outcome.started = true;
        // The library takes the first element with an id: a signed element moved aside with
        // an edited copy in its place must not verify.
        const bool marked = ids ? MarkReferencedIds(*ids, signature->getReferenceList(), outcome.reason)
                                : MarkReferencedIds(document, signature->getReferenceList(), outcome.reason);
        if (marked)
            outcome.valid = signature->verify();
    } catch (const XSECException& e) {
        outcome.reason = Str(e.getMsg());
    } catch (const XSECCryptoException& e) {
        outcome.reason = qv::Utf8ToUtf16(e.getMsg() ? e.getMsg() : "");
    } catch (const DOMException& e) {
        outcome.reason = Str(e.getMessage());
    } catch (const XMLException& e) {
        outcome.reason = Str(e.getMessage());
    } catch (...) {
        outcome.reason = u"An unexpected exception occured.";
    }
    if (signature) {
        const std::u16string_view libraryText = Str(signature->getErrMsgs());
        if (!libraryText.empty()) {
            if (!outcome.reason.empty())
                outcome.reason += u' ';
            outcome.reason += libraryText;
        }
    }
    return outcome;
}

} // namespace

std::vector<LSignatureSite> FindSignatureSites(DOMDocument* document) {
    std::vector<LSignatureSite> sites;
    DOMElement* root = document ? document->getDocumentElement() : nullptr;
    if (!root)
        return sites;
    // One walk: each open node keeps how many children of each name it has had so far. An
    // entity reference is open like an element but names no step: a path starts below it.
    struct Open {
        DOMNode* node;
        std::u16string step; // empty for an entity reference
        std::unordered_map<std::u16string, int> seen;
    };
    std::vector<Open> open;
    auto enter = [&](DOMNode* node) {
        std::u16string step;
        if (node->getNodeType() == DOMNode::ELEMENT_NODE) {
            step = Str(node->getNodeName());
            if (!open.empty() && open.back().node->getNodeType() == DOMNode::ELEMENT_NODE)
                step += u"[" + qv::Utf8ToUtf16(std::to_string(++open.back().seen[step])) + u"]";
            else if (!open.empty())
                ++open.back().seen[step];
        }
        open.push_back({node, std::move(step), {}});
        if (node->getNodeType() != DOMNode::ELEMENT_NODE || !IsSignatureElement(node))
            return;
        std::u16string path;
        for (auto it = open.rbegin(); it != open.rend() && !it->step.empty(); ++it)
            path.insert(0, path.empty() ? it->step : it->step + u'/');
        sites.push_back({static_cast<DOMElement*>(node), std::move(path)});
    };
    enter(root);
    DOMNode* next = root->getFirstChild();
    while (!open.empty()) {
        if (!next) {
            next = open.back().node->getNextSibling();
            open.pop_back();
            if (open.empty())
                break;
            continue;
        }
        const short type = next->getNodeType();
        if (type == DOMNode::ELEMENT_NODE || type == DOMNode::ENTITY_REFERENCE_NODE) {
            enter(next);
            next = next->getFirstChild();
        } else {
            next = next->getNextSibling();
        }
    }
    return sites;
}

void LDSIGVerifyResults::AddSignatureResult(bool valid, std::u16string_view text, std::u16string_view xpath) {
    AddSignatureRecord(valid ? kResultMessage : kResultError, text, xpath);
}

void LDSIGVerifyResults::AddSignatureRecord(std::int32_t type, std::u16string_view text,
                                            std::u16string_view xpath) {
    auto record = std::make_unique<LValidateResult>();
    record->m_type = type;
    record->SetDescription(text);
    record->m_xpath = xpath;
    Add(std::move(record));
}

LDSIGVerifyTask::LDSIGVerifyTask() : LTaskElement(kTaskDSIGVerify) {}

LDSIGVerifyTask::~LDSIGVerifyTask() {
    WipeText(m_password);
}

bool LDSIGVerifyTask::Read(const DOMElement* container) {
    if (const DOMElement* parameters = FindParameters(container))
        m_certificateName = AttributeText(parameters, u"certificate_name");
    return true;
}

void LDSIGVerifyTask::Write(DOMDocument* document, DOMElement* task) const {
    if (!document || !task)
        return;
    task->setAttribute(u"type", u"dsigverify");
    DOMElement* parameters = document->createElement(u"parameters");
    parameters->setAttribute(u"certificate_name", m_certificateName.c_str());
    task->appendChild(parameters);
}

bool LDSIGVerifyTask::Run() {
    m_results.m_done = false;
    m_results.m_valid = true;
    m_results.m_path = m_input;
    if (!m_givenDocument)
        ScanXMLInfo(nullptr, m_input, m_xmlInfo, nullptr, false);
    if (!m_xmlInfo.m_usesSignatureNamespace) {
        m_message = u"File doesn't contain a signature (no element found with a DSIG namespace).";
        m_results.AddSignatureResult(false, m_message, u"");
        return false;
    }
    LDSIGPlatform::Scope library;
    if (!library.ok()) {
        m_message = library.error();
        return false;
    }
    LDOMDocumentPtr parsed;
    DOMDocument* document = m_givenDocument;
    if (!document) {
        parsed = LoadDOMDocument(m_input, m_message);
        document = parsed.get();
    }
    if (!document)
        return false;

    // The verification key.
    std::unique_ptr<XSECCryptoKey> certificateKey;
    std::unique_ptr<XSECCryptoKeyHMAC> hmacKey;
    try {
        if (!m_password.empty()) {
            hmacKey.reset(XSECPlatformUtils::g_cryptoProvider->keyHMAC());
            LSecretText bytes(m_password);
            hmacKey->setKey(reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())),
                            static_cast<unsigned int>(bytes.size()));
        } else if (m_certificate) {
            OpenSSLCryptoX509 x509(m_certificate->GetX509());
            certificateKey.reset(x509.clonePublicKey());
            if (!certificateKey) {
                m_message =
                    qv::FillTemplate(u"The %s key of the certificate %s cannot verify signatures.",
                                     {m_certificate->PublicKeyTypeName(), m_certificate->SubjectText()});
                return false;
            }
        }
    } catch (const XSECCryptoException& e) {
        m_message = qv::Utf8ToUtf16(e.getMsg() ? e.getMsg() : "");
        return false;
    } catch (const XSECException& e) {
        m_message = Str(e.getMsg());
        return false;
    }

    XSECProvider provider;
    const VerificationKeys keys{hmacKey.get(), certificateKey.get()};
    const LDSIGIdIndex ids(document);
    bool anyStarted = false;
    for (const LSignatureSite& site : FindSignatureSites(document)) {
        // A signature that reads only what it signs is verified in a copy of just that.
        std::unique_ptr<LIsolatedSignature> isolated;
        try {
            isolated = LIsolatedSignature::Make(site.m_element, ids);
        } catch (...) {
        }
        const SignatureOutcome outcome =
            isolated
                ? VerifySignature(provider, isolated->GetDocument(), isolated->GetSignature(), keys, nullptr)
                : VerifySignature(provider, document, site.m_element, keys, &ids);
        if (!outcome.found)
            continue;
        if (outcome.started) {
            anyStarted = true;
            m_results.m_done = true;
        }
        if (outcome.started && outcome.valid) {
            m_results.AddSignatureResult(true, u"The signature is valid.", site.m_path);
            if (outcome.keyFromKeyInfo)
                m_results.AddSignatureRecord(
                    kResultWarning,
                    u"The key was taken from the signature's KeyInfo; the signer is not verified.",
                    site.m_path);
            continue;
        }
        m_message = qv::FillTemplate(outcome.started ? u"The signature is not valid:\n%s"
                                                     : u"Unable to start verification of signature:\n%s",
                                     {outcome.reason});
        m_results.AddSignatureResult(false, m_message, site.m_path);
        m_results.m_valid = false;
    }
    return anyStarted;
}
