/*
 * Maps certificate algorithm identifiers and key types to XML Signature method URIs, and builds
 * the signature library's key objects over OpenSSL keys. CertificateSignatureMethod takes the hash
 * from SignatureMethodFromOid and the family from SignatureMethodForKey. CreateSigningKey then
 * checks the key's type and, for DSA, the size of its q, before wrapping the key in an RSA, DSA or
 * EC key object. The DSA and EC wrappers replace the library's signing with SignRawBase64, which
 * pads r and s to the key's width. Failures come back as null plus a message built with
 * FillTemplate, and library exceptions turn into text with OpenSSL's queued reason appended.
 */
#include "engine/dsig/SignatureKeys.h"

#include <cstring>
#include <vector>

#include <openssl/core_names.h>
#include <openssl/dsa.h>
#include <openssl/ec.h>

#include <xsec/enc/OpenSSL/OpenSSLCryptoKeyDSA.hpp>
#include <xsec/enc/OpenSSL/OpenSSLCryptoKeyEC.hpp>
#include <xsec/enc/OpenSSL/OpenSSLCryptoKeyRSA.hpp>
#include <xsec/enc/OpenSSL/OpenSSLCryptoX509.hpp>
#include <xsec/enc/XSECCryptoException.hpp>
#include <xsec/enc/XSECCryptoKeyHMAC.hpp>
#include <xsec/enc/XSECCryptoProvider.hpp>
#include <xsec/framework/XSECException.hpp>
#include <xsec/utils/XSECPlatformUtils.hpp>

#include "engine/dsig/SignatureMethods.h"
#include "platform/MessageTemplate.h"
#include "platform/Utf.h"

using namespace qv::ossl;

namespace {

// One identifier and what it maps to. oid is compared byte for byte with the certificate's dotted
// text form.
struct OidRow {
    std::string_view oid;
    std::u16string_view method;
    std::int32_t hash;
};

// SignatureMethodFromOid searches these rows in order. Two identifiers lead to the RSA SHA-1
// method, and identifiers not listed here are not recognised.
constexpr OidRow kOidTable[] = {
    {"1.2.840.113549.1.1.4", kRsaMd5, kHashMD5},
    {"1.2.840.113549.1.1.5", kRsaSha1, kHashSHA1},
    {"1.3.14.3.2.29", kRsaSha1, kHashSHA1},
    {"1.2.840.113549.1.1.11", kRsaSha256, kHashSHA256},
    {"1.2.840.113549.1.1.12", kRsaSha384, kHashSHA384},
    {"1.2.840.113549.1.1.13", kRsaSha512, kHashSHA512},
    {"1.2.840.10040.4.3", kDsaSha1, kHashSHA1},
    {"1.2.840.10045.4.1", kEcdsaSha1, kHashSHA1},
    {"1.2.840.10045.4.3.2", kEcdsaSha256, kHashSHA256},
    {"1.2.840.10045.4.3.3", kEcdsaSha384, kHashSHA384},
    {"1.2.840.10045.4.3.4", kEcdsaSha512, kHashSHA512},
};

// Gives the library's message, then a colon and a newline, then OpenSSL's earliest queued reason,
// which TakeErrorText also clears. A null library message adds nothing.
std::u16string CryptoExceptionText(const XSECCryptoException& e) {
    return qv::Utf8ToUtf16(e.getMsg() ? e.getMsg() : "") + u":\n" + TakeErrorText();
}

// Signs a digest with key and writes r and s, each padded to width bytes, in Base64: the XML
// Signature form of DSA and ECDSA signature values. The library's own DSA signing leaves r and s
// unpadded, so about one signature in 128 came out a byte short and could not be verified.
unsigned int SignRawBase64(EVP_PKEY* key, const unsigned char* hash, unsigned int hashLength,
                           std::size_t width, char* out, unsigned int outLength, bool ecdsa) {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new(key, nullptr),
                                                                        EVP_PKEY_CTX_free);
    // The first EVP_PKEY_sign call, with a null buffer, only reports the largest DER length. The
    // second call fills der and may shrink derLength to the real size, which the decoders below
    // rely on.
    std::size_t derLength = 0;
    if (!context || EVP_PKEY_sign_init(context.get()) <= 0 ||
        EVP_PKEY_sign(context.get(), nullptr, &derLength, hash, hashLength) <= 0)
        throw XSECCryptoException(XSECCryptoException::DSAError, "Error signing data");
    std::vector<unsigned char> der(derLength);
    if (EVP_PKEY_sign(context.get(), der.data(), &derLength, hash, hashLength) <= 0)
        throw XSECCryptoException(XSECCryptoException::DSAError, "Error signing data");
    const unsigned char* p = der.data();
    const BIGNUM* r = nullptr;
    const BIGNUM* s = nullptr;
    // r goes left-padded into the first width bytes and s into the second. BN_bn2binpad returns -1
    // when a value needs more than width bytes, and that fails the conversion.
    std::vector<unsigned char> raw(2 * width);
    bool ok = false;
    if (ecdsa) {
        ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(derLength));
        if (sig) {
            ECDSA_SIG_get0(sig, &r, &s);
            ok = BN_bn2binpad(r, raw.data(), static_cast<int>(width)) >= 0 &&
                 BN_bn2binpad(s, raw.data() + width, static_cast<int>(width)) >= 0;
            ECDSA_SIG_free(sig);
        }
    } else {
        DSA_SIG* sig = d2i_DSA_SIG(nullptr, &p, static_cast<long>(derLength));
        if (sig) {
            DSA_SIG_get0(sig, &r, &s);
            ok = BN_bn2binpad(r, raw.data(), static_cast<int>(width)) >= 0 &&
                 BN_bn2binpad(s, raw.data() + width, static_cast<int>(width)) >= 0;
            DSA_SIG_free(sig);
        }
    }
    if (!ok)
        throw XSECCryptoException(XSECCryptoException::DSAError, "Error converting signature to raw buffer");
    // Base64 of n bytes takes 4 * ceil(n / 3) characters, plus one for the NUL that
    // EVP_EncodeBlock writes. For a 32-byte half width, raw is 64 bytes and the buffer is 4 * 22 +
    // 1 = 89.
    std::string encoded(4 * ((raw.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), raw.data(),
                                  static_cast<int>(raw.size()));
    // out must hold n characters and a terminating NUL, so an n equal to outLength already fails.
    if (n <= 0 || static_cast<unsigned int>(n) >= outLength)
        throw XSECCryptoException(XSECCryptoException::DSAError, "Error base64 encoding signature");
    std::memcpy(out, encoded.data(), static_cast<std::size_t>(n));
    out[n] = '\0';
    return static_cast<unsigned int>(n);
}

