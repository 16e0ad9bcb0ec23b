/*
 * Wraps an X509 certificate with an optional private key and renders its fields as UTF-16 text.
 * Names are printed through OpenSSL memory BIOs or read entry by entry. Most failures clear the
 * OpenSSL error queue and give empty text, 0 or "0". LCertificate computes its key id once at
 * construction and loads the private key on demand in GetPrivateKey. That method reads the PKCS#12
 * file, obtains a password through GetPassword, checks that the key matches the certificate and
 * keeps it. ReadPasswordFile accepts only a regular file owned by the effective user and closed to
 * group and others, and wipes its read buffers.
 */
#include "engine/dsig/LCertificate.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bn.h>
#include <openssl/sha.h>
#include <openssl/x509v3.h>

#include "engine/dsig/Pkcs12.h"
#include "platform/FileKind.h"
#include "platform/MessageTemplate.h"
#include "platform/SystemError.h"
#include "platform/UiHooks.h"
#include "platform/Utf.h"

using namespace qv::ossl;

// Two uppercase hex digits per byte, high nibble first: {0x3A, 0x05} gives u"3A05".
std::u16string BytesToHex(const std::uint8_t* bytes, std::size_t length) {
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    std::u16string text;
    text.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

std::vector<std::uint8_t> CertificateKeyId(X509* certificate) {
    if (!certificate)
        return {};
    // When the subject key identifier extension is present, its raw bytes are the id.
    if (const ASN1_OCTET_STRING* ski = X509_get0_subject_key_id(certificate)) {
        const unsigned char* data = ASN1_STRING_get0_data(ski);
        return std::vector<std::uint8_t>(data, data + ASN1_STRING_length(ski));
    }
    // Without that extension, the id is the 20-byte SHA-1 of the DER-encoded public key structure.
    ClearErrors();
    unsigned char* der = nullptr;
    const int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(certificate), &der);
    if (length <= 0) {
        ClearErrors();
        return {};
    }
    std::vector<std::uint8_t> digest(SHA_DIGEST_LENGTH);
    SHA1(der, static_cast<std::size_t>(length), digest.data());
    OPENSSL_free(der);
    return digest;
}

namespace {

std::u16string NameToText(const X509_NAME* name, unsigned long flags) {
    if (!name)
        return {};
    // The memory BIO's data is not NUL-terminated, so the length from BIO_get_mem_data bounds the
    // text; a length of zero or less gives empty text.
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio)
        return {};
    X509_NAME_print_ex(bio.get(), name, 0, flags);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    ClearErrors();
    return qv::Utf8ToUtf16(std::string_view(data, length > 0 ? static_cast<std::size_t>(length) : 0));
}

std::u16string EntryText(const X509_NAME_ENTRY* entry) {
    unsigned char* utf8 = nullptr;
    // ASN1_STRING_to_UTF8 converts the entry's string, whatever its type, into a newly allocated
    // UTF-8 buffer that is freed after conversion. A negative length means failure and gives empty
    // text.
    const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(entry));
    if (length < 0) {
        ClearErrors();
        return {};
    }
    std::u16string text = qv::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(utf8), length));
    OPENSSL_free(utf8);
    return text;
}

} // namespace

