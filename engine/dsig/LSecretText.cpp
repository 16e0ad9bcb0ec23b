/*
 * Keeps secret text as UTF-8 bytes and overwrites them with OPENSSL_cleanse whenever they are
 * replaced or moved from; WipeText does the same for a UTF-16 string.
 */
#include "engine/dsig/LSecretText.h"

#include <openssl/crypto.h>

#include "platform/Utf.h"

LSecretText::LSecretText(std::u16string_view text) : m_bytes(qv::Utf16ToUtf8(text)) {}

LSecretText& LSecretText::operator=(const LSecretText& other) {
    if (this != &other) {
        Wipe();
        m_bytes = other.m_bytes;
    }
    return *this;
}

// Copies the bytes instead of taking the buffer, then wipes the source, so the moved-from object
// holds no readable secret.
LSecretText::LSecretText(LSecretText&& other) noexcept : m_bytes(other.m_bytes) {
    other.Wipe();
}

LSecretText& LSecretText::operator=(LSecretText&& other) noexcept {
    if (this != &other) {
        Wipe();
        m_bytes = other.m_bytes;
        other.Wipe();
    }
    return *this;
}

void LSecretText::Wipe() {
    // The whole capacity: earlier, longer contents may still sit past the end.
    m_bytes.resize(m_bytes.capacity());
    if (!m_bytes.empty())
        OPENSSL_cleanse(m_bytes.data(), m_bytes.size());
    m_bytes.clear();
}

void WipeText(std::u16string& text) {
    // Covers the whole capacity, as in LSecretText::Wipe; the cleanse length is counted in bytes,
    // two per char16_t.
    text.resize(text.capacity());
    if (!text.empty())
        OPENSSL_cleanse(text.data(), text.size() * sizeof(char16_t));
    text.clear();
}