// The size in bytes of a key's q (DSA) or group order (EC).
std::size_t SignatureHalfWidth(EVP_PKEY* key, bool ecdsa) {
    // Returns 0 when no width can be found, and callers treat 0 as unusable.
    BIGNUM* order = nullptr;
    if (ecdsa) {
        char group[80] = {};
        std::size_t length = 0;
        // For EC, this is the named group's order in bits, rounded up to bytes: 256 bits give (256
        // + 7) / 8 = 32. An unknown curve name gives 0.
        if (!EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, &length))
            return 0;
        EC_GROUP* curve = EC_GROUP_new_by_curve_name(OBJ_txt2nid(group));
        std::size_t width = curve ? (static_cast<std::size_t>(EC_GROUP_order_bits(curve)) + 7) / 8 : 0;
        EC_GROUP_free(curve);
        return width;
    }
    // For DSA, this is the byte length of q, which is 20 for a 160-bit q. The parameter comes back
    // as a new BIGNUM, which is freed here.
    if (!EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_FFC_Q, &order) || !order)
        return 0;
    const std::size_t width = static_cast<std::size_t>(BN_num_bytes(order));
    BN_free(order);
    return width;
}

// A DSA key of the library whose Base64 signing goes through SignRawBase64 at the width of the
// key's q, so r and s each fill a fixed half of the value.
class LDSAKey : public OpenSSLCryptoKeyDSA {
public:
    explicit LDSAKey(EVP_PKEY* key) : OpenSSLCryptoKeyDSA(key), m_key(Share(key)) {}
    unsigned int signBase64Signature(unsigned char* hash, unsigned int hashLength, char* out,
                                     unsigned int outLength) const override {
        return SignRawBase64(m_key.get(), hash, hashLength, SignatureHalfWidth(m_key.get(), false), out,
                             outLength, false);
    }
    XSECCryptoKey* clone() const override { return new LDSAKey(m_key.get()); }

private:
    // Its own reference to the OpenSSL key, taken with Share, keeps the key alive for signing and
    // for clone, which builds a new wrapper over the same key.
    PKeyPtr m_key;
};

// The EC counterpart of LDSAKey: it overrides the library's ECDSA Base64 signing with the padded
// form, at the width of the curve's order.
class LECKey : public OpenSSLCryptoKeyEC {
public:
    explicit LECKey(EVP_PKEY* key) : OpenSSLCryptoKeyEC(key), m_key(Share(key)) {}
    unsigned int signBase64SignatureDSA(unsigned char* hash, unsigned int hashLength, char* out,
                                        unsigned int outLength) const override {
        return SignRawBase64(m_key.get(), hash, hashLength, SignatureHalfWidth(m_key.get(), true), out,
                             outLength, true);
    }
    XSECCryptoKey* clone() const override { return new LECKey(m_key.get()); }

private:
    PKeyPtr m_key;
};

} // namespace

