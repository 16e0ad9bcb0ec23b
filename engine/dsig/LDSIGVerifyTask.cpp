#include "engine/dsig/LDSIGVerifyTask.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <openssl/evp.h>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xsec/canon/XSECC14n20010315.hpp>
#include <xsec/dsig/DSIGReference.hpp>
#include <xsec/dsig/DSIGReferenceList.hpp>
#include <xsec/dsig/DSIGSignature.hpp>
#include <xsec/dsig/DSIGTransformC14n.hpp>
#include <xsec/dsig/DSIGTransformEnvelope.hpp>
#include <xsec/dsig/DSIGTransformList.hpp>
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

// A reference to the whole document (URI="") whose transforms are the enveloped signature and
// at most one canonicalisation: what it digests is the document without its signature, comments
// left out, canonicalised. The library builds a set of every node of the document for each such
// reference and looks each node up in it, so that N signatures over one document took N times
// the document with a large factor; here the signature is taken out of the document for the
// moment and the document canonicalised as it stands.
struct WholeDocumentDigest {
    const EVP_MD* digest = nullptr;
    std::u16string c14n = std::u16string(kC14N);
    std::string prefixes; // exclusive canonicalisation's InclusiveNamespaces PrefixList
};

const EVP_MD* DigestOf(std::u16string_view algorithm) {
    if (algorithm == kDigestSha1)
        return EVP_sha1();
    if (algorithm == u"http://www.w3.org/2001/04/xmldsig-more#sha224")
        return EVP_sha224();
    if (algorithm == kDigestSha256)
        return EVP_sha256();
    if (algorithm == kDigestSha384)
        return EVP_sha384();
    if (algorithm == kDigestSha512)
        return EVP_sha512();
    return nullptr;
}

bool IsWholeDocumentReference(const DSIGReference& reference, WholeDocumentDigest& digest) {
    const XMLCh* uri = reference.getURI();
    if (reference.isManifest() || !uri || *uri)
        return false;
    digest.digest = DigestOf(Str(reference.getAlgorithmURI()));
    const DSIGTransformList* transforms = reference.getTransforms();
    if (!digest.digest || !transforms || transforms->getSize() < 1 || transforms->getSize() > 2 ||
        !dynamic_cast<const DSIGTransformEnvelope*>(transforms->item(0)))
        return false;
    if (transforms->getSize() == 2) {
        const auto* c14n = dynamic_cast<const DSIGTransformC14n*>(transforms->item(1));
        if (!c14n)
            return false;
        digest.c14n = Str(c14n->getCanonicalizationMethod());
        const std::u16string_view prefixes = Str(c14n->getPrefixList());
        if (!prefixes.empty()) {
            if (digest.c14n != kExcC14N && digest.c14n != kExcC14NWithComments)
                return false;
            digest.prefixes = qv::Utf16ToUtf8(prefixes);
        }
    }
    for (std::u16string_view known :
         {kC14N, kC14NWithComments, kExcC14N, kExcC14NWithComments, kC14N11, kC14N11WithComments})
        if (digest.c14n == known)
            return true;
    return false;
}

// The digest of the document without signature, as the reference names it.
void Configure(XSECC14n20010315& canonicaliser, const WholeDocumentDigest& how) {
    // The whole-document reference leaves comments out, with or without comments named after it.
    canonicaliser.setCommentsProcessing(false);
    if (how.c14n == kExcC14N || how.c14n == kExcC14NWithComments) {
        if (how.prefixes.empty())
            canonicaliser.setExclusive();
        else
            canonicaliser.setExclusive(const_cast<char*>(how.prefixes.c_str()));
    } else if (how.c14n == kC14N11 || how.c14n == kC14N11WithComments) {
        canonicaliser.setInclusive11();
    }
}

// The digest of the document as it stands (the signature taken out of it).
std::vector<unsigned char> DigestOfDocument(DOMDocument* document, const WholeDocumentDigest& how) {
    XSECC14n20010315 canonicaliser(document);
    Configure(canonicaliser, how);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), how.digest, nullptr) != 1)
        throw std::bad_alloc();
    unsigned char buffer[1 << 16];
    for (XMLSize_t n; (n = canonicaliser.outputBuffer(buffer, sizeof buffer)) > 0;)
        EVP_DigestUpdate(context.get(), buffer, n);
    std::vector<unsigned char> value(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), value.data(), &length);
    value.resize(length);
    return value;
}

// The whole document canonicalised once per form, with the stretch of its output that each
// element named like a signature takes. The document without one signature canonicalises to that
// output without the signature's stretch (the canonical form of a node depends on its ancestors,
// never on its siblings), so its digest is the digest of the output before the stretch, which
// goes on from one signature to the next in document order, followed by the output after it: a
// pass over the document's output for each signature, and one canonicalisation in all.
class WholeDocumentDigests {
public:
    explicit WholeDocumentDigests(DOMDocument* document) : m_document(document) {}
    WholeDocumentDigests(const WholeDocumentDigests&) = delete;
    WholeDocumentDigests& operator=(const WholeDocumentDigests&) = delete;

