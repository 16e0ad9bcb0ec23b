// Signs an XML document (W3C XML Signature): the whole document or elements chosen by id,
// enveloped (at the end of the root or of an element chosen by id) or enveloping (the content
// moves into an Object of the signature, which takes its place), with the private key of a
// certificate or a password as HMAC key, and writes the signed document.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <xercesc/dom/DOMNodeList.hpp>
#include <xercesc/framework/XMLFormatter.hpp>

#include "engine/tasks/LTaskElement.h"

class DSIGReference;
class DSIGSignature;
class LCertificate;
class XSECCryptoKey;

// One transform of a reference.
struct LDSIGTransform {
    // 0 Canonical XML, 1 with comments, 2 exclusive, 3 exclusive with comments, 4 Canonical XML
    // 1.1, 5 with comments, 6 Base64 decoding, 7 XPath filter (value: the expression).
    std::int32_t m_kind = 0;
    std::u16string m_value;
};

// One reference to an element by id.
class LDSIGReference {
public:
    std::u16string m_attributeName; // kept for the signing dialog; signing does not use it
    std::u16string m_id;            // the reference URI is "#" + id
    std::u16string m_location;      // kept for the signing dialog
    std::vector<LDSIGTransform> m_transforms;
};

class LDSIGSignTask : public LTaskElement {
public:
    LDSIGSignTask();
    ~LDSIGSignTask() override;

    // Always true, also without a container or parameters.
    bool Read(const xercesc::DOMElement* container) override;
    bool Run() override;
    // The parameters in the form Read accepts.
    void Write(xercesc::DOMDocument* document, xercesc::DOMElement* task) const override;

    // Appends the reference of a `reference` element; false for any other element.
    bool ReadReference(const xercesc::DOMElement* element);

    LCertificate* m_certificate = nullptr; // not owned
    std::u16string m_canonicalizationMethod;
    std::int32_t m_signatureType = 0; // 0 enveloped, 1 enveloping
    std::u16string m_certificateName;
    std::u16string m_signatureParentId;
    std::u16string m_password; // the HMAC key; wiped with the task
    std::u16string m_signatureMethod;
    std::u16string m_digestMethod;
    bool m_addKeyInfo = true;
    bool m_addX509Data = false;
    bool m_addKeyName = false;
    std::u16string m_keyName;
    std::int32_t m_signByIds = 0;
    std::vector<LDSIGReference> m_references;
    std::vector<LDSIGTransform> m_transforms; // of the whole-document reference
    bool m_interactive = false;
    // With a certificate: sign with m_signatureMethod and m_digestMethod as given (a key from a
    // PKCS#12 file with the hash the user chose) rather than by the certificate's own algorithm.
    // The method must be of the key's family.
    bool m_methodsAsGiven = false;
    // 0 asks for each output in a save dialog; 1 names it and, when interactive, asks before
    // overwriting; other values name it without asking.
    std::int32_t m_outputMode = 1;
    std::u16string m_outputPostfix;
    std::u16string m_input;
    std::u16string m_output;
    bool m_cancelled = false;
    // The file the last successful Run wrote; empty when it wrote to the given target.
    std::u16string m_writtenOutput;
    void* m_parentWindow = nullptr;
    xercesc::DOMDocument* m_givenDocument = nullptr;   // not owned
    xercesc::XMLFormatTarget* m_givenTarget = nullptr; // not owned
    // The text the given document was parsed from (not owned; null: none), whose document type
    // declaration is written as it stands there.
    const std::u16string* m_givenText = nullptr;
    // The encoding of a signed document that declares none: for a given document, the one its
    // text was read in (empty: UTF-8); an input file keeps the one it was read in.
    std::u16string m_undeclaredEncoding;

private:
    bool Sign(xercesc::DOMDocument* document);
    bool WriteOutput(xercesc::DOMDocument* document);
    // The document type declaration as the input has it; empty when it has none (or cannot be
    // read again).
    std::u16string InputDocumentType(const xercesc::DOMDocument* document) const;
};

// Appends one transform per `transformation` element below the first node of the list (an
// element), in document order; the target list is not cleared.
void ReadDSIGTransforms(const xercesc::DOMNodeList* list, std::vector<LDSIGTransform>& target);
// Appends the transforms to a reference of the library, in order.
void AppendTransforms(DSIGReference* reference, const std::vector<LDSIGTransform>& list);
// The KeyInfo content asked for: KeyName, X509Data (subject, issuer with the serial number in
// decimal, the certificate) and the RSA or DSA key value. False without signature, without
// public key, for other key types, or on a library failure.
bool AppendKeyInfo(const XSECCryptoKey* publicKey, const LCertificate* certificate, DSIGSignature* signature,
                   bool addX509Data, bool addKeyName, const std::u16string& keyName);
// The output name of a signed file: postfix inserted before the last '.' of the file name, or
// appended when the name has none (or only a leading one).
std::u16string SignedOutputPath(std::u16string_view input, std::u16string_view postfix);

// Registers the signing (3) and verification (4) tasks with the task factory. Programs that sign
// or verify call it: it brings in the signature library, which needs Xerces as a shared library.
void RegisterDSIGTaskElements();