std::u16string CertificateNameToOneLine(const X509_NAME* name) {
    // Clearing ASN1_STRFLGS_ESC_MSB prints non-ASCII characters as UTF-8 rather than as escapes,
    // as CertificateNameToText does.
    return NameToText(name, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
}

std::u16string CertificateSimpleName(const X509_NAME* name) {
    if (!name)
        return {};
    // The first attribute found in this order names the certificate. For O=Example, OU=Sales with
    // no CN the result is "Sales"; a name with none of these falls back to its first entry.
    for (int nid :
         {NID_commonName, NID_organizationalUnitName, NID_organizationName, NID_pkcs9_emailAddress}) {
        const int at = X509_NAME_get_index_by_NID(name, nid, -1);
        if (at >= 0)
            return EntryText(X509_NAME_get_entry(name, at));
    }
    if (X509_NAME_entry_count(name) > 0)
        return EntryText(X509_NAME_get_entry(name, 0));
    return {};
}

std::u16string CertificateNameToText(const X509_NAME* name) {
    // RFC 2253 escapes bytes above 0x7F by default; keep the UTF-8 characters instead.
    return NameToText(name, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
}

// The key id is computed once here. The key may be null, and GetPrivateKey then loads it from
// m_privateKeyFile.
LCertificate::LCertificate(X509* certificate, EVP_PKEY* privateKey)
    : m_x509(Share(certificate)), m_key(Share(privateKey)), m_keyId(CertificateKeyId(certificate)) {}

LCertificate::~LCertificate() = default;

std::unique_ptr<LCertificate> LCertificate::Clone() const {
    // The copy is built through the constructor, so its key id is recomputed from the certificate;
    // store name, file names and password are then copied over.
    auto copy = std::make_unique<LCertificate>(m_x509.get(), m_key.get());
    copy->m_storeName = m_storeName;
    copy->m_certificateFile = m_certificateFile;
    copy->m_privateKeyFile = m_privateKeyFile;
    copy->m_passwordFile = m_passwordFile;
    copy->m_password = m_password;
    return copy;
}

std::u16string LCertificate::KeyIdHex() const {
    return BytesToHex(m_keyId.data(), m_keyId.size());
}

std::u16string LCertificate::SubjectText() const {
    return CertificateNameToText(X509_get_subject_name(m_x509.get()));
}

std::u16string LCertificate::IssuerText() const {
    return CertificateNameToText(X509_get_issuer_name(m_x509.get()));
}

std::u16string LCertificate::SubjectOneLine() const {
    return CertificateNameToOneLine(X509_get_subject_name(m_x509.get()));
}

std::u16string LCertificate::IssuerOneLine() const {
    return CertificateNameToOneLine(X509_get_issuer_name(m_x509.get()));
}

std::u16string LCertificate::SubjectDisplayName() const {
    return CertificateSimpleName(X509_get_subject_name(m_x509.get()));
}

std::u16string LCertificate::IssuerDisplayName() const {
    return CertificateSimpleName(X509_get_issuer_name(m_x509.get()));
}

std::u16string LCertificate::FriendlyName() const {
    int length = 0;
    const unsigned char* alias = X509_alias_get0(m_x509.get(), &length);
    if (!alias || length <= 0)
        return {};
    return qv::Utf8ToUtf16(
        std::string_view(reinterpret_cast<const char*>(alias), static_cast<std::size_t>(length)));
}

std::u16string LCertificate::NotAfterText() const {
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || !ASN1_TIME_print(bio.get(), X509_get0_notAfter(m_x509.get()))) {
        ClearErrors();
        return {};
    }
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return qv::Utf8ToUtf16(std::string_view(data, length > 0 ? static_cast<std::size_t>(length) : 0));
}

std::int64_t LCertificate::NotAfter() const {
    struct tm time {};
    // ASN1_TIME_to_tm yields a UTC broken-down time, and timegm reads it as UTC, giving seconds
    // since the epoch. A time that cannot be converted gives 0.
    if (!ASN1_TIME_to_tm(X509_get0_notAfter(m_x509.get()), &time)) {
        ClearErrors();
        return 0;
    }
    return static_cast<std::int64_t>(timegm(&time));
}

std::u16string LCertificate::SerialDecimal() const {
    // The serial can exceed any machine integer, so it goes through a BIGNUM to decimal text;
    // failures give "0".
    BIGNUM* number = ASN1_INTEGER_to_BN(X509_get0_serialNumber(m_x509.get()), nullptr);
    if (!number) {
        ClearErrors();
        return u"0";
    }
    char* text = BN_bn2dec(number);
    std::u16string result = text ? qv::Utf8ToUtf16(text) : u"0";
    OPENSSL_free(text);
    BN_free(number);
    return result;
}

std::string LCertificate::SignatureAlgorithmOid() const {
    const X509_ALGOR* algorithm = nullptr;
    // Only the certificate's signature algorithm is requested; the signature itself is not.
    X509_get0_signature(nullptr, &algorithm, m_x509.get());
    const ASN1_OBJECT* object = nullptr;
    if (algorithm)
        X509_ALGOR_get0(&object, nullptr, nullptr, algorithm);
    if (!object)
        return {};
    char buffer[128];
    // With no_name set to 1 the OID comes out in dotted numeric form. OBJ_obj2txt reports the full
    // length even when it truncates, so a length of 128 or more gives empty text rather than a cut
    // OID.
    const int length = OBJ_obj2txt(buffer, sizeof buffer, object, 1);
    return length > 0 && length < static_cast<int>(sizeof buffer) ? std::string(buffer, length)
                                                                  : std::string();
}

int LCertificate::PublicKeyType() const {
    EVP_PKEY* key = X509_get0_pubkey(m_x509.get());
    ClearErrors();
    // A certificate without a readable key gives EVP_PKEY_NONE, which KeyTypeName shows as "none".
    return key ? EVP_PKEY_get_base_id(key) : EVP_PKEY_NONE;
}

std::u16string LCertificate::PublicKeyTypeName() const {
    return KeyTypeName(PublicKeyType());
}

std::u16string KeyTypeName(int type) {
    switch (type) {
    case EVP_PKEY_RSA:
        return u"RSA";
    case EVP_PKEY_DSA:
        return u"DSA";
    case EVP_PKEY_EC:
        return u"EC";
    case EVP_PKEY_NONE:
        return u"none";
    default:
        // Other types use OpenSSL's short name for the id, such as "ED25519" for EVP_PKEY_ED25519.
        if (const char* name = OBJ_nid2sn(type))
            return qv::Utf8ToUtf16(name);
        return u"unknown";
    }
}

std::vector<std::uint8_t> LCertificate::Der() const {
    unsigned char* der = nullptr;
    // Given a null pointer, i2d_X509 allocates the DER buffer itself; the bytes are copied out and
    // the buffer freed.
    const int length = i2d_X509(m_x509.get(), &der);
    if (length <= 0) {
        ClearErrors();
        return {};
    }
    std::vector<std::uint8_t> bytes(der, der + length);
    OPENSSL_free(der);
    return bytes;
}

bool ReadPasswordFile(std::u16string_view path, LSecretText& password, std::u16string& message) {
    const std::string file = qv::Utf16ToUtf8(path);
    // A FIFO is refused before anything waits for a writer.
    std::u16string kind;
    // A non-empty kind with no descriptor means the path exists but is not a regular file. An
    // empty kind with no descriptor is an ordinary open failure, reported through errno.
    const int fd = qv::OpenRegularFileForReading(file, kind);
    if (fd < 0 && !kind.empty()) {
        message = qv::FillTemplate(u"The password file %s is not a regular file.", {path});
        return false;
    }
    if (fd < 0) {
        message =
            qv::FillTemplate(u"Unable to read the password file %s: %s.", {path, qv::SystemErrorText(errno)});
        return false;
    }
    struct stat st {};
    bool ok = fstat(fd, &st) == 0;
    // The file must belong to the effective user and carry no read or write bits for group or
    // others: mode 0600 passes, 0640 is refused.
    if (ok && st.st_uid != geteuid()) {
        message = qv::FillTemplate(u"The password file %s belongs to another user; use a file of your own.",
                                   {path});
        ok = false;
    } else if (ok && (st.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH)) != 0) {
        message = qv::FillTemplate(
            u"The password file %s can be read by other users; allow only its owner (chmod 600).", {path});
        ok = false;
    }
    std::string bytes;
    if (ok) {
        char buffer[4096];
        // Reads until end of file and retries when a signal interrupts. Reading stops once more
        // than 65536 bytes are held, since only the first line is kept.
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                message = qv::FillTemplate(u"Unable to read the password file %s: %s.",
                                           {path, qv::SystemErrorText(errno)});
                ok = false;
                break;
            }
            if (n == 0 || bytes.size() > 65536)
                break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        // The stack buffer held password bytes, so it is wiped whether the read succeeded or not.
        OPENSSL_cleanse(buffer, sizeof buffer);
    }
    close(fd);
    if (ok) {
        // Only the first line is the password, with a trailing CR dropped: "secret\r\nmore" gives
        // "secret", and an empty file gives an empty password.
        std::size_t end = bytes.find('\n');
        if (end == std::string::npos)
            end = bytes.size();
        if (end > 0 && bytes[end - 1] == '\r')
            --end;
        password = LSecretText(std::string_view(bytes.data(), end));
    }
    // Resizing to capacity first makes the cleanse cover the whole allocation, not just the bytes
    // in use. This also runs after a refusal or a failed read.
    bytes.resize(bytes.capacity());
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return ok;
}