    // The digest of the document without element; false when its stretch cannot be told (a
    // processing instruction holding markup), and the caller canonicalises without it.
    bool Digest(DOMElement* element, const WholeDocumentDigest& how, std::vector<unsigned char>& value) {
        if (!Walk())
            return false;
        const auto place = m_ordinals.find(element);
        if (place == m_ordinals.end())
            return false;
        Form& form = FormFor(how);
        const std::vector<std::pair<std::size_t, std::size_t>>& spans = form.Spans(place->second.first);
        if (place->second.second >= spans.size())
            return false;
        const auto [start, end] = spans[place->second.second];
        Running& running = form.running[how.digest];
        if (!running.context || start < running.at) {
            running.context.reset(EVP_MD_CTX_new());
            running.at = 0;
            if (!running.context || EVP_DigestInit_ex(running.context.get(), how.digest, nullptr) != 1)
                throw std::bad_alloc();
        }
        EVP_DigestUpdate(running.context.get(), form.bytes.data() + running.at, start - running.at);
        running.at = start;
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> rest(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        if (!rest || EVP_MD_CTX_copy_ex(rest.get(), running.context.get()) != 1)
            throw std::bad_alloc();
        EVP_DigestUpdate(rest.get(), form.bytes.data() + end, form.bytes.size() - end);
        value.resize(EVP_MAX_MD_SIZE);
        unsigned int length = 0;
        EVP_DigestFinal_ex(rest.get(), value.data(), &length);
        value.resize(length);
        return true;
    }

private:
    struct Running {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context{nullptr, &EVP_MD_CTX_free};
        std::size_t at = 0; // the output digested so far
    };
    struct Form {
        std::string bytes;
        std::map<std::string, std::vector<std::pair<std::size_t, std::size_t>>> spans; // by name
        std::map<const EVP_MD*, Running> running;

        // The stretches of the elements called name, in document order: their start tags are
        // "<name" and a blank or '>', their end tags "</name>" (text and attribute values
        // escape '<', comments are left out).
        const std::vector<std::pair<std::size_t, std::size_t>>& Spans(const std::string& name) {
            auto found = spans.find(name);
            if (found != spans.end())
                return found->second;
            std::vector<std::pair<std::size_t, std::size_t>>& list = spans[name];
            const std::string open = "<" + name, close = "</" + name + ">";
            std::vector<std::size_t> openIndex;
            for (std::size_t at = bytes.find('<'); at != std::string::npos; at = bytes.find('<', at + 1)) {
                if (bytes.compare(at, close.size(), close) == 0) {
                    if (openIndex.empty())
                        break;
                    list[openIndex.back()].second = at + close.size();
                    openIndex.pop_back();
                } else if (bytes.compare(at, open.size(), open) == 0 && at + open.size() < bytes.size() &&
                           (bytes[at + open.size()] == ' ' || bytes[at + open.size()] == '>')) {
                    openIndex.push_back(list.size());
                    list.emplace_back(at, at);
                }
            }
            if (!openIndex.empty())
                list.clear();
            return list;
        }
    };

    // Numbers the elements named like a signature in document order; false when the output's
    // markup could be mistaken (a processing instruction holding '<') or an entity reference
    // stands in the document.
    bool Walk() {
        if (m_walked)
            return m_walkable;
        m_walked = true;
        std::map<std::u16string, std::size_t> counts;
        std::vector<DOMNode*> stack{m_document->getDocumentElement()};
        std::set<std::u16string> names;
        // Signature elements go by the names they have in this document.
        for (const LSignatureSite& site : FindSignatureSites(m_document))
            names.insert(std::u16string(Str(site.m_element->getNodeName())));
        for (DOMNode* child = m_document->getFirstChild(); child; child = child->getNextSibling())
            if (child->getNodeType() == DOMNode::PROCESSING_INSTRUCTION_NODE &&
                Str(child->getNodeValue()).find(u'<') != std::u16string_view::npos)
                return false;
        while (!stack.empty()) {
            DOMNode* node = stack.back();
            stack.pop_back();
            if (!node)
                continue;
            const short type = node->getNodeType();
            // An entity reference's content is left to the slower way, which needs no numbering.
            if (type == DOMNode::ENTITY_REFERENCE_NODE ||
                (type == DOMNode::PROCESSING_INSTRUCTION_NODE &&
                 Str(node->getNodeValue()).find(u'<') != std::u16string_view::npos))
                return false;
            if (type == DOMNode::ELEMENT_NODE) {
                const std::u16string name(Str(node->getNodeName()));
                if (names.count(name))
                    m_ordinals[node] = {qv::Utf16ToUtf8(name), counts[name]++};
            }
            if (type != DOMNode::ELEMENT_NODE)
                continue;
            // Children pushed last first, so that they come off in document order.
            for (DOMNode* child = node->getLastChild(); child; child = child->getPreviousSibling())
                stack.push_back(child);
        }
        m_walkable = true;
        return true;
    }

    Form& FormFor(const WholeDocumentDigest& how) {
        const std::string key = qv::Utf16ToUtf8(how.c14n) + '\n' + how.prefixes;
        auto found = m_forms.find(key);
        if (found != m_forms.end())
            return found->second;
        Form& form = m_forms[key];
        XSECC14n20010315 canonicaliser(m_document);
        Configure(canonicaliser, how);
        unsigned char buffer[1 << 16];
        for (XMLSize_t n; (n = canonicaliser.outputBuffer(buffer, sizeof buffer)) > 0;)
            form.bytes.append(reinterpret_cast<const char*>(buffer), n);
        return form;
    }

    DOMDocument* m_document;
    bool m_walked = false;
    bool m_walkable = false;
    std::unordered_map<const DOMNode*, std::pair<std::string, std::size_t>> m_ordinals;
    std::map<std::string, Form> m_forms;
};

// Checks the references of a loaded signature when every one is a whole-document reference
// (the library's texts for those that fail in failures); false when one is not, and the
// library checks them all.
bool CheckWholeDocumentReferences(const DSIGSignature& signature, DOMElement* element,
                                  WholeDocumentDigests& whole, bool& allMatch, std::u16string& failures) {
    const DSIGReferenceList* references = signature.getReferenceList();
    if (!references || references->getSize() == 0)
        return false;
    std::vector<WholeDocumentDigest> digests(references->getSize());
    for (DSIGReferenceList::size_type i = 0; i < references->getSize(); ++i)
        if (!IsWholeDocumentReference(*references->item(i), digests[i]))
            return false;
    // The signature comes out of a parent element that is no entity's (those are read only).
    DOMNode* parent = element->getParentNode();
    if (!parent || parent->getNodeType() != DOMNode::ELEMENT_NODE)
        return false;
    for (const DOMNode* up = parent; up; up = up->getParentNode())
        if (up->getNodeType() == DOMNode::ENTITY_REFERENCE_NODE)
            return false;
    DOMDocument* document = element->getOwnerDocument();
    std::map<std::pair<const EVP_MD*, std::u16string>, std::vector<unsigned char>> computed;
    for (const WholeDocumentDigest& digest : digests) {
        auto key = std::make_pair(digest.digest, digest.c14n + qv::Utf8ToUtf16(digest.prefixes));
        if (computed.count(key) || whole.Digest(element, digest, computed[key]))
            continue;
        // Else the signature is taken out of the document for the moment.
        DOMNode* next = element->getNextSibling();
        parent->removeChild(element);
        try {
            computed[key] = DigestOfDocument(document, digest);
        } catch (...) {
            parent->insertBefore(element, next);
            throw;
        }
        parent->insertBefore(element, next);
    }
    allMatch = true;
    for (DSIGReferenceList::size_type i = 0; i < references->getSize(); ++i) {
        const DSIGReference& reference = *references->item(i);
        const std::vector<unsigned char>& value = computed[std::make_pair(
            digests[i].digest, digests[i].c14n + qv::Utf8ToUtf16(digests[i].prefixes))];
        std::vector<XMLByte> stored(EVP_MAX_MD_SIZE);
        const unsigned int length =
            reference.readHash(stored.data(), static_cast<unsigned int>(stored.size()));
        if (length != value.size() || !std::equal(value.begin(), value.end(), stored.begin())) {
            allMatch = false;
            failures += u"Reference URI=\"\" failed to verify\n";
        }
    }
    return true;
}

// Loads and verifies the signature element of document. ids: the document's id index, or null
// to look ids up by walking the document (a small one).
SignatureOutcome VerifySignature(XSECProvider& provider, DOMDocument* document, DOMElement* element,
                                 const VerificationKeys& keys, const LDSIGIdIndex* ids,
                                 WholeDocumentDigests* whole) {
    SignatureOutcome outcome;
    std::u16string referenceFailures; // as the library words them, before its own messages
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
        if (marked) {
            bool referencesMatch = false;
            if (whole &&
                CheckWholeDocumentReferences(*signature, element, *whole, referencesMatch, referenceFailures))
                outcome.valid = signature->verifySignatureOnly() && referencesMatch;
            else
                outcome.valid = signature->verify();
        }
    } catch (const XSECException& e) {
        outcome.reason = Str(e.getMsg());
    } catch (const XSECCryptoException& e) {
        outcome.reason = qv::Utf8ToUtf16(e.getMsg() ? e.getMsg() : "");
    } catch (const DOMException& e) {
        outcome.reason = Str(e.getMessage());
    } catch (const XMLException& e) {
        outcome.reason = Str(e.getMessage());
    } catch (...) {
        outcome.reason = u"An unexpected exception occurred.";
    }
    if (signature) {
        const std::u16string libraryText = referenceFailures + std::u16string(Str(signature->getErrMsgs()));
        if (!libraryText.empty()) {
            if (!outcome.reason.empty())
                outcome.reason += u' ';
            outcome.reason += libraryText;
        }
    }
    return outcome;
}

} // namespace

