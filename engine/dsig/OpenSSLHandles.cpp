#include "engine/dsig/OpenSSLHandles.h"

#include <mutex>

#include <openssl/err.h>
#include <openssl/provider.h>

#include "platform/Utf.h"

namespace qv::ossl {

X509Ptr Share(X509* x) {
    if (x)
        X509_up_ref(x);
    return X509Ptr(x);
}

PKeyPtr Share(EVP_PKEY* k) {
    if (k)
        EVP_PKEY_up_ref(k);
    return PKeyPtr(k);
}

std::u16string TakeErrorText() {
    const unsigned long code = ERR_get_error();
    ClearErrors();
    if (code == 0)
        return u"unknown error";
    const char* reason = ERR_reason_error_string(code);
    if (reason)
        return Utf8ToUtf16(reason);
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    return Utf8ToUtf16(buffer);
}

void ClearErrors() {
    ERR_clear_error();
}

bool LoadLegacyProvider() {
    // Held for the process's life: kept here, they stay reachable (the library's own records
    // of them form a cycle that the leak checker would report).
    [[maybe_unused]] static OSSL_PROVIDER* defaultProvider = nullptr;
    static OSSL_PROVIDER* legacyProvider = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        // Loading any provider by hand stops the default one from loading by itself.
        defaultProvider = OSSL_PROVIDER_load(nullptr, "default");
        legacyProvider = OSSL_PROVIDER_load(nullptr, "legacy");
        ERR_clear_error();
    });
    return legacyProvider != nullptr;
}

} // namespace qv::ossl
