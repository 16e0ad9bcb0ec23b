// Verifies every XML Signature of a document and reports one record per signature: "The
// signature is valid." or why it is not. The key is a password (HMAC), a certificate's public
// key, or the signature's own KeyInfo.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>

#include "engine/dsig/OpenSSLHandles.h"
#include "engine/results/LValidateResults.h"
#include "engine/tasks/LTaskElement.h"
#include "engine/xml/LXMLInfo.h"

class LCertificate;
class XSECCryptoKey;

class LDSIGVerifyResults : public LValidateResults {
public:
    LDSIGVerifyResults() { m_kind = LResultsKind::SignatureVerification; }
    LDSIGVerifyResults& operator=(const LDSIGVerifyResults&) = delete;

    // A message record (type 3) when valid, an error record (type 2) when not; the error count
    // stays as it is.
    void AddSignatureResult(bool valid, std::u16string_view text, std::u16string_view xpath);
    // A record of the given type.
    void AddSignatureRecord(std::int32_t type, std::u16string_view text, std::u16string_view xpath);
};

class LDSIGVerifyTask : public LTaskElement {
public:
    LDSIGVerifyTask();
    ~LDSIGVerifyTask() override;

    // Reads "certificate_name"; always true.
    bool Read(const xercesc::DOMElement* container) override;
    // True when at least one signature was loaded and verified, whatever the outcome (which is
    // in m_results). Neither the records nor the XML information are reset first.
    bool Run() override;
    void Write(xercesc::DOMDocument* document, xercesc::DOMElement* task) const override;

    LCertificate* m_certificate = nullptr; // not owned
    std::u16string m_certificateName;
    std::u16string m_password; // the HMAC key; wiped with the task
    std::u16string m_input;
    LXMLInfo m_xmlInfo;
    LDSIGVerifyResults m_results;
    xercesc::DOMDocument* m_givenDocument = nullptr; // not owned

private:
    // The certificate's public key, read out once for the runs over many documents (decoding a
    // certificate costs more than verifying a small document); held with the certificate it came
    // from, whose reference keeps that pointer from naming another one.
    qv::ossl::X509Ptr m_keyCertificate;
    std::unique_ptr<XSECCryptoKey> m_certificateKey;
};

// Whether a namespace declaration anywhere in the document (inside entity references too) names
// a signature namespace: what the XML information scan reports, from a parsed document.
bool DeclaresSignatureNamespace(const xercesc::DOMDocument* document);

// A Signature element and its location path in the XML information scan's form: qualified
// names, the root without an index, the others with their position among siblings of the same
// name ("doc/ds:Signature[1]").
struct LSignatureSite {
    xercesc::DOMElement* m_element;
    std::u16string m_path;
};
// Every Signature element of the document (either signature namespace), in document order, in
// one walk of the document.
std::vector<LSignatureSite> FindSignatureSites(xercesc::DOMDocument* document);
