/*
 * Exercises the Sign and Verify commands without a window. The tests cover how dialog choices
 * become sign and verify tasks, when the commands are enabled, the names of signed copies, and
 * where signing keys and certificates come from. Signed output is checked both by xmlsec1 and by
 * the program's own verification, in memory, on a document's text and over Explorer file runs. The
 * file runs use FakeUiHooks to answer save and overwrite prompts. Every fixture test needs the key
 * folder from QV_DSIG_KEYS and a DSIG library scope that opened.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/core/LCertificateButtons.h"
#include "app/core/SignCommands.h"
#include "engine/dsig/LCertificateStore.h"
#include "engine/dsig/LDSIGPlatform.h"
#include "engine/dsig/SignatureMethods.h"
#include "platform/MessageTemplate.h"
#include "platform/Utf.h"
#include "tests/engine/dsig/DSIGTestSupport.h"
#include "tests/support/FakeUiHooks.h"

using namespace qv::test;
using qv::U16;
using qv::U8;

namespace {

namespace fs = std::filesystem;

// The document every signing test starts from. Both items carry Id attributes, and the note's
// xml:id contains a quote. The two boxes share the value "twice", one through id and one through
// Id, and the item text contains an escaped ampersand.
constexpr const char* kOrder = R"(<?xml version="1.0" encoding="UTF-8"?>
<order xmlns="urn:example:order" number="42">
  <item Id="i1">Apple</item>
  <item Id="i2">Pear &amp; plum</item>
  <note xml:id="n'1">Fragile</note>
  <box id="twice"/><box Id="twice"/>
</order>
)";

// The same text serves as the HMAC password and as the key file's content for xmlsec1, so both
// sides use one key.
constexpr const char* kHmacSecret = "a shared secret";

class SignCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty key folder means the QV_DSIG_KEYS setting is missing. The assertion stops the
        // test before any key file is looked for.
        ASSERT_FALSE(KeyDir().empty()) << "QV_DSIG_KEYS is not set";
        // The scope holds the DSIG library for the test's life; a failed open stops the test with
        // the library's error.
        ASSERT_TRUE(m_library.ok()) << U8(m_library.error());
    }
    // The shared secret of HmacChoices, as xmlsec1's --hmackey reads it.
    std::string WriteHmacKey() const {
        // The file lives in the test's temporary folder, so it is removed with it.
        const std::string path = (m_dir / "hmac.key").string();
        WriteFileBytes(path, kHmacSecret);
        return path;
    }
    LDSIGPlatform::Scope m_library;
    TempDir m_dir;
};

// HMAC-SHA256 with the tests' shared secret.
LDSIGSignChoices HmacChoices() {
    LDSIGSignChoices choices;
    // Key source 1 is a key given in the dialog rather than from a store. Key type 2 is HMAC and
    // hash 1 is SHA-256, per the method tables in the first ApplySignDialog test.
    choices.keySource = 1;
    choices.keyType = 2;
    choices.hash = 1;
    choices.password = LSecretText(kHmacSecret);
    choices.postfix = u"_signed";
    return choices;
}

// Builds choices for the test PFX file of a key type (0 RSA, 1 DSA). The file is "<name>.p12" and
// its password "<name>-secret". Output mode 1 writes the copy under the postfix name, asking
// before overwriting.
LDSIGSignChoices PfxChoices(int keyType, const std::string& name) {
    LDSIGSignChoices choices;
    choices.keySource = 1;
    choices.keyType = keyType;
    choices.pfxFile = U16Path(KeyFile(name + ".p12"));
    choices.password = LSecretText(name + "-secret");
    choices.postfix = u"_signed";
    choices.outputMode = 1;
    return choices;
}

TEST(ApplySignDialogTest, MethodsDigestsAndCanonicalizations) {
    // Rows are key types and columns are hashes. The DSA row falls back to DSA-SHA256 for SHA-384
    // and SHA-512, while the digest still follows the hash. For example, key type 1 with hash 3
    // gives DSA-SHA256 with a SHA-512 digest.
    const std::u16string_view methods[3][4] = {
        {kRsaSha1, kRsaSha256, kRsaSha384, kRsaSha512},
        {kDsaSha1, kDsaSha256, kDsaSha256, kDsaSha256}, // DSA has nothing beyond SHA-256
        {kHmacSha1, kHmacSha256, kHmacSha384, kHmacSha512},
    };
    const std::u16string_view digests[4] = {kDigestSha1, kDigestSha256, kDigestSha384, kDigestSha512};
    for (int keyType = 0; keyType < 3; ++keyType)
        for (int hash = 0; hash < 4; ++hash) {
            // The trace number is keyType * 4 + hash, so 6 names DSA with SHA-384.
            SCOPED_TRACE(keyType * 4 + hash);
            LDSIGSignChoices choices;
            choices.keySource = 1;
            choices.keyType = keyType;
            choices.hash = hash;
            LDSIGSignTask task;
            // A null parent window is given, so the task is not bound to any window.
            ApplySignDialog(choices, task, nullptr);
            EXPECT_EQ(task.m_signatureMethod, methods[keyType][hash]);
            EXPECT_EQ(task.m_digestMethod, digests[hash]);
            // With a key from the dialog, the methods are marked as given. The certificate test
            // below, with key source 0, sees this flag false.
            EXPECT_TRUE(task.m_methodsAsGiven);
        }
    // Outside the table: HMAC-SHA1 and the SHA-1 digest.
    EXPECT_EQ(SignMethodFor(3, 0), kHmacSha1);
    // SignMethodFor takes the key type, then the hash: a key type or hash past the table yields
    // HMAC-SHA1.
    EXPECT_EQ(SignMethodFor(0, 4), kHmacSha1);
    EXPECT_EQ(DigestMethodFor(7), kDigestSha1);

    // Choices 0 to 3 are the four canonicalizations; 9 lies outside them and falls back to C14N
    // with comments.
    const std::pair<int, std::u16string_view> canonicalizations[] = {
        {0, kC14N}, {1, kC14NWithComments}, {2, kExcC14N}, {3, kExcC14NWithComments}, {9, kC14NWithComments}};
    for (const auto& [choice, uri] : canonicalizations) {
        LDSIGSignChoices choices;
        choices.canonicalization = choice;
        LDSIGSignTask task;
        ApplySignDialog(choices, task, nullptr);
        EXPECT_EQ(task.m_canonicalizationMethod, uri) << choice;
    }
}

TEST(ApplySignDialogTest, PlacementIdsKeyInfoAndPassword) {
    LDSIGSignChoices choices;
    // Key source 0 signs with a store certificate, so the typed password must not reach the task.
    choices.keySource = 0;
    choices.password = LSecretText("typed but not used");
    choices.signMode = 1;
    choices.references.resize(2);
    choices.references[0].m_id = u"i1";
    choices.references[1].m_id = u"n1";
    // The second reference gets one transform of kind 2 with an empty value, which must be copied
    // over unchanged.
    choices.references[1].m_transforms = {{2, u""}};
    choices.documentTransforms = {{7, u"//a"}};
    // Placement 1 is enveloping, and it becomes signature type 1.
    choices.placement = 1;
    // The element id is set without ticking createAtElement, so it must not become the signature's
    // parent.
    choices.elementId = u"box";
    choices.addKeyInfo = false;
    choices.addX509Data = true;
    choices.addKeyName = true;
    choices.keyName = u"k";
    choices.outputMode = 1;
    int parent = 0;
    LDSIGSignTask task;
    // Because a parent window is given, the task becomes interactive and keeps the pointer.
    ApplySignDialog(choices, task, &parent);
    EXPECT_TRUE(task.m_interactive);
    EXPECT_EQ(task.m_signatureType, 1);
    EXPECT_EQ(task.m_signByIds, 1);
    ASSERT_EQ(task.m_references.size(), 2u);
    EXPECT_EQ(task.m_references[1].m_id, u"n1");
    ASSERT_EQ(task.m_references[1].m_transforms.size(), 1u);
    EXPECT_EQ(task.m_references[1].m_transforms[0].m_kind, 2);
    ASSERT_EQ(task.m_transforms.size(), 1u);
    EXPECT_EQ(task.m_transforms[0].m_value, u"//a");
    EXPECT_TRUE(task.m_signatureParentId.empty()); // the id counts only when ticked
    EXPECT_FALSE(task.m_addKeyInfo);
    EXPECT_TRUE(task.m_addX509Data);
    EXPECT_TRUE(task.m_addKeyName);
    EXPECT_EQ(task.m_keyName, u"k");
    EXPECT_EQ(task.m_outputMode, 1);
    EXPECT_EQ(task.m_parentWindow, &parent);
    EXPECT_TRUE(task.m_password.empty()); // a certificate signs: the password stays out
    EXPECT_FALSE(task.m_methodsAsGiven);

    // The same task is filled again, so every field checked next must be overwritten, not kept
    // from the first call.
    choices.keySource = 1;
    choices.createAtElement = true;
    choices.placement = 0;
    choices.signMode = 0;
    choices.outputMode = 0;
    ApplySignDialog(choices, task, nullptr);
    // With createAtElement ticked, the element id becomes the signature's parent id.
    EXPECT_EQ(task.m_signatureParentId, u"box");
    EXPECT_EQ(task.m_signatureType, 0);
    EXPECT_EQ(task.m_signByIds, 0);
    EXPECT_EQ(task.m_outputMode, 0);
    // With a key from the dialog, the typed password is passed on.
    EXPECT_EQ(task.m_password, u"typed but not used");
    // Files that must be saved automatically are never asked for.
    choices.automaticOutputOnly = true;
    ApplySignDialog(choices, task, nullptr);
    // Automatic-only output forces mode 1 even though mode 0 was chosen.
    EXPECT_EQ(task.m_outputMode, 1);
}

// Each row gives the key source and key type, the PFX file, the password, whether a store
// certificate is set, and whether signing is enabled. A store source needs the certificate. RSA
// needs the file but no password, DSA is enabled with both file and password, and HMAC needs a
// password.
TEST(SignChoicesTest, SignAndVerifyEnabling) {
    struct Row {
        int source, keyType;
        const char* pfx;
        const char* password;
        bool certificate;
        bool enabled;
    } rows[] = {
        {0, 0, "", "", false, false},     {0, 0, "", "", true, true},         {1, 0, "", "pw", false, false},
        {1, 0, "k.p12", "", false, true}, {1, 1, "k.p12", "pw", false, true}, {1, 2, "", "", false, false},
        {1, 2, "", "pw", false, true},
    };
    for (const Row& row : rows) {
        LDSIGSignChoices choices;
        choices.keySource = row.source;
        choices.keyType = row.keyType;
        choices.pfxFile = U16(row.pfx);
        choices.password = LSecretText(std::string(row.password));
        if (row.certificate) {
            // A store name and a non-zero ID length are what make the choices count as holding a
            // certificate.
            choices.certificate.m_Store = u"[Current user]\\MY";
            choices.certificate.m_IDLen = 20;
        }
        EXPECT_EQ(CanSign(choices), row.enabled) << row.source << row.keyType << row.pfx << row.password;
    }
    LDSIGVerifyKeyChoices key;
    // Key mode 0 with no certificate gives nothing to verify with.
    EXPECT_FALSE(CanVerify(key));
    key.keyMode = 1;
    // Key mode 1 takes a password and stays disabled until one is typed.
    EXPECT_FALSE(CanVerify(key));
    key.password = LSecretText("x");
    EXPECT_TRUE(CanVerify(key));
    // Key mode 2 is enabled with no password at all.
    key.keyMode = 2;
    key.password = LSecretText();
    EXPECT_TRUE(CanVerify(key));
}

TEST(SignChoicesTest, SignedDocumentNames) {
    // The postfix goes before the last extension of the name. A name without one, including a
    // leading-dot name, gets the postfix appended.
    const std::pair<const char*, const char*> rows[] = {{"order.xml", "order_signed.xml"},
                                                        {"a.b.xml", "a.b_signed.xml"},
                                                        {"Untitled3", "Untitled3_signed"},
                                                        {".hidden", ".hidden_signed"}};
    for (const auto& [name, signedName] : rows)
        EXPECT_EQ(U8(SignedDocumentName(U16(name), u"_signed")), signedName);
}

TEST_F(SignCommandsTest, KeysFromPfxFilesAndTheirFailures) {
    // The RSA and DSA files must both open, and the key id read from each must match the one
    // OpenSSL computes for the same key.
    for (const auto& [keyType, name] : {std::pair{0, "rsa"}, std::pair{1, "dsa"}}) {
        LCertificateHandle certificate;
        std::u16string message;
        ASSERT_TRUE(ObtainSigningCertificate(PfxChoices(keyType, name), certificate, message)) << U8(message);
        ASSERT_TRUE(certificate);
        EXPECT_EQ(U8(certificate->KeyIdHex()), OpensslKeyId(name));
    }
    // A wrong password fails with no certificate. The message starts with the PFX key error and
    // carries the library's own reason.
    LDSIGSignChoices wrong = PfxChoices(0, "rsa");
    wrong.password = LSecretText("not the password");
    LCertificateHandle certificate;
    std::u16string message;
    EXPECT_FALSE(ObtainSigningCertificate(wrong, certificate, message));
    EXPECT_FALSE(certificate);
    EXPECT_EQ(message.rfind(kPfxKeyError, 0), 0u) << U8(message);
    EXPECT_NE(U8(message).find("mac verify failure"), std::string::npos) << U8(message);

    LDSIGSignChoices noFile = PfxChoices(1, "dsa");
    // An empty PFX path fails with the missing-file message alone.
    noFile.pfxFile.clear();
    EXPECT_FALSE(ObtainSigningCertificate(noFile, certificate, message));
    EXPECT_EQ(message, kPfxFileMissing);

    // An HMAC key needs no certificate: obtaining succeeds and the handle stays empty.
    LDSIGSignChoices hmac;
    hmac.keySource = 1;
    hmac.keyType = 2;
    EXPECT_TRUE(ObtainSigningCertificate(hmac, certificate, message));
    EXPECT_FALSE(certificate);

    // The default key source is used, with a store entry whose four-byte id is found in no
    // certificate, so access fails with the fixed message.
    LDSIGSignChoices fromStore;
    fromStore.certificate.m_Store = u"[Current user]\\MY";
    fromStore.certificate.m_IDLen = 4;
    EXPECT_FALSE(ObtainSigningCertificate(fromStore, certificate, message));
    EXPECT_EQ(message, kCertificateAccessError);
}

// The pressed toolbar button's certificate, and a key prompt's certificate found in its store.
TEST_F(SignCommandsTest, ToolbarCertificateAndVerifyKeys) {
    // The RSA key is imported into the MY store, so the toolbar entry below can name a certificate
    // that the store really holds.
    auto store = OpenCertificateStore(u"MY");
    LCertificateHandle imported;
    std::u16string message;
    LSecretText secret("rsa-secret");
    ASSERT_TRUE(store->Import(U16Path(KeyFile("rsa.p12")), &secret, imported, message)) << U8(message);
    LCertificatesCollection list;
    // There are three entries and the first is kept off the toolbar. Only the third names a store
    // and key id, so only it resolves.
    list.m_list.resize(3);
    list.m_list[0].m_Title = u"hidden";
    list.m_list[0].m_ShowOnToolbar = false;
    list.m_list[1].m_Title = u"first";
    list.m_list[2].m_Title = u"rsa";
    list.m_list[2].m_Store = u"MY";
    list.m_list[2].SetKeyId(*imported);
    LCertificateButtons buttons;
    buttons.Rebuild(list);
    // With no button pressed, there is no toolbar certificate.
    EXPECT_FALSE(GetToolbarCertificate(buttons, list));
    buttons.Toggle(32931); // the second button: the third entry, the first being hidden
    std::unique_ptr<LCertificateID> pressed = GetToolbarCertificate(buttons, list);
    ASSERT_TRUE(pressed);
    EXPECT_EQ(pressed->m_Title, u"rsa");

    LDSIGVerifyKeyChoices key;
    // The pressed button's certificate becomes the verify key, with the key mode left at its
    // default.
    key.certificate = *pressed;
    key.password = LSecretText("ignored");
    // A certificate alone enables verifying, even with a password set.
    EXPECT_TRUE(CanVerify(key));
    LDSIGVerifyTask task;
    LCertificateHandle certificate;
    // The certificate is opened into the handle, the task points at it, and the password is
    // dropped.
    ApplyVerifyKey(key, task, certificate);
    ASSERT_TRUE(certificate);
    EXPECT_EQ(task.m_certificate, certificate.get());
    EXPECT_TRUE(task.m_password.empty());
    // Mode 1 releases the certificate and passes the password instead.
    key.keyMode = 1;
    ApplyVerifyKey(key, task, certificate);
    EXPECT_FALSE(certificate);
    EXPECT_EQ(task.m_certificate, nullptr);
    EXPECT_EQ(task.m_password, u"ignored");
    // Mode 2 passes neither a certificate nor a password.
    key.keyMode = 2;
    ApplyVerifyKey(key, task, certificate);
    EXPECT_TRUE(task.m_password.empty());
    EXPECT_EQ(task.m_certificate, nullptr);
}

TEST_F(SignCommandsTest, ReferenceIdLookup) {
    std::unique_ptr<LXercesValidateResults> results;
    // The document is parsed into a DOM; the results receive the parser's messages.
    LDOMDocumentPtr document = ParseToDOM(U16(kOrder), results);
    ASSERT_TRUE(document);
    struct Row {
        std::u16string_view id;
        std::u16string_view shown;
        bool located;
    } rows[] = {
        {u"i2", u"order[1]/item[2]", true},
        {u"n'1", u"order[1]/note[1]", true}, // a quote is only text: nothing is built from it
        {u"twice", kMultipleElementsFound, false},
        {u"none", kNoElementFound, false},
        {u"') or ('1'='1", kNoElementFound, false},
    };
    for (const Row& row : rows) {
        std::u16string location;
        EXPECT_EQ(LookUpReferenceId(document.get(), row.id, location), row.shown) << U8(row.id);
        EXPECT_EQ(location.empty(), !row.located);
        if (row.located) {
            EXPECT_EQ(location, row.shown);
        }
    }
    // Text that is not well-formed yields no document, and the parser's messages are kept in the
    // results.
    EXPECT_FALSE(ParseToDOM(u"<a><b></a>", results));
    EXPECT_GT(results->GetCount(), 0u);
}

// Signing as the dialogs choose, in memory as the Editor signs: each result is accepted by
// xmlsec1 and by our own verification.
TEST_F(SignCommandsTest, SignedInMemoryPassesXmlsec1) {
    const std::string hmacKey = WriteHmacKey();
    const std::string ca = KeyFile("ca.pem").string();
    struct Case {
        const char* name;
        LDSIGSignChoices choices;
        std::u16string_view method;
        std::vector<std::string> xmlsec1;
    };
    // Returns an edited copy of the choices, so each case starts from its own base without
    // changing it.
    auto with = [](LDSIGSignChoices c, auto edit) {
        edit(c);
        return c;
    };
    std::vector<Case> cases;
    // RSA with hash 3 signs RSA-SHA512 and adds X509Data, so xmlsec1 can check the certificate
    // against the test CA.
    cases.push_back({"rsa enveloped, sha-512 chosen, X509Data",
                     with(PfxChoices(0, "rsa"),
                          [](LDSIGSignChoices& c) {
                              c.hash = 3;
                              c.addX509Data = true;
                          }),
                     kRsaSha512,
                     {"--trusted-pem", ca}});
    // Placement 1 wraps the document in the signature, and choice 2 is exclusive C14N. The hash
    // stays at 0, so DSA signs with SHA-1.
    cases.push_back({"dsa enveloping, sha-1 default",
                     with(PfxChoices(1, "dsa"),
                          [](LDSIGSignChoices& c) {
                              c.placement = 1;
                              c.canonicalization = 2;
                          }),
                     kDsaSha1,
                     {"--pubkey-cert-pem", KeyFile("dsa.pem").string()}});
    cases.push_back({"dsa sha-512 signs dsa-sha256",
                     with(PfxChoices(1, "dsa"), [](LDSIGSignChoices& c) { c.hash = 3; }),
                     kDsaSha256,
                     {"--pubkey-cert-pem", KeyFile("dsa.pem").string()}});
    const LDSIGSignChoices hmac = HmacChoices();
    // Signing by ids takes two references, the second with transform kind 3. xmlsec1 must be told
    // that Id on the namespace's item elements is an id attribute, or the fragment URIs would not
    // resolve.
    cases.push_back({"hmac by ids",
                     with(hmac,
                          [](LDSIGSignChoices& c) {
                              c.signMode = 1;
                              c.references.resize(2);
                              c.references[0].m_id = u"i1";
                              c.references[1].m_id = u"i2";
                              c.references[1].m_transforms = {{3, u""}};
                          }),
                     kHmacSha256,
                     {"--hmackey", hmacKey, "--id-attr:Id", "urn:example:order:item"}});
    // The signature is placed inside the element whose id is i2, carries a key name, and uses hash
    // 0, which signs HMAC-SHA1.
    cases.push_back({"hmac enveloped at an element by id",
                     with(hmac,
                          [](LDSIGSignChoices& c) {
                              c.hash = 0;
                              c.createAtElement = true;
                              c.elementId = u"i2";
                              c.addKeyName = true;
                              c.keyName = u"shared";
                          }),
                     kHmacSha1,
                     {"--hmackey", hmacKey}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        LCertificateHandle certificate;
        std::u16string message;
        // HMAC cases obtain no certificate; signing then gets a null pointer.
        ASSERT_TRUE(ObtainSigningCertificate(c.choices, certificate, message)) << U8(message);
        std::unique_ptr<LXercesValidateResults> parse;
        LDOMDocumentPtr document = ParseToDOM(U16(kOrder), parse);
        ASSERT_TRUE(document);
        LSignTextOutcome signedText =
            SignDocumentInMemory(document.get(), c.choices, certificate.get(), nullptr);
        ASSERT_TRUE(signedText.ok) << U8(signedText.message);
        const std::string text = U8(signedText.text);
        // The signature's method attribute must name the expected algorithm URI.
        EXPECT_NE(text.find("SignatureMethod Algorithm=\"" + U8(c.method) + "\""), std::string::npos) << text;
        const fs::path file = m_dir / "signed.xml";
        WriteFileBytes(file, text);
        std::string said;
        EXPECT_TRUE(Xmlsec1Verifies(c.xmlsec1, file, &said)) << said << text;

        // Ours, from the text as the Editor has it, with the key the prompt gives.
        LDSIGVerifyKeyChoices key;
        // HMAC is verified with the secret in mode 1. PFX keys use mode 2, where neither a
        // certificate nor a password is passed.
        key.keyMode = c.choices.keyType == 2 ? 1 : 2;
        key.password = c.choices.password;
        LDSIGVerifyTask task;
        LCertificateHandle verifyCertificate;
        ApplyVerifyKey(key, task, verifyCertificate);
        std::unique_ptr<LXercesValidateResults> parsed;
        LDOMDocumentPtr again = ParseToDOM(signedText.text, parsed);
        ASSERT_TRUE(again);
        // 1234 is the run's time, and it is copied into the results.
        std::unique_ptr<LValidateResults> verified = VerifyDocument(again.get(), signedText.text, task, 1234);
        ASSERT_GE(verified->GetCount(), 1u);
        EXPECT_EQ(verified->GetResult(0)->m_description, u"The signature is valid.");
        EXPECT_EQ(verified->m_time, 1234);
    }
}

// The Editor's Sign and Verify on a document's text: the signed document's name, its encoding
// when the text declares none, the message of a failure; and the verdicts on a text that is not
// well-formed, one without a signature, the signed one, and the signed one changed or checked
// with another key.
TEST_F(SignCommandsTest, DocumentTextSignedAndVerified) {
    const std::string hmacKey = WriteHmacKey();
    const LDSIGSignChoices hmac = HmacChoices();
    // The text has no XML declaration, so signing must add one that names the encoding.
    const std::u16string undeclared = u"<order><item>Apple</item></order>";
    const struct {
        const char* name;
        std::u16string text;
        std::u16string displayName;
        bool readAsUTF16;
        LDSIGSignChoices choices;
        std::u16string signedName; // empty: not signed
        std::string start;         // of the signed text, or of the message
    } signRows[] = {
        {"declared UTF-8", U16(kOrder), u"order.xml", false, hmac, u"order_signed.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\""},
        {"declared UTF-8, read as UTF-16", U16(kOrder), u"order.xml", true, hmac, u"order_signed.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\""},
        {"undeclared, read as UTF-16", undeclared, u"untitled", true, hmac, u"untitled_signed",
         "<?xml version=\"1.0\" encoding=\"UTF-16\""},
        {"undeclared, read as UTF-8", undeclared, u"a.b.xml", false, hmac, u"a.b_signed.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\""},
        {"a DSA key chosen as RSA", U16(kOrder), u"order.xml", false, PfxChoices(0, "dsa"), u"",
         "XML Ostrelin was unable to sign the document.\n\n"},
    };
    std::u16string signedOrder;
    for (const auto& row : signRows) {
        SCOPED_TRACE(row.name);
        LCertificateHandle certificate;
        std::u16string message;
        // Obtaining the DSA certificate succeeds; the mismatch with RSA shows only when signing.
        ASSERT_TRUE(ObtainSigningCertificate(row.choices, certificate, message)) << U8(message);
        std::unique_ptr<LXercesValidateResults> parse;
        LDOMDocumentPtr document = ParseToDOM(row.text, parse);
        ASSERT_TRUE(document);
        const LDocumentSignOutcome outcome =
            SignDocumentText(document.get(), row.text, row.displayName, row.readAsUTF16, row.choices,
                             certificate.get(), nullptr);
        EXPECT_EQ(outcome.ok, !row.signedName.empty());
        EXPECT_EQ(outcome.name, row.signedName);
        EXPECT_EQ(U8(outcome.ok ? outcome.text : outcome.message).rfind(row.start, 0), 0u)
            << U8(outcome.text) << U8(outcome.message);
        // A message exists exactly when signing failed.
        EXPECT_EQ(outcome.message.empty(), outcome.ok);
        if (!outcome.ok) {
            EXPECT_NE(U8(outcome.message).find("is a DSA key"), std::string::npos) << U8(outcome.message);
            continue;
        }
        // The declaration on a line of its own, the root's start tag on the next.
        const std::string text = U8(outcome.text);
        const std::size_t declarationEnd = text.find("?>");
        ASSERT_NE(declarationEnd, std::string::npos);
        // The nine characters after the declaration's start of "?>" must be the end of the
        // declaration, a newline and "<order".
        EXPECT_EQ(text.substr(declarationEnd, 9), "?>\n<order") << text.substr(0, 80);
        // Only texts that declare UTF-8 are written as UTF-8 bytes and checked by xmlsec1, so the
        // bytes agree with their declaration.
        if (row.start.find("UTF-8") != std::string::npos) {
            WriteFileBytes(m_dir / "signed.xml", U8(outcome.text));
            std::string said;
            EXPECT_TRUE(Xmlsec1Verifies({"--hmackey", hmacKey}, m_dir / "signed.xml", &said)) << said;
        }
        // The second kOrder row overwrites the first, so the order kept for verifying is the one
        // read as UTF-16, which still declares UTF-8.
        if (row.text == U16(kOrder))
            signedOrder = outcome.text;
    }
    ASSERT_FALSE(signedOrder.empty());

    std::u16string changed = signedOrder;
    // The first "Apple" is item i1's text, which lies inside the signed content, so the digest no
    // longer matches.
    changed.replace(changed.find(u"Apple"), 5, u"Apricot");
    const std::u16string valid = u"The signature is valid.";
    const struct {
        const char* name;
        std::u16string text;
        const char* key;
        bool isValid;
        bool parseErrors; // the results are the parser's
    } verifyRows[] = {
        {"not well-formed", u"<a><b></a>", kHmacSecret, false, true},
        {"no signature", U16(kOrder), kHmacSecret, false, false},
        {"signed", signedOrder, kHmacSecret, true, false},
        {"signed, then changed", changed, kHmacSecret, false, false},
        {"signed, another key", signedOrder, "another secret", false, false},
    };
    for (const auto& row : verifyRows) {
        SCOPED_TRACE(row.name);
        LDSIGVerifyKeyChoices key;
        // Every row verifies by HMAC secret; only the last one uses a secret different from the
        // one that signed.
        key.keyMode = 1;
        key.password = LSecretText(row.key);
        LDSIGVerifyTask task;
        LCertificateHandle certificate;
        ApplyVerifyKey(key, task, certificate);
        // An empty path is passed, as for a document not yet saved.
        const std::unique_ptr<LValidateResults> results = VerifyDocumentText(row.text, u"", task, 1234);
        ASSERT_TRUE(results);
        ASSERT_GE(results->GetCount(), 1u);
        EXPECT_EQ(results->GetResult(0)->m_description == valid, row.isValid)
            << U8(results->GetResult(0)->m_description);
        // The overall verdict agrees with the first result's text.
        EXPECT_EQ(results->Passed(), row.isValid);
        // The parser's results carry no time; a verification's carry the run's.
        EXPECT_EQ(results->m_time, row.parseErrors ? 0 : 1234);
    }
}

// An entity the document's external DTD declares is signed as its replacement text (found
// relative to the document's path); a reference no read declaration names refuses the signing
// with the reason, instead of a signature sealing the text without it.
TEST_F(SignCommandsTest, EntitiesOfTheExternalDTDAreSignedOrRefused) {
    // The DTD declares the entity product, which the article's title uses.
    WriteFileBytes(m_dir / "article.dtd",
                   "<!ELEMENT article (title)><!ELEMENT title (#PCDATA)><!ENTITY product \"Widget Pro\">");
    const std::string hmacKey = WriteHmacKey();
    const LDSIGSignChoices hmac = HmacChoices();
    const std::u16string path = U16Path(m_dir / "article.xml");
    std::unique_ptr<LXercesValidateResults> parse;
    // The document's path is passed, so the relative SYSTEM id resolves to the DTD in the test
    // folder.
    LDOMDocumentPtr document = ParseToDOM(u"<!DOCTYPE article SYSTEM \"article.dtd\"><article><title>Getting "
                                          u"started with &product;</title></article>",
                                          parse, path);
    ASSERT_TRUE(document);
    // The handle stays empty because HMAC signs without a certificate.
    LCertificateHandle certificate;
    const LSignTextOutcome signedText =
        SignDocumentInMemory(document.get(), hmac, certificate.get(), nullptr);
    ASSERT_TRUE(signedText.ok) << U8(signedText.message);
    const std::string text = U8(signedText.text);
    // The signed text holds the entity's replacement text, not the reference.
    EXPECT_NE(text.find("<title>Getting started with Widget Pro</title>"), std::string::npos) << text;
    WriteFileBytes(m_dir / "signed.xml", text);
    std::string said;
    EXPECT_TRUE(Xmlsec1Verifies({"--hmackey", hmacKey}, m_dir / "signed.xml", &said)) << said << text;

    // Each refused case lists parts that the parser's messages must contain: the entity's name in
    // quotes and, for a missing DTD, its full path.
    const struct {
        const char* name;
        std::u16string text;
        std::vector<std::string> said;
    } refused[] = {
        {"not declared in the DTD",
         u"<!DOCTYPE article SYSTEM \"article.dtd\"><article><title>&other;</title></article>",
         {"'other'"}},
        {"the DTD missing",
         u"<!DOCTYPE r SYSTEM \"missing.dtd\"><r>Hello &p; and &amp;</r>",
         {"'p'", "The DTD \"" + (m_dir / "missing.dtd").string() + "\" could not be read"}},
        {"the DTD missing, an attribute",
         u"<!DOCTYPE r SYSTEM \"missing.dtd\"><r t=\"x &p; y\"/>",
         {"'p'", "could not be read"}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<LXercesValidateResults> results;
        // Parsing fails and yields no document, but the results still carry the errors.
        EXPECT_FALSE(ParseToDOM(c.text, results, path));
        ASSERT_TRUE(results);
        std::string all;
        for (std::uint32_t i = 0; i < results->GetCount(); ++i)
            all += U8(results->GetResult(i)->GetText()) + "\n";
        EXPECT_GT(results->GetErrorCount(), 0) << all;
        for (const std::string& part : c.said)
            EXPECT_NE(all.find(part), std::string::npos) << all;
    }
}

// A hash the user chose must fit the key in the PFX file: a DSA file chosen as RSA is refused.
TEST_F(SignCommandsTest, KeyTypeMustFitThePfxFile) {
    LDSIGSignChoices choices = PfxChoices(0, "dsa");
    LCertificateHandle certificate;
    std::u16string message;
    // The DSA certificate opens fine; only signing, with key type 0 (RSA), refuses it.
    ASSERT_TRUE(ObtainSigningCertificate(choices, certificate, message));
    std::unique_ptr<LXercesValidateResults> parse;
    LDOMDocumentPtr document = ParseToDOM(U16(kOrder), parse);
    LSignTextOutcome outcome = SignDocumentInMemory(document.get(), choices, certificate.get(), nullptr);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(U8(outcome.message).find("is a DSA key"), std::string::npos) << U8(outcome.message);
}

// The selection is the run's: a.xml's signed copy would be the selected a_signed.xml, which stays
// as it was; the selected copy itself is signed beside it.
TEST_F(SignCommandsTest, ASignedCopyNeverReplacesAnotherSelectedFile) {
    // The hooks answer any prompts the run makes.
    FakeUiHooks hooks;
    const fs::path a = m_dir / "a.xml";
    const fs::path aSigned = m_dir / "a_signed.xml";
    WriteFileBytes(a, kOrder);
    WriteFileBytes(aSigned, kOrder);
    LDSIGSignChoices choices = PfxChoices(0, "rsa");
    LCertificateHandle certificate;
    std::u16string message;
    ASSERT_TRUE(ObtainSigningCertificate(choices, certificate, message));
    // Both files are in the run, and a.xml's copy would be a_signed.xml, which is the second
    // input.
    const auto results = SignFiles({{1, U16Path(a), true, false}, {2, U16Path(aSigned), true, false}},
                                   choices, certificate.get(), nullptr, 99);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[0]->m_done);
    // The first file gets one message naming the output path and that it is an input of the run.
    ASSERT_EQ(results[0]->GetCount(), 1u);
    EXPECT_NE(U8(results[0]->GetResult(0)->m_description)
                  .find("Unable to write output file to " + aSigned.string() +
                        "\nReason: it is an input of the run"),
              std::string::npos)
        << U8(results[0]->GetResult(0)->m_description);
    // The selected a_signed.xml is left byte for byte as it was.
    EXPECT_EQ(ReadFileBytes(aSigned), kOrder);
    EXPECT_TRUE(results[1]->m_done);
    // The selected copy itself is signed with the postfix added again.
    EXPECT_TRUE(fs::exists(m_dir / "a_signed_signed.xml"));
}

// The File Explorer form: files signed beside themselves, a file gone meanwhile reported, and
// xmlsec1's own signatures verified by ours file by file.
TEST_F(SignCommandsTest, FilesSignedBesideThemAndVerified) {
    FakeUiHooks hooks;
    const fs::path a = m_dir / "a.xml";
    const fs::path b = m_dir / "b.data.xml";
    WriteFileBytes(a, kOrder);
    WriteFileBytes(b, kOrder);
    // There are four items. The sub entry has its two flags the other way round and yields no
    // result, so three results come back. gone.xml does not exist and is reported.
    std::vector<LExplorerRunItem> items{{1, U16Path(a), true, false},
                                        {2, U16Path(m_dir / "sub"), false, true},
                                        {3, U16Path(m_dir / "gone.xml"), true, false},
                                        {4, U16Path(b), true, false}};
    LDSIGSignChoices choices = PfxChoices(0, "rsa");
    LCertificateHandle certificate;
    std::u16string message;
    ASSERT_TRUE(ObtainSigningCertificate(choices, certificate, message));
    auto results = SignFiles(items, choices, certificate.get(), nullptr, 99);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0]->m_done);
    EXPECT_EQ(results[0]->m_kind, LResultsKind::Signing);
    // A successful signing adds no messages to its results.
    EXPECT_EQ(results[0]->GetCount(), 0u);
    EXPECT_EQ(results[1]->GetResult(0)->m_description,
              U16("The file " + (m_dir / "gone.xml").string() + " was not found."));
    EXPECT_TRUE(results[2]->m_done);
    const fs::path aSigned = m_dir / "a_signed.xml";
    const fs::path bSigned = m_dir / "b.data_signed.xml";
    std::string said;
    EXPECT_TRUE(Xmlsec1Verifies({"--trusted-pem", KeyFile("ca.pem").string()}, aSigned, &said)) << said;
    EXPECT_TRUE(Xmlsec1Verifies({"--trusted-pem", KeyFile("ca.pem").string()}, bSigned, &said)) << said;

    // xmlsec1 signs, ours verifies with the certificate's key from a PFX file and from KeyInfo.
    const std::string tmpl = std::string(kOrder).insert(
        std::string(kOrder).find("</order>"),
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
        "Algorithm=\"http://www.w3.org/2001/10/xml-exc-c14n#\"/><SignatureMethod "
        "Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/><Reference "
        "URI=\"\"><Transforms><Transform "
        "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/></Transforms><DigestMethod "
        "Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><DigestValue/></Reference></SignedInfo>"
        "<SignatureValue/><KeyInfo><X509Data/></KeyInfo></Signature>");
    const fs::path tmplFile = m_dir / "tmpl.xml";
    WriteFileBytes(tmplFile, tmpl);
    const fs::path bySec = m_dir / "xmlsec1.xml";
    // xmlsec1 signs the template with the RSA PFX file and its password; a non-zero exit stops the
    // test with xmlsec1's errors.
    ProgramRun run = RunProgram({"xmlsec1", "--sign", "--pkcs12", KeyFile("rsa.p12").string(), "--pwd",
                                 "rsa-secret", "--output", bySec.string(), tmplFile.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    WriteFileBytes(m_dir / "plain.xml", kOrder);
    std::vector<LExplorerRunItem> toVerify{{1, U16Path(bySec), true, false},
                                           {2, U16Path(m_dir / "plain.xml"), true, false},
                                           {3, U16Path(aSigned), true, false}};
    LDSIGVerifyTask task;
    // Verification uses the certificate obtained from the PFX file.
    task.m_certificate = certificate.get();
    std::vector<std::u16string> statusTexts;
    // Time 7 goes into every result, and each status text is recorded.
    auto verified =
        VerifyFiles(toVerify, task, 7, [&](const std::u16string& t) { statusTexts.push_back(t); });
    ASSERT_EQ(verified.size(), 3u);
    EXPECT_EQ(verified[0]->GetResult(0)->m_description, u"The signature is valid.");
    EXPECT_EQ(verified[0]->m_path, U16Path(bySec));
    EXPECT_EQ(verified[1]->GetResult(0)->m_description,
              u"File doesn't contain a signature (no element found with a DSIG namespace).");
    EXPECT_EQ(verified[2]->GetResult(0)->m_description, u"The signature is valid.");
    EXPECT_EQ(verified[2]->m_time, 7);
    // There is one status per file, three in all, then an empty text that clears the status.
    ASSERT_EQ(statusTexts.size(), 4u);
    EXPECT_EQ(statusTexts[0], U16("Verifying signature of " + bySec.string()));
    EXPECT_TRUE(statusTexts.back().empty());
}

// A file whose signed copy the user did not let be written (Cancel in "Save signed file as...",
// No to overwriting) is reported as not signed, and its old copy stays; the same choices
// answered the other way sign it.
TEST_F(SignCommandsTest, CancelledSavesAreReportedAsNotSigned) {
    const fs::path input = m_dir / "a.xml";
    const fs::path output = m_dir / "a_signed.xml";
    const fs::path chosen = m_dir / "chosen.xml";
    const fs::path key = m_dir / "hmac.key";
    WriteFileBytes(input, kOrder);
    // The key file holds the same text as the password, so xmlsec1 checks with the same secret.
    WriteFileBytes(key, "shared secret");
    LDSIGSignChoices choices;
    choices.keySource = 1;
    choices.keyType = 2;
    choices.hash = 1;
    choices.password = LSecretText("shared secret");
    choices.postfix = u"_signed";
    const struct {
        const char* name;
        std::int32_t outputMode;
        bool answer; // the save dialog's OK, or Yes to overwriting
        // Names which file should end up holding a verifiable signature; null means none.
        const fs::path* written;
    } cases[] = {{"save dialog cancelled", 0, false, nullptr},
                 {"overwrite declined", 1, false, nullptr},
                 {"save dialog answered", 0, true, &chosen},
                 {"overwrite allowed", 1, true, &output}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an old copy at the postfix name and no chosen file, so leftovers
        // from a case do not decide the next one.
        WriteFileBytes(output, "old");
        fs::remove(chosen);
        FakeUiHooks hooks;
        // The chosen path is given only when the save dialog is answered OK.
        if (c.answer)
            hooks.chosenPath = U16Path(chosen);
        // The single answer serves for the save dialog in mode 0 and for the overwrite question in
        // mode 1.
        hooks.answers = {c.answer};
        choices.outputMode = c.outputMode;
        // HMAC needs no certificate, so a null pointer is passed.
        const auto results = SignFiles({{1, U16Path(input), true, false}}, choices, nullptr, nullptr, 5);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0]->m_done, c.answer);
        EXPECT_EQ(IsCancelledSigning(*results[0]), !c.answer);
        if (!c.answer) {
            ASSERT_EQ(results[0]->GetCount(), 1u);
            EXPECT_EQ(results[0]->GetResult(0)->m_description,
                      qv::FillTemplate(kSignFileCancelled, {U16Path(input)}));
            EXPECT_FALSE(fs::exists(chosen));
        }
        // The old copy is replaced only when overwriting is allowed. When the save dialog is
        // answered, the signature goes to the chosen file instead.
        EXPECT_EQ(ReadFileBytes(output) == "old", c.written != &output);
        if (c.written) {
            std::string said;
            EXPECT_TRUE(Xmlsec1Verifies({"--hmackey", key.string()}, *c.written, &said)) << said;
        }
    }
}

} // namespace
