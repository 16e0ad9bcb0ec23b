/*
 * Holds the signature-method URIs as UTF-16 texts, converted once from the xsec DSIG constants by
 * FillSignatureMethodTable, which must run before GetSignatureMethod hands out references into the
 * shared table.
 */
#include "app/core/SignatureMethodTable.h"

#include <xsec/dsig/DSIGConstants.hpp>

#include "platform/Utf.h"

std::array<std::u16string, 12> SignatureMethodTable;

void FillSignatureMethodTable() {
    // DSA has no SHA-384 or SHA-512 method: those entries name DSA with SHA-256.
    const char* const uris[12] = {
        URI_ID_RSA_SHA1,  URI_ID_RSA_SHA256,  URI_ID_RSA_SHA384,  URI_ID_RSA_SHA512,
        URI_ID_DSA_SHA1,  URI_ID_DSA_SHA256,  URI_ID_DSA_SHA256,  URI_ID_DSA_SHA256,
        URI_ID_HMAC_SHA1, URI_ID_HMAC_SHA256, URI_ID_HMAC_SHA384, URI_ID_HMAC_SHA512,
    };
    for (std::size_t i = 0; i < SignatureMethodTable.size(); ++i)
        SignatureMethodTable[i] = qv::Utf8ToUtf16(uris[i]);
}

const std::u16string& GetSignatureMethod(LSignatureKeyAlgorithm algorithm, LSignatureHash hash) {
    // Three algorithms times four hashes fill all 12 entries; for example, DSA (1) with SHA-384
    // (2) reads entry 1*4+2 = 6, the DSA SHA-256 URI.
    return SignatureMethodTable[static_cast<std::size_t>(algorithm) * 4 + static_cast<std::size_t>(hash)];
}