bool DeclaresSignatureNamespace(const DOMDocument* document) {
    const DOMNode* root = document ? document->getDocumentElement() : nullptr;
    std::int32_t kind = 0;
    for (const DOMNode* node = root; node;) {
        const short type = node->getNodeType();
        if (type == DOMNode::ELEMENT_NODE)
            if (const DOMNamedNodeMap* attributes = node->getAttributes())
                for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
                    const DOMNode* attribute = attributes->item(i);
                    const std::u16string_view name = Str(attribute->getNodeName());
                    if ((name == u"xmlns" || name.starts_with(u"xmlns:")) &&
                        GetSignatureNamespaceKind(Str(attribute->getNodeValue()), kind))
                        return true;
                }
        // Depth first, entity references entered like elements.
        const DOMNode* next = type == DOMNode::ELEMENT_NODE || type == DOMNode::ENTITY_REFERENCE_NODE
                                  ? node->getFirstChild()
                                  : nullptr;
        while (!next && node != root) {
            next = node->getNextSibling();
            if (!next)
                node = node->getParentNode();
        }
        node = next;
    }
    return false;
}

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
    LDOMDocumentPtr parsed;
    std::u16string parseError;
    bool usesSignatureNamespace = m_xmlInfo.m_usesSignatureNamespace;
    if (!m_givenDocument) {
        // Parsed once: the document tells whether it declares a signature namespace. Only a
        // file that does not parse is scanned, for the same verdict on what it declares first.
        parsed = LoadDOMDocument(m_input, parseError);
        if (parsed) {
            usesSignatureNamespace = DeclaresSignatureNamespace(parsed.get());
            m_xmlInfo.m_usesSignatureNamespace = usesSignatureNamespace;
        } else {
            ScanXMLInfo(nullptr, m_input, m_xmlInfo, nullptr, false);
            usesSignatureNamespace = m_xmlInfo.m_usesSignatureNamespace;
        }
    }
    if (!usesSignatureNamespace) {
        m_message = u"File doesn't contain a signature (no element found with a DSIG namespace).";
        m_results.AddSignatureResult(false, m_message, u"");
        return false;
    }
    LDSIGPlatform::Scope library;
    if (!library.ok()) {
        m_message = library.error();
        return false;
    }
    DOMDocument* document = m_givenDocument ? m_givenDocument : parsed.get();
    if (!document) {
        m_message = parseError;
        return false;
    }

    // The verification key.
    XSECCryptoKey* certificateKey = nullptr;
    std::unique_ptr<XSECCryptoKeyHMAC> hmacKey;
    try {
        if (!m_password.empty()) {
            hmacKey.reset(XSECPlatformUtils::g_cryptoProvider->keyHMAC());
            LSecretText bytes(m_password);
            hmacKey->setKey(reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())),
                            static_cast<unsigned int>(bytes.size()));
        } else if (m_certificate) {
            if (m_keyCertificate.get() != m_certificate->GetX509() || !m_certificateKey) {
                m_certificateKey.reset();
                m_keyCertificate = qv::ossl::Share(m_certificate->GetX509());
                OpenSSLCryptoX509 x509(m_certificate->GetX509());
                m_certificateKey.reset(x509.clonePublicKey());
            }
            certificateKey = m_certificateKey.get();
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
    const VerificationKeys keys{hmacKey.get(), certificateKey};
    const LDSIGIdIndex ids(document);
    WholeDocumentDigests whole(document);
    bool anyStarted = false;
    for (const LSignatureSite& site : FindSignatureSites(document)) {
        // A signature that reads only what it signs is verified in a copy of just that.
        std::unique_ptr<LIsolatedSignature> isolated;
        try {
            isolated = LIsolatedSignature::Make(site.m_element, ids);
        } catch (...) {
        }
        const SignatureOutcome outcome =
            isolated ? VerifySignature(provider, isolated->GetDocument(), isolated->GetSignature(), keys,
                                       nullptr, nullptr)
                     : VerifySignature(provider, document, site.m_element, keys, &ids, &whole);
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
