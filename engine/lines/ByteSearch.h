// The look through a file's bytes that lets a search pass over the parts that cannot hold its
// text: a needle's bytes found exactly or with ASCII letters in either case, a block at a time.
// Two bytes of the needle (its first and last) are compared over 32 bytes at a step (16 without
// AVX2) and only where both stand is the whole needle compared.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class LByteSearch {
public:
    // foldAscii: ASCII letters match in either case, and every byte above 0x7F is a place too
    // (a character beyond ASCII may fold to one of the needle's letters); in UTF-8 (utf8) only
    // the two characters that fold to ASCII letters are such places: the Kelvin sign (k) and the
    // long s (s), when the needle has that letter.
    // The widest compare the processor has; a narrower one on request (the tests run each).
    enum class Kernel { Widest, Sse2, Scalar };
    LByteSearch(std::string_view needle, bool foldAscii, bool utf8, Kernel kernel = Kernel::Widest);

    // The first place in bytes[0, length) where the needle or one of those characters starts
    // whole; null when there is none or the needle is empty.
    const char* Find(const char* bytes, std::size_t length) const;

    // How many bytes a block must hold past the last start it looks at so that a place
    // starting there is seen whole: consecutive blocks overlap by this much.
    std::size_t Overlap() const { return m_overlap; }

private:
    const char* FindScalar(const char* bytes, std::size_t from, std::size_t length) const;
    const char* FindSse2(const char* bytes, std::size_t length) const;
    const char* FindAvx2(const char* bytes, std::size_t length) const;
    // Whether a place starts at bytes[at] (the needle, or a character that stops the look).
    bool IsPlace(const char* bytes, std::size_t at, std::size_t length) const;
    bool NeedleAt(const char* bytes) const;

    std::string m_needle; // folded: ASCII letters in lower case
    bool m_fold = false;
    bool m_stopAtHigh = false; // every byte above 0x7F
    bool m_kelvin = false;     // E2 84 AA
    bool m_longS = false;      // C5 BF
    std::size_t m_overlap = 0;
    Kernel m_kernel = Kernel::Scalar;
};
