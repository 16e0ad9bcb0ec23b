#include "engine/lines/ByteSearch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QV_BYTE_SEARCH_X86 1
#endif

namespace {

unsigned char FoldAsciiByte(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

bool IsLowerLetter(unsigned char c) {
    return c >= 'a' && c <= 'z';
}

constexpr char kKelvin[] = "\xE2\x84\xAA";
constexpr char kLongS[] = "\xC5\xBF";

} // namespace

LByteSearch::LByteSearch(std::string_view needle, bool foldAscii, bool utf8, Kernel kernel)
    : m_fold(foldAscii) {
    m_needle.reserve(needle.size());
    for (const char c : needle)
        m_needle += foldAscii ? static_cast<char>(FoldAsciiByte(static_cast<unsigned char>(c))) : c;
    if (foldAscii && !utf8)
        m_stopAtHigh = true;
    if (foldAscii && utf8) {
        // Only these two fold to ASCII letters (to k and s).
        m_kelvin = m_needle.find('k') != std::string::npos;
        m_longS = m_needle.find('s') != std::string::npos;
    }
    std::size_t longest = m_needle.size();
    if (m_kelvin)
        longest = std::max<std::size_t>(longest, 3);
    if (m_longS)
        longest = std::max<std::size_t>(longest, 2);
    m_overlap = longest == 0 ? 0 : longest - 1;
#if QV_BYTE_SEARCH_X86
    if (kernel == Kernel::Widest)
        kernel = __builtin_cpu_supports("avx2") ? Kernel::Widest : Kernel::Sse2;
    m_kernel = kernel;
#endif
}

bool LByteSearch::NeedleAt(const char* bytes) const {
    if (!m_fold)
        return std::memcmp(bytes, m_needle.data(), m_needle.size()) == 0;
    for (std::size_t k = 0; k < m_needle.size(); ++k)
        if (FoldAsciiByte(static_cast<unsigned char>(bytes[k])) != static_cast<unsigned char>(m_needle[k]))
            return false;
    return true;
}

bool LByteSearch::IsPlace(const char* bytes, std::size_t at, std::size_t length) const {
    const auto c = static_cast<unsigned char>(bytes[at]);
    if (m_stopAtHigh && c >= 0x80)
        return true;
    if (m_kelvin && c == 0xE2 && length - at >= 3 && std::memcmp(bytes + at, kKelvin, 3) == 0)
        return true;
    if (m_longS && c == 0xC5 && length - at >= 2 && std::memcmp(bytes + at, kLongS, 2) == 0)
        return true;
    return length - at >= m_needle.size() && NeedleAt(bytes + at);
}

const char* LByteSearch::FindScalar(const char* bytes, std::size_t from, std::size_t length) const {
    for (std::size_t at = from; at < length; ++at)
        if (IsPlace(bytes, at, length))
            return bytes + at;
    return nullptr;
}

const char* LByteSearch::Find(const char* bytes, std::size_t length) const {
    if (m_needle.empty())
        return nullptr;
    switch (m_kernel) {
    case Kernel::Widest:
        return FindAvx2(bytes, length);
    case Kernel::Sse2:
        return FindSse2(bytes, length);
    case Kernel::Scalar:
        break;
    }
    return FindScalar(bytes, 0, length);
}

#if QV_BYTE_SEARCH_X86

// Where a byte of the needle is matched: a lower-case letter without case is matched by the
// byte with bit 5 set (which maps only that letter's two cases onto it), any other byte exactly.
// The block's look goes on while the needle's last byte can still be loaded a whole step on.
// Without one of the two characters that stop the look, its lead byte stands for the other's.

const char* LByteSearch::FindSse2(const char* bytes, std::size_t length) const {
    const std::size_t last = m_needle.size() - 1;
    const auto first = static_cast<unsigned char>(m_needle.front());
    const auto end = static_cast<unsigned char>(m_needle.back());
    const __m128i firstValue = _mm_set1_epi8(static_cast<char>(first));
    const __m128i endValue = _mm_set1_epi8(static_cast<char>(end));
    const __m128i firstBit = _mm_set1_epi8(m_fold && IsLowerLetter(first) ? 0x20 : 0);
    const __m128i endBit = _mm_set1_epi8(m_fold && IsLowerLetter(end) ? 0x20 : 0);
    const __m128i kelvin = _mm_set1_epi8(m_kelvin ? '\xE2' : '\xC5');
    const __m128i longS = _mm_set1_epi8(m_longS ? '\xC5' : '\xE2');
    const bool stops = m_kelvin || m_longS;
    constexpr std::size_t kStep = 32;
    std::size_t at = 0;
    for (; at + last + kStep <= length; at += kStep) {
        std::uint32_t mask = 0;
        for (std::size_t half = 0; half < kStep; half += 16) {
            const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + half));
            const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + half + last));
            __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(head, firstBit), firstValue),
                                         _mm_cmpeq_epi8(_mm_or_si128(tail, endBit), endValue));
            if (stops)
                hits = _mm_or_si128(hits,
                                    _mm_or_si128(_mm_cmpeq_epi8(head, kelvin), _mm_cmpeq_epi8(head, longS)));
            if (m_stopAtHigh)
                hits = _mm_or_si128(hits, head);
            mask |= static_cast<std::uint32_t>(_mm_movemask_epi8(hits)) << half;
        }
        while (mask != 0) {
            const std::size_t place = at + static_cast<std::size_t>(__builtin_ctz(mask));
            if (IsPlace(bytes, place, length))
                return bytes + place;
            mask &= mask - 1;
        }
    }
    return FindScalar(bytes, at, length);
}

