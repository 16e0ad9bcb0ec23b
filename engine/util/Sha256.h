// SHA-256 of bytes, in lower-case hex: the digest that keys what is kept between runs. Our own,
// so that programs started once per file do not map the crypto library for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class LSha256 {
public:
    LSha256();
    void Add(const void* data, std::size_t size);
    void Add(std::string_view bytes) { Add(bytes.data(), bytes.size()); }
    // The digest of everything added; the object is spent afterwards.
    std::string Finish();

    static std::string Of(std::string_view bytes) {
        LSha256 digest;
        digest.Add(bytes);
        return digest.Finish();
    }

private:
    void Block(const unsigned char* block);

    std::uint32_t m_state[8];
    unsigned char m_buffer[64];
    std::size_t m_buffered = 0;
    std::uint64_t m_length = 0;
};
