/*
 * Finds the first place in a block of bytes where a needle starts, exactly or with ASCII case
 * folded, or where a character stands that might fold to one of its letters. The constructor folds
 * the needle, decides which high bytes count as places, works out how far consecutive blocks must
 * overlap, and picks a kernel. Find dispatches to an AVX2, SSE2 or scalar search. The vector
 * searches come from one included template, built once for each Lanes width, and confirm their
 * candidates through IsPlace. The scalar search goes on from wherever the block search stopped.
 */
#include "engine/lines/ByteSearch.h"

#include <algorithm>
#include <bit>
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
    // Without UTF-8, any high byte may start a character that folds to an ASCII letter, so each
    // such byte is reported as a place for the caller to examine.
    if (foldAscii && !utf8)
        m_stopAtHigh = true;
    if (foldAscii && utf8) {
        // Only these two fold to ASCII letters (to k and s).
        m_kelvin = m_needle.find('k') != std::string::npos;
        m_longS = m_needle.find('s') != std::string::npos;
    }
    // Overlap is one less than the longest place. For the needle "ok" with the Kelvin sign,
    // longest is max(2, 3) = 3 and the overlap is 2, so a place starting in a block's last two
    // bytes is still read whole.
    std::size_t longest = m_needle.size();
    if (m_kelvin)
        longest = std::max<std::size_t>(longest, 3);
    if (m_longS)
        longest = std::max<std::size_t>(longest, 2);
    m_overlap = longest == 0 ? 0 : longest - 1;
#if QV_BYTE_SEARCH_X86
    // Widest becomes AVX2 only when the processor reports AVX2 at run time, otherwise SSE2. On
    // other processors m_kernel keeps Scalar and the argument is unused.
    if (kernel == Kernel::Widest)
        kernel = __builtin_cpu_supports("avx2") ? Kernel::Widest : Kernel::Sse2;
    m_kernel = kernel;
#endif
}

bool LByteSearch::NeedleAt(const char* bytes) const {
    // Callers check that at least m_needle.size() bytes remain, so both compares stay within the
    // block.
    if (!m_fold)
        return std::memcmp(bytes, m_needle.data(), m_needle.size()) == 0;
    for (std::size_t k = 0; k < m_needle.size(); ++k)
        if (FoldAsciiByte(static_cast<unsigned char>(bytes[k])) != static_cast<unsigned char>(m_needle[k]))
            return false;
    return true;
}

bool LByteSearch::IsPlace(const char* bytes, std::size_t at, std::size_t length) const {
    const auto c = static_cast<unsigned char>(bytes[at]);
    // The high-byte and special-character tests come before the needle compare. Each has its own
    // remaining-length test so that memcmp never reads past length.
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
    // An empty needle has no place, and BlockNeedleOf reads the needle's front and back.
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

namespace {

// What the block look compares: the needle's first and last bytes, whether each is a letter
// matched in either case, and the characters that stop the look.
struct BlockNeedle {
    unsigned char first;
    unsigned char end;
    bool foldFirst;
    bool foldEnd;
    bool kelvin;
    bool longS;
    bool stopAtHigh;
    std::size_t last; // the last byte's offset
};

// A first or last byte is compared in either case only in folding mode and only when it is a
// lower-case ASCII letter. Digits and punctuation are compared exactly.
BlockNeedle BlockNeedleOf(const std::string& needle, bool fold, bool kelvin, bool longS, bool stopAtHigh) {
    const auto first = static_cast<unsigned char>(needle.front());
    const auto end = static_cast<unsigned char>(needle.back());
    return {first,
            end,
            fold && IsLowerLetter(first),
            fold && IsLowerLetter(end),
            kelvin,
            longS,
            stopAtHigh,
            needle.size() - 1};
}

namespace sse2 {
// The SSE2 operations the included block search is written against. Bits yields one bit per byte
// lane, 16 bits in all.
struct Lanes {
    using Vector = __m128i;
    using Mask = std::uint32_t;
    static constexpr std::size_t kWidth = 16;
    static Vector Splat(char c) { return _mm_set1_epi8(c); }
    static Vector Load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
    static Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
    static Vector And(Vector a, Vector b) { return _mm_and_si128(a, b); }
    static Vector Equal(Vector a, Vector b) { return _mm_cmpeq_epi8(a, b); }
    static Mask Bits(Vector a) { return static_cast<Mask>(_mm_movemask_epi8(a)); }
};
#include "engine/lines/ByteSearchBlocks.inc"
} // namespace sse2

#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {
struct Lanes {
    using Vector = __m256i;
    using Mask = std::uint64_t;
    static constexpr std::size_t kWidth = 32;
    static Vector Splat(char c) { return _mm256_set1_epi8(c); }
    static Vector Load(const char* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }
    static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
    static Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
    static Vector Equal(Vector a, Vector b) { return _mm256_cmpeq_epi8(a, b); }
    // The movemask result is widened through uint32_t so that a set lane 31, the int's sign bit,
    // does not fill the mask's upper 32 bits.
    static Mask Bits(Vector a) {
        return static_cast<Mask>(static_cast<std::uint32_t>(_mm256_movemask_epi8(a)));
    }
};
#include "engine/lines/ByteSearchBlocks.inc"
} // namespace avx2
#pragma GCC pop_options

} // namespace

// FindBlocks is given at by reference. The scalar search resumes from whatever offset it leaves
// there, so the bytes the blocks did not cover are still searched.
const char* LByteSearch::FindSse2(const char* bytes, std::size_t length) const {
    std::size_t at = 0;
    if (const char* found =
            sse2::FindBlocks(BlockNeedleOf(m_needle, m_fold, m_kelvin, m_longS, m_stopAtHigh), bytes, length,
                             at, [&](std::size_t place) { return IsPlace(bytes, place, length); }))
        return found;
    return FindScalar(bytes, at, length);
}

// Only this function is compiled for AVX2. The constructor chooses it only after finding AVX2 at
// run time.
__attribute__((target("avx2"))) const char* LByteSearch::FindAvx2(const char* bytes,
                                                                  std::size_t length) const {
    std::size_t at = 0;
    if (const char* found =
            avx2::FindBlocks(BlockNeedleOf(m_needle, m_fold, m_kelvin, m_longS, m_stopAtHigh), bytes, length,
                             at, [&](std::size_t place) { return IsPlace(bytes, place, length); }))
        return found;
    return FindScalar(bytes, at, length);
}

#else

// Off x86 both vector entry points fall back to the scalar search.
const char* LByteSearch::FindSse2(const char* bytes, std::size_t length) const {
    return FindScalar(bytes, 0, length);
}

const char* LByteSearch::FindAvx2(const char* bytes, std::size_t length) const {
    return FindScalar(bytes, 0, length);
}

#endif
