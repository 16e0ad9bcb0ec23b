/*
 * Runs the XML-signature signing task: it reads and writes the task's settings, builds an
 * enveloped or enveloping signature over a document, and writes out the signed bytes. Read maps
 * task attributes to canonicalization, signature and digest URIs, references and transforms, and
 * Write emits the same attributes back. Run opens a signature-library scope, then loads the
 * document or takes the one it was given. It then calls Sign, which chooses methods, places the
 * Signature element, sets the key and KeyInfo and signs, followed by WriteOutput. WriteOutput
 * serializes the document, checks that the bytes parse again, and passes them to a given target or
 * writes a file. Errors are left in m_message.
 */
#include "engine/dsig/LDSIGSignTask.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <memory>
#include <string>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xsec/dsig/DSIGKeyInfoX509.hpp>
#include <xsec/dsig/DSIGObject.hpp>
#include <xsec/dsig/DSIGReference.hpp>
#include <xsec/dsig/DSIGSignature.hpp>
#include <xsec/enc/XSECCryptoException.hpp>
#include <xsec/enc/XSECCryptoKey.hpp>
#include <xsec/enc/XSECCryptoKeyHMAC.hpp>
#include <xsec/framework/XSECException.hpp>
#include <xsec/framework/XSECProvider.hpp>

#include <openssl/core_names.h>
#include <openssl/evp.h>

#include "engine/dom/DOMDocuments.h"
#include "engine/dsig/DSIGIds.h"
#include "engine/dsig/LCertificate.h"
#include "engine/dsig/LDSIGPlatform.h"
#include "engine/dsig/LDSIGVerifyTask.h"
#include "engine/dsig/Pkcs12.h"
#include "engine/dsig/SignatureKeys.h"
#include "engine/dsig/SignatureMethods.h"
#include "engine/results/LValidateResult.h"
#include "engine/results/LValidateResults.h"
#include "engine/tasks/LTaskElementFactory.h"
#include "engine/util/PathUtils.h"
#include "engine/util/RunLedger.h"
#include "engine/util/TextFiles.h"
#include "engine/validation/DOMQuorvinErrorHandler.h"
#include "engine/validation/LXercesValidator.h"
#include "engine/xml/DocumentTypeText.h"
#include "engine/xml/LDOMLSSerializerImpl.h"
#include "engine/xml/XercesMessages.h"
#include "platform/AsciiText.h"
#include "platform/AtomicFile.h"
#include "platform/MessageTemplate.h"
#include "platform/UiHooks.h"
#include "platform/Utf.h"

using namespace xercesc;

