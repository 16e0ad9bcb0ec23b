// A password or key in memory: UTF-8 bytes wiped when the object goes, never copied implicitly.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class LSecretText {
public:
    LSecretText() = default;
    explicit LSecretText(std::string_view utf8) : m_bytes(utf8) {}
    explicit LSecretText(std::u16string_view text);
    ~LSecretText() { Wipe(); }
    LSecretText(const LSecretText& other) : m_bytes(other.m_bytes) {}
    LSecretText& operator=(const LSecretText& other);
    LSecretText(LSecretText&& other) noexcept;
    LSecretText& operator=(LSecretText&& other) noexcept;

    bool empty() const { return m_bytes.empty(); }
    std::size_t size() const { return m_bytes.size(); }
    const char* data() const { return m_bytes.data(); }
    // NUL-terminated, for OpenSSL's password parameters.
    const char* c_str() const { return m_bytes.c_str(); }
    void Wipe();

private:
    std::string m_bytes;
};

// Wipes a text the caller no longer needs (a password typed into a dialog).
void WipeText(std::u16string& text);
