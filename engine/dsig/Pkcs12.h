// Reading PKCS#12 files: the key, the certificate that goes with it, and whether the key was
// stored without encryption.
#pragma once

#include <string>
#include <string_view>

#include "engine/dsig/LSecretText.h"
#include "engine/dsig/OpenSSLHandles.h"

// True when bytes start like a DER PKCS#12 structure.
bool LooksLikePkcs12(std::string_view bytes);

// Opens PKCS#12 bytes with password (old RC2/3DES files too). key and certificate may come back
// null when the file holds none. False with OpenSSL's reason ("mac verify failure" for a wrong
// password).
bool ParsePkcs12(std::string_view bytes, const LSecretText& password, qv::ossl::PKeyPtr& key,
                 qv::ossl::X509Ptr& certificate, std::u16string& reason);

// True when a key bag of the file is stored in the clear (a keyBag rather than a shrouded one).
// The password opens encrypted contents that may hold it.
bool Pkcs12HasPlainKey(std::string_view bytes, const LSecretText& password);

// Reads a whole file of at most maxBytes; false with the system's reason.
bool ReadSmallFile(const std::string& path, std::string& bytes, std::u16string& reason,
                   std::size_t maxBytes = 16u << 20);