namespace {

// The transform URIs of kinds 0 to 5.
constexpr std::array<std::u16string_view, 6> kTransformURIs = {
    kC14N, kC14NWithComments, kExcC14N, kExcC14NWithComments, kC14N11, kC14N11WithComments};

// A null Xerces string becomes an empty view, so callers can compare or append without checking
// for null.
std::u16string_view Str(const XMLCh* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

// Releases a signature made by a provider.
struct SignatureGuard {
    XSECProvider& provider;
    DSIGSignature* signature;
    // The signature is released through the same provider that made it; a null result from
    // newSignature is skipped.
    ~SignatureGuard() {
        if (signature)
            provider.releaseSignature(signature);
    }
};

std::u16string Base64(const unsigned char* bytes, std::size_t length, bool lineBreaks) {
    // The buffer holds the padded Base64 text plus the terminating zero that EVP_EncodeBlock
    // writes: 5 input bytes give 8 characters in a 9-byte buffer.
    std::string encoded(4 * ((length + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), bytes, static_cast<int>(length));
    // Drops the terminator; a count that is not positive gives empty text.
    encoded.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    std::u16string text;
    // Splits the text into 64-character lines. With lineBreaks set, '\n' goes between lines but
    // not after the last one: 100 characters become 64, a newline, then 36.
    for (std::size_t i = 0; i < encoded.size(); i += 64) {
        if (lineBreaks && i > 0)
            text += u'\n';
        text += qv::Utf8ToUtf16(std::string_view(encoded).substr(i, 64));
    }
    return text;
}

// A big-number parameter of a public key in Base64 (big-endian, no sign byte).
std::u16string KeyNumber(EVP_PKEY* key, const char* name) {
    BIGNUM* number = nullptr;
    // A key without the named parameter gives empty text rather than an error.
    if (!EVP_PKEY_get_bn_param(key, name, &number) || !number)
        return {};
    // BN_bn2bin writes exactly BN_num_bytes bytes in minimal big-endian form, so no leading zero
    // byte is added.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(BN_num_bytes(number)));
    BN_bn2bin(number, bytes.data());
    BN_free(number);
    return Base64(bytes.data(), bytes.size(), false);
}

std::u16string CryptoText(const XSECCryptoException& e) {
    std::u16string text = qv::Utf8ToUtf16(e.getMsg() ? e.getMsg() : "");
    // The library's message is clipped to 510 UTF-16 units.
    if (text.size() > 510)
        text.resize(510);
    return text;
}

} // namespace

// Until Read or a caller sets others, the task uses canonicalization with comments, an HMAC-SHA1
// signature and a SHA-1 digest.
LDSIGSignTask::LDSIGSignTask()
    : LTaskElement(kTaskDSIGSign), m_canonicalizationMethod(kC14NWithComments), m_signatureMethod(kHmacSha1),
      m_digestMethod(kDigestSha1) {}

LDSIGSignTask::~LDSIGSignTask() {
    WipeText(m_password);
}

// Reads only the transformation elements under the first node of list. A missing list, or a first
// node that is not an element, leaves target unchanged. New entries are appended to what target
// already holds.
void ReadDSIGTransforms(const DOMNodeList* list, std::vector<LDSIGTransform>& target) {
    DOMNode* first = list ? list->item(0) : nullptr;
    if (!first || first->getNodeType() != DOMNode::ELEMENT_NODE)
        return;
    DOMNodeList* transforms = static_cast<DOMElement*>(first)->getElementsByTagName(u"transformation");
    for (XMLSize_t i = 0; transforms && i < transforms->getLength(); ++i) {
        const auto* element = static_cast<const DOMElement*>(transforms->item(i));
        LDSIGTransform transform;
        const std::u16string_view uri = Str(element->getAttribute(u"uri"));
        // The uri is compared without regard to ASCII case against the six canonicalization URIs,
        // and the matching index becomes the kind. An unknown uri keeps the kind of a default
        // LDSIGTransform, and the entry is kept anyway.
        for (std::size_t kind = 0; kind < kTransformURIs.size(); ++kind)
            if (qv::EqualsAsciiNoCase(uri, kTransformURIs[kind]))
                transform.m_kind = static_cast<std::int32_t>(kind);
        transform.m_value = Str(element->getAttribute(u"value"));
        target.push_back(std::move(transform));
    }
}

void AppendTransforms(DSIGReference* reference, const std::vector<LDSIGTransform>& list) {
    if (!reference)
        return;
    for (const LDSIGTransform& transform : list) {
        // Kinds 0 to 5 add the canonicalization transform at that index, kind 6 adds a Base64
        // transform, and kind 7 adds an XPath transform from m_value, skipped when m_value is
        // empty. Any other kind adds nothing.
        if (transform.m_kind >= 0 && transform.m_kind < static_cast<std::int32_t>(kTransformURIs.size())) {
            const std::u16string uri(kTransformURIs[static_cast<std::size_t>(transform.m_kind)]);
            reference->appendCanonicalizationTransform(uri.c_str());
        } else if (transform.m_kind == 6) {
            reference->appendBase64Transform();
        } else if (transform.m_kind == 7 && !transform.m_value.empty()) {
            reference->appendXPathTransform(qv::Utf16ToUtf8(transform.m_value).c_str());
        }
    }
}

// Accepts only an element whose local name, or whose qualified name with its prefix removed, is
// "reference"; "p:reference" passes. Otherwise it returns false and leaves m_references unchanged.
bool LDSIGSignTask::ReadReference(const DOMElement* element) {
    if (!element)
        return false;
    std::u16string_view name = Str(element->getLocalName());
    // A node built without namespace support has no local name, so the prefix is stripped from the
    // node name here.
    if (name.empty()) {
        name = Str(element->getNodeName());
        if (const std::size_t colon = name.find(u':'); colon != std::u16string_view::npos)
            name = name.substr(colon + 1);
    }
    if (name != u"reference")
        return false;
    LDSIGReference reference;
    reference.m_id = AttributeText(element, u"ref_id");
    reference.m_attributeName = AttributeText(element, u"attribute_name");
    ReadDSIGTransforms(element->getElementsByTagName(u"transformations"), reference.m_transforms);
    m_references.push_back(std::move(reference));
    return true;
}

bool LDSIGSignTask::Read(const DOMElement* container) {
    const DOMElement* parameters = FindParameters(container);
    // A task without a parameters element keeps every default and still reads as successful.
    if (!parameters)
        return true;
    if (const std::u16string value = AttributeText(parameters, u"canonicalization"); !value.empty()) {
        m_canonicalizationMethod.clear();
        // Only the first four transform URIs are accepted here. A value matching none of them
        // leaves the method empty rather than at its default.
        for (std::size_t kind = 0; kind < 4; ++kind)
            if (qv::EqualsAsciiNoCase(value, kTransformURIs[kind]))
                m_canonicalizationMethod = kTransformURIs[kind];
    }
    std::int32_t ignoredHash = 0;
    // The digest attribute holds an OID that SignatureMethodFromOid turns into a signature method,
    // and the hash code it also yields is discarded. This assignment runs even when the attribute
    // is absent.
    m_signatureMethod =
        SignatureMethodFromOid(qv::Utf16ToUtf8(AttributeText(parameters, u"digest")), ignoredHash);
    if (const std::u16string value = AttributeText(parameters, u"hash"); !value.empty()) {
        m_digestMethod.clear();
        // A hash attribute that matches none of the four digest URIs leaves m_digestMethod empty.
        for (std::u16string_view digest : {kDigestSha1, kDigestSha256, kDigestSha384, kDigestSha512})
            if (qv::EqualsAsciiNoCase(value, digest))
                m_digestMethod = digest;
    }
    // Any value other than "ids" (in any case) signs the whole document; any signature_type other
    // than "enveloping" gives an enveloped signature.
    m_signByIds = qv::EqualsAsciiNoCase(AttributeText(parameters, u"sign"), u"ids") ? 1 : 0;
    m_signatureType =
        qv::EqualsAsciiNoCase(AttributeText(parameters, u"signature_type"), u"enveloping") ? 1 : 0;
    m_certificateName = AttributeText(parameters, u"certificate_name");
    m_keyName = AttributeText(parameters, u"keyname");
    m_outputPostfix = AttributeText(parameters, u"output_postfix");
    ParseBoolAttribute(parameters, u"add_keyinfo", m_addKeyInfo);
    ParseBoolAttribute(parameters, u"add_x509data", m_addX509Data);
    ParseBoolAttribute(parameters, u"add_keyname", m_addKeyName);
    ReadDSIGTransforms(parameters->getElementsByTagName(u"transformations"), m_transforms);
    // Reference elements are collected from any depth below parameters.
    DOMNodeList* references = parameters->getElementsByTagName(u"reference");
    for (XMLSize_t i = 0; references && i < references->getLength(); ++i)
        ReadReference(static_cast<const DOMElement*>(references->item(i)));
    return true;
}

namespace {

// Writes only kinds 0 to 5. The transformations element is created on the first such transform, so
// a list without one writes no element.
void WriteTransforms(DOMDocument* document, DOMElement* parent, const std::vector<LDSIGTransform>& list) {
    DOMElement* transforms = nullptr;
    for (const LDSIGTransform& transform : list) {
        // Base64 and XPath transforms come from the desktop's dialog only and have no task form.
        if (transform.m_kind < 0 || transform.m_kind >= static_cast<std::int32_t>(kTransformURIs.size()))
            continue;
        if (!transforms)
            transforms =
                static_cast<DOMElement*>(parent->appendChild(document->createElement(u"transformations")));
        DOMElement* element = document->createElement(u"transformation");
        element->setAttribute(
            u"uri", std::u16string(kTransformURIs[static_cast<std::size_t>(transform.m_kind)]).c_str());
        element->setAttribute(u"value", transform.m_value.c_str());
        transforms->appendChild(element);
    }
}

// The object identifier that Read maps to method; empty for a method outside the table.
std::u16string OidOfMethod(std::u16string_view method) {
    // Tries each OID in turn and returns the first one whose mapped method equals method, so Write
    // stores an OID that Read turns back into the same method. An empty method always gives empty
    // text.
    for (const char* oid :
         {"1.2.840.113549.1.1.4", "1.2.840.113549.1.1.5", "1.2.840.113549.1.1.11", "1.2.840.113549.1.1.12",
          "1.2.840.113549.1.1.13", "1.2.840.10040.4.3", "1.2.840.10045.4.1", "1.2.840.10045.4.3.2",
          "1.2.840.10045.4.3.3", "1.2.840.10045.4.3.4"}) {
        std::int32_t hash = 0;
        if (!method.empty() && SignatureMethodFromOid(oid, hash) == method)
            return qv::Utf8ToUtf16(oid);
    }
    return {};
}

} // namespace

void LDSIGSignTask::Write(DOMDocument* document, DOMElement* task) const {
    if (!document || !task)
        return;
    task->setAttribute(u"type", u"dsigsign");
    DOMElement* parameters = document->createElement(u"parameters");
    // Every attribute is written on each call, even when its value is empty.
    auto set = [&](const char16_t* name, std::u16string_view value) {
        parameters->setAttribute(name, std::u16string(value).c_str());
    };
    set(u"canonicalization", m_canonicalizationMethod);
    set(u"digest", OidOfMethod(m_signatureMethod));
    set(u"hash", m_digestMethod);
    set(u"sign", m_signByIds == 1 ? u"ids" : u"document");
    set(u"signature_type", m_signatureType == 1 ? u"enveloping" : u"enveloped");
    set(u"certificate_name", m_certificateName);
    set(u"add_keyinfo", BoolAttributeText(m_addKeyInfo));
    set(u"add_x509data", BoolAttributeText(m_addX509Data));
    set(u"add_keyname", BoolAttributeText(m_addKeyName));
    set(u"keyname", m_keyName);
    set(u"output_postfix", m_outputPostfix);
    // Task-level transforms go directly under parameters; each reference's transforms go under its
    // own element.
    WriteTransforms(document, parameters, m_transforms);
    for (const LDSIGReference& reference : m_references) {
        DOMElement* element = document->createElement(u"reference");
        element->setAttribute(u"ref_id", reference.m_id.c_str());
        element->setAttribute(u"attribute_name", reference.m_attributeName.c_str());
        WriteTransforms(document, element, reference.m_transforms);
        parameters->appendChild(element);
    }
    task->appendChild(parameters);
}

// Adds KeyName and X509Data when asked, then a key value taken from the certificate's public key.
// It returns false whenever no key value was added, even if a KeyName or X509Data is already in
// the signature.
bool AppendKeyInfo(const XSECCryptoKey* publicKey, const LCertificate* certificate, DSIGSignature* signature,
                   bool addX509Data, bool addKeyName, const std::u16string& keyName) {
    if (!signature)
        return false;
    try {
        if (addKeyName)
            signature->appendKeyName(keyName.c_str());
        if (addX509Data && certificate) {
            DSIGKeyInfoX509* x509 = signature->appendX509Data();
            x509->setX509SubjectName(certificate->SubjectText().c_str());
            // The schema types the serial number as an integer: decimal, not hex.
            x509->setX509IssuerSerial(certificate->IssuerText().c_str(),
                                      certificate->SerialDecimal().c_str());
            const std::vector<std::uint8_t> der = certificate->Der();
            x509->appendX509Certificate(Base64(der.data(), der.size(), true).c_str());
        }
        // Without both keys the KeyInfo stops here, holding only what was added above.
        if (!publicKey || !certificate)
            return false;
        // The key numbers come from the certificate's own OpenSSL key; publicKey only decides
        // whether the DSA or RSA branch runs.
        EVP_PKEY* key = X509_get0_pubkey(certificate->GetX509());
        if (!key)
            return false;
        // Only DSA and RSA keys get a key value; any other key type returns false.
        switch (publicKey->getKeyType()) {
        case XSECCryptoKey::KEY_DSA_PUBLIC:
        case XSECCryptoKey::KEY_DSA_PAIR:
            // The DSA key value is built from the domain parameters p, q and g and the public
            // value, each in Base64 of its big-endian bytes.
            signature->appendDSAKeyValue(KeyNumber(key, OSSL_PKEY_PARAM_FFC_P).c_str(),
                                         KeyNumber(key, OSSL_PKEY_PARAM_FFC_Q).c_str(),
                                         KeyNumber(key, OSSL_PKEY_PARAM_FFC_G).c_str(),
                                         KeyNumber(key, OSSL_PKEY_PARAM_PUB_KEY).c_str());
            return true;
        case XSECCryptoKey::KEY_RSA_PUBLIC:
        case XSECCryptoKey::KEY_RSA_PAIR:
            signature->appendRSAKeyValue(KeyNumber(key, OSSL_PKEY_PARAM_RSA_N).c_str(),
                                         KeyNumber(key, OSSL_PKEY_PARAM_RSA_E).c_str());
            return true;
        default:
            return false;
        }
    } catch (const XSECCryptoException&) {
        return false;
    }
}

// Inserts postfix before the last extension of the file name, or appends it when there is none:
// "a/doc.xml" with "_signed" gives "a/doc_signed.xml", and "a.b/doc" gives "a.b/doc_signed".
std::u16string SignedOutputPath(std::u16string_view input, std::u16string_view postfix) {
    std::size_t nameStart = input.find_last_of(u"/\\");
    nameStart = nameStart == std::u16string_view::npos ? 0 : nameStart + 1;
    const std::size_t dot = input.rfind(u'.');
    std::u16string output(input);
    // A leading '.' names a hidden file rather than starting an extension.
    if (dot == std::u16string_view::npos || dot <= nameStart)
        return output + std::u16string(postfix);
    output.insert(dot, postfix);
    return output;
}

bool LDSIGSignTask::Run() {
    // The cancel flag and the written path are reset first, so a failed run reports neither from
    // an earlier run.
    m_cancelled = false;
    m_writtenOutput.clear();
    // The scope holds the signature library for the whole run and releases it when Run returns.
    LDSIGPlatform::Scope library;
    if (!library.ok()) {
        m_message = library.error();
        return false;
    }
    // A file is written only within a run whose ledger the caller gives; the document's DTD and
    // entities enter it as the parser reads them.
    if (!m_givenTarget && !RunLedger())
        return false;
    const LRunLedger::ReadScope reads(m_ledger);
    LDOMDocumentPtr parsed;
    DOMDocument* document = m_givenDocument;
    // A document handed in by the caller is signed in place; otherwise the input file is parsed
    // and kept in parsed until Run returns.
    if (!document) {
        parsed = LoadDOMDocument(m_input, m_message);
        document = parsed.get();
    }
    if (!document)
        return false;
    // A document with no root element has nothing to sign; Run returns false without setting a
    // message of its own.
    if (!document->getDocumentElement())
        return false;
    // Library, DOM, XML and allocation exceptions from signing or writing become a message;
    // exceptions of any other type pass on to the caller.
    try {
        if (!Sign(document))
            return false;
        return WriteOutput(document);
    } catch (const XSECException& e) {
        m_message = u"An error occurred during a signature load\nMessage: " + std::u16string(Str(e.getMsg()));
    } catch (const XSECCryptoException& e) {
        m_message = u"An error occurred during a signature load\nMessage: " + CryptoText(e);
    } catch (const DOMException& e) {
        m_message =
            u"An error occurred during a signature load\nMessage: " + std::u16string(Str(e.getMessage()));
    } catch (const XMLException& e) {
        m_message =
            u"An error occurred during a signature load\nMessage: " + std::u16string(Str(e.getMessage()));
    } catch (const std::bad_alloc&) {
        m_message = u"An error occurred during a signature load\nMessage: out of memory";
    }
    return false;
}

// Methods are chosen in one of three ways. With a certificate and m_methodsAsGiven, the configured
// method must fit the certificate's key. With a certificate otherwise, the method and digest
// follow how the certificate itself is signed. Without one, a non-empty password gives an HMAC
// signature with the configured method. With neither a certificate nor a password, Sign returns
// false.
bool LDSIGSignTask::Sign(DOMDocument* document) {
    // Methods: a certificate signs with its own key's family and the hash it is signed with.
    std::u16string signatureMethod;
    std::u16string digestMethod = m_digestMethod;
    if (m_certificate && m_methodsAsGiven) {
        signatureMethod = m_signatureMethod;
        const int wanted = KeyTypeForMethod(signatureMethod);
        // A method with no key family (EVP_PKEY_NONE) is refused in the same way as a key of the
        // wrong family, such as an RSA method on a DSA certificate.
        if (wanted == EVP_PKEY_NONE || m_certificate->PublicKeyType() != wanted) {
            m_message = qv::FillTemplate(
                u"The key of %s is a %s key: it cannot sign with %s.",
                {m_certificate->SubjectText(), m_certificate->PublicKeyTypeName(), signatureMethod});
            return false;
        }
    } else if (m_certificate) {
        std::int32_t hash = 0;
        signatureMethod = CertificateSignatureMethod(*m_certificate, hash, m_message);
        if (signatureMethod.empty())
            return false;
        // A hash code that maps to no digest URI keeps the configured digest.
        if (std::u16string digest = DigestMethodFromHashCode(hash); !digest.empty())
            digestMethod = digest;
    } else if (!m_password.empty()) {
        signatureMethod = m_signatureMethod;
    } else {
        return false;
    }

    // The parent of an enveloped signature, or the content an enveloping one takes in.
    DOMElement* parent = document->getDocumentElement();
    // When a parent id is set, the element is looked up by that ID; otherwise the document element
    // is used.
    if (!m_signatureParentId.empty()) {
        parent = FindElementById(m_signatureParentId.c_str(), document);
        if (!parent) {
            // Writing the document unsigned would look like success.
            m_message = ElementsWithId(document, m_signatureParentId).empty()
                            ? qv::FillTemplate(u"No element has the id %s.", {m_signatureParentId})
                            : qv::FillTemplate(u"The id %s is carried by more than one element.",
                                               {m_signatureParentId});
            return false;
        }
    }

    XSECProvider provider;
    // The guard releases the signature on every return path below, including exceptions caught in
    // Run.
    SignatureGuard guard{provider, provider.newSignature()};
    DSIGSignature* signature = guard.signature;
    if (!signature)
        return false;
    signature->setDSIGNSPrefix(u"ds");
    signature->setPrettyPrint(true);
    // The blank Signature element is created detached; the branches below decide where it goes.
    DOMElement* signatureElement =
        signature->createBlankSignature(document, m_canonicalizationMethod.c_str(), signatureMethod.c_str());

    // Moves the content into an Object inside the signature: parent is detached from its own
    // parent and appended to the object, and the signature element is appended to the node that
    // held it. When parent has no parent node, nothing is moved.
    auto envelop = [&](const std::u16string* objectId) {
        DSIGObject* object = signature->appendObject();
        if (objectId) {
            object->setId(objectId->c_str());
            auto* objectElement = const_cast<DOMElement*>(object->getElement());
            // Id is declared an ID attribute so that the "#id" reference can resolve to the
            // object.
            objectElement->setIdAttribute(u"Id", true);
        }
        DOMNode* holder = parent->getParentNode();
        if (holder) {
            holder->removeChild(parent);
            object->appendChild(parent);
            holder->appendChild(signatureElement);
        }
    };

    if (m_signByIds != 1) {
        // An enveloped whole-document signature references "#xpointer(/)" with the enveloped
        // transform, which keeps the signature's own element out of the digest; the user's
        // transforms follow it.
        if (m_signatureType != 1) {
            DSIGReference* reference = signature->createReference(u"#xpointer(/)", digestMethod.c_str());
            parent->appendChild(signatureElement);
            reference->appendEnvelopedSignatureTransform();
            AppendTransforms(reference, m_transforms);
        } else {
            // "x" first: an xs:ID cannot start with a digit. A value the document already
            // carries is stepped past.
            unsigned number = static_cast<unsigned>(std::time(nullptr) % 100000);
            std::u16string id;
            for (int tries = 0; tries < 100000; ++tries, number = (number + 1) % 100000) {
                char digits[8];
                std::snprintf(digits, sizeof digits, "%05x", number);
                id = u"x" + qv::Utf8ToUtf16(digits);
                if (!DocumentHasId(document, id))
                    break;
            }
            DSIGReference* reference = signature->createReference((u"#" + id).c_str(), digestMethod.c_str());
            AppendTransforms(reference, m_transforms);
            // Turned off so that the reference resolves through the ID attribute declared in
            // envelop rather than through a search by attribute name.
            signature->setIdByAttributeName(false);
            envelop(&id);
        }
    } else {
        // Signing by ids makes one reference per listed id and skips empty ids. Each reference
        // gets the enveloped transform when the signature is enveloped, then its own transforms;
        // the task-level transforms are not used in this branch.
        for (const LDSIGReference& entry : m_references) {
            if (entry.m_id.empty())
                continue;
            DSIGReference* reference =
                signature->createReference((u"#" + entry.m_id).c_str(), digestMethod.c_str());
            if (m_signatureType != 1)
                reference->appendEnvelopedSignatureTransform();
            AppendTransforms(reference, entry.m_transforms);
        }
        // When enveloping by ids, envelop is called without an id, so the moved content sits in an
        // Object that has no Id.
        if (m_signatureType != 1)
            parent->appendChild(signatureElement);
        else
            envelop(nullptr);
    }

    // The signing key.
    std::unique_ptr<XSECCryptoKey> key;
    if (m_certificate) {
        key = AcquireCertificatePrivateKey(*m_certificate, signatureMethod, m_message);
    } else {
        std::u16string message;
        // The HMAC key is made from the password. When the helper gives no reason, the fallback
        // message states the accepted lengths and methods.
        key = CreateHmacKeyFromPassword(&m_password, signatureMethod.c_str(), message);
        if (!key)
            m_message =
                !message.empty()
                    ? message
                    : qv::FillTemplate(u"The password cannot be an HMAC key for %s: it takes 1 to 127 bytes "
                                       u"(UTF-8) and hmac-sha1, hmac-sha256, hmac-sha384 or hmac-sha512.",
                                       {signatureMethod});
    }
    if (!key)
        return false;
    // Ownership of the key passes to the signature here.
    signature->setSigningKey(key.release());

    // KeyInfo problems do not stop signing: AppendKeyInfo's result is ignored, and a missing
    // public key is only shown to an interactive user.
    if (m_addKeyInfo) {
        if (m_certificate) {
            std::u16string message;
            std::unique_ptr<XSECCryptoKey> publicKey = GetCertificatePublicKey(*m_certificate, message);
            if (!publicKey && m_interactive) {
                std::u16string text = u"Unable to get public key from certificate for KeyInfo element.";
                if (!message.empty())
                    text += u"\n" + message;
                qv::GetUiHooks().ShowMessage(text, u"", qv::MessageKind::Error);
            }
            AppendKeyInfo(publicKey.get(), m_certificate, signature, m_addX509Data, m_addKeyName, m_keyName);
        } else {
            // Without a certificate, only a KeyName can be added.
            AppendKeyInfo(nullptr, nullptr, signature, false, m_addKeyName, m_keyName);
        }
    }

    // This runs before sign(); on false, the message MarkReferencedIds wrote is kept and signing
    // does not happen.
    if (!MarkReferencedIds(document, signature->getReferenceList(), m_message))
        return false;
    try {
        signature->sign();
    } catch (const XSECCryptoException& e) {
        std::u16string text = CryptoText(e);
        // An earlier message, such as one left by acquiring the key, is kept, followed by the
        // crypto library's text and the requested method.
        if (!m_message.empty() && !text.empty())
            m_message += u" ";
        m_message += text;
        m_message += u"\n\nProvider used: OpenSSL\nRequested hash algorithm: " + signatureMethod;
        return false;
    } catch (const XSECException& e) {
        m_message = Str(e.getMsg());
        return false;
    }
    return true;
}

namespace {

// Serializer output collected in one string; a piece that cannot be stored is kept as the error.
class BytesTarget : public XMLFormatTarget {
public:
    // Appends each chunk to one string. After the first failed append, later chunks are ignored,
    // and no exception reaches the serializer.
    void writeChars(const XMLByte* const toWrite, const XMLSize_t count, XMLFormatter* const) override {
        if (!m_failed && toWrite && count > 0) {
            try {
                m_bytes.append(reinterpret_cast<const char*>(toWrite), count);
            } catch (const std::exception&) {
                m_failed = true;
            }
        }
    }
    void flush() override {}
    std::string m_bytes;
    bool m_failed = false;
};

// Checks for UTF-16 without regard to ASCII case, ignoring '-' and '_': "utf-16le", "UTF_16" and
// "Utf16BE" all count.
bool IsUtf16Name(std::u16string_view name) {
    std::u16string compact;
    for (const char16_t c : name)
        if (c != u'-' && c != u'_')
            compact += c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
    return compact.starts_with(u"UTF16");
}

// Whether the signed bytes read back as well-formed XML, as a reader of the file takes them
// (their encoding found from the bytes); false with the reason.
bool ReadsBackWellFormed(const std::string& bytes, const std::u16string& name, std::u16string& message) {
    // The serialized bytes are parsed again by a fresh validator; a validator that cannot start is
    // reported as unable to check.
    LXercesValidator validator;
    LValidateItem item;
    item.m_path = name;
    std::unique_ptr<LXercesValidateResults> results;
    if (validator.Init(nullptr, nullptr, false))
        results = validator.CheckWellFormedBytes(item, bytes);
    if (results && results->m_wellFormed)
        return true;
    // The general message is used when present; only when it is empty does the first error record
    // supply the reason, with its line and column when known.
    std::u16string reason = results ? results->m_generalMessage : u"it could not be checked.";
    for (std::uint32_t i = 0; results && reason.empty() && i < results->GetCount(); ++i) {
        const LValidateResultRef record = results->GetResult(i);
        if (!record || record->m_type != kResultError)
            continue;
        reason = record->GetDescription();
        if (record->m_line > 0)
            reason += qv::FillTemplate(u" (line %s, column %s)",
                                       {DecimalText(record->m_line), DecimalText(record->m_column)});
    }
    message = u"The signed document does not read back as well-formed XML: " + reason;
    return false;
}

} // namespace

// Returns the document type declaration as written in the source text, or empty text when there is
// none or the source cannot be reread. WriteOutput passes the result to the serializer.
std::u16string LDSIGSignTask::InputDocumentType(const DOMDocument* document) const {
    if (!document->getDoctype())
        return {};
    std::u16string fileText;
    const std::u16string* text = m_givenText;
    if (!text) {
        // The file read again, only where it decodes as the parser read it: without a declaration
        // (UTF-8, or UTF-16 by its byte order) or in an encoding of the program's own.
        const std::u16string_view declared = Str(document->getXmlEncoding());
        // Gives up when the document was handed in without its text, when there is no input path,
        // or when a declared name is neither UTF-16 nor one EncodingFromName knows. A declared
        // UTF-16 name is decoded by detection.
        if (m_givenDocument || m_input.empty() ||
            (!declared.empty() && !IsUtf16Name(declared) && EncodingFromName(declared) == kEncodingDetect))
            return {};
        std::string bytes;
        std::u16string reason;
        LTextEncoding code = declared.empty() ? kEncodingDetect : EncodingFromName(declared);
        if (!ReadSmallFile(qv::Utf16ToUtf8(m_input), bytes, reason, std::size_t(1) << 31) ||
            !DecodeTextBytes(bytes.data(), bytes.size(), code, fileText))
            return {};
        text = &fileText;
    }
    LDocumentTypeText found;
    if (!FindDocumentTypeText(*text, found))
        return {};
    // Line breaks as the serializer writes them.
    const std::u16string_view declaration =
        std::u16string_view(*text).substr(found.start, found.end - found.start);
    std::u16string written;
    written.reserve(declaration.size());
    // CRLF and a lone CR both become LF, matching the "\n" newline that WriteOutput sets:
    // "a\r\nb\rc" becomes "a\nb\nc".
    for (std::size_t i = 0; i < declaration.size(); ++i) {
        if (declaration[i] != u'\r')
            written.push_back(declaration[i]);
        else if (i + 1 >= declaration.size() || declaration[i + 1] != u'\n')
            written.push_back(u'\n');
    }
    return written;
}

// Serializes without pretty-printing and checks that the bytes parse again. The bytes then go to a
// given target in pieces, or to the output path after the ledger and overwrite checks.
bool LDSIGSignTask::WriteOutput(DOMDocument* document) {
    // A standalone declaration is written only when the document had one.
    LDOMLSSerializerImpl serializer(!document->getXmlStandalone());
    serializer.SetParameterIfAccepted(XMLUni::fgDOMWRTFormatPrettyPrint, false);
    serializer.SetParameterIfAccepted(XMLUni::fgDOMWRTXercesPrettyPrint, false);
    // Entity references are written as their replacement, which is what the signature covers:
    // verifiers on libxml2 (xmlsec1) cannot canonicalise a reference node. The declarations stay.
    serializer.SetParameterIfAccepted(XMLUni::fgDOMEntities, false);
    serializer.setNewLine(u"\n");
    serializer.SetDocumentTypeText(InputDocumentType(document));
    // The declared encoding; without one, the encoding the input was read in. A document parsed
    // from memory was read as UTF-16 whatever its source was.
    std::u16string encoding(Str(document->getXmlEncoding()));
    // A given document takes m_undeclaredEncoding, and a parsed one takes the encoding the parser
    // detected, so "UTF-16 (LE)" becomes "UTF-16". UTF-8 is the last resort.
    if (encoding.empty() && m_givenDocument) {
        encoding = m_undeclaredEncoding;
    } else if (encoding.empty()) {
        // The parser names an encoding it found by the byte order "UTF-16 (LE)": no declaration
        // takes that.
        encoding = Str(document->getInputEncoding());
        encoding = encoding.substr(0, encoding.find(u" ("));
    }
    if (encoding.empty())
        encoding = u"UTF-8";
    // UTF-16 without its byte order mark is a guess for most readers.
    if (IsUtf16Name(encoding))
        serializer.SetParameterIfAccepted(XMLUni::fgDOMWRTBOM, true);
    std::unique_ptr<DOMLSOutput> output(DOMImplementation::getImplementation()->createLSOutput());
    output->setEncoding(encoding.c_str());
    BytesTarget target;
    output->setByteStream(&target);
    LValidateResults errors;
    DOMQuorvinErrorHandler errorHandler(&errors);
    serializer.getDomConfig()->setParameter(XMLUni::fgDOMErrorHandler,
                                            static_cast<DOMErrorHandler*>(&errorHandler));
    // Failure means either the serializer reported an error or BytesTarget lost bytes; lost bytes
    // are reported first, whatever the serializer returned.
    if (!serializer.write(document, output.get()) || target.m_failed) {
        // The serializer's own reason, such as a character the document's version cannot hold.
        const LValidateResultRef first = errors.GetResult(0);
        m_message = target.m_failed ? u"Out of memory while collecting the signed document."
                    : first         ? u"Unable to write the signed document: " + first->GetDescription()
                                    : u"Unable to write the signed document.";
        return false;
    }
    const std::string& bytes = target.m_bytes;
    // Never a signed document that no reader takes.
    if (!ReadsBackWellFormed(bytes, m_input.empty() ? std::u16string(u"signed document") : m_input,
                             m_message))
        return false;
    if (m_givenTarget) {
        // A given target receives the bytes in writes of at most 1 MiB, with no ledger check,
        // dialog or file.
        constexpr std::size_t kPiece = 1u << 20;
        for (std::size_t at = 0; at < bytes.size(); at += kPiece)
            m_givenTarget->writeChars(reinterpret_cast<const XMLByte*>(bytes.data()) + at,
                                      std::min(kPiece, bytes.size() - at), nullptr);
        return true;
    }

    // An explicit m_output wins; otherwise the name is built from the input path and the postfix.
    std::u16string path = m_output.empty() ? SignedOutputPath(m_input, m_outputPostfix) : m_output;
    // Mode 0 always asks for the path in a save dialog.
    if (m_outputMode == 0) {
        if (!ShowSaveFileDialog(path, u"Save signed file as...", {u"All files (*.*)"}, {u"*.*"}, u"xml",
                                true)) {
            // Cancelled: nothing is written.
            m_cancelled = true;
            return false;
        }
    }
    // Signing a file in place is what it was asked for; any other file the run reads stays,
    // before anyone is asked about replacing it.
    if (std::u16string refusal = m_ledger->Refusal(path, LRunLedger::Writer::Work, m_input);
        !refusal.empty()) {
        m_message = std::move(refusal);
        return false;
    }
    // Mode 1 asks before replacing an existing file only when interactive; otherwise an existing
    // file is replaced without asking.
    if (m_outputMode == 1 && m_interactive && PathExists(path)) {
        if (!qv::GetUiHooks().AskYesNo(
                qv::FillTemplate(u"The file %s does already exist.\nDo you want to overwrite it?", {path}),
                u"", false)) {
            m_cancelled = true;
            return false;
        }
    }
    std::u16string folder;
    SplitPath(path, folder);
    // A missing folder tree is created first; a path with no folder part skips this step.
    if (!folder.empty() && !CreateFolderTree(folder)) {
        m_message = u"Error on creating output folder " + folder;
        return false;
    }
    // Open, Write and Commit can each fail with the file's own error text, and m_writtenOutput is
    // set only after Commit succeeds.
    qv::AtomicFile file;
    if (!file.Open(path)) {
        m_message = qv::FillTemplate(u"Unable to write the signed XML to the output %s.", {path});
        return false;
    }
    if (!file.Write(bytes)) {
        m_message = file.ErrorText();
        return false;
    }
    if (!file.Commit()) {
        m_message = file.ErrorText();
        return false;
    }
    m_writtenOutput = path;
    return true;
}

// Registers creators for the sign and verify task kinds, so the task factory can build either one
// from its kind.
void RegisterDSIGTaskElements() {
    RegisterTaskElementCreator(
        kTaskDSIGSign, []() -> std::unique_ptr<LTaskElement> { return std::make_unique<LDSIGSignTask>(); });
    RegisterTaskElementCreator(kTaskDSIGVerify, []() -> std::unique_ptr<LTaskElement> {
        return std::make_unique<LDSIGVerifyTask>();
    });
}