__attribute__((target("avx2"))) const char* LByteSearch::FindAvx2(const char* bytes,
                                                                  std::size_t length) const {
    const std::size_t last = m_needle.size() - 1;
    const auto first = static_cast<unsigned char>(m_needle.front());
    const auto end = static_cast<unsigned char>(m_needle.back());
    const __m256i firstValue = _mm256_set1_epi8(static_cast<char>(first));
    const __m256i endValue = _mm256_set1_epi8(static_cast<char>(end));
    const __m256i firstBit = _mm256_set1_epi8(m_fold && IsLowerLetter(first) ? 0x20 : 0);
    const __m256i endBit = _mm256_set1_epi8(m_fold && IsLowerLetter(end) ? 0x20 : 0);
    const __m256i kelvin = _mm256_set1_epi8(m_kelvin ? '\xE2' : '\xC5');
    const __m256i longS = _mm256_set1_epi8(m_longS ? '\xC5' : '\xE2');
    const bool stops = m_kelvin || m_longS;
    constexpr std::size_t kStep = 64;
    std::size_t at = 0;
    for (; at + last + kStep <= length; at += kStep) {
        std::uint64_t mask = 0;
        for (std::size_t half = 0; half < kStep; half += 32) {
            const __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + half));
            const __m256i tail =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + half + last));
            __m256i hits = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(head, firstBit), firstValue),
                                            _mm256_cmpeq_epi8(_mm256_or_si256(tail, endBit), endValue));
            if (stops)
                hits = _mm256_or_si256(
                    hits, _mm256_or_si256(_mm256_cmpeq_epi8(head, kelvin), _mm256_cmpeq_epi8(head, longS)));
            if (m_stopAtHigh)
                hits = _mm256_or_si256(hits, head);
            mask |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hits)))
                    << half;
        }
        while (mask != 0) {
            const std::size_t place = at + static_cast<std::size_t>(__builtin_ctzll(mask));
            if (IsPlace(bytes, place, length))
                return bytes + place;
            mask &= mask - 1;
        }
    }
    return FindScalar(bytes, at, length);
}

#else

const char* LByteSearch::FindSse2(const char* bytes, std::size_t length) const {
    return FindScalar(bytes, 0, length);
}

const char* LByteSearch::FindAvx2(const char* bytes, std::size_t length) const {
    return FindScalar(bytes, 0, length);
}

#endif
