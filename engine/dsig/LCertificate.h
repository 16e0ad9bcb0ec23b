// One X.509 certificate as the signing and verification code hands it around: what the Windows
// code called a certificate context. It knows the store and file it came from and opens its
// private key (a PKCS#12 file beside the certificate) on first use, asking for the password
// through a password file or the UI hooks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/dsig/LSecretText.h"
#include "engine/dsig/OpenSSLHandles.h"

// The environment variable naming a password file for PKCS#12 files whose entry names none.
inline constexpr const char* kCertPasswordFileVariable = "QUORVIN_CERT_PASSWORD_FILE";

class LCertificate {
public:
    // Takes a reference of its own to certificate (and key).
    explicit LCertificate(X509* certificate, EVP_PKEY* privateKey = nullptr);
    LCertificate(const LCertificate&) = delete;
    LCertificate& operator=(const LCertificate&) = delete;
    ~LCertificate();

    // Another handle of the same certificate, sharing its key once opened.
    std::unique_ptr<LCertificate> Clone() const;

    X509* GetX509() const { return m_x509.get(); }
    // The key identifier: the subject key identifier extension, else the SHA-1 of the DER
    // SubjectPublicKeyInfo.
    const std::vector<std::uint8_t>& KeyId() const { return m_keyId; }
    std::u16string KeyIdHex() const;
    // Names in RFC 2253 form.
    std::u16string SubjectText() const;
    std::u16string IssuerText() const;
    // Names as `openssl x509 -nameopt oneline,-esc_msb` prints them ("O = Org, CN = Name").
    std::u16string SubjectOneLine() const;
    std::u16string IssuerOneLine() const;
    // The simple display names: the common name, else the unit, the organisation, the e-mail
    // address, else the first entry of the name.
    std::u16string SubjectDisplayName() const;
    std::u16string IssuerDisplayName() const;
    // The name a PKCS#12 file gave the certificate (its friendlyName); empty when it has none.
    std::u16string FriendlyName() const;
    // The end of validity as openssl prints it ("Dec 18 09:40:03 2026 GMT"), and in seconds
    // since 1970 (0 when it cannot be read).
    std::u16string NotAfterText() const;
    std::int64_t NotAfter() const;
    // The serial number in decimal (an XML Schema integer).
    std::u16string SerialDecimal() const;
    // The object identifier of the algorithm the certificate is signed with ("1.2.840.113549.1.1.11").
    std::string SignatureAlgorithmOid() const;
    // EVP_PKEY_RSA, EVP_PKEY_DSA, EVP_PKEY_EC, ... of the subject's public key.
    int PublicKeyType() const;
    // "RSA", "DSA", "EC" or OpenSSL's short name of another type.
    std::u16string PublicKeyTypeName() const;
    // The certificate in DER.
    std::vector<std::uint8_t> Der() const;

    // Where it came from: the store's display name and the files in that store (empty for a
    // certificate made in memory).
    std::u16string m_storeName;
    std::string m_certificateFile;
    std::string m_privateKeyFile; // a PKCS#12 file; empty when the store holds no key
    // The password file named by the certificate's entry; empty: QUORVIN_CERT_PASSWORD_FILE.
    std::u16string m_passwordFile;

    bool HasPrivateKey() const { return m_key || !m_privateKeyFile.empty(); }
    // A password the caller already has (typed into a dialog); used instead of asking.
    void SetPassword(LSecretText password) { m_password = std::move(password); }
    // The private key, opened on first use; null with message when there is none, no password
    // can be had or the file cannot be opened. The certificate keeps it.
    EVP_PKEY* GetPrivateKey(std::u16string& message);

private:
    bool GetPassword(LSecretText& password, std::u16string& message);

    qv::ossl::X509Ptr m_x509;
    qv::ossl::PKeyPtr m_key;
    std::vector<std::uint8_t> m_keyId;
    LSecretText m_password;
};

using LCertificateHandle = std::unique_ptr<LCertificate>;

// "RSA", "DSA", "EC" or OpenSSL's short name of another key type (EVP_PKEY_*).
std::u16string KeyTypeName(int keyType);
// Hex digits of bytes, upper case, no separators.
std::u16string BytesToHex(const std::uint8_t* bytes, std::size_t length);
// The key identifier of a certificate (see KeyId).
std::vector<std::uint8_t> CertificateKeyId(X509* certificate);
// A certificate name in RFC 2253 form, characters beyond ASCII kept as they are.
std::u16string CertificateNameToText(const X509_NAME* name);
// A certificate name in openssl's one-line form, characters beyond ASCII kept as they are.
std::u16string CertificateNameToOneLine(const X509_NAME* name);
// The simple display name of a certificate name (see SubjectDisplayName).
std::u16string CertificateSimpleName(const X509_NAME* name);

// Reads a password file: the first line, without its line end. Refuses a file that is not a
// regular file owned by the user or that others can read.
bool ReadPasswordFile(std::u16string_view path, LSecretText& password, std::u16string& message);
