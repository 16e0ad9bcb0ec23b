// The signature-method URIs of the signing command, indexed by key algorithm times 4 plus hash.
#pragma once

#include <array>
#include <string>

enum class LSignatureKeyAlgorithm { RSA = 0, DSA = 1, HMAC = 2 };
enum class LSignatureHash { SHA1 = 0, SHA256 = 1, SHA384 = 2, SHA512 = 3 };

// Filled once at start-up (FillSignatureMethodTable); empty texts before that.
extern std::array<std::u16string, 12> SignatureMethodTable;

void FillSignatureMethodTable();
// The entry of an algorithm and a hash.
const std::u16string& GetSignatureMethod(LSignatureKeyAlgorithm algorithm, LSignatureHash hash);
