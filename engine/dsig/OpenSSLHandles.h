// Owning handles for OpenSSL objects, and OpenSSL's reason for the last failure as text.
#pragma once

#include <memory>
#include <string>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

namespace qv::ossl {

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct PKeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free_all(b); }
};
struct Pkcs12Free {
    void operator()(PKCS12* p) const { PKCS12_free(p); }
};
struct X509StackFree {
    void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};

using X509Ptr = std::unique_ptr<X509, X509Free>;
using PKeyPtr = std::unique_ptr<EVP_PKEY, PKeyFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, Pkcs12Free>;
using X509StackPtr = std::unique_ptr<STACK_OF(X509), X509StackFree>;

// A new reference to x (null stays null).
X509Ptr Share(X509* x);
PKeyPtr Share(EVP_PKEY* k);

// The reason of the earliest error queued by OpenSSL on this thread ("unknown error" when none
// was queued); the queue is emptied.
std::u16string TakeErrorText();
// Drops whatever OpenSSL queued on this thread.
void ClearErrors();

// PKCS#12 files made by older tools use RC2 and 3DES, which OpenSSL 3 keeps in its legacy
// provider: loads it beside the default one, once per process. False when it is missing (modern
// files still open).
bool LoadLegacyProvider();

} // namespace qv::ossl
