#include "engine/dsig/LDSIGVerifyTask.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMNodeList.hpp>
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
#include "engine/dsig/SignatureMethods.h"
#include "engine/xml/ScanXMLInfo.h"
#include "platform/MessageTemplate.h"
#include "platform/Utf.h"

using namespace xercesc;

namespace {

std::u16string_view Str(const XMLCh* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

// Every Signature element of the document in document order.
std::vector<DOMElement*> FindSignatures(DOMDocument* document) {
    std::vector<DOMElement*> found;
    for (std::u16string_view ns : {kDSIGNamespace, kDSIG11Namespace}) {
        const std::u16string uri(ns);
        DOMNodeList* list = document->getElementsByTagNameNS(uri.c_str(), u"Signature");
        for (XMLSize_t i = 0; list && i < list->getLength(); ++i)
            found.push_back(static_cast<DOMElement*>(list->item(i)));
    }
    std::stable_sort(found.begin(), found.end(), [](DOMElement* a, DOMElement* b) {
        return (a->compareDocumentPosition(b) & DOMNode::DOCUMENT_POSITION_FOLLOWING) != 0;
    });
    return found;
}

struct SignatureRelease {
    XSECProvider* provider;
    void operator()(DSIGSignature* signature) const { provider->releaseSignature(signature); }
};

} // namespace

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

std::u16string ScanFormPath(const DOMNode* element) {
    std::vector<std::u16string> steps;
    for (const DOMNode* node = element; node && node->getNodeType() == DOMNode::ELEMENT_NODE;
         node = node->getParentNode()) {
        std::u16string step(Str(node->getNodeName()));
        const DOMNode* parent = node->getParentNode();
        if (parent && parent->getNodeType() == DOMNode::ELEMENT_NODE) {
            int position = 1;
            for (const DOMNode* s = node->getPreviousSibling(); s; s = s->getPreviousSibling())
                if (s->getNodeType() == DOMNode::ELEMENT_NODE &&
                    Str(s->getNodeName()) == Str(node->getNodeName()))
                    ++position;
            step += u"[" + qv::Utf8ToUtf16(std::to_string(position)) + u"]";
        }
        steps.push_back(std::move(step));
    }
    std::u16string path;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (!path.empty())
            path += u'/';
        path += *it;
    }
    return path;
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
    bool anyStarted = false;
    for (DOMElement* element : FindSignatures(document)) {
        const std::u16string path = ScanFormPath(element);
        std::unique_ptr<DSIGSignature, SignatureRelease> signature(nullptr, SignatureRelease{&provider});
        bool started = false;
        bool valid = false;
        bool keyFromKeyInfo = false;
        std::u16string reason;
        try {
            signature.reset(provider.newSignatureFromDOM(document, element));
            if (!signature)
                continue;
            signature->registerIdAttributeName(u"ID");
            signature->load();
            if (hmacKey) {
                signature->setSigningKey(hmacKey->clone());
            } else if (!certificateKey) {
                XSECKeyInfoResolverDefault resolver;
                signature->setKeyInfoResolver(&resolver);
                keyFromKeyInfo = true;
            } else {
                signature->setSigningKey(certificateKey->clone());
            }
            signature->registerIdAttributeNameNS(u"http://www.w3.org/XML/1998/namespace", u"id");
            started = true;
            // The library takes the first element with an id: a signed element moved aside with
            // an edited copy in its place must not verify.
            if (MarkReferencedIds(document, signature->getReferenceList(), reason))
                valid = signature->verify();
        } catch (const XSECException& e) {
            reason = Str(e.getMsg());
        } catch (const XSECCryptoException& e) {
            reason = qv::Utf8ToUtf16(e.getMsg() ? e.getMsg() : "");
        } catch (const DOMException& e) {
            reason = Str(e.getMessage());
        } catch (const XMLException& e) {
            reason = Str(e.getMessage());
        } catch (...) {
            reason = u"An unexpected exception occured.";
        }
        if (signature) {
            const std::u16string_view libraryText = Str(signature->getErrMsgs());
            if (!libraryText.empty()) {
                if (!reason.empty())
                    reason += u' ';
                reason += libraryText;
            }
        }
        if (started) {
            anyStarted = true;
            m_results.m_done = true;
        }
        if (started && valid) {
            m_results.AddSignatureResult(true, u"The signature is valid.", path);
            if (keyFromKeyInfo)
                m_results.AddSignatureRecord(
                    kResultWarning,
                    u"The key was taken from the signature's KeyInfo; the signer is not verified.", path);
            continue;
        }
        m_message = qv::FillTemplate(started ? u"The signature is not valid:\n%s"
                                             : u"Unable to start verification of signature:\n%s",
                                     {reason});
        m_results.AddSignatureResult(false, m_message, path);
        m_results.m_valid = false;
    }
    return anyStarted;
}