// Linear scan of kOidTable. The first exact match sets hashCode; no match leaves hashCode
// untouched and returns empty.
std::u16string SignatureMethodFromOid(std::string_view oid, std::int32_t& hashCode) {
    for (const OidRow& row : kOidTable)
        if (row.oid == oid) {
            hashCode = row.hash;
            return std::u16string(row.method);
        }
    return {};
}

// kHashMD5 has no digest method here and returns empty, like any unknown code.
std::u16string DigestMethodFromHashCode(std::int32_t hashCode) {
    switch (hashCode) {
    case kHashSHA1:
        return std::u16string(kDigestSha1);
    case kHashSHA256:
        return std::u16string(kDigestSha256);
    case kHashSHA384:
        return std::u16string(kDigestSha384);
    case kHashSHA512:
        return std::u16string(kDigestSha512);
    default:
        return {};
    }
}

// Key types other than RSA, DSA and EC, and hash codes with no case, fall through to the empty
// result. DSA pairs only with SHA-1 and SHA-256.
std::u16string SignatureMethodForKey(int keyType, std::int32_t hashCode) {
    switch (keyType) {
    case EVP_PKEY_RSA:
        switch (hashCode) {
        case kHashMD5:
            return std::u16string(kRsaMd5);
        case kHashSHA1:
            return std::u16string(kRsaSha1);
        case kHashSHA256:
            return std::u16string(kRsaSha256);
        case kHashSHA384:
            return std::u16string(kRsaSha384);
        case kHashSHA512:
            return std::u16string(kRsaSha512);
        }
        break;
    case EVP_PKEY_DSA:
        if (hashCode == kHashSHA1)
            return std::u16string(kDsaSha1);
        if (hashCode == kHashSHA256)
            return std::u16string(kDsaSha256);
        break;
    case EVP_PKEY_EC:
        switch (hashCode) {
        case kHashSHA1:
            return std::u16string(kEcdsaSha1);
        case kHashSHA256:
            return std::u16string(kEcdsaSha256);
        case kHashSHA384:
            return std::u16string(kEcdsaSha384);
        case kHashSHA512:
            return std::u16string(kEcdsaSha512);
        }
        break;
    }
    return {};
}

std::u16string CertificateSignatureMethod(const LCertificate& certificate, std::int32_t& hashCode,
                                          std::u16string& message) {
    // The hash comes from the algorithm the issuer signed with, while the family comes from the
    // subject's public key type further down.
    const std::string oid = certificate.SignatureAlgorithmOid();
    std::int32_t hash = 0;
    // The method found here only serves as a test: an identifier outside the table stops the
    // function with a message.
    if (SignatureMethodFromOid(oid, hash).empty()) {
        message = qv::FillTemplate(u"The certificate %s is signed with an algorithm (%s) that gives no XML "
                                   u"Signature method.",
                                   {certificate.SubjectText(), qv::Utf8ToUtf16(oid)});
        return {};
    }
    std::u16string method = SignatureMethodForKey(certificate.PublicKeyType(), hash);
    if (method.empty()) {
        message = qv::FillTemplate(
            u"XML Signature has no method for a %s key with the hash of the certificate "
            u"%s (%s).",
            {certificate.PublicKeyTypeName(), certificate.SubjectText(), qv::Utf8ToUtf16(oid)});
        return {};
    }
    // hashCode is written only on success.
    hashCode = hash;
    return method;
}

int KeyTypeForMethod(std::u16string_view method) {
    // HMAC methods and unknown URIs both give EVP_PKEY_NONE.
    switch (SignatureFamilyOf(method)) {
    case SignatureFamily::Rsa:
        return EVP_PKEY_RSA;
    case SignatureFamily::Dsa:
        return EVP_PKEY_DSA;
    case SignatureFamily::Ecdsa:
        return EVP_PKEY_EC;
    default:
        return EVP_PKEY_NONE;
    }
}

