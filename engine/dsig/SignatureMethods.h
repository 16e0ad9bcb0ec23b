// The algorithm URIs of XML Signature that signing and verification name.
#pragma once

#include <string_view>

// RSA signature methods, split between the 2000/09 core namespace and the xmldsig-more one. They
// are compared as whole strings, so a URI that differs by one character gives
// SignatureFamily::None.
inline constexpr std::u16string_view kRsaMd5 = u"http://www.w3.org/2001/04/xmldsig-more#rsa-md5";
inline constexpr std::u16string_view kRsaSha1 = u"http://www.w3.org/2000/09/xmldsig#rsa-sha1";
inline constexpr std::u16string_view kRsaSha256 = u"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
inline constexpr std::u16string_view kRsaSha384 = u"http://www.w3.org/2001/04/xmldsig-more#rsa-sha384";
inline constexpr std::u16string_view kRsaSha512 = u"http://www.w3.org/2001/04/xmldsig-more#rsa-sha512";
inline constexpr std::u16string_view kDsaSha1 = u"http://www.w3.org/2000/09/xmldsig#dsa-sha1";
// The DSA-SHA256 method lives in the 2009 xmldsig11 namespace, unlike DSA-SHA1.
inline constexpr std::u16string_view kDsaSha256 = u"http://www.w3.org/2009/xmldsig11#dsa-sha256";
inline constexpr std::u16string_view kEcdsaSha1 = u"http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha1";
inline constexpr std::u16string_view kEcdsaSha256 = u"http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256";
inline constexpr std::u16string_view kEcdsaSha384 = u"http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha384";
inline constexpr std::u16string_view kEcdsaSha512 = u"http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha512";
// HMAC methods. SignatureFamilyOf puts all five in the Hmac family, while
// CreateHmacKeyFromPassword accepts only hmac-sha1, -sha256, -sha384 and -sha512.
inline constexpr std::u16string_view kHmacSha1 = u"http://www.w3.org/2000/09/xmldsig#hmac-sha1";
inline constexpr std::u16string_view kHmacSha224 = u"http://www.w3.org/2001/04/xmldsig-more#hmac-sha224";
inline constexpr std::u16string_view kHmacSha256 = u"http://www.w3.org/2001/04/xmldsig-more#hmac-sha256";
inline constexpr std::u16string_view kHmacSha384 = u"http://www.w3.org/2001/04/xmldsig-more#hmac-sha384";
inline constexpr std::u16string_view kHmacSha512 = u"http://www.w3.org/2001/04/xmldsig-more#hmac-sha512";

// Digest methods, as DigestMethodFromHashCode returns them. SHA-256 and SHA-512 use the xmlenc
// namespace, and SHA-384 uses the xmldsig-more one.
inline constexpr std::u16string_view kDigestSha1 = u"http://www.w3.org/2000/09/xmldsig#sha1";
inline constexpr std::u16string_view kDigestSha256 = u"http://www.w3.org/2001/04/xmlenc#sha256";
inline constexpr std::u16string_view kDigestSha384 = u"http://www.w3.org/2001/04/xmldsig-more#sha384";
inline constexpr std::u16string_view kDigestSha512 = u"http://www.w3.org/2001/04/xmlenc#sha512";

// Canonicalization methods: inclusive 1.0, exclusive, and 1.1, each with and without comments.
// Each "#WithComments" form differs from its plain form only by that suffix.
inline constexpr std::u16string_view kC14N = u"http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
inline constexpr std::u16string_view kC14NWithComments =
    u"http://www.w3.org/TR/2001/REC-xml-c14n-20010315#WithComments";
inline constexpr std::u16string_view kExcC14N = u"http://www.w3.org/2001/10/xml-exc-c14n#";
inline constexpr std::u16string_view kExcC14NWithComments =
    u"http://www.w3.org/2001/10/xml-exc-c14n#WithComments";
inline constexpr std::u16string_view kC14N11 = u"http://www.w3.org/2006/12/xml-c14n11";
inline constexpr std::u16string_view kC14N11WithComments =
    u"http://www.w3.org/2006/12/xml-c14n11#WithComments";

// Namespaces of the signature elements: the core one and the 1.1 one.
inline constexpr std::u16string_view kDSIGNamespace = u"http://www.w3.org/2000/09/xmldsig#";
inline constexpr std::u16string_view kDSIG11Namespace = u"http://www.w3.org/2009/xmldsig11#";

// None covers any URI that is not one of the signature method constants above, digest and
// canonicalization URIs included.
enum class SignatureFamily { None, Rsa, Dsa, Ecdsa, Hmac };

// Compares the method exactly against each family's constants in turn. Because it is constexpr, a
// constant method can be classified at compile time. No constant of one family equals one of
// another, so the order of the checks does not change the answer.
constexpr SignatureFamily SignatureFamilyOf(std::u16string_view method) {
    for (auto m : {kRsaMd5, kRsaSha1, kRsaSha256, kRsaSha384, kRsaSha512})
        if (method == m)
            return SignatureFamily::Rsa;
    if (method == kDsaSha1 || method == kDsaSha256)
        return SignatureFamily::Dsa;
    for (auto m : {kEcdsaSha1, kEcdsaSha256, kEcdsaSha384, kEcdsaSha512})
        if (method == m)
            return SignatureFamily::Ecdsa;
    for (auto m : {kHmacSha1, kHmacSha224, kHmacSha256, kHmacSha384, kHmacSha512})
        if (method == m)
            return SignatureFamily::Hmac;
    return SignatureFamily::None;
}