bool LCertificate::GetPassword(LSecretText& password, std::u16string& message) {
    // Sources are tried in order: the stored password, the password file named in the entry, the
    // file named by kCertPasswordFileVariable, then a prompt through the UI hooks.
    if (!m_password.empty()) {
        password = m_password;
        return true;
    }
    std::u16string file = m_passwordFile;
    if (file.empty())
        if (const char* fromEnvironment = std::getenv(kCertPasswordFileVariable))
            file = qv::Utf8ToUtf16(fromEnvironment);
    if (!file.empty())
        return ReadPasswordFile(file, password, message);
    std::u16string typed;
    const std::u16string prompt = qv::FillTemplate(u"Password of the private key of\n%s:", {SubjectText()});
    if (qv::GetUiHooks().AskPassword(prompt, u"Private key", typed)) {
        // The typed text is copied into LSecretText and then wiped.
        password = LSecretText(typed);
        WipeText(typed);
        return true;
    }
    // The prompt was declined or could not be shown. The message names both places where a
    // password file can be given.
    message = qv::FillTemplate(u"No password is available for the private key of %s: name a password file "
                               u"in its certificate entry or in %s.",
                               {SubjectText(), qv::Utf8ToUtf16(kCertPasswordFileVariable)});
    return false;
}

EVP_PKEY* LCertificate::GetPrivateKey(std::u16string& message) {
    // A key supplied at construction or loaded by an earlier call is returned without reading
    // anything.
    if (m_key)
        return m_key.get();
    if (m_privateKeyFile.empty()) {
        message = qv::FillTemplate(u"The store holds no private key for %s.", {SubjectText()});
        return nullptr;
    }
    std::string bytes;
    std::u16string reason;
    const std::u16string file = qv::Utf8ToUtf16(m_privateKeyFile);
    // m_privateKeyFile is UTF-8 for the file API; its UTF-16 copy is used only in messages.
    if (!ReadSmallFile(m_privateKeyFile, bytes, reason)) {
        message = qv::FillTemplate(u"Unable to read the PKCS#12 file %s: %s.", {file, reason});
        return nullptr;
    }
    LSecretText password;
    // The password is requested only after the file has been read, so an unreadable file fails
    // without a prompt.
    if (!GetPassword(password, message))
        return nullptr;
    PKeyPtr key;
    X509Ptr certificate;
    if (!ParsePkcs12(bytes, password, key, certificate, reason)) {
        message = qv::FillTemplate(u"Unable to open the PKCS#12 file %s: %s.", {file, reason});
        return nullptr;
    }
    // The key must be the one of this certificate, not of another kept in the same file.
    if (!key || X509_check_private_key(m_x509.get(), key.get()) != 1) {
        ClearErrors();
        message = qv::FillTemplate(u"The PKCS#12 file %s holds no private key of %s.", {file, SubjectText()});
        return nullptr;
    }
    // Keeping the key lets later calls return it without another read or password request.
    m_key = std::move(key);
    return m_key.get();
}
