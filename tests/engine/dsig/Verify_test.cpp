/*
 * Tests the XML signature verification task against documents signed by the xmlsec1 command-line
 * tool. Each test builds a signature template as text and has the VerifyTest fixture sign it with
 * xmlsec1 in a temporary directory. It may then edit the signed file, and it runs LDSIGVerifyTask
 * through Verify, which flattens each result record into "type|xpath|text" so whole lists can be
 * compared. Several tests verify one signed file again with other passwords, certificates or
 * edits. One test compares each verdict with xmlsec1's own, and the last tests check the isolated
 * copies, record accumulation and the command-line driver's printed output.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <xercesc/dom/DOMNodeList.hpp>

#include "engine/dom/DOMDocuments.h"
#include "engine/dsig/DSIGIds.h"
#include "engine/dsig/LCertificateStore.h"
#include "engine/dsig/LDSIGPlatform.h"
#include "engine/dsig/LDSIGVerifyTask.h"
#include "engine/dsig/LIsolatedSignature.h"
#include "engine/xml/ScanXMLInfo.h"
#include "platform/Utf.h"
#include "tests/engine/dsig/DSIGTestSupport.h"

using namespace qv::test;
using qv::U16;
using qv::U8;

namespace {

namespace fs = std::filesystem;

// Builds one Signature element as text, leaving DigestValue and SignatureValue empty for xmlsec1
// to fill. An empty reference means the whole document, so the enveloped-signature transform is
// added to keep the signature out of its own digest; a reference such as "#i1" gets no Transforms.
// With prefix "ds" and declare false, elements are written as ds:Signature and so on with no
// xmlns:ds, which an ancestor must then declare.
std::string Template(const std::string& method, const std::string& reference, const std::string& keyInfo,
                     const std::string& prefix = "", bool declare = true) {
    const std::string p = prefix.empty() ? "" : prefix + ":";
    // Declares the default namespace when there is no prefix, otherwise xmlns:prefix, on the
    // Signature element itself.
    const std::string ns = declare ? " xmlns" + std::string(prefix.empty() ? "" : ":" + prefix) +
                                         "=\"http://www.w3.org/2000/09/xmldsig#\""
                                   : "";
    const std::string transform =
        reference.empty()
            ? "<" + p + "Transforms><" + p +
                  "Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/></" + p +
                  "Transforms>"
            : "";
    return "<" + p + "Signature" + ns + "><" + p + "SignedInfo><" + p +
           "CanonicalizationMethod Algorithm=\"http://www.w3.org/2001/10/xml-exc-c14n#\"/><" + p +
           "SignatureMethod Algorithm=\"" + method + "\"/><" + p + "Reference URI=\"" + reference + "\">" +
           transform + "<" + p + "DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><" + p +
           "DigestValue/></" + p + "Reference></" + p + "SignedInfo><" + p + "SignatureValue/>" + keyInfo +
           "</" + p + "Signature>";
}

// Signature method URIs: the RSA one needs a private key to sign, the HMAC one the shared key file
// written in SetUp.
const std::string kRsa = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
const std::string kHmac = "http://www.w3.org/2001/04/xmldsig-more#hmac-sha256";

// Holds the temporary directory for templates, signed files and edits, plus the HMAC key file that
// xmlsec1 signs with.
class VerifyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test needs the key directory and a usable platform scope, so setup stops at once
        // if either is missing.
        ASSERT_FALSE(KeyDir().empty());
        ASSERT_TRUE(m_library.ok());
        // The key file's text is the same string the tests later pass as the HMAC password, so
        // verifying with that password reproduces the key xmlsec1 signed with.
        WriteFileBytes(m_dir / "hmac.key", "shared secret");
    }
    // Signs a template with xmlsec1; extra: its key options.
    fs::path SignWithXmlsec1(const std::string& name, const std::string& document,
                             const std::vector<std::string>& keyOptions, int signatures = 1) {
        // Signs one Signature per pass, in document order. Pass i selects the i-th Signature by
        // local name (XPath counts from 1) and writes name.xml, which is copied to name.step.xml
        // as the next pass's input. So with signatures = 3, the third signature is computed over a
        // document in which the first two are already filled, but not the reverse.
        fs::path in = m_dir / (name + ".tmpl.xml");
        WriteFileBytes(in, document);
        const fs::path out = m_dir / (name + ".xml");
        for (int i = 1; i <= signatures; ++i) {
            // --id-attr makes the Id attribute of item elements in the order namespace an ID for
            // xmlsec1, so references such as "#i1" resolve.
            std::vector<std::string> argv{"xmlsec1", "--sign", "--id-attr:Id", "urn:example:order:item"};
            argv.insert(argv.end(), keyOptions.begin(), keyOptions.end());
            argv.insert(argv.end(),
                        {"--node-xpath", "(//*[local-name()='Signature'])[" + std::to_string(i) + "]",
                         "--output", out.string(), in.string()});
            ProgramRun run = RunProgram(argv);
            // A failed pass is recorded as a test failure with xmlsec1's output attached, but it
            // does not stop the loop.
            EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
            in = m_dir / (name + ".step.xml");
            fs::copy_file(out, in, fs::copy_options::overwrite_existing);
        }
        return out;
    }
    // Replaces only the first occurrence of from and writes the result beside the original as
    // file.edited.xml, leaving the signed file untouched. Editing the same file twice overwrites
    // the same path, so each result must be verified before the next edit. If from is absent, the
    // test fails and an unchanged copy is still written.
    fs::path Edit(const fs::path& file, const std::string& from, const std::string& to) {
        std::string text = ReadFileBytes(file);
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        const fs::path edited = file.string() + ".edited.xml";
        WriteFileBytes(edited, text);
        return edited;
    }
    // ran is Run's return value, and passed comes from the results; records keep their order so
    // tests can compare the whole list at once.
    struct Outcome {
        bool ran;
        bool passed;
        std::vector<std::string> records; // "type|xpath|text"
    };
    // Uses a fresh task per call, so records never carry over between calls. An empty password and
    // a null certificate leave the key to the task, which then takes it from KeyInfo, as the first
    // test shows.
    Outcome Verify(const fs::path& file, const std::string& password = "",
                   LCertificate* certificate = nullptr) {
        LDSIGVerifyTask task;
        task.m_input = U16Path(file);
        task.m_password = U16(password);
        task.m_certificate = certificate;
        Outcome outcome;
        outcome.ran = task.Run();
        outcome.passed = task.m_results.Passed();
        // Each record becomes "type|xpath|text", the form that kValid and the other expected
        // strings use.
        for (const auto& record : task.m_results.GetRecords())
            outcome.records.push_back(std::to_string(record->m_type) + "|" + U8(record->m_xpath) + "|" +
                                      U8(record->m_description));
        return outcome;
    }

    LDSIGPlatform::Scope m_library;
    TempDir m_dir;
};

// Expected records for the first signature under order: the verdict, and the note added when the
// key came from KeyInfo rather than from a given certificate.
const std::string kValid = "3|order/Signature[1]|The signature is valid.";
const std::string kKeyInfo =
    "1|order/Signature[1]|The key was taken from the signature's KeyInfo; the signer is not verified.";

// Puts signatures after two items, i1 and i2, which id references can sign. rootExtra goes inside
// the root start tag, for example an extra namespace declaration.
std::string Order(const std::string& signatures, const std::string& rootExtra = "") {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<order xmlns="urn:example:order")" +
           rootExtra + R"(>
  <item Id="i1">Apple</item>
  <item Id="i2">Pear</item>
)" + signatures +
           "</order>\n";
}

// Verifies one RSA-signed file four ways: with the key from KeyInfo, the signer's certificate,
// another signer's certificate, and the right certificate over edited content.
TEST_F(VerifyTest, Xmlsec1X509Signature) {
    // The private key option takes the key and certificate paths joined by a comma; the empty
    // X509Data in the template is left for xmlsec1 to fill.
    const fs::path file =
        SignWithXmlsec1("x509", Order(Template(kRsa, "", "<KeyInfo><X509Data/></KeyInfo>")),
                        {"--privkey-pem", KeyFile("rsa.key").string() + "," + KeyFile("rsa.pem").string()});
    // The key from KeyInfo: valid, and said so.
    Outcome fromKeyInfo = Verify(file);
    EXPECT_TRUE(fromKeyInfo.ran && fromKeyInfo.passed);
    EXPECT_EQ(fromKeyInfo.records, (std::vector<std::string>{kValid, kKeyInfo}));

    // The signer's certificate from the store: valid, no warning.
    auto store = OpenCertificateStore(u"MY");
    // Both certificates are imported into the store named MY; ec serves as the wrong signer below.
    LCertificateHandle rsa, ec;
    std::u16string message;
    ASSERT_TRUE(store->Import(U16Path(KeyFile("rsa.pem")), nullptr, rsa, message)) << U8(message);
    ASSERT_TRUE(store->Import(U16Path(KeyFile("ec.pem")), nullptr, ec, message)) << U8(message);
    Outcome withCertificate = Verify(file, "", rsa.get());
    EXPECT_TRUE(withCertificate.passed);
    EXPECT_EQ(withCertificate.records, std::vector<std::string>{kValid});
    // Another signer's certificate: not valid.
    Outcome other = Verify(file, "", ec.get());
    EXPECT_TRUE(other.ran);
    EXPECT_FALSE(other.passed);
    ASSERT_EQ(other.records.size(), 1u);
    EXPECT_TRUE(other.records[0].starts_with("2|order/Signature[1]|The signature is not valid:\n"))
        << other.records[0];

    // Tampered content.
    Outcome tampered = Verify(Edit(file, "Apple", "Apples"), "", rsa.get());
    EXPECT_TRUE(tampered.ran);
    EXPECT_FALSE(tampered.passed);
    ASSERT_EQ(tampered.records.size(), 1u);
    EXPECT_NE(tampered.records[0].find("The signature is not valid:\n"), std::string::npos);
}

TEST_F(VerifyTest, Xmlsec1HmacSignature) {
    const fs::path file =
        SignWithXmlsec1("hmac", Order(Template(kHmac, "", "<KeyInfo><KeyName>k</KeyName></KeyInfo>")),
                        {"--hmackey", (m_dir / "hmac.key").string()});
    // The password is the HMAC key: one changed character must fail the signature, while ran stays
    // true.
    Outcome right = Verify(file, "shared secret");
    EXPECT_TRUE(right.passed);
    EXPECT_EQ(right.records, std::vector<std::string>{kValid});
    Outcome wrong = Verify(file, "shared secreT");
    EXPECT_TRUE(wrong.ran);
    EXPECT_FALSE(wrong.passed);
    ASSERT_EQ(wrong.records.size(), 1u);
    EXPECT_NE(wrong.records[0].find("|The signature is not valid:\n"), std::string::npos) << wrong.records[0];
}

TEST_F(VerifyTest, PrefixDeclaredOnTheRootAndTwoSignatures) {
    // ds is declared on the root only: the signature is found all the same.
    const fs::path prefixed = SignWithXmlsec1(
        "prefixed",
        Order(Template(kHmac, "#i1", "", "ds", false), R"( xmlns:ds="http://www.w3.org/2000/09/xmldsig#")"),
        {"--hmackey", (m_dir / "hmac.key").string()});
    Outcome one = Verify(prefixed, "shared secret");
    EXPECT_TRUE(one.passed);
    // The record's xpath keeps the prefix as written in the document.
    EXPECT_EQ(one.records, std::vector<std::string>{"3|order/ds:Signature[1]|The signature is valid."});

    // Two signatures by id, over i1 and i2, signed in two passes; neither reference covers the
    // other signature, so both stay valid.
    const fs::path two =
        SignWithXmlsec1("two", Order(Template(kHmac, "#i1", "") + Template(kHmac, "#i2", "")),
                        {"--hmackey", (m_dir / "hmac.key").string()}, 2);
    Outcome both = Verify(two, "shared secret");
    EXPECT_TRUE(both.passed);
    EXPECT_EQ(both.records,
              (std::vector<std::string>{kValid, "3|order/Signature[2]|The signature is valid."}));

    // The second one tampered: a message and an error, not valid, but verification ran.
    Outcome half = Verify(Edit(two, "Pear", "Plum"), "shared secret");
    EXPECT_TRUE(half.ran);
    EXPECT_FALSE(half.passed);
    ASSERT_EQ(half.records.size(), 2u);
    EXPECT_EQ(half.records[0], kValid);
    EXPECT_TRUE(half.records[1].starts_with("2|order/Signature[2]|The signature is not valid:\n"))
        << half.records[1];

    // The second one unreadable (no SignedInfo): it could not start; the first still counts.
    std::string text = ReadFileBytes(two);
    // rfind picks the last SignedInfo, which belongs to the second signature; 13 is the length of
    // "</SignedInfo>", so the erase removes the element together with its end tag.
    const std::size_t second = text.rfind("<SignedInfo>");
    const std::size_t end = text.rfind("</SignedInfo>") + 13;
    text.erase(second, end - second);
    WriteFileBytes(m_dir / "broken.xml", text);
    Outcome broken = Verify(m_dir / "broken.xml", "shared secret");
    // The first signature was verified, so ran is true, yet one signature that cannot start makes
    // passed false.
    EXPECT_TRUE(broken.ran);
    EXPECT_FALSE(broken.passed);
    ASSERT_EQ(broken.records.size(), 2u);
    EXPECT_EQ(broken.records[0], kValid);
    EXPECT_TRUE(
        broken.records[1].starts_with("2|order/Signature[2]|Unable to start verification of signature:\n"))
        << broken.records[1];
}

// A second element claiming the signed id must make verification fail outright, whichever of the
// two elements an id lookup would return.
TEST_F(VerifyTest, WrappingAttacksFail) {
    const fs::path file = SignWithXmlsec1("byid", Order(Template(kHmac, "#i1", "")),
                                          {"--hmackey", (m_dir / "hmac.key").string()});
    ASSERT_TRUE(Verify(file, "shared secret").passed);
    const std::string duplicate =
        "2|order/Signature[1]|The signature is not valid:\nThe reference #i1 matches more than one element.";

    // The signed element moved aside (first in the document), an edited copy in its place.
    Outcome moved =
        Verify(Edit(file, R"(<item Id="i1">Apple</item>)",
                    R"(<Wrapper><item Id="i1">Apple</item></Wrapper><item Id="i1">Rotten apple</item>)"),
               "shared secret");
    EXPECT_FALSE(moved.passed);
    EXPECT_EQ(moved.records, std::vector<std::string>{duplicate});

    // The signed element kept inside the signature, the copy after it carrying the id under
    // another name.
    std::string text = ReadFileBytes(file);
    // 26 is the length of <item Id="i1">Apple</item>, so the original item is removed whole; 12 is
    // the length of </Signature>, which is replaced by an Object holding the item and then a
    // sibling item with xml:id. The expected record shows that xml:id also counts as a match for
    // #i1.
    text.erase(text.find(R"(<item Id="i1">Apple</item>)"), 26);
    text.replace(text.find("</Signature>"), 12,
                 R"(<Object><item xmlns="urn:example:order" Id="i1">Apple</item></Object></Signature>)"
                 R"(<item xml:id="i1">Rotten apple</item>)");
    WriteFileBytes(m_dir / "wrapped.xml", text);
    Outcome wrapped = Verify(m_dir / "wrapped.xml", "shared secret");
    EXPECT_FALSE(wrapped.passed);
    EXPECT_EQ(wrapped.records, std::vector<std::string>{duplicate});
}

TEST_F(VerifyTest, DocumentsWithoutSignatures) {
    WriteFileBytes(m_dir / "plain.xml", "<r/>");
    Outcome plain = Verify(m_dir / "plain.xml");
    // With no DSIG namespace at all, Run fails and leaves one record with an empty xpath.
    EXPECT_FALSE(plain.ran);
    EXPECT_FALSE(plain.passed);
    EXPECT_EQ(plain.records,
              std::vector<std::string>{
                  "2||File doesn't contain a signature (no element found with a DSIG namespace)."});

    // The namespace is declared, but nothing is a Signature: no record, not done.
    WriteFileBytes(m_dir / "declared.xml",
                   R"(<r xmlns:ds="http://www.w3.org/2000/09/xmldsig#"><ds:KeyName/></r>)");
    LDSIGVerifyTask task;
    task.m_input = U16Path(m_dir / "declared.xml");
    // A declared namespace without any Signature element gives neither a record nor m_done.
    EXPECT_FALSE(task.Run());
    EXPECT_EQ(task.m_results.GetCount(), 0u);
    EXPECT_FALSE(task.m_results.m_done);

    // A broken file: the parser's message, no record.
    WriteFileBytes(m_dir / "broken.xml",
                   R"(<r xmlns:ds="http://www.w3.org/2000/09/xmldsig#"><ds:Signature></r>)");
    LDSIGVerifyTask brokenTask;
    brokenTask.m_input = U16Path(m_dir / "broken.xml");
    EXPECT_FALSE(brokenTask.Run());
    // The parse error comes back through m_message, which names the file, and not as a record.
    EXPECT_NE(U8(brokenTask.m_message).find("broken.xml"), std::string::npos);
    EXPECT_EQ(brokenTask.m_results.GetCount(), 0u);

    // A given document whose information nobody filled.
    std::u16string error;
    // With m_givenDocument set and no input path, the task reports the no-namespace record,
    // although the same file read by path above produced no record.
    LDOMDocumentPtr document = LoadDOMDocument(U16Path(m_dir / "declared.xml"), error);
    LDSIGVerifyTask given;
    given.m_givenDocument = document.get();
    EXPECT_FALSE(given.Run());
    ASSERT_EQ(given.m_results.GetCount(), 1u);
    EXPECT_EQ(given.m_results.GetRecords()[0]->m_description,
              u"File doesn't contain a signature (no element found with a DSIG namespace).");
}

// Whether a document declares a signature namespace is read from the parsed document, as the
// XML information scan reads it from the text: the two agree wherever the declaration stands.
TEST_F(VerifyTest, TheParsedDocumentAndTheScanAgreeOnTheSignatureNamespace) {
    // Cases put the URI on the root with a prefix, on a prefixed root, as the default namespace
    // and deep in the tree. Others use a longer URI that begins with it, or show the URI only as
    // an attribute value or as text. The last two take the declaration from an entity's
    // replacement text or from a DTD attribute default.
    const std::vector<std::string> documents = {
        "<r/>",
        R"(<r xmlns:ds="http://www.w3.org/2000/09/xmldsig#"/>)",
        R"(<ds:r xmlns:ds="http://www.w3.org/2000/09/xmldsig#"/>)",
        R"(<r xmlns="http://www.w3.org/2000/09/xmldsig#"/>)",
        R"(<r><a/><b><c xmlns:d="http://www.w3.org/2000/09/xmldsig#"/></b></r>)",
        R"(<r><a/><b/><c><d xmlns="http://www.w3.org/2000/09/xmldsig-more#"/></c></r>)",
        R"(<r xmlns:x="urn:other"><a x:y="http://www.w3.org/2000/09/xmldsig#"/></r>)",
        R"(<r>http://www.w3.org/2000/09/xmldsig#</r>)",
        // Declared by an entity's content, or by the DTD's default.
        R"(<!DOCTYPE r [<!ENTITY s "<s xmlns='http://www.w3.org/2000/09/xmldsig#'/>">]><r><a/>&s;</r>)",
        R"(<!DOCTYPE r [<!ATTLIST r xmlns:ds CDATA "http://www.w3.org/2000/09/xmldsig#">]><r/>)",
    };
    for (const std::string& text : documents) {
        SCOPED_TRACE(text);
        WriteFileBytes(m_dir / "doc.xml", text);
        LXMLInfo info;
        // The scan reads the raw file, and its verdict, whatever it is for each case, must equal
        // the check on the parsed DOM.
        ScanXMLInfo(nullptr, U16Path(m_dir / "doc.xml"), info, nullptr, false);
        std::u16string error;
        LDOMDocumentPtr document = LoadDOMDocument(U16Path(m_dir / "doc.xml"), error);
        ASSERT_TRUE(document) << U8(error);
        EXPECT_EQ(DeclaresSignatureNamespace(document.get()), info.m_usesSignatureNamespace);
    }
    // A file that does not parse keeps the scan's verdict on what it declares before the fault.
    WriteFileBytes(m_dir / "cut.xml", "<r><a>");
    LDSIGVerifyTask task;
    task.m_input = U16Path(m_dir / "cut.xml");
    EXPECT_FALSE(task.Run());
    EXPECT_EQ(task.m_results.GetCount(), 1u);
    EXPECT_EQ(task.m_message, u"File doesn't contain a signature (no element found with a DSIG namespace).");
}

// One task run twice keeps the records of both runs.
TEST_F(VerifyTest, RecordsOfSeveralRunsAddUp) {
    const fs::path file =
        SignWithXmlsec1("hmac", Order(Template(kHmac, "", "")), {"--hmackey", (m_dir / "hmac.key").string()});
    LDSIGVerifyTask task;
    task.m_password = u"shared secret";
    task.m_input = U16Path(file);
    ASSERT_TRUE(task.Run());
    // Pear changed in the edited copy breaks the whole-document signature, so the second record
    // has type 2 and m_valid turns false.
    task.m_input = U16Path(Edit(file, "Pear", "Peach"));
    ASSERT_TRUE(task.Run());
    ASSERT_EQ(task.m_results.GetCount(), 2u);
    EXPECT_EQ(task.m_results.GetRecords()[0]->m_type, 3);
    EXPECT_EQ(task.m_results.GetRecords()[1]->m_type, 2);
    EXPECT_FALSE(task.m_results.m_valid);
    EXPECT_EQ(task.m_results.m_kind, LResultsKind::SignatureVerification);
    EXPECT_EQ(task.m_results.GetErrorCount(), 0); // signature records leave the count alone
}

TEST_F(VerifyTest, DriverPrintsRecords) {
    const fs::path file =
        SignWithXmlsec1("hmac", Order(Template(kHmac, "", "")), {"--hmackey", (m_dir / "hmac.key").string()});
    WriteFileBytes(m_dir / "verify.xml", R"(<task type="dsigverify"><parameters/></task>)");
    const fs::path pass = WritePasswordFile(m_dir / "pass", "shared secret");
    // Runs the qv-task binary from the build tree on a task file and a signed file, reading the
    // HMAC password from a password file.
    const std::string driver = (BuildDir() / "bin" / "qv-task").string();
    ProgramRun ok = RunProgram(
        {driver, "--hmac-pass-file", pass.string(), (m_dir / "verify.xml").string(), file.string()});
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    // The output is a PASS line with the file path, then one tab-separated line per record: level,
    // xpath and text.
    EXPECT_EQ(ok.out, "PASS: " + file.string() + "\n  info\torder/Signature[1]\tThe signature is valid.\n");
    const fs::path wrong = WritePasswordFile(m_dir / "wrong", "nope");
    ProgramRun bad = RunProgram(
        {driver, "--hmac-pass-file", wrong.string(), (m_dir / "verify.xml").string(), file.string()});
    EXPECT_EQ(bad.exitCode, 1);
    // 6 is the length of "FAIL: ", so only the header's prefix and path are compared.
    EXPECT_EQ(bad.out.substr(0, 6 + file.string().size()), "FAIL: " + file.string());
}

} // namespace

namespace {

// A signature template over one reference with the given transforms (none: no Transforms).
std::string SignatureOver(const std::string& reference, const std::vector<std::string>& transforms,
                          const std::string& canonicalization = "http://www.w3.org/2001/10/xml-exc-c14n#") {
    // The method is always HMAC-SHA256 and the digest always SHA-256; only the reference,
    // transforms and canonicalisation vary.
    std::string text =
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
        "Algorithm=\"" +
        canonicalization + "\"/><SignatureMethod Algorithm=\"" + kHmac + "\"/><Reference URI=\"" + reference +
        "\">";
    if (!transforms.empty()) {
        text += "<Transforms>";
        for (const std::string& transform : transforms)
            text += "<Transform Algorithm=\"" + transform + "\"/>";
        text += "</Transforms>";
    }
    return text +
           "<DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><DigestValue/></Reference>"
           "</SignedInfo><SignatureValue/></Signature>";
}

// Transform URIs for SignatureOver: the enveloped transform, inclusive c14n 1.0 and exclusive
// c14n.
const std::string kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
const std::string kInclusive = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
const std::string kExclusive = "http://www.w3.org/2001/10/xml-exc-c14n#";

// Signatures of several shapes in one document: enveloped by id with inclusive c14n below
// ancestors whose namespaces and xml:* attributes it inherits, detached by id, enveloped by id with exclusive
// c14n, and one over the whole document.
std::string ManyShapes() {
    // In document order: #i1 nested in item i1 inside group, a detached signature for #i2, #i3
    // nested in item i3, and the whole-document one last. SignWithXmlsec1 signs in document order,
    // so the whole-document signature is computed after the other three are filled and covers
    // them.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<order xmlns=\"urn:example:order\" xmlns:x=\"urn:x\" xml:lang=\"en\">\n"
           "  <group xml:space=\"preserve\" x:note=\"kept\"><item Id=\"i1\">Apple" +
           SignatureOver("#i1", {kEnveloped, kInclusive}, kInclusive) +
           "</item></group>\n"
           "  <item Id=\"i2\">Pear</item>\n" +
           SignatureOver("#i2", {kExclusive}) + "\n  <item Id=\"i3\">Plum" +
           SignatureOver("#i3", {kEnveloped, kExclusive}) + "</item>\n" + SignatureOver("", {kEnveloped}) +
           "\n</order>\n";
}

// Records in document order; item i3 is the second item directly under order, hence item[2].
const std::vector<std::string> kManyShapesValid = {
    "3|order/group[1]/item[1]/Signature[1]|The signature is valid.",
    "3|order/Signature[1]|The signature is valid.",
    "3|order/item[2]/Signature[1]|The signature is valid.",
    "3|order/Signature[2]|The signature is valid.",
};

// Signatures that read only what they sign are verified in a copy of just that (verifying each
// in the whole document took time growing with the square of their number): the outcome is
// what it was, for valid and tampered documents alike.
TEST_F(VerifyTest, ManySignaturesOfEveryShape) {
    const fs::path file =
        SignWithXmlsec1("shapes", ManyShapes(), {"--hmackey", (m_dir / "hmac.key").string()}, 4);
    EXPECT_EQ(Verify(file, "shared secret").records, kManyShapesValid);

    // The inherited context counts: an ancestor's xml:lang changed breaks the inclusive one
    // (and the whole-document one), not the exclusive ones.
    Outcome lang = Verify(Edit(file, "xml:lang=\"en\"", "xml:lang=\"de\""), "shared secret");
    ASSERT_EQ(lang.records.size(), 4u);
    EXPECT_TRUE(
        lang.records[0].starts_with("2|order/group[1]/item[1]/Signature[1]|The signature is not valid:\n"))
        << lang.records[0];
    EXPECT_EQ(lang.records[1], kManyShapesValid[1]);
    EXPECT_EQ(lang.records[2], kManyShapesValid[2]);
    EXPECT_TRUE(lang.records[3].starts_with("2|order/Signature[2]|The signature is not valid:\n"));

    // A detached signed element edited: that signature and the whole-document one fail.
    Outcome pear = Verify(Edit(file, ">Pear<", ">Pears<"), "shared secret");
    ASSERT_EQ(pear.records.size(), 4u);
    EXPECT_EQ(pear.records[0], kManyShapesValid[0]);
    EXPECT_TRUE(pear.records[1].starts_with("2|order/Signature[1]|The signature is not valid:\n"));
    EXPECT_EQ(pear.records[2], kManyShapesValid[2]);
    EXPECT_TRUE(pear.records[3].starts_with("2|order/Signature[2]|The signature is not valid:\n"));
}

// Signatures over the whole document (URI="", enveloped) are checked from one canonical form of
// the document (verifying each by the library took a pass over every node of the document with
// a large factor): every verdict is xmlsec1's, for every canonicalisation and digest, with
// several signatures and copies of one, tampered or not, and where a processing instruction or
// an entity reference makes the engine canonicalise each one apart.
TEST_F(VerifyTest, WholeDocumentSignaturesAgreeWithXmlsec1) {
    // c14n: the second transform's algorithm (none when empty) and its content.
    auto whole = [](const std::string& c14n, const std::string& inner, const std::string& digest,
                    const std::string& p) {
        const std::string ns = p.empty() ? "" : ":" + p;
        const std::string q = p.empty() ? "" : p + ":";
        const std::string second = c14n.empty() ? ""
                                                : "<" + q + "Transform Algorithm=\"" + c14n + "\">" + inner +
                                                      "</" + q + "Transform>";
        return "<" + q + "Signature xmlns" + ns + "=\"http://www.w3.org/2000/09/xmldsig#\"><" + q +
               "SignedInfo><" + q +
               "CanonicalizationMethod Algorithm=\"http://www.w3.org/2001/10/xml-exc-c14n#\"/><" + q +
               "SignatureMethod Algorithm=\"" + kHmac + "\"/><" + q + "Reference URI=\"\"><" + q +
               "Transforms><" + q +
               "Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>" + c14n +
               "</" + q + "Transforms><" + q + "DigestMethod Algorithm=\"" + digest + "\"/><" + q +
               "DigestValue/></" + q + "Reference></" + q + "SignedInfo><" + q + "SignatureValue/></" + q +
               "Signature>";
    };
    const std::string sha256 = "http://www.w3.org/2001/04/xmlenc#sha256";
    const std::string sha1 = "http://www.w3.org/2000/09/xmldsig#sha1";
    struct Case {
        const char* name;
        std::string signature;
        std::string before; // in the document before the first order line
    };
    // Cases vary the digest, the prefix, the second transform's canonicalisation and
    // InclusiveNamespaces content, comments, and a processing instruction before the first item
    // whose text contains markup characters.
    const Case cases[] = {
        {"enveloped only, SHA-1", whole("", "", sha1, ""), ""},
        {"inclusive, prefixed", whole("http://www.w3.org/TR/2001/REC-xml-c14n-20010315", "", sha256, "ds"),
         ""},
        {"exclusive with prefixes",
         whole("http://www.w3.org/2001/10/xml-exc-c14n#",
               "<ec:InclusiveNamespaces xmlns:ec=\"http://www.w3.org/2001/10/xml-exc-c14n#\" "
               "PrefixList=\"x\"/>",
               sha256, ""),
         ""},
        {"1.1 with comments", whole("http://www.w3.org/2006/12/xml-c14n11#WithComments", "", sha256, ""), ""},
        {"a processing instruction with markup", whole("", "", sha256, ""), "<?note a <b> c?>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three identical signatures: after the first item, inside box, and last before </order>;
        // the document also holds a comment before the root and a processing instruction inside an
        // item.
        const std::string document = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- made by a test -->
<order xmlns="urn:example:order" xmlns:x="urn:x" xml:lang="en">)" +
                                     c.before + "\n  <item x:n=\"1\">Apple</item>\n  " + c.signature +
                                     "\n  <item>Pear<?keep it?></item>\n  <box>" + c.signature + "</box>\n" +
                                     c.signature + "</order>\n";
        const fs::path file =
            SignWithXmlsec1("whole", document, {"--hmackey", (m_dir / "hmac.key").string()}, 3);
        // A copy of the last one, which the copy then breaks.
        std::string text = ReadFileBytes(file);
        // The inner rfind finds the last Signature start tag, also in its ds:Signature xmlns:ds
        // form, and the outer one steps back to its '<'. The text from there up to </order> is the
        // last signature, which is appended once more.
        const std::size_t last = text.rfind('<', text.rfind("Signature xmlns"));
        const std::size_t lastEnd = text.find("</order>");
        ASSERT_NE(last, std::string::npos);
        const std::string copy = text.substr(last, lastEnd - last);
        WriteFileBytes(m_dir / "copied.xml", text.substr(0, lastEnd) + copy + "</order>\n");
        for (const fs::path& checked : {file, m_dir / "copied.xml", Edit(file, ">Pear<", ">Pears<")}) {
            SCOPED_TRACE(checked.filename().string());
            const Outcome outcome = Verify(checked, "shared secret");
            std::string engine, xmlsec1;
            for (const std::string& record : outcome.records)
                engine += record.substr(0, 1);
            for (std::size_t i = 1; i <= outcome.records.size(); ++i)
                xmlsec1 += Xmlsec1Verifies({"--hmackey", (m_dir / "hmac.key").string(), "--node-xpath",
                                            "(//*[local-name()='Signature'])[" + std::to_string(i) + "]"},
                                           checked)
                               ? "3"
                               : "2";
            EXPECT_EQ(engine, xmlsec1);
            // On the unedited file the first two fail: later passes filled their own values inside
            // the document the earlier ones had signed, and the enveloped transform removes only
            // the signature being checked.
            if (checked == file) {
                EXPECT_EQ(engine, "223") << "the last signature signs the others as they stand";
            }
        }
    }
}

// The copy holds the signed element with its ancestors' attributes and the signature, and no
// other part of the document; a signature over the whole document has none.
TEST_F(VerifyTest, IsolatedCopyHoldsWhatTheSignatureReads) {
    const fs::path file =
        SignWithXmlsec1("shapes", ManyShapes(), {"--hmackey", (m_dir / "hmac.key").string()}, 4);
    std::u16string error;
    LDOMDocumentPtr document = LoadDOMDocument(U16Path(file), error);
    ASSERT_TRUE(document) << U8(error);
    // The id index and the sites come from the full document; sites are in document order, so
    // indices 0 to 2 are the id signatures and 3 is the whole-document one.
    const LDSIGIdIndex ids(document.get());
    const std::vector<LSignatureSite> sites = FindSignatureSites(document.get());
    ASSERT_EQ(sites.size(), 4u);
    // Each copy holds just its one signed item: i1, i2 or i3.
    const std::vector<std::size_t> itemsInCopy = {1, 1, 1};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(U8(sites[i].m_path));
        auto isolated = LIsolatedSignature::Make(sites[i].m_element, ids);
        ASSERT_NE(isolated, nullptr);
        xercesc::DOMDocument* copy = isolated->GetDocument();
        EXPECT_EQ(copy->getElementsByTagNameNS(u"urn:example:order", u"item")->getLength(), itemsInCopy[i]);
        EXPECT_EQ(
            copy->getElementsByTagNameNS(u"http://www.w3.org/2000/09/xmldsig#", u"Signature")->getLength(),
            1u);
        const xercesc::DOMElement* root = copy->getDocumentElement();
        // Each copy's root keeps the original root's xml:lang and xmlns:x, which the signed item
        // inherits there.
        EXPECT_EQ(std::u16string(root->getAttribute(u"xml:lang")), u"en");
        EXPECT_EQ(std::u16string(root->getAttribute(u"xmlns:x")), u"urn:x");
    }
    const auto first = LIsolatedSignature::Make(sites[0].m_element, ids);
    ASSERT_NE(first, nullptr);
    // The first signature's copy also keeps group, the ancestor between root and item, with its
    // xml:space.
    const xercesc::DOMElement* group = first->GetDocument()->getDocumentElement()->getFirstElementChild();
    EXPECT_EQ(std::u16string(group->getAttribute(u"xml:space")), u"preserve");
    // A whole-document signature gets no copy: Make returns null.
    EXPECT_EQ(LIsolatedSignature::Make(sites[3].m_element, ids), nullptr);
}

} // namespace
