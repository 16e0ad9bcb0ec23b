// Keys of the signature library made from certificates and passwords, and the XML Signature
// methods that go with them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/dsig/LCertificate.h"

class XSECCryptoKey;
class XSECCryptoKeyHMAC;

// Hash codes of SignatureMethodFromOid.
inline constexpr std::int32_t kHashSHA1 = 1;
inline constexpr std::int32_t kHashMD5 = 2;
inline constexpr std::int32_t kHashSHA256 = 4;
inline constexpr std::int32_t kHashSHA384 = 5;
inline constexpr std::int32_t kHashSHA512 = 6;

// The signature method of a certificate signature algorithm's object identifier, and its hash
// code; empty (hash code unchanged) for an identifier outside the table. Compared exactly.
std::u16string SignatureMethodFromOid(std::string_view oid, std::int32_t& hashCode);
// The digest method of hash codes 1, 4, 5 and 6; empty for the others.
std::u16string DigestMethodFromHashCode(std::int32_t hashCode);
// The method of a key type (EVP_PKEY_RSA, _DSA, _EC) with a hash code; empty when XML
// Signature has none (DSA with SHA-384, EC with MD5, ...).
std::u16string SignatureMethodForKey(int keyType, std::int32_t hashCode);
// The method a certificate signs with: its family from the subject's key, its hash from the
// algorithm the certificate is signed with (an EC key under an RSA CA that signs with
// sha256WithRSAEncryption signs ecdsa-sha256). Empty with message when there is none.
std::u16string CertificateSignatureMethod(const LCertificate& certificate, std::int32_t& hashCode,
                                          std::u16string& message);

// The key type (EVP_PKEY_RSA, _DSA, _EC) that signs with method; EVP_PKEY_NONE for a method
// outside the RSA, DSA and ECDSA families.
int KeyTypeForMethod(std::u16string_view method);
// A key object of the library for method over an OpenSSL key: RSA, DSA or EC as the key is.
// Null without message for a method outside the RSA, DSA and ECDSA families; null with message
// when the key cannot sign with it.
std::unique_ptr<XSECCryptoKey> CreateSigningKey(std::u16string_view method, EVP_PKEY* key,
                                                std::u16string& message);
// The certificate's private key for method (asking for its password as the certificate does);
// null with "Unable to acquire private key from certificate.\n%s".
std::unique_ptr<XSECCryptoKey>
AcquireCertificatePrivateKey(LCertificate& certificate, std::u16string_view method, std::u16string& message);
// The certificate's public key; null with message.
std::unique_ptr<XSECCryptoKey> GetCertificatePublicKey(const LCertificate& certificate,
                                                       std::u16string& message);
// An HMAC key whose bytes are the password in UTF-8: null for a null password, an empty one or
// one longer than 127 bytes, and for methods other than hmac-sha1 (the default for null),
// hmac-sha256, hmac-sha384 and hmac-sha512. Needs the signature library started.
std::unique_ptr<XSECCryptoKeyHMAC> CreateHmacKeyFromPassword(const std::u16string* password,
                                                             const char16_t* method, std::u16string& message);
