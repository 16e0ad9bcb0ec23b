/*
 * Google Test cases for the certificate layer used by signing. They cover the saved list of
 * certificate entries in the current user's registry store, and import into per-user store
 * folders. They also compare key and display data with what the openssl command reports, and test
 * password sources for private keys, HMAC keys made from passwords and the qv-cert command-line
 * driver. CertificateTest deletes the registry file and the user store folders before each test,
 * so every test starts with no saved list and empty stores. Key files come from the folder named
 * by QV_DSIG_KEYS, and several checks run openssl or the driver as child processes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <xsec/enc/XSECCryptoKey.hpp>
#include <xsec/enc/XSECCryptoKeyHMAC.hpp>

#include "engine/dsig/LCertificateStore.h"
#include "engine/dsig/LCertificatesCollection.h"
#include "engine/dsig/LDSIGPlatform.h"
#include "engine/dsig/SignatureKeys.h"
#include "engine/dsig/SignatureMethods.h"
#include "engine/util/RegistryHelpers.h"
#include "platform/Utf.h"
#include "tests/engine/dsig/DSIGTestSupport.h"
#include "tests/support/FakeUiHooks.h"
#include "tests/support/Programs.h"
#include "tests/support/ScopedEnv.h"

using namespace qv::test;
using qv::U16;
using qv::U8;

namespace {

namespace fs = std::filesystem;

// All registry checks go through the current user's store, whose backing file SetUp deletes.
qv::RegistryStore& Hive() {
    return qv::RegistryStore::CurrentUser();
}

// SetUp is also called by hand inside a loop, to reset stores and registry between cases.
class CertificateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without the key folder nothing can be imported, so SetUp fails early and names the
        // missing variable.
        ASSERT_FALSE(KeyDir().empty()) << "QV_DSIG_KEYS is not set";
        std::error_code ec;
        // Errors go into ec and are ignored, so a run with nothing to delete still passes.
        fs::remove(Hive().FilePath(), ec);
        fs::remove_all(U8(UserCertificateStoresFolder()), ec);
    }

    // Imports a file into MY with a password; fails the test on error.
    LCertificateHandle Import(const std::string& file, const std::string& password) {
        auto store = OpenCertificateStore(u"MY");
        EXPECT_TRUE(store);
        LCertificateHandle imported;
        std::u16string message;
        LSecretText secret(password);
        EXPECT_TRUE(store->Import(U16Path(KeyFile(file)), &secret, imported, message)) << U8(message);
        return imported;
    }
    // Expects the import to fail and to return no certificate. A null password passes no secret at
    // all, which differs from passing an empty one.
    std::u16string ImportError(const std::string& file, const char* password) {
        auto store = OpenCertificateStore(u"MY");
        LCertificateHandle imported;
        std::u16string message;
        LSecretText secret(password ? password : "");
        EXPECT_FALSE(store->Import(U16Path(KeyFile(file)), password ? &secret : nullptr, imported, message));
        EXPECT_FALSE(imported);
        return message;
    }
};

// ID bytes count up from idByte and wrap modulo 256, so a 256-byte ID starting at 1 runs 1 to 255
// and then 0. Entries built from different idBytes differ, so a mixup on reload shows. idLength
// also sets m_IDLen.
LCertificateID Entry(const std::u16string& title, const std::u16string& store, std::uint8_t idByte,
                     std::int32_t idLength) {
    LCertificateID entry;
    entry.m_Title = title;
    entry.m_Store = store;
    entry.m_Path = u"/keys/" + title;
    for (std::int32_t i = 0; i < idLength; ++i)
        entry.m_ID[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(idByte + i);
    entry.m_IDLen = idLength;
    return entry;
}

// Lists the subkey names under the certificates key, in the order the store enumerates them.
std::vector<std::u16string> SubKeys() {
    std::vector<std::u16string> names;
    Hive().EnumerateSubKeys(kCertificatesRegistryKey, names);
    return names;
}

TEST_F(CertificateTest, RegistryListSavesLoadsAndCleansUp) {
    // Five entries, then two saved over them: only Certificate00 and 01 are left.
    LCertificatesCollection five;
    for (int i = 0; i < 5; ++i)
        five.m_list.push_back(Entry(u"t" + U16(std::to_string(i)), u"MY", static_cast<std::uint8_t>(i), 20));
    // One entry is hidden from the toolbar and another has a password file, so both optional
    // fields are checked across the round trip.
    five.m_list[1].m_ShowOnToolbar = false;
    five.m_list[2].m_PasswordFile = u"/home/me/.p12pass";
    ASSERT_TRUE(SaveCertificateList(five));
    LCertificatesCollection loaded;
    ASSERT_TRUE(LoadCertificateList(loaded));
    ASSERT_EQ(loaded.m_list.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(loaded.m_list[i].m_Title, five.m_list[i].m_Title);
        EXPECT_EQ(loaded.m_list[i].m_Path, five.m_list[i].m_Path);
        EXPECT_EQ(loaded.m_list[i].m_IDLen, 20);
        EXPECT_EQ(loaded.m_list[i].m_ID, five.m_list[i].m_ID);
        EXPECT_EQ(loaded.m_list[i].m_ShowOnToolbar, i != 1);
    }
    EXPECT_EQ(loaded.m_list[2].m_PasswordFile, u"/home/me/.p12pass");

    // Two entries with bracketed store names: one with no ID at all, and one with a 256-byte ID.
    LCertificatesCollection two;
    two.m_list = {Entry(u"a", u"[Current user]\\MY", 9, 0), Entry(u"b", u"[Local machine]\\Root", 1, 256)};
    ASSERT_TRUE(SaveCertificateList(two));
    // Saving the shorter list removes Certificate02 to Certificate04 rather than leaving them for
    // a later load to read.
    EXPECT_EQ(SubKeys(), (std::vector<std::u16string>{u"Certificate00", u"Certificate01"}));
    // IDLen 0: no ID value at all.
    qv::RegistryValue value;
    EXPECT_FALSE(Hive().GetValue(u"Software\\Tolvane\\Certificates\\Certificate00", u"ID", value));
    ASSERT_TRUE(Hive().GetValue(u"Software\\Tolvane\\Certificates\\Certificate01", u"ID", value));
    EXPECT_EQ(value.bytes.size(), 256u);
    ASSERT_TRUE(LoadCertificateList(loaded));
    ASSERT_EQ(loaded.m_list.size(), 2u);
    EXPECT_EQ(loaded.m_list[0].m_IDLen, 0);
    EXPECT_EQ(loaded.m_list[1].m_IDLen, 256);
    EXPECT_EQ(loaded.m_list[1].m_Store, u"[Local machine]\\Root");
    // FindByTitle ignores case, so B finds the entry titled b.
    EXPECT_EQ(loaded.FindByTitle(u"B"), &loaded.m_list[1]);
    EXPECT_EQ(loaded.FindByTitle(u"c"), nullptr);
}

TEST_F(CertificateTest, RegistryLoadStopsAtGapAndRefusesIdsThatDoNotFit) {
    const std::u16string key(kCertificatesRegistryKey);
    // Creates the subkey, then writes one value into it. ASSERT inside the lambda only leaves the
    // lambda.
    auto put = [&](const std::u16string& sub, std::u16string_view name, const qv::RegistryValue& v) {
        ASSERT_TRUE(Hive().CreateKey(key + u"\\" + sub));
        ASSERT_TRUE(Hive().SetValue(key + u"\\" + sub, name, v));
    };
    put(u"Certificate00", u"Title", qv::RegistryValue::FromString(u"first"));
    put(u"Certificate00", u"IDLen", qv::RegistryValue::FromDword(300)); // more than the field holds
    put(u"Certificate00", u"ID", qv::RegistryValue::FromBinary(std::vector<std::uint8_t>(300, 1)));
    // There is no Certificate01, so loading must stop after Certificate00 and never reach
    // Certificate02.
    put(u"Certificate02", u"Title", qv::RegistryValue::FromString(u"after the gap"));
    LCertificatesCollection loaded;
    ASSERT_TRUE(LoadCertificateList(loaded));
    ASSERT_EQ(loaded.m_list.size(), 1u);
    EXPECT_EQ(loaded.m_list[0].m_Title, u"first");
    // The oversized IDLen does not fail the load; the entry reads with IDLen 0. A missing
    // ShowOnToolbar reads as true.
    EXPECT_EQ(loaded.m_list[0].m_IDLen, 0);
    EXPECT_TRUE(loaded.m_list[0].m_ShowOnToolbar);

    put(u"Certificate01", u"IDLen", qv::RegistryValue::FromDword(20)); // and no ID value
    // With the gap filled, the load reaches Certificate02 and gives three entries. An IDLen with
    // no ID value also reads as 0.
    ASSERT_TRUE(LoadCertificateList(loaded));
    ASSERT_EQ(loaded.m_list.size(), 3u);
    EXPECT_EQ(loaded.m_list[1].m_IDLen, 0);
}

// Subkey names pad the index to two digits and grow beyond them, so entry 100 is Certificate100.
TEST_F(CertificateTest, EntryHundredIsCertificate100) {
    EXPECT_EQ(CertificateSubKeyName(0), u"Certificate00");
    EXPECT_EQ(CertificateSubKeyName(99), u"Certificate99");
    EXPECT_EQ(CertificateSubKeyName(100), u"Certificate100");
    LCertificatesCollection many;
    for (int i = 0; i < 101; ++i)
        many.m_list.push_back(Entry(U16(std::to_string(i)), u"MY", 0, 1));
    // Counts rewrites of the hive file, to show that the whole list of 101 entries is saved in one
    // write.
    FileRewriteCounter rewrites(Hive().FilePath());
    ASSERT_TRUE(SaveCertificateList(many));
    EXPECT_EQ(rewrites.Take(), 1); // one change of the file for the whole list
    EXPECT_TRUE(Hive().KeyExists(u"Software\\Tolvane\\Certificates\\Certificate100"));
    LCertificatesCollection loaded;
    ASSERT_TRUE(LoadCertificateList(loaded));
    EXPECT_EQ(loaded.m_list.size(), 101u);
}

TEST(SignatureMethodFromOidTest, Table) {
    struct Row {
        const char* oid;
        std::u16string_view method;
        std::int32_t hash;
    } rows[] = {
        {"1.2.840.113549.1.1.4", kRsaMd5, 2},     {"1.2.840.113549.1.1.5", kRsaSha1, 1},
        {"1.3.14.3.2.29", kRsaSha1, 1},           {"1.2.840.113549.1.1.11", kRsaSha256, 4},
        {"1.2.840.113549.1.1.12", kRsaSha384, 5}, {"1.2.840.113549.1.1.13", kRsaSha512, 6},
        {"1.2.840.10040.4.3", kDsaSha1, 1},       {"1.2.840.10045.4.1", kEcdsaSha1, 1},
        {"1.2.840.10045.4.3.2", kEcdsaSha256, 4}, {"1.2.840.10045.4.3.3", kEcdsaSha384, 5},
        {"1.2.840.10045.4.3.4", kEcdsaSha512, 6}, {"1.2.840.113549.1.1.10", u"", 99}, // RSASSA-PSS
        {"1.2.840.113549.1.1.11 ", u"", 99},      {"", u"", 99},
    };
    for (const Row& row : rows) {
        // The hash starts at 99 and each unknown row expects 99 back, so the hash is written only
        // on a match. A trailing space or an empty string also fails the lookup.
        std::int32_t hash = 99;
        EXPECT_EQ(SignatureMethodFromOid(row.oid, hash), row.method) << row.oid;
        EXPECT_EQ(hash, row.hash) << row.oid;
    }
}

TEST_F(CertificateTest, ImportedKeysMatchOpenssl) {
    struct Row {
        const char* name;
        const char* keyType;
        std::u16string_view method;
    } rows[] = {
        {"rsa", "RSA", kRsaSha256},
        {"ec", "EC", kEcdsaSha256}, // an EC key under an RSA CA signs ECDSA with the CA's hash
        {"dsa", "DSA", kDsaSha256},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LCertificateHandle c = Import(std::string(row.name) + ".p12", std::string(row.name) + "-secret");
        ASSERT_TRUE(c);
        // The key identifier, as hex text, must equal what openssl reports for the same key file.
        EXPECT_EQ(U8(c->KeyIdHex()), OpensslKeyId(row.name));
        EXPECT_EQ(U8(c->PublicKeyTypeName()), row.keyType);
        EXPECT_TRUE(c->HasPrivateKey());
        std::int32_t hash = 0;
        std::u16string message;
        // The method follows the key type and the certificate's hash, so all three rows expect
        // SHA-256.
        EXPECT_EQ(CertificateSignatureMethod(*c, hash, message), row.method) << U8(message);
        EXPECT_EQ(hash, kHashSHA256);
        // Stored files are the user's alone.
        struct stat st {};
        ASSERT_EQ(stat(c->m_privateKeyFile.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // The parent folder of the stored key file must be owner-only too.
        ASSERT_EQ(stat(fs::path(c->m_privateKeyFile).parent_path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    // A PEM certificate with no key imports as a certificate alone.
    LCertificateHandle ca = Import("ca.pem", "");
    ASSERT_TRUE(ca);
    EXPECT_EQ(U8(ca->KeyIdHex()), OpensslKeyId("ca"));
    EXPECT_FALSE(ca->HasPrivateKey());

    // Each is found again by its key identifier, from the store and through a list entry.
    auto store = OpenCertificateStore(u"[Current user]\\MY");
    ASSERT_TRUE(store);
    // Four certificates are stored: the three PKCS#12 imports and the CA. The store is opened here
    // by its bracketed name.
    EXPECT_EQ(store->Certificates().size(), 4u);
    // Importing ec.p12 again returns the stored certificate, from which the entry takes its key
    // identifier.
    LCertificateHandle ec = Import("ec.p12", "ec-secret");
    LCertificateID entry;
    // A lowercase store name still resolves to MY.
    entry.m_Store = u"my";
    entry.SetKeyId(*ec);
    entry.m_PasswordFile = u"/somewhere/pass";
    // The handle found through the entry carries the entry's password file.
    LCertificateHandle found = entry.GetCertificateContext();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->SubjectText(), u"CN=Élodie EC signer,O=Quorvin Tests");
    EXPECT_EQ(found->IssuerText(), u"CN=Test CA,O=Quorvin Tests");
    EXPECT_EQ(found->m_passwordFile, u"/somewhere/pass");
    // Under an unknown store name, the same key identifier finds nothing.
    entry.m_Store = u"Other";
    EXPECT_FALSE(entry.GetCertificateContext());
}

TEST_F(CertificateTest, SerialNumberInDecimal) {
    LCertificateHandle rsa = Import("rsa.pem", "");
    ASSERT_TRUE(rsa);
    EXPECT_EQ(rsa->SerialDecimal(), u"335812727627494321921"); // 0x1234567890ABCDEF01
    // The certificate's signature algorithm comes back as dotted text, the OID that the table
    // above maps to RSA with SHA-256.
    EXPECT_EQ(rsa->SignatureAlgorithmOid(), "1.2.840.113549.1.1.11");
}

// Each failure is matched by a fragment: OpenSSL's own reason for a wrong password, and the
// import's wording for a missing password, an unencrypted key, a file with no certificate and a
// missing file.
TEST_F(CertificateTest, ImportFailuresSayWhy) {
    EXPECT_NE(U8(ImportError("rsa.p12", "wrong")).find("mac verify failure"), std::string::npos);
    EXPECT_NE(U8(ImportError("rsa.p12", nullptr)).find("its password is needed"), std::string::npos);
    const std::string plain = U8(ImportError("plain.p12", "plain"));
    EXPECT_NE(plain.find("is not encrypted"), std::string::npos) << plain;
    EXPECT_NE(U8(ImportError("plain-key.pem", "")).find("is not encrypted"), std::string::npos);
    EXPECT_NE(U8(ImportError("ec-enc.pem", "nope")).find("Unable to open the private key"),
              std::string::npos);
    EXPECT_NE(U8(ImportError("leaf.ext", "")).find("holds no certificate"), std::string::npos);
    EXPECT_NE(U8(ImportError("missing.p12", "x")).find("No such file"), std::string::npos);
    // Nothing of a refused import stays behind.
    auto store = OpenCertificateStore(u"MY");
    EXPECT_TRUE(store->Certificates().empty());
}

// The older PKCS#12 file gives the same key identifier as rsa, so it carries the same key.
TEST_F(CertificateTest, LegacyAndPemKeysImport) {
    LCertificateHandle legacy = Import("legacy.p12", "legacy-secret");
    ASSERT_TRUE(legacy);
    EXPECT_EQ(U8(legacy->KeyIdHex()), OpensslKeyId("rsa"));
    // An encrypted PEM key is kept as PKCS#12 under its own password.
    LCertificateHandle ec = Import("ec-enc.pem", "pem-secret");
    ASSERT_TRUE(ec && ec->HasPrivateKey());
    // The key opens under the password it was imported with.
    ec->SetPassword(LSecretText("pem-secret"));
    std::u16string message;
    EXPECT_TRUE(ec->GetPrivateKey(message)) << U8(message);
}

TEST_F(CertificateTest, ImportNeverReplacesAStoredFile) {
    LCertificateHandle first = Import("rsa.p12", "rsa-secret");
    ASSERT_TRUE(first);
    struct stat before {};
    // The inode and bytes are taken first, to show later that the stored file was neither
    // rewritten nor replaced.
    ASSERT_EQ(stat(first->m_privateKeyFile.c_str(), &before), 0);
    const std::string bytes = ReadFileBytes(first->m_privateKeyFile);
    // The same file again is simply there; the same key from another PKCS#12 file (another
    // password) is refused, and the stored file stays.
    LCertificateHandle again = Import("rsa.p12", "rsa-secret");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->m_privateKeyFile, first->m_privateKeyFile);
    const std::string message = U8(ImportError("legacy.p12", "legacy-secret"));
    EXPECT_NE(message.find("holds the private key of this certificate already"), std::string::npos)
        << message;
    struct stat after {};
    ASSERT_EQ(stat(first->m_privateKeyFile.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(ReadFileBytes(first->m_privateKeyFile), bytes);
    // The key folder still holds two entries, so the refused import left nothing behind.
    EXPECT_EQ(FolderEntries(fs::path(first->m_privateKeyFile).parent_path()).size(), 2u);
}

// The certificate and key of a stored file, added again from other bytes (another export, the old
// RC2 form, an encrypted PEM key kept as PKCS#12 anew) under the same password, are the same
// thing stored: the import succeeds with the stored file. Under another password the stored
// file does not open, and the import is refused.
TEST_F(CertificateTest, TheSameKeyAndCertificateAgainFromOtherBytes) {
    struct Case {
        const char* first;
        const char* second;
        const char* password; // of the second
        bool added;
    };
    const Case cases[] = {
        {"rsa.p12", "rsa-legacy.p12", "rsa-secret", true},
        {"rsa-legacy.p12", "rsa.p12", "rsa-secret", true},
        {"ec-enc.pem", "ec-enc.pem", "pem-secret", true},
        {"rsa.p12", "legacy.p12", "legacy-secret", false},
    };
    const std::map<std::string, std::string> passwords{
        {"rsa.p12", "rsa-secret"}, {"rsa-legacy.p12", "rsa-secret"}, {"ec-enc.pem", "pem-secret"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        // Every case must start with empty stores, so SetUp is run by hand at the top of each
        // pass.
        SetUp();
        // The first import's password comes from the map by file name; the case's password applies
        // to the second import only.
        LCertificateHandle first = Import(c.first, passwords.at(c.first));
        ASSERT_TRUE(first && first->HasPrivateKey());
        const std::string stored = ReadFileBytes(first->m_privateKeyFile);
        // A case either expects the second import to return the stored file, or expects a refusal
        // naming the key already stored.
        if (c.added) {
            LCertificateHandle second = Import(c.second, c.password);
            ASSERT_TRUE(second);
            EXPECT_EQ(second->m_privateKeyFile, first->m_privateKeyFile);
        } else {
            EXPECT_NE(U8(ImportError(c.second, c.password))
                          .find("holds the private key of this certificate already"),
                      std::string::npos);
        }
        // Either way, the stored file's bytes and the folder's entry count are unchanged.
        EXPECT_EQ(ReadFileBytes(first->m_privateKeyFile), stored);
        EXPECT_EQ(FolderEntries(fs::path(first->m_privateKeyFile).parent_path()).size(), 2u);
    }
}

TEST_F(CertificateTest, PrivateKeyPasswordSources) {
    TempDir dir;
    LCertificateHandle c = Import("rsa.p12", "rsa-secret");
    ASSERT_TRUE(c);
    // FakeUiHooks stands in for the user: passwordPrompts records each time a password is asked
    // for, and passwords supplies the typed answers.
    FakeUiHooks hooks;
    // The password-file variable is cleared, so the first attempt has no file to read.
    ScopedEnv noFile(kCertPasswordFileVariable, nullptr);
    std::u16string message;

    // No file and no answer from the user (the console tool): a message naming both ways.
    EXPECT_FALSE(c->Clone()->GetPrivateKey(message));
    EXPECT_NE(U8(message).find("QUORVIN_CERT_PASSWORD_FILE"), std::string::npos) << U8(message);
    ASSERT_EQ(hooks.passwordPrompts.size(), 1u);

    // A wrong typed password gives OpenSSL's reason; the right one opens the key.
    hooks.passwords = {u"bad", u"rsa-secret"};
    EXPECT_FALSE(c->Clone()->GetPrivateKey(message));
    EXPECT_NE(U8(message).find("mac verify failure"), std::string::npos) << U8(message);
    EXPECT_TRUE(c->Clone()->GetPrivateKey(message));

    // The entry's file, else the environment's; a file others can read is refused.
    auto fromFile = c->Clone();
    // The entry's own owner-only password file opens the key with no prompt.
    fromFile->m_passwordFile = U16Path(WritePasswordFile(dir / "pass", "rsa-secret"));
    EXPECT_TRUE(fromFile->GetPrivateKey(message)) << U8(message);
    const fs::path open = WritePasswordFile(dir / "open", "rsa-secret", 0644);
    // A file named by the environment with mode 0644 is refused with the exact message below.
    ScopedEnv env(kCertPasswordFileVariable, open.string());
    EXPECT_FALSE(c->Clone()->GetPrivateKey(message));
    EXPECT_EQ(U8(message), "The password file " + open.string() +
                               " can be read by other users; allow only its owner (chmod 600).");
    // An owner-only file holding a wrong password, ending in CR LF, gets OpenSSL's failure text
    // rather than a permission refusal.
    const fs::path wrong = WritePasswordFile(dir / "wrong", "nope\r\n");
    ScopedEnv env2(kCertPasswordFileVariable, wrong.string());
    EXPECT_FALSE(c->Clone()->GetPrivateKey(message));
    EXPECT_NE(U8(message).find("mac verify failure"), std::string::npos);
    EXPECT_EQ(hooks.passwordPrompts.size(), 3u); // files never ask
}

TEST_F(CertificateTest, PasswordFileOfAnotherUserIsRefused) {
    TempDir dir;
    // Others get only search permission on the folder, so another user can reach the files by path
    // but cannot list them.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec, fs::perm_options::replace);
    const fs::path file = WritePasswordFile(dir / "pass", "secret");
    // shared has mode 0644, so another user may read it.
    const fs::path shared = WritePasswordFile(dir / "shared", "secret", 0644);
    // As another user, the file (root's) is not theirs, even where they may read it.
    const int status = RunUnprivileged([&] {
        LSecretText password;
        std::u16string message;
        return !ReadPasswordFile(U16Path(shared), password, message) &&
               U8(message) == "The password file " + shared.string() +
                                  " belongs to another user; use a file of your own.";
    });
    EXPECT_EQ(status, 0);
    LSecretText password;
    std::u16string message;
    // The owner's own 0600 file reads, and the secret comes back exactly as written.
    ASSERT_TRUE(ReadPasswordFile(U16Path(file), password, message)) << U8(message);
    EXPECT_EQ(std::string(password.data(), password.size()), "secret");
}

TEST_F(CertificateTest, StoresByName) {
    const std::vector<std::u16string> names = EnumCertificateStores();
    ASSERT_FALSE(names.empty());
    // The MY folder exists after the listing, although SetUp removed every user store folder.
    EXPECT_EQ(names.front(), u"[Current user]\\MY");
    EXPECT_TRUE(fs::is_directory(U8(UserCertificateStoresFolder()) + "MY"));
    Import("ca.pem", "");
    auto my = OpenCertificateStore(u"MY");
    // Store names match without regard to case and with or without the current-user prefix; the
    // canonical name keeps MY in capitals.
    auto prefixed = OpenCertificateStore(u"[Current user]\\my");
    ASSERT_TRUE(my && prefixed);
    EXPECT_EQ(my->Folder(), prefixed->Folder());
    EXPECT_EQ(prefixed->Name(), u"[Current user]\\MY");
    // An empty name, a parent reference, a slash and a prefix with no name after it are all
    // rejected.
    for (std::u16string_view bad : {u"", u"..", u"a/b", u"[Current user]\\"})
        EXPECT_FALSE(OpenCertificateStore(bad)) << U8(bad);

    // The machine-store checks need a system certificate folder; without one the rest of the test
    // is skipped.
    if (!fs::is_directory("/etc/ssl/certs"))
        GTEST_SKIP() << "no system certificates";
    EXPECT_NE(std::find(names.begin(), names.end(), u"[Local machine]\\Root"), names.end());
    auto root = OpenCertificateStore(u"[Local machine]\\root");
    ASSERT_TRUE(root);
    // The machine root store is read-only, and importing into it fails with a message saying it
    // cannot be changed.
    EXPECT_TRUE(root->IsReadOnly());
    EXPECT_EQ(root->Name(), u"[Local machine]\\Root");
    LCertificateHandle imported;
    std::u16string message;
    EXPECT_FALSE(root->Import(U16Path(KeyFile("ca.pem")), nullptr, imported, message));
    EXPECT_NE(U8(message).find("cannot be changed"), std::string::npos);
    // A machine store that does not exist falls back to the user's store of that name.
    auto other = OpenCertificateStore(u"[Local machine]\\MY");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->Folder(), my->Folder());
}

// Opens the PKCS#12 file into a store held in memory, which lists its one certificate with a
// usable private key. A wrong password fails with OpenSSL's reason.
TEST_F(CertificateTest, PfxFileOpensInMemory) {
    std::u16string message;
    auto store = ImportPfxFile(U16Path(KeyFile("dsa.p12")), LSecretText("dsa-secret"), message);
    ASSERT_TRUE(store) << U8(message);
    auto list = store->Certificates();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0]->GetPrivateKey(message));
    EXPECT_FALSE(ImportPfxFile(U16Path(KeyFile("dsa.p12")), LSecretText("x"), message));
    EXPECT_NE(U8(message).find("mac verify failure"), std::string::npos);
}

// The names and the expiry the certificate dialogs show, as openssl prints them (characters beyond
// ASCII kept), the simple names and the PKCS#12 friendly name, also after a trip through the store.
TEST_F(CertificateTest, DisplayTextsMatchOpenssl) {
    // ca has no PKCS#12 file, so it is imported from PEM and has no friendly name.
    for (const char* name : {"rsa", "ec", "dsa", "ca"}) {
        SCOPED_TRACE(name);
        const bool pkcs12 = std::string(name) != "ca";
        LCertificateHandle c =
            pkcs12 ? Import(std::string(name) + ".p12", std::string(name) + "-secret") : Import("ca.pem", "");
        ASSERT_TRUE(c);
        // openssl prints subject, issuer and end date in one-line form with high bytes left
        // unescaped, so they can be compared with the handle's texts.
        ProgramRun run =
            RunProgram({"openssl", "x509", "-in", KeyFile(std::string(name) + ".pem").string(), "-noout",
                        "-subject", "-issuer", "-enddate", "-nameopt", "oneline,-esc_msb"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ("subject=" + U8(c->SubjectOneLine()) + "\nissuer=" + U8(c->IssuerOneLine()) +
                      "\nnotAfter=" + U8(c->NotAfterText()) + "\n",
                  run.out);
        // openssl's default form differs only by escaping bytes beyond ASCII.
        ProgramRun plain = RunProgram(
            {"openssl", "x509", "-in", KeyFile(std::string(name) + ".pem").string(), "-noout", "-issuer"});
        EXPECT_EQ("issuer=" + U8(c->IssuerOneLine()) + "\n", plain.out);
        // All four certificates, ca included, have the issuer display name Test CA.
        EXPECT_EQ(c->IssuerDisplayName(), u"Test CA");
        // Each certificate must stay valid for more than 3000 days from now.
        EXPECT_GT(c->NotAfter(), static_cast<std::int64_t>(std::time(nullptr)) + 3000LL * 86400);
        EXPECT_EQ(U8(c->FriendlyName()), pkcs12 ? std::string(name) + " signer" : "");
        // The store's copy keeps the friendly name.
        auto store = OpenCertificateStore(u"MY");
        LCertificateHandle again = store->FindByKeyId(c->KeyId().data(), c->KeyId().size());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->FriendlyName(), c->FriendlyName());
    }
    LCertificateHandle ec = Import("ec.p12", "ec-secret");
    EXPECT_EQ(ec->SubjectDisplayName(), u"Élodie EC signer");
    // The one-line form lists O before CN, the reverse of the order SubjectText gave for the same
    // certificate.
    EXPECT_EQ(ec->SubjectOneLine(), u"O = Quorvin Tests, CN = Élodie EC signer");
}

TEST_F(CertificateTest, KeysForMethods) {
    // The scope sets up the signature library for the test; the key objects are created and
    // checked inside it.
    LDSIGPlatform::Scope scope;
    ASSERT_TRUE(scope.ok());
    LCertificateHandle ec = Import("ec.p12", "ec-secret");
    ec->SetPassword(LSecretText("ec-secret"));
    std::u16string message;
    auto key = AcquireCertificatePrivateKey(*ec, kEcdsaSha256, message);
    ASSERT_TRUE(key) << U8(message);
    EXPECT_EQ(key->getKeyType(), XSECCryptoKey::KEY_EC_PAIR);
    message.clear();
    // An RSA method is refused for the EC key, with a two-line message naming the method.
    EXPECT_FALSE(AcquireCertificatePrivateKey(*ec, kRsaSha256, message));
    EXPECT_EQ(U8(message), "Unable to acquire private key from certificate.\nAn EC key cannot sign with " +
                               U8(kRsaSha256) + ".");
    auto publicKey = GetCertificatePublicKey(*ec, message);
    ASSERT_TRUE(publicKey);
    EXPECT_EQ(publicKey->getKeyType(), XSECCryptoKey::KEY_EC_PUBLIC);
    // Pairs that have no method give an empty string: DSA with SHA-384, and EC with MD5.
    EXPECT_TRUE(SignatureMethodForKey(EVP_PKEY_DSA, kHashSHA384).empty());
    EXPECT_TRUE(SignatureMethodForKey(EVP_PKEY_EC, kHashMD5).empty());
}

// Passwords are limited to 127 bytes of UTF-8, not 127 characters: 63 two-byte é plus one a make
// 127 bytes and pass, while 64 é make 128 and fail. An empty password fails. A null method is
// accepted. SHA-224, an empty method and an RSA method are refused.
TEST(HmacKeyTest, Limits) {
    LDSIGPlatform::Scope scope;
    ASSERT_TRUE(scope.ok());
    struct Row {
        std::u16string password;
        const char16_t* method;
        bool made;
    } rows[] = {
        {std::u16string(127, u'a'), nullptr, true},
        {std::u16string(128, u'a'), nullptr, false},
        {std::u16string(63, u'é') + u"a", kHmacSha256.data(), true}, // 127 bytes in UTF-8
        {std::u16string(64, u'é'), kHmacSha256.data(), false},       // 128 bytes
        {u"", nullptr, false},
        {u"secret", kHmacSha1.data(), true},
        {u"secret", kHmacSha384.data(), true},
        {u"secret", kHmacSha512.data(), true},
        {u"secret", kHmacSha224.data(), false},
        {u"secret", u"", false},
        {u"secret", kRsaSha1.data(), false},
    };
    for (const Row& row : rows) {
        std::u16string message;
        auto key = CreateHmacKeyFromPassword(&row.password, row.method, message);
        EXPECT_EQ(key != nullptr, row.made)
            << row.password.size() << " " << U8(row.method ? row.method : u"null");
        // Every row, made or refused, leaves message empty.
        EXPECT_TRUE(message.empty());
    }
    std::u16string message;
    // A null password makes no key.
    EXPECT_FALSE(CreateHmacKeyFromPassword(nullptr, nullptr, message));
}

} // namespace

namespace {

TEST_F(CertificateTest, DriverAddsListsAndRefuses) {
    TempDir dir;
    // qv-cert is run from the build folder as a child process, and its stdout lines are compared
    // as tab-separated fields.
    const std::string driver = (BuildDir() / "bin" / "qv-cert").string();
    const std::string pass = WritePasswordFile(dir / "ec.pass", "ec-secret").string();
    ProgramRun add =
        RunProgram({driver, "add", "--password-file", pass, "EC signer", KeyFile("ec.p12").string()});
    ASSERT_EQ(add.exitCode, 0) << add.out << add.err;
    // add prints added, then the entry index, title, canonical store name and key identifier.
    EXPECT_EQ(add.out, "added\t0\tEC signer\t[Current user]\\MY\t" + OpensslKeyId("ec") + "\n");
    // The CA goes into a store named Partners, which the store listing shows afterwards.
    ASSERT_EQ(
        RunProgram({driver, "add", "--store", "Partners", "Partner CA", KeyFile("ca.pem").string()}).exitCode,
        0);

    ProgramRun list = RunProgram({driver, "list"});
    EXPECT_EQ(list.exitCode, 0);
    // list adds whether the certificate was found, its subject, its key type and its signing
    // method.
    EXPECT_EQ(list.out, "0\tEC signer\t[Current user]\\MY\t" + OpensslKeyId("ec") +
                            "\tfound\tCN=Élodie EC signer,O=Quorvin Tests\tEC\t" + U8(kEcdsaSha256) + "\n" +
                            "1\tPartner CA\t[Current user]\\Partners\t" + OpensslKeyId("ca") +
                            "\tfound\tCN=Test CA,O=Quorvin Tests\tRSA\t" + U8(kRsaSha256) + "\n");
    LCertificatesCollection saved;
    ASSERT_TRUE(LoadCertificateList(saved));
    // The saved entry keeps the password file path that add was given.
    EXPECT_EQ(U8(saved.m_list[0].m_PasswordFile), pass);

    ProgramRun stores = RunProgram({driver, "stores"});
    EXPECT_EQ(stores.out.substr(0, stores.out.find('\n')), "[Current user]\\MY");
    EXPECT_NE(stores.out.find("[Current user]\\Partners\n"), std::string::npos);

    // Mode 0640 lets the group read the file, which is enough for it to be refused.
    const std::string open = WritePasswordFile(dir / "open.pass", "ec-secret", 0640).string();
    ProgramRun refused =
        RunProgram({driver, "add", "--password-file", open, "again", KeyFile("ec.p12").string()});
    // A refusal exits 1, while wrong usage, a title with no file, exits 2.
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.out.find("can be read by other users"), std::string::npos);
    EXPECT_EQ(RunProgram({driver, "add", "only-a-title"}).exitCode, 2);

    // The same key and certificate from the old RC2 form under another title: one more entry.
    const std::string rsaPass = WritePasswordFile(dir / "rsa.pass", "rsa-secret").string();
    ASSERT_EQ(
        RunProgram({driver, "add", "--password-file", rsaPass, "RSA", KeyFile("rsa.p12").string()}).exitCode,
        0);
    ProgramRun again = RunProgram(
        {driver, "add", "--password-file", rsaPass, "RSA again", KeyFile("rsa-legacy.p12").string()});
    EXPECT_EQ(again.exitCode, 0) << again.out;
    list = RunProgram({driver, "list"});
    EXPECT_EQ(list.exitCode, 0);
    // Both RSA entries show the same key identifier and are found, at indexes 2 and 3.
    for (const char* title : {"2\tRSA\t", "3\tRSA again\t"})
        EXPECT_NE(
            list.out.find(title + std::string("[Current user]\\MY\t") + OpensslKeyId("rsa") + "\tfound"),
            std::string::npos)
            << list.out;

    // A title already in the list, in any case, names one certificate only: another certificate
    // under it is refused (signing by the title would never choose it), the same one keeps its
    // entry and takes the new password file.
    const std::string listBefore = RunProgram({driver, "list"}).out;
    // Titles match without regard to case, so "ec SIGNER" hits the "EC signer" entry, which holds
    // a different key. add exits 1 and the list stays as it was.
    ProgramRun taken =
        RunProgram({driver, "add", "--password-file", rsaPass, "ec SIGNER", KeyFile("rsa.p12").string()});
    EXPECT_EQ(taken.exitCode, 1);
    EXPECT_EQ(taken.out,
              "qv-cert: the title \"EC signer\" already names another certificate ([Current user]\\MY, key " +
                  OpensslKeyId("ec") + "); choose another title\n");
    EXPECT_EQ(RunProgram({driver, "list"}).out, listBefore);
    const std::string pass2 = WritePasswordFile(dir / "ec2.pass", "ec-secret").string();
    // The same key under that title in other letter case keeps index 0 and the original spelling,
    // and changes only the saved password file.
    ProgramRun same =
        RunProgram({driver, "add", "--password-file", pass2, "EC SIGNER", KeyFile("ec.p12").string()});
    EXPECT_EQ(same.exitCode, 0) << same.out;
    EXPECT_EQ(same.out, "added\t0\tEC signer\t[Current user]\\MY\t" + OpensslKeyId("ec") + "\n");
    EXPECT_EQ(RunProgram({driver, "list"}).out, listBefore);
    ASSERT_TRUE(LoadCertificateList(saved));
    EXPECT_EQ(U8(saved.m_list[0].m_PasswordFile), pass2);

    // A FIFO in place of the password file or the certificate file is refused, not waited on.
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct FifoCase {
        std::vector<std::string> args;
        const char* message;
    };
    // One FIFO serves as the password file in one case and as the certificate file in the other,
    // and each gives its own refusal text.
    const FifoCase fifoCases[] = {
        {{"add", "--password-file", fifo.string(), "T", KeyFile("rsa.p12").string()},
         "is not a regular file"},
        {{"add", "--password-file", rsaPass, "T", fifo.string()}, "not a regular file: a FIFO"},
    };
    for (const FifoCase& c : fifoCases) {
        std::vector<std::string> argv{driver};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ProgramRun run = RunProgram(argv);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    }

    // A certificate whose store file went away is listed as missing.
    fs::remove_all(U8(UserCertificateStoresFolder()) + "Partners");
    list = RunProgram({driver, "list"});
    EXPECT_EQ(list.exitCode, 1);
    EXPECT_NE(list.out.find("\tmissing\t"), std::string::npos);
}

} // namespace
