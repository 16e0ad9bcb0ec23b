/*
 * Tests the XML signing task from start to end: it signs with RSA, EC, DSA and HMAC keys and
 * checks that xmlsec1, the XML Signature schema and the program's own verify task all accept what
 * was written. It also covers keeping the document type and encoding, signature value width,
 * choosing methods from the certificate, reading and writing task parameters, output paths, id
 * lookup, output modes, failure messages and the enveloping object id. Each fixture test sets the
 * fields of a fresh LDSIGSignTask, calls Run() and reads back the file named by m_writtenOutput.
 * The fixture holds the signature library scope, a temporary folder, a run ledger and the imported
 * certificates for the length of each test.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNodeList.hpp>
#include <xsec/enc/XSECCryptoKey.hpp>
#include <xsec/enc/XSECCryptoKeyDSA.hpp>
#include <xsec/enc/XSECCryptoKeyEC.hpp>

#include <openssl/pem.h>

#include "engine/dom/DOMDocuments.h"
#include "engine/dsig/DSIGIds.h"
#include "engine/dsig/LCertificateStore.h"
#include "engine/dsig/LDSIGPlatform.h"
#include "engine/dsig/LDSIGSignTask.h"
#include "engine/dsig/LDSIGVerifyTask.h"
#include "engine/dsig/SignatureKeys.h"
#include "engine/dsig/SignatureMethods.h"
#include "engine/tasks/LTaskElementFactory.h"
#include "engine/util/RunLedger.h"
#include "engine/xml/LStringXMLFormatTarget.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/Utf.h"
#include "tests/engine/dsig/DSIGTestSupport.h"
#include "tests/support/FakeUiHooks.h"

using namespace qv::test;
using qv::U16;
using qv::U8;

namespace {

namespace fs = std::filesystem;

// The default input. Two items carry Id attributes, a comment lets comment-keeping
// canonicalization matter, one text holds an entity reference, and the note carries xml:id, so the
// by-id cases have targets i1 and n1.
constexpr const char* kOrder = R"(<?xml version="1.0" encoding="UTF-8"?>
<order xmlns="urn:example:order" number="42">
  <item Id="i1">Apple</item>
  <!-- a comment -->
  <item Id="i2">Pear &amp; plum</item>
  <note xml:id="n1">Fragile</note>
</order>
)";

// Parses a task element's text.
LDOMDocumentPtr ParseText(const fs::path& folder, const std::string& xml) {
    // Every call writes the same task.xml, so each parse replaces the file from the call before. A
    // parse failure is only an EXPECT: the caller gets a null document and goes on.
    const fs::path file = folder / "task.xml";
    WriteFileBytes(file, xml);
    std::u16string error;
    LDOMDocumentPtr document = LoadDOMDocument(U16Path(file), error);
    EXPECT_TRUE(document) << U8(error);
    return document;
}

// Members are destroyed in reverse order of declaration. m_certificates is therefore released
// before the temporary folder and m_library, and its handles never outlive the library scope.
class SignTest : public ::testing::Test {
protected:
    void SetUp() override {
        // KeyDir is empty when QV_DSIG_KEYS is unset, and then no key file could be found.
        ASSERT_FALSE(KeyDir().empty());
        ASSERT_TRUE(m_library.ok()) << U8(m_library.error());
        // Each test starts from kOrder at order.xml. Tests that need other input overwrite this
        // file.
        m_input = m_dir / "order.xml";
        WriteFileBytes(m_input, kOrder);
    }
    // A certificate with its key open, from the user's store as the programs find it.
    LCertificate* Certificate(const std::string& p12, const std::string& password) {
        // The PKCS#12 file is imported into the "MY" store. The password is then set on the
        // imported handle so its private key can be opened at signing time. On a failed import the
        // EXPECT records the message and null is returned.
        auto store = OpenCertificateStore(u"MY");
        LSecretText secret(password);
        LCertificateHandle imported;
        std::u16string message;
        EXPECT_TRUE(store->Import(U16Path(KeyFile(p12)), &secret, imported, message)) << U8(message);
        if (!imported)
            return nullptr;
        imported->SetPassword(secret);
        // Kept in the fixture so the raw pointer returned stays valid until the test ends.
        m_certificates.push_back(std::move(imported));
        return m_certificates.back().get();
    }
    // Reads the path the task reports having written, which may be derived from the postfix rather
    // than given.
    std::string Signed(const LDSIGSignTask& task) { return ReadFileBytes(U8(task.m_writtenOutput)); }

    LDSIGPlatform::Scope m_library;
    TempDir m_dir;
    LRunLedger m_run;
    fs::path m_input;
    std::vector<LCertificateHandle> m_certificates;
};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// For each case: sign the order, check the signature method, the serial number and where the
// Signature sits, then have xmlsec1, the schema and LDSIGVerifyTask each accept the file.
TEST_F(SignTest, PeersVerifyOurSignatures) {
    struct Case {
        const char* name = "";
        const char* p12 = "";      // empty: HMAC
        const char* password = ""; // of the PKCS#12 file, or the HMAC key
        std::u16string_view hmacMethod = {};
        bool byIds = false;
        bool enveloping = false;
        bool x509 = false;
        bool keyName = false;
        std::u16string_view expectedMethod = {};
        // The literal "HMACKEY" is a placeholder, replaced below by the path of the key file
        // written for that case.
        std::vector<std::string> xmlsec1 = {}; // verification options
    } cases[] = {
        {.name = "rsa enveloped, X509Data, KeyName, KeyValue",
         .p12 = "rsa.p12",
         .password = "rsa-secret",
         .x509 = true,
         .keyName = true,
         .expectedMethod = kRsaSha256,
         .xmlsec1 = {"--trusted-pem", KeyFile("ca.pem").string()}},
        {.name = "ec enveloping, X509Data",
         .p12 = "ec.p12",
         .password = "ec-secret",
         .enveloping = true,
         .x509 = true,
         .expectedMethod = kEcdsaSha256,
         .xmlsec1 = {"--trusted-pem", KeyFile("ca.pem").string()}},
        {.name = "dsa by ids, KeyValue",
         .p12 = "dsa.p12",
         .password = "dsa-secret",
         .byIds = true,
         .expectedMethod = kDsaSha256,
         .xmlsec1 = {"--pubkey-cert-pem", KeyFile("dsa.pem").string(), "--id-attr:Id",
                     "urn:example:order:item"}},
        {.name = "legacy PKCS#12, enveloping by ids",
         .p12 = "legacy.p12",
         .password = "legacy-secret",
         .byIds = true,
         .enveloping = true,
         .x509 = true,
         .expectedMethod = kRsaSha256,
         .xmlsec1 = {"--trusted-pem", KeyFile("ca.pem").string(), "--id-attr:Id", "urn:example:order:item"}},
        {.name = "hmac-sha256, KeyName",
         .p12 = "",
         .password = "a shared secret",
         .hmacMethod = kHmacSha256,
         .keyName = true,
         .expectedMethod = kHmacSha256,
         .xmlsec1 = {"--hmackey", "HMACKEY"}},
        {.name = "hmac-sha1 by ids",
         .p12 = "",
         .password = "another secret",
         .hmacMethod = kHmacSha1,
         .byIds = true,
         .expectedMethod = kHmacSha1,
         .xmlsec1 = {"--hmackey", "HMACKEY", "--id-attr:Id", "urn:example:order:item"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LDSIGSignTask task;
        task.m_ledger = &m_run;
        std::vector<std::string> options = c.xmlsec1;
        // The legacy file goes through ImportPfxFile rather than the store. Its first certificate
        // is moved into m_certificates so that it outlives the in-memory store returned here.
        if (std::string(c.p12) == "legacy.p12") {
            // Opened in memory, as the desktop opens a PKCS#12 file chosen for one signing.
            std::u16string message;
            auto store = ImportPfxFile(U16Path(KeyFile(c.p12)), LSecretText(c.password), message);
            ASSERT_TRUE(store) << U8(message);
            m_certificates.push_back(std::move(store->Certificates().front()));
            task.m_certificate = m_certificates.back().get();
        } else if (*c.p12) {
            task.m_certificate = Certificate(c.p12, c.password);
            ASSERT_TRUE(task.m_certificate);
        } else {
            // For HMAC the password is the key itself. xmlsec1 reads its --hmackey from a file, so
            // the same bytes are written to hmac.key and the placeholder option is replaced with
            // that path.
            task.m_password = U16(c.password);
            task.m_signatureMethod = c.hmacMethod;
            const fs::path key = m_dir / "hmac.key";
            WriteFileBytes(key, c.password);
            for (std::string& option : options)
                if (option == "HMACKEY")
                    option = key.string();
        }
        task.m_signByIds = c.byIds ? 1 : 0;
        // Two references: i1, found through its Id attribute, and n1, carried by xml:id. The
        // xmlsec1 options of these cases declare Id on the item elements.
        if (c.byIds) {
            task.m_references.resize(2);
            task.m_references[0].m_id = u"i1";
            task.m_references[1].m_id = u"n1";
            task.m_references[1].m_transforms = {{2, u""}}; // exclusive canonicalization
        }
        // 1 places the signature enveloping the content and 0 enveloped in it, matching the
        // "Enveloping" to 1 mapping read in ParametersAndDefaults.
        task.m_signatureType = c.enveloping ? 1 : 0;
        task.m_addX509Data = c.x509;
        task.m_addKeyName = c.keyName;
        task.m_keyName = u"signer key";
        task.m_input = U16Path(m_input);
        // No m_output is set, so the path is derived from the input and postfix: order.xml becomes
        // order_signed.xml, as the next check expects.
        task.m_outputPostfix = u"_signed";
        ASSERT_TRUE(task.Run()) << U8(task.m_message);
        EXPECT_EQ(task.m_writtenOutput, U16Path(m_dir / "order_signed.xml"));
        const std::string output = Signed(task);
        EXPECT_TRUE(Contains(output, "SignatureMethod Algorithm=\"" + U8(c.expectedMethod) + "\"")) << output;
        if (c.x509) {
            // The serial number must appear in decimal, exactly as SerialDecimal gives it.
            EXPECT_TRUE(
                Contains(output, "<ds:X509SerialNumber>" + U8(task.m_certificate->SerialDecimal()) + "<"));
        }
        if (c.enveloping) {
            // In enveloping mode the Signature element comes straight after the XML declaration,
            // so it is the document's root.
            EXPECT_TRUE(Contains(output, "?>\n<ds:Signature ")) << output;
        }

        std::string said;
        EXPECT_TRUE(Xmlsec1Verifies(options, U8(task.m_writtenOutput), &said)) << said << output;
        // The schema check reuses said, so its messages replace those from xmlsec1.
        EXPECT_TRUE(SignaturesValidAgainstSchema(U8(task.m_writtenOutput), said)) << said;

        // And our own verification agrees, with the key it was signed with.
        LDSIGVerifyTask verify;
        verify.m_input = task.m_writtenOutput;
        verify.m_certificate = task.m_certificate;
        verify.m_password = task.m_password;
        ASSERT_TRUE(verify.Run()) << U8(verify.m_message);
        EXPECT_TRUE(verify.m_results.Passed());
    }
}

// UTF-16LE bytes of a text (a byte order mark only where the text starts with U+FEFF).
std::string Utf16LE(std::u16string_view text) {
    // Low byte first for each UTF-16 unit: U+00E9 gives E9 00. No byte order mark is added, and
    // surrogate pairs pass through as their two units.
    std::string bytes;
    for (const char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// High byte first: U+00E9 gives 00 E9. Like Utf16LE, it adds no byte order mark.
std::string Utf16BE(std::u16string_view text) {
    std::string bytes;
    for (const char16_t c : text) {
        bytes += static_cast<char>(c >> 8);
        bytes += static_cast<char>(c & 0xFF);
    }
    return bytes;
}

// A signed file is the document as its input had it: the document type declaration as written
// (the parser's own has the references of entity values expanded, which no reader takes back),
// and the input's encoding, UTF-16 with its byte order mark. Entity references are written as
// what they stand for, which is what the signature covers. xmllint reads it and xmlsec1 verifies
// it.
TEST_F(SignTest, SignedFilesKeepTheirDocumentTypeAndEncoding) {
    // Lets the SYSTEM 'r.dtd' of the second case resolve.
    WriteFileBytes(m_dir / "r.dtd", "<!ELEMENT r ANY>");
    struct Case {
        const char* name;
        std::string input;
        // Traced for the first case: the entity value x &#38;#38; y is stored as x &#38; y. &a; in
        // content then yields "x & y", which the writer escapes as &amp;, while the DOCTYPE line
        // stays as typed. The CRLF line breaks of the second case come out as LF.
        std::string starts;   // the signed file's first bytes
        // Used only where the declaration's end cannot be fixed in starts. An empty string always
        // matches.
        std::string contains; // and bytes it holds
    } cases[] = {
        {"a character reference in an entity value",
         "<!DOCTYPE r [<!ENTITY a \"x &#38;#38; y\">]>\n<r>&a;</r>\n",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE r [<!ENTITY a \"x &#38;#38; y\">]>\n<r>x "
         "&amp; "
         "y<ds:",
         ""},
        {"an external identifier in single quotes, line breaks and a comment in the subset",
         "<!DOCTYPE r SYSTEM 'r.dtd' [\r\n<!ENTITY a '&#60;b q=\"1\"/>'>\r\n<!-- \"it's\" "
         "-->\r\n]>\r\n<r>&a;</r>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE r SYSTEM 'r.dtd' [\n<!ENTITY a '&#60;b "
         "q=\"1\"/>'>\n"
         "<!-- \"it's\" -->\n]>\n<r><b q=\"1\"/><ds:",
         ""},
        {"no declaration, UTF-8", "<r>caf\xC3\xA9</r>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>caf\xC3\xA9", ""},
        {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>caf\xC3\xA9</r>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>caf\xC3\xA9", ""},
        {"UTF-16 declared, with its byte order mark",
         Utf16LE(u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<r>caf\u00E9</r>"),
         Utf16LE(u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<r>caf\u00E9"), ""},
        {"UTF-16 with its byte order mark, no declaration", Utf16LE(u"\uFEFF<r>caf\u00E9</r>"),
         Utf16LE(u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16"), Utf16LE(u"<r>caf\u00E9")},
        {"UTF-16BE declared, with its byte order mark",
         Utf16BE(u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16BE\"?><r>caf\u00E9</r>"),
         Utf16BE(u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16BE\"?>\n<r>caf\u00E9"), ""},
        {"UTF-16LE declared, no byte order mark",
         Utf16LE(u"<?xml version=\"1.0\" encoding=\"UTF-16LE\"?><r>caf\u00E9</r>"),
         Utf16LE(u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16LE\"?>\n<r>caf\u00E9"), ""},
        // The program reads no "latin1": the parser's own form of the declaration is written.
        {"an encoding only the parser knows",
         "<?xml version=\"1.0\" encoding=\"latin1\"?><!DOCTYPE r [<!ENTITY a \"caf\xE9\">]><r>&a;</r>",
         "<?xml version=\"1.0\" encoding=\"latin1\"?>\n<!DOCTYPE r [<!ENTITY a "
         "\"caf\xE9\">]>\n<r>caf\xE9<ds:",
         ""},
        {"ISO-8859-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>caf\xE9</r>",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r>caf\xE9", ""},
    };
    // Every case is signed with the HMAC key "secret". The same bytes in hmac.key let xmlsec1
    // check each output.
    const fs::path key = m_dir / "hmac.key";
    WriteFileBytes(key, "secret");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(m_input, c.input);
        LDSIGSignTask task;
        task.m_ledger = &m_run;
        task.m_password = u"secret";
        task.m_input = U16Path(m_input);
        // A fixed output path, so each case replaces the file written by the one before.
        task.m_output = U16Path(m_dir / "out.xml");
        ASSERT_TRUE(task.Run()) << U8(task.m_message);
        const std::string output = Signed(task);
        EXPECT_TRUE(output.starts_with(c.starts)) << output;
        EXPECT_TRUE(Contains(output, c.contains)) << output;
        // xmllint with --noout only parses, so exit code 0 means the written bytes are well-formed
        // in their declared encoding.
        const ProgramRun xmllint = RunProgram({"xmllint", "--noout", U8(task.m_writtenOutput)});
        EXPECT_EQ(xmllint.exitCode, 0) << xmllint.err;
        std::string said;
        EXPECT_TRUE(Xmlsec1Verifies({"--hmackey", key.string()}, U8(task.m_writtenOutput), &said)) << said;
    }
}

// Each signature is checked for its exact Base64 length. DSA gives 40 bytes, encoded as 4 × ((40 +
// 2) / 3) = 56 characters; EC gives 64 bytes, 88 characters. Over 600 signatures about 1200 / 256
// ≈ 4.7 values per key have a leading zero, so an unpadded value would shorten at least one
// output.
TEST_F(SignTest, SignatureValuesHaveTheirFullWidth) {
    // r and s are padded to the width of q (DSA) or of the curve's order: one value in 256 has
    // a leading zero byte, so several hundred signatures find any that is not padded.
    struct Case {
        const char* p12;
        const char* password;
        std::u16string_view method;
        std::size_t bytes;
    } cases[] = {{"dsa.p12", "dsa-secret", kDsaSha256, 40}, {"ec.p12", "ec-secret", kEcdsaSha256, 64}};
    for (const Case& c : cases) {
        LCertificate* certificate = Certificate(c.p12, c.password);
        std::u16string message;
        // The key comes back as the base XSECCryptoKey type. Each case casts it by its byte width,
        // which ties 40 to DSA and 64 to EC.
        std::unique_ptr<XSECCryptoKey> key = AcquireCertificatePrivateKey(*certificate, c.method, message);
        ASSERT_TRUE(key) << U8(message);
        unsigned char hash[32] = {};
        for (int i = 0; i < 600; ++i) {
            // The low two bytes of i make each of the 600 digests differ; 599 needs the second
            // byte (599 >> 8 = 2).
            hash[0] = static_cast<unsigned char>(i);
            hash[1] = static_cast<unsigned char>(i >> 8);
            char out[512];
            unsigned int length =
                c.bytes == 40 ? static_cast<XSECCryptoKeyDSA*>(key.get())->signBase64Signature(hash, 32, out,
                                                                                               sizeof out)
                              : static_cast<XSECCryptoKeyEC*>(key.get())->signBase64SignatureDSA(
                                    hash, 32, out, sizeof out);
            // An ASSERT, so the first short signature stops the case and names its index.
            ASSERT_EQ(length, 4 * ((c.bytes + 2) / 3)) << c.p12 << " signature " << i;
            const bool valid =
                c.bytes == 40
                    ? static_cast<XSECCryptoKeyDSA*>(key.get())->verifyBase64Signature(hash, 32, out, length)
                    : static_cast<XSECCryptoKeyEC*>(key.get())->verifyBase64SignatureDSA(hash, 32, out,
                                                                                         length);
            // A padded value must still verify, so the padding may not change r or s.
            ASSERT_TRUE(valid) << c.p12 << " signature " << i;
        }
    }
}

TEST_F(SignTest, MethodsFollowTheCertificate) {
    // Signed with MD5: rsa-md5, and the configured digest stays.
    qv::ossl::X509Ptr md5;
    {
        // The PEM text is read through a memory BIO freed at the end of this block. md5 is
        // declared before certificate, so it is destroyed after it.
        std::string bytes = ReadFileBytes(KeyFile("rsa-md5.pem"));
        qv::ossl::BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
        md5.reset(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    }
    ASSERT_TRUE(md5);
    LCertificate certificate(md5.get());
    std::int32_t hash = 0;
    std::u16string message;
    // An MD5-signed certificate maps to rsa-md5 and sets the hash code to kHashMD5.
    EXPECT_EQ(CertificateSignatureMethod(certificate, hash, message), kRsaMd5);
    EXPECT_EQ(hash, kHashMD5);
    // MD5 gives no digest method, so the task keeps the one configured.
    EXPECT_TRUE(DigestMethodFromHashCode(hash).empty());

    // sha256WithRSAEncryption: rsa-sha256 and sha256, whatever the task said.
    LDSIGSignTask task;
    task.m_ledger = &m_run;
    task.m_certificate = Certificate("rsa.p12", "rsa-secret");
    // Both the digest and the signature method asked for here are overridden by the certificate's
    // sha256WithRSAEncryption: the output must name rsa-sha256 and sha256, and sha512 must appear
    // nowhere.
    task.m_digestMethod = kDigestSha512;
    task.m_signatureMethod = kHmacSha1;
    task.m_input = U16Path(m_input);
    task.m_output = U16Path(m_dir / "out.xml");
    ASSERT_TRUE(task.Run()) << U8(task.m_message);
    const std::string output = Signed(task);
    EXPECT_TRUE(Contains(output, U8(kRsaSha256)));
    EXPECT_TRUE(Contains(output, "DigestMethod Algorithm=\"" + U8(kDigestSha256) + "\""));
    EXPECT_FALSE(Contains(output, U8(kDigestSha512)));
}

TEST(SignTaskReadTest, ParametersAndDefaults) {
    TempDir dir;
    LXercesPlatform::Scope xerces;
    {
        LDOMDocumentPtr doc =
            ParseText(dir.path(), R"(<task type="dsigsign"><parameters certificate_name="Me"/></task>)");
        LDSIGSignTask task;
        // Only certificate_name is given, so every other field shows its default.
        EXPECT_TRUE(task.Read(doc->getDocumentElement()));
        EXPECT_EQ(task.m_canonicalizationMethod, kC14NWithComments);
        EXPECT_TRUE(task.m_addKeyInfo);
        EXPECT_EQ(task.m_signatureType, 0);
        EXPECT_EQ(task.m_signByIds, 0);
        // The attribute named "digest" holds the signature method and "hash" the digest method;
        // neither is given here.
        EXPECT_EQ(task.m_signatureMethod, u""); // no "digest"
        EXPECT_EQ(task.m_digestMethod, kDigestSha1);
        EXPECT_EQ(task.m_outputPostfix, u"");
        EXPECT_EQ(task.m_certificateName, u"Me");
        // With no element at all Read still succeeds, leaving the defaults.
        EXPECT_TRUE(LDSIGSignTask().Read(nullptr));
    }
    // The upper-case "HTTP" scheme is still read as exclusive canonicalization. The digest
    // attribute, given as a dotted identifier, is read as ecdsa-sha384. add_keyname="yes" is read
    // as false, while add_x509data="TRUE" is read as true.
    LDOMDocumentPtr doc = ParseText(dir.path(), R"(<task type="dsigsign"><parameters
        canonicalization="HTTP://www.w3.org/2001/10/xml-exc-c14n#" digest="1.2.840.10045.4.3.3"
        hash="http://www.w3.org/2001/04/xmlenc#SHA512" sign="IDS" signature_type="Enveloping"
        add_keyinfo="0" add_x509data="TRUE" add_keyname="yes" keyname="k1" output_postfix="-s">
      <transformations><transformation uri="http://www.w3.org/2006/12/xml-c14n11" value="v"/>
        <transformation uri="urn:other"/></transformations>
      <reference ref_id="a" attribute_name="Id"><transformations>
        <transformation uri="http://www.w3.org/2006/12/xml-c14n11#WithComments"/></transformations></reference>
      <q:reference xmlns:q="urn:q" ref_id="b"/>
      <other ref_id="c"/>
    </parameters></task>)");
    LDSIGSignTask task;
    task.Read(doc->getDocumentElement());
    EXPECT_EQ(task.m_canonicalizationMethod, kExcC14N);
    EXPECT_EQ(task.m_signatureMethod, kEcdsaSha384);
    EXPECT_EQ(task.m_digestMethod, kDigestSha512);
    EXPECT_EQ(task.m_signByIds, 1);
    EXPECT_EQ(task.m_signatureType, 1);
    EXPECT_FALSE(task.m_addKeyInfo);
    EXPECT_TRUE(task.m_addX509Data);
    EXPECT_FALSE(task.m_addKeyName);
    EXPECT_EQ(task.m_keyName, u"k1");
    ASSERT_EQ(task.m_transforms.size(), 2u);
    // The Canonical XML 1.1 transform is kind 4 and keeps its value. The unknown uri urn:other
    // becomes kind 0 but is still kept.
    EXPECT_EQ(task.m_transforms[0].m_kind, 4);
    EXPECT_EQ(task.m_transforms[0].m_value, u"v");
    EXPECT_EQ(task.m_transforms[1].m_kind, 0);
    // References are the elements named "reference" (a prefixed one is not among them).
    ASSERT_EQ(task.m_references.size(), 1u);
    EXPECT_EQ(task.m_references[0].m_id, u"a");
    EXPECT_EQ(task.m_references[0].m_attributeName, u"Id");
    ASSERT_EQ(task.m_references[0].m_transforms.size(), 1u);
    EXPECT_EQ(task.m_references[0].m_transforms[0].m_kind, 5);
    // Read skipped q:reference, but ReadReference takes it when called directly and appends
    // reference b. It refuses the root element, which has no ref_id.
    xercesc::DOMNodeList* prefixed = doc->getElementsByTagName(u"q:reference");
    ASSERT_EQ(prefixed->getLength(), 1u);
    EXPECT_TRUE(task.ReadReference(static_cast<xercesc::DOMElement*>(prefixed->item(0))));
    EXPECT_EQ(task.m_references.back().m_id, u"b");
    EXPECT_FALSE(task.ReadReference(doc->getDocumentElement()));

    // Canonical XML 1.1 is not a signature's canonicalization here; unknown values empty it.
    LDOMDocumentPtr c14n11 = ParseText(
        dir.path(),
        R"(<task><parameters canonicalization="http://www.w3.org/2006/12/xml-c14n11" hash="md5" digest="1.2.3"/></task>)");
    LDSIGSignTask other;
    other.Read(c14n11->getDocumentElement());
    // Canonical XML 1.1 is refused as a canonicalization. md5 for the digest and 1.2.3 for the
    // signature method are also unknown, and each field is left empty.
    EXPECT_EQ(other.m_canonicalizationMethod, u"");
    EXPECT_EQ(other.m_digestMethod, u"");
    EXPECT_EQ(other.m_signatureMethod, u"");

    // Written and read again, the parameters come back.
    RegisterDSIGTaskElements();
    xercesc::DOMElement* written = task.CreateXMLElement(doc.get());
    ASSERT_TRUE(written);
    auto again = CreateTaskElement(written);
    ASSERT_TRUE(again);
    auto* copy = dynamic_cast<LDSIGSignTask*>(again.get());
    ASSERT_TRUE(copy);
    copy->Read(written);
    EXPECT_EQ(copy->m_canonicalizationMethod, task.m_canonicalizationMethod);
    EXPECT_EQ(copy->m_signatureMethod, task.m_signatureMethod);
    EXPECT_EQ(copy->m_digestMethod, task.m_digestMethod);
    EXPECT_EQ(copy->m_signByIds, 1);
    EXPECT_EQ(copy->m_signatureType, 1);
    EXPECT_EQ(copy->m_addX509Data, true);
    // Two references: a from Read and b added through ReadReference.
    EXPECT_EQ(copy->m_references.size(), 2u);
    EXPECT_EQ(copy->m_transforms.size(), 2u);
    EXPECT_EQ(copy->m_outputPostfix, u"-s");
}

// The postfix goes before the last dot of the file name only. Dots in folders are ignored, a
// leading dot as in .profile is not an extension, and backslash also counts as a folder separator.
// For example a.b.xml becomes a.b_signed.xml.
TEST(SignedOutputPathTest, PostfixBeforeTheFileNamesLastDot) {
    struct Row {
        std::u16string_view input, output;
    } rows[] = {
        {u"/data/order.xml", u"/data/order_signed.xml"},
        {u"/my.data/order", u"/my.data/order_signed"},
        {u"order", u"order_signed"},
        {u"/data/a.b.xml", u"/data/a.b_signed.xml"},
        {u"/data/.profile", u"/data/.profile_signed"},
        {u"C:\\my.data\\order", u"C:\\my.data\\order_signed"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SignedOutputPath(row.input, u"_signed"), row.output) << U8(row.input);
}

// Ids match through id, Id and xml:id, but not through ID or a prefixed x:id. An id on two
// elements finds none, while one element carrying the same value in both id and Id is still found.
// Ids holding quotes match as written.
TEST(FindElementByIdTest, Matches) {
    TempDir dir;
    LXercesPlatform::Scope xerces;
    LDOMDocumentPtr doc = ParseText(dir.path(), R"(<r xmlns:x="urn:x">
        <a id="one"/><b Id="two"/><c xml:id="three"/><d ID="four"/><e x:id="five"/>
        <f id="twice"/><g Id="twice"/><h id="it's"/><i id='say "hi"'/><j id="both" Id="both"/></r>)");
    struct Row {
        const char16_t* id;
        const char* element; // null: none
    } rows[] = {
        {u"one", "a"},      {u"two", "b"},       {u"three", "c"}, {u"four", nullptr},
        {u"five", nullptr}, {u"twice", nullptr}, {u"it's", "h"},  {u"say \"hi\"", "i"},
        {u"both", "j"},     {u"none", nullptr},  {u"", nullptr},
    };
    for (const Row& row : rows) {
        xercesc::DOMElement* found = FindElementById(row.id, doc.get());
        if (!row.element)
            EXPECT_EQ(found, nullptr) << U8(row.id);
        else
            EXPECT_TRUE(found && U8(found->getTagName()) == row.element) << U8(row.id);
    }
    // A null id or a null document both give null.
    EXPECT_EQ(FindElementById(nullptr, doc.get()), nullptr);
    EXPECT_EQ(FindElementById(u"one", nullptr), nullptr);
    // A bare fragment or the xpointer(id('...')) form gives the id. The whole-document xpointer,
    // an empty URI and a fragment of another file give empty.
    EXPECT_EQ(ReferencedId(u"#a"), u"a");
    EXPECT_EQ(ReferencedId(u"#xpointer(id('a'))"), u"a");
    EXPECT_EQ(ReferencedId(u"#xpointer(/)"), u"");
    EXPECT_EQ(ReferencedId(u""), u"");
    EXPECT_EQ(ReferencedId(u"other.xml#a"), u"");
}

TEST_F(SignTest, OutputModesAndTargets) {
    // The fake hooks record each dialog and question and answer from chosenPath and answers.
    FakeUiHooks hooks;
    // Each call builds a fresh HMAC task on order.xml with postfix _s, so the derived output is
    // order_s.xml.
    auto task = [&] {
        auto t = std::make_unique<LDSIGSignTask>();
        t->m_ledger = &m_run;
        t->m_password = u"secret";
        t->m_input = U16Path(m_input);
        t->m_outputPostfix = u"_s";
        return t;
    };
    const fs::path derived = m_dir / "order_s.xml";

    // Mode 0, the dialog cancelled: nothing written, cancelled, no message.
    auto cancelled = task();
    // Mode 0 shows a save dialog proposing the derived path. With no chosenPath set, the fake
    // cancels it.
    cancelled->m_outputMode = 0;
    EXPECT_FALSE(cancelled->Run());
    EXPECT_TRUE(cancelled->m_cancelled);
    EXPECT_EQ(cancelled->m_message, u"");
    EXPECT_FALSE(fs::exists(derived));
    ASSERT_EQ(hooks.dialogs.size(), 1u);
    EXPECT_EQ(hooks.dialogs[0].request.title, u"Save signed file as...");
    EXPECT_EQ(hooks.dialogs[0].request.defaultExtension, u"xml");
    EXPECT_EQ(hooks.dialogs[0].proposedPath, U16Path(derived));

    // Mode 0, a path chosen in a folder that does not exist yet.
    hooks.chosenPath = U16Path(m_dir / "new" / "chosen.xml");
    auto chosen = task();
    chosen->m_outputMode = 0;
    ASSERT_TRUE(chosen->Run()) << U8(chosen->m_message);
    EXPECT_TRUE(fs::exists(m_dir / "new" / "chosen.xml"));

    // Mode 1, interactive, the output exists: No keeps it, Yes replaces it.
    WriteFileBytes(derived, "old");
    // m_outputMode is left at its default here.
    auto declined = task();
    declined->m_interactive = true;
    hooks.answers = {false};
    EXPECT_FALSE(declined->Run());
    EXPECT_TRUE(declined->m_cancelled);
    EXPECT_EQ(declined->m_message, u"");
    EXPECT_EQ(ReadFileBytes(derived), "old");
    EXPECT_EQ(hooks.questions.back().text,
              u"The file " + U16Path(derived) + u" does already exist.\nDo you want to overwrite it?");
    // The same task is run again, and this time the question is answered yes.
    hooks.answers = {true};
    ASSERT_TRUE(declined->Run());
    EXPECT_FALSE(declined->m_cancelled);
    EXPECT_NE(ReadFileBytes(derived), "old");

    // Not interactive: replaced without asking.
    const std::size_t asked = hooks.questions.size();
    ASSERT_TRUE(task()->Run());
    EXPECT_EQ(hooks.questions.size(), asked);

    // A given target receives the bytes; no file is written.
    fs::remove(derived);
    LStringXMLFormatTarget target;
    auto toTarget = task();
    // Writing to the target takes the place of writing to m_output, so never.xml must not appear.
    toTarget->m_givenTarget = &target;
    toTarget->m_output = U16Path(m_dir / "never.xml");
    ASSERT_TRUE(toTarget->Run());
    std::string bytes;
    // The buffer is read chunk by chunk; Used() is each chunk's filled length.
    for (const auto& chunk : target.GetBuffer().Chunks())
        bytes.append(reinterpret_cast<const char*>(chunk->Data()), chunk->Used());
    EXPECT_NE(bytes.find("<ds:SignatureValue>"), std::string::npos);
    EXPECT_FALSE(fs::exists(derived));
    EXPECT_FALSE(fs::exists(m_dir / "never.xml"));

    // The run's ledger judges the output: the document signed in place is what was asked (also
    // through a link), the DTD its parser read is not to be replaced, and a task given no ledger
    // writes nothing.
    WriteFileBytes(m_dir / "d.dtd", "<!ELEMENT r (#PCDATA)>");
    WriteFileBytes(m_dir / "typed.xml", "<!DOCTYPE r SYSTEM \"d.dtd\"><r>t</r>");
    fs::create_symlink(m_dir / "typed.xml", m_dir / "typed-link.xml");
    fs::create_symlink(m_dir / "d.dtd", m_dir / "dtd-link.xml");
    const struct {
        const char* output;
        bool ledger;
        std::string message; // empty: signed
    } targets[] = {
        {"typed.xml", true, ""},
        {"typed-link.xml", true, ""},
        {"d.dtd", true,
         "Unable to write output file to " + (m_dir / "d.dtd").string() +
             "\nReason: it is a file the run reads"},
        {"dtd-link.xml", true,
         "Unable to write output file to " + (m_dir / "dtd-link.xml").string() +
             "\nReason: it is a file the run reads"},
        {"other.xml", false, U8(kNoRunLedgerText)},
    };
    for (const auto& t : targets) {
        SCOPED_TRACE(t.output);
        LRunLedger run;
        auto signing = task();
        // Without a ledger the task fails with kNoRunLedgerText and writes nothing.
        signing->m_ledger = t.ledger ? &run : nullptr;
        signing->m_input = U16Path(m_dir / "typed.xml");
        signing->m_output = U16Path(m_dir / t.output);
        EXPECT_EQ(signing->Run(), t.message.empty());
        EXPECT_EQ(U8(signing->m_message), t.message);
        EXPECT_EQ(ReadFileBytes(m_dir / "d.dtd"), "<!ELEMENT r (#PCDATA)>");
    }
    // The two in-place cases, direct and through the link, leave a signature in typed.xml.
    EXPECT_NE(ReadFileBytes(m_dir / "typed.xml").find("<ds:SignatureValue>"), std::string::npos);
    EXPECT_FALSE(fs::exists(m_dir / "other.xml"));
}

TEST_F(SignTest, FailuresSayWhyAndWriteNothing) {
    // Each failing run must leave out.xml unwritten. A task that already has an input keeps it, so
    // a reused task stays on its own file. The lambda returns "ok" on success, otherwise the
    // message.
    auto run = [&](LDSIGSignTask& task) {
        task.m_input = task.m_input.empty() ? U16Path(m_input) : task.m_input;
        task.m_output = U16Path(m_dir / "out.xml");
        const bool ok = task.Run();
        EXPECT_FALSE(fs::exists(m_dir / "out.xml"));
        return ok ? std::string("ok") : U8(task.m_message);
    };
    {
        LDSIGSignTask task; // neither certificate nor password
        task.m_ledger = &m_run;
        // With neither a certificate nor a password the run fails with an empty message.
        EXPECT_EQ(run(task), "");
    }
    {
        LDSIGSignTask task;
        task.m_ledger = &m_run;
        // 128 ASCII characters are 128 bytes, one past the allowed 127.
        task.m_password = std::u16string(128, u'p');
        EXPECT_NE(run(task).find("1 to 127 bytes"), std::string::npos);
    }
    {
        LDSIGSignTask task;
        task.m_ledger = &m_run;
        task.m_password = u"secret";
        task.m_input = U16Path(m_dir / "missing.xml");
        EXPECT_NE(run(task).find("missing.xml"), std::string::npos);
    }
    {
        // The parent id names two elements: no signature is placed, and the file is not written
        // as if it had been signed.
        WriteFileBytes(m_dir / "twice.xml", R"(<r><a id="p"/><b Id="p"/></r>)");
        LDSIGSignTask task;
        task.m_ledger = &m_run;
        task.m_password = u"secret";
        // p sits in id on one element and Id on another. The same task, still on twice.xml, is
        // then run with q, which nothing carries.
        task.m_signatureParentId = u"p";
        task.m_input = U16Path(m_dir / "twice.xml");
        EXPECT_EQ(run(task), "The id p is carried by more than one element.");
        task.m_signatureParentId = u"q";
        EXPECT_EQ(run(task), "No element has the id q.");
    }
    {
        // An id carried twice is refused as a reference too.
        WriteFileBytes(m_dir / "dup.xml", R"(<r><a Id="x1"/><b id="x1"/></r>)");
        LDSIGSignTask task;
        task.m_ledger = &m_run;
        task.m_password = u"secret";
        task.m_signByIds = 1;
        task.m_references.resize(1);
        task.m_references[0].m_id = u"x1";
        task.m_input = U16Path(m_dir / "dup.xml");
        EXPECT_EQ(run(task), "The reference #x1 matches more than one element.");
    }
    {
        // A signed document that does not read back is no signed document: here the document type
        // declaration given as the source's is the one the parser rebuilds from
        // <!ENTITY a "x &#38;#38; y">, whose value now holds a bare '&' that the attribute
        // default brings in.
        const std::u16string source =
            u"<!DOCTYPE r [<!ENTITY a \"x &#38;#38; y\"><!ATTLIST r t CDATA \"&a;\">]><r/>";
        const std::u16string rebuilt =
            u"<!DOCTYPE r [<!ENTITY a \"x &#38; y\"><!ATTLIST r t CDATA \"&a;\">]><r/>";
        std::unique_ptr<LXercesValidateResults> parse;
        LDOMDocumentPtr document = ParseTaggedDocument(source, parse, nullptr, true, false, false);
        ASSERT_TRUE(document);
        LDSIGSignTask task;
        task.m_ledger = &m_run;
        task.m_password = u"secret";
        task.m_givenDocument = document.get();
        task.m_givenText = &rebuilt;
        const std::string message = run(task);
        EXPECT_TRUE(message.starts_with("The signed document does not read back as well-formed XML: "))
            << message;
        EXPECT_TRUE(Contains(message, "(line 2, column ")) << message;
    }
    {
        // The serializer writes no XML 1.1 control, which that version takes only as a reference:
        // the signing stops with its reason.
        WriteFileBytes(m_dir / "v11.xml", "<?xml version=\"1.1\"?><r>t&#1;u</r>");
        LDSIGSignTask task;
        task.m_ledger = &m_run;
        task.m_password = u"secret";
        task.m_input = U16Path(m_dir / "v11.xml");
        EXPECT_EQ(run(task), "Unable to write the signed document: invalid or illegal XML character");
    }
    {
        // Debian builds the signature library without an XPath engine: its own message.
        LDSIGSignTask task;
        task.m_ledger = &m_run;
        task.m_password = u"secret";
        // Transform kind 7 is XPath. The XPath expression is never used, since the library build
        // has no XPath engine.
        task.m_transforms = {{7, u"not(ancestor-or-self::*[local-name()='note'])"}};
        const std::string message = run(task);
        EXPECT_EQ(message, "XPath transforms are not supported in this compilation of the XSEC library");
    }
    {
        // A DSA key with a 256-bit q cannot sign here (the library reads 2 x 20 bytes): it says so.
        const std::string bytes = ReadFileBytes(KeyFile("dsa2048.key"));
        qv::ossl::BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
        qv::ossl::PKeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
        ASSERT_TRUE(key);
        std::u16string message;
        EXPECT_FALSE(CreateSigningKey(kDsaSha256, key.get(), message));
        EXPECT_EQ(U8(message),
                  "DSA keys sign here only with a 160-bit q (DSA-1024); this key's q has 256 bits.");
    }
}

TEST_F(SignTest, EnvelopingObjectIdStepsPastIdsTheDocumentCarries) {
    // The ids the clock gives now and in the next seconds are taken already.
    const unsigned now = static_cast<unsigned>(std::time(nullptr) % 100000);
    std::string items;
    std::vector<std::string> taken;
    for (unsigned i = 0; i < 3; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "x%05x", (now + i) % 100000);
        taken.push_back(id);
        items += std::string("<item Id=\"") + id + "\"/>";
    }
    // The items carry Id attributes, so the document already holds the ids the test takes.
    WriteFileBytes(m_input, "<order>" + items + "</order>");
    LDSIGSignTask task;
    task.m_ledger = &m_run;
    task.m_password = u"secret";
    // Enveloping, so the signature wraps the content in a ds:Object with its own Id.
    task.m_signatureType = 1;
    task.m_input = U16Path(m_input);
    task.m_output = U16Path(m_dir / "out.xml");
    ASSERT_TRUE(task.Run()) << U8(task.m_message);
    const std::string output = Signed(task);
    const std::size_t at = output.find("<ds:Object Id=\"x");
    ASSERT_NE(at, std::string::npos) << output;
    // The opening tag <ds:Object Id=" is 15 characters long. The 6 that follow are the "x" and its
    // five hex digits.
    const std::string id = output.substr(at + 15, 6);
    for (const std::string& t : taken)
        EXPECT_NE(id, t);
    EXPECT_TRUE(Contains(output, "<ds:Reference URI=\"#" + id + "\""));
    // In enveloping mode the reference points at the object, with no enveloped-signature
    // transform, and the Signature is the root.
    EXPECT_FALSE(Contains(output, "enveloped-signature"));
    EXPECT_TRUE(Contains(output, "?>\n<ds:Signature "));
    std::string said;
    EXPECT_TRUE(SignaturesValidAgainstSchema(U8(task.m_writtenOutput), said)) << said;
    LDSIGVerifyTask verify;
    verify.m_input = task.m_writtenOutput;
    // The HMAC password alone lets the verify task check the enveloping signature.
    verify.m_password = u"secret";
    ASSERT_TRUE(verify.Run());
    EXPECT_TRUE(verify.m_results.Passed());
}

} // namespace