std::unique_ptr<XSECCryptoKey> CreateSigningKey(std::u16string_view method, EVP_PKEY* key,
                                                std::u16string& message) {
    const SignatureFamily family = SignatureFamilyOf(method);
    const int wanted = KeyTypeForMethod(method);
    // Returns null without a message for an HMAC or unknown method, or for a null key.
    if (wanted == EVP_PKEY_NONE || !key)
        return nullptr;
    const int type = EVP_PKEY_get_base_id(key);
    if (type != wanted) {
        const std::u16string name = KeyTypeName(type);
        // Picks the article: a type name that starts with A, E, I, O or U takes "An".
        const bool vowel =
            !name.empty() && std::u16string_view(u"AEIOU").find(name[0]) != std::u16string_view::npos;
        message = qv::FillTemplate(
            vowel ? u"An %s key cannot sign with %s." : u"A %s key cannot sign with %s.", {name, method});
        return nullptr;
    }
    // SignatureHalfWidth returns 0 on failure, so a key whose q cannot be read is refused here
    // too, with 0 bits in the message.
    if (family == SignatureFamily::Dsa && SignatureHalfWidth(key, false) != 20) {
        // The library reads DSA signature values of 2 x 20 bytes only.
        message = qv::FillTemplate(
            u"DSA keys sign here only with a 160-bit q (DSA-1024); this key's q has %s bits.",
            {qv::Utf8ToUtf16(std::to_string(8 * SignatureHalfWidth(key, false)))});
        return nullptr;
    }
    try {
        // Only the RSA, DSA and ECDSA families reach this switch, because HMAC and unknown methods
        // returned earlier, so the default case is ECDSA.
        switch (family) {
        case SignatureFamily::Rsa:
            return std::make_unique<OpenSSLCryptoKeyRSA>(key);
        case SignatureFamily::Dsa:
            return std::make_unique<LDSAKey>(key);
        default:
            return std::make_unique<LECKey>(key);
        }
    } catch (const XSECCryptoException& e) {
        // A library exception while building the key becomes the message, with OpenSSL's reason
        // appended.
        message = CryptoExceptionText(e);
    }
    return nullptr;
}

std::unique_ptr<XSECCryptoKey>
AcquireCertificatePrivateKey(LCertificate& certificate, std::u16string_view method, std::u16string& message) {
    std::u16string reason;
    // GetPrivateKey may ask for a password; when it returns null, its reason is the one passed on.
    EVP_PKEY* key = certificate.GetPrivateKey(reason);
    std::unique_ptr<XSECCryptoKey> result;
    // CreateSigningKey writes its own reason into the same string when the key does not fit
    // method.
    if (key)
        result = CreateSigningKey(method, key, reason);
    if (!result) {
        // A key was found but CreateSigningKey returned null without saying why, which happens
        // when method is outside the RSA, DSA and ECDSA families.
        if (key && reason.empty())
            reason = qv::FillTemplate(u"No key of this kind signs with %s.", {method});
        message = qv::FillTemplate(u"Unable to acquire private key from certificate.\n%s", {reason});
    }
    return result;
}

std::unique_ptr<XSECCryptoKey> GetCertificatePublicKey(const LCertificate& certificate,
                                                       std::u16string& message) {
    if (!certificate.GetX509())
        return nullptr;
    try {
        // The library's X.509 object takes its own copy of the certificate.
        OpenSSLCryptoX509 x509(certificate.GetX509());
        // clonePublicKey gives null for key kinds the library has no class for, and that case is
        // reported here instead of thrown.
        std::unique_ptr<XSECCryptoKey> key(x509.clonePublicKey());
        if (!key)
            message = qv::FillTemplate(u"The %s key of the certificate %s is of a kind the signature library "
                                       u"does not know.",
                                       {certificate.PublicKeyTypeName(), certificate.SubjectText()});
        return key;
    } catch (const XSECCryptoException& e) {
        message = CryptoExceptionText(e);
    } catch (const XSECException& e) {
        // Other library exceptions give their own message, or an empty one when it is null.
        message = e.getMsg() ? std::u16string(e.getMsg()) : std::u16string();
    }
    return nullptr;
}

std::unique_ptr<XSECCryptoKeyHMAC>
CreateHmacKeyFromPassword(const std::u16string* password, const char16_t* method, std::u16string& message) {
    if (!password)
        return nullptr;
    // The password becomes UTF-8, and the 127 limit applies to those bytes: 64 characters of two
    // bytes each make 128 and are refused. The bytes are wiped when this function returns.
    LSecretText bytes(*password);
    if (bytes.empty() || bytes.size() > 127)
        return nullptr;
    // A null method means hmac-sha1. hmac-sha224 is not among the methods accepted here.
    const std::u16string_view m = method ? std::u16string_view(method) : kHmacSha1;
    if (m != kHmacSha1 && m != kHmacSha256 && m != kHmacSha384 && m != kHmacSha512)
        return nullptr;
    // Every failure above this returns null without a message; only this one and an exception set
    // message.
    if (!XSECPlatformUtils::g_cryptoProvider) {
        message = u"The signature library is not started.";
        return nullptr;
    }
    try {
        std::unique_ptr<XSECCryptoKeyHMAC> key(XSECPlatformUtils::g_cryptoProvider->keyHMAC());
        // setKey takes a non-const pointer, hence the cast. bytes outlives the call.
        key->setKey(reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())),
                    static_cast<unsigned int>(bytes.size()));
        return key;
    } catch (const XSECCryptoException& e) {
        message = CryptoExceptionText(e);
    }
    return nullptr;
}
