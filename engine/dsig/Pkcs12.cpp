/*
 * Decodes DER PKCS#12 bytes with OpenSSL in three ways: a probe that only tells whether they
 * decode, a full parse into a key and its certificate, and a scan of the safe bags for a key
 * stored in the clear. A size-bounded whole-file reader supplies the bytes. ParsePkcs12 and
 * Pkcs12HasPlainKey load the legacy provider before decoding, so files using older ciphers still
 * open. The three OpenSSL functions leave the thread's error queue empty on every return, so a
 * later TakeErrorText reports only the failure of its own call.
 */
#include "engine/dsig/Pkcs12.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileKind.h"
#include "platform/SystemError.h"

using namespace qv::ossl;

namespace {

// Deleter that frees each PKCS7 in the stack and then the stack itself, so a unique_ptr can own
// what PKCS12_unpack_authsafes returns.
struct Pkcs7StackFree {
    void operator()(STACK_OF(PKCS7) * s) const { sk_PKCS7_pop_free(s, PKCS7_free); }
};
struct BagStackFree {
    void operator()(STACK_OF(PKCS12_SAFEBAG) * s) const {
        sk_PKCS12_SAFEBAG_pop_free(s, PKCS12_SAFEBAG_free);
    }
};

// d2i_PKCS12 advances only the local copy of the pointer. A decode that fails gives null and
// leaves its reason queued.
Pkcs12Ptr DecodePkcs12(std::string_view bytes) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    return Pkcs12Ptr(d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size())));
}

} // namespace

bool LooksLikePkcs12(std::string_view bytes) {
    // A DER SEQUENCE whose first member is the INTEGER version 3.
    Pkcs12Ptr p12 = DecodePkcs12(bytes);
    // A failed probe queues a decoding error; dropping it keeps that error from becoming the
    // reason of some later call.
    ClearErrors();
    return p12 != nullptr;
}

bool ParsePkcs12(std::string_view bytes, const LSecretText& password, PKeyPtr& key, X509Ptr& certificate,
                 std::u16string& reason) {
    LoadLegacyProvider();
    // Stale entries would otherwise be what TakeErrorText reports below.
    ClearErrors();
    Pkcs12Ptr p12 = DecodePkcs12(bytes);
    if (!p12) {
        reason = TakeErrorText();
        return false;
    }
    EVP_PKEY* k = nullptr;
    X509* c = nullptr;
    STACK_OF(X509)* extra = nullptr;
    // On this failure, key and certificate keep whatever they held before the call.
    if (!PKCS12_parse(p12.get(), password.c_str(), &k, &c, &extra)) {
        reason = TakeErrorText();
        return false;
    }
    // The extra chain is freed on return, while key and certificate take ownership of what
    // PKCS12_parse handed back.
    X509StackPtr extraOwner(extra);
    key.reset(k);
    certificate.reset(c);
    // A file with certificates but none matching a key: take the first.
    if (!certificate && extra && sk_X509_num(extra) > 0)
        certificate = Share(sk_X509_value(extra, 0));
    ClearErrors();
    return true;
}

bool Pkcs12HasPlainKey(std::string_view bytes, const LSecretText& password) {
    LoadLegacyProvider();
    Pkcs12Ptr p12 = DecodePkcs12(bytes);
    if (!p12) {
        ClearErrors();
        return false;
    }
    bool plain = false;
    // This is null when the authenticated safe does not unpack; the loop then runs zero times and
    // the answer is false.
    std::unique_ptr<STACK_OF(PKCS7), Pkcs7StackFree> safes(PKCS12_unpack_authsafes(p12.get()));
    for (int i = 0; safes && i < sk_PKCS7_num(safes.get()); ++i) {
        PKCS7* safe = sk_PKCS7_value(safes.get(), i);
        std::unique_ptr<STACK_OF(PKCS12_SAFEBAG), BagStackFree> bags;
        // Plain data contents unpack directly and encrypted ones need the password. With a wrong
        // password the unpack returns null, so those bags are skipped rather than reported. Other
        // content types are left unread.
        const int nid = OBJ_obj2nid(safe->type);
        if (nid == NID_pkcs7_data)
            bags.reset(PKCS12_unpack_p7data(safe));
        else if (nid == NID_pkcs7_encrypted)
            bags.reset(PKCS12_unpack_p7encdata(safe, password.c_str(), static_cast<int>(password.size())));
        // Every bag is checked. A shrouded key bag has a different NID and does not count.
        for (int j = 0; bags && j < sk_PKCS12_SAFEBAG_num(bags.get()); ++j)
            if (PKCS12_SAFEBAG_get_nid(sk_PKCS12_SAFEBAG_value(bags.get(), j)) == NID_keyBag)
                plain = true;
    }
    ClearErrors();
    return plain;
}

bool ReadSmallFile(const std::string& path, std::string& bytes, std::u16string& reason,
                   std::size_t maxBytes) {
    bytes.clear();
    // A FIFO is refused before anything waits for a writer.
    std::u16string kind;
    const int fd = qv::OpenRegularFileForReading(path, kind);
    if (fd < 0) {
        // A non-empty kind means the path opened as something other than a regular file; otherwise
        // errno holds the reason.
        reason = kind.empty() ? qv::SystemErrorText(errno) : u"not a regular file: " + kind;
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        reason = qv::SystemErrorText(errno);
        close(fd);
        return false;
    }
    // The size from fstat refuses a large file up front: with the default of 16 << 20, anything
    // over 16777216 bytes fails with EFBIG before any read.
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        reason = qv::SystemErrorText(EFBIG);
        close(fd);
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried instead of being treated as a failure.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            reason = qv::SystemErrorText(errno);
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        // Checked again while reading, because the file can grow after fstat.
        if (bytes.size() > maxBytes) {
            reason = qv::SystemErrorText(EFBIG);
            close(fd);
            return false;
        }
    }
    close(fd);
    return true;
}
