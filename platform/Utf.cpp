/*
 * Converts between UTF-8 and UTF-16 by hand. Decode and Encode each size the output once for the
 * worst case, write through a raw pointer, then shrink to what was written. Both take a
 * compile-time flag. The public text functions pass false, so bad input becomes U+FFFD. The path
 * functions pass true, so each invalid byte survives a round trip as a lone surrogate. ASCII is
 * copied in blocks before any per-character branching.
 */
#include "platform/Utf.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv {

namespace {

// The replacement character, written once for each invalid subpart and for each unpaired surrogate
// that is not a kept byte.
constexpr char16_t kReplacement = 0xFFFD;

// Copies the ASCII run at the start of [p, end) to o, widening 16 bytes at a time; returns
// its length.
inline std::size_t CopyAsciiRun(const unsigned char* p, const unsigned char* end, char16_t* o) {
    const unsigned char* start = p;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // movemask packs the top bit of each of the 16 bytes into an int, so it is nonzero exactly
        // when some byte is 0x80 or above. Its count of trailing zeros is the index of the first
        // such byte: for 'a','b',0xC3,... high has bit 2 set and n is 2.
        const int high = _mm_movemask_epi8(v);
        if (high != 0) {
            const int n = __builtin_ctz(static_cast<unsigned>(high));
            for (int i = 0; i < n; ++i)
                o[i] = p[i];
            return static_cast<std::size_t>(p - start) + static_cast<std::size_t>(n);
        }
        // Interleaving with zero widens each byte to a 16-bit unit, low eight bytes first. The
        // stores stay inside out because Decode reserved one unit per input byte.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(v, zero));
        p += 16;
        o += 16;
    }
#else
    // Without SSE2, eight bytes at a time. A word with any top bit set stops the loop, and the
    // byte loop below finds where the run ends.
    while (end - p >= 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        if (v & 0x8080808080808080ULL)
            break;
        for (int i = 0; i < 8; ++i)
            o[i] = p[i];
        p += 8;
        o += 8;
    }
#endif
    // Finishes a tail shorter than a block, or the part of a block before its first non-ASCII
    // byte.
    while (p < end && *p < 0x80)
        *o++ = *p++;
    return static_cast<std::size_t>(p - start);
}

// An invalid subpart of n bytes at p: one U+FFFD, or (for file names) each byte kept as a lone
// surrogate U+DC80..U+DCFF, so that the name can be encoded back to the same bytes.
template <bool kKeepBytes> inline char16_t* Invalid(const unsigned char* p, std::size_t n, char16_t* o) {
    // Bytes reaching here are always 0x80 or above, since ASCII is taken by CopyAsciiRun and
    // continuation bytes are 0x80..0xBF, so kept units stay within DC80..DCFF.
    if constexpr (kKeepBytes) {
        for (std::size_t i = 0; i < n; ++i)
            *o++ = static_cast<char16_t>(0xDC00 + p[i]);
    } else {
        *o++ = kReplacement;
    }
    return o;
}

// Appends to out without touching what it held; returns the number of units appended.
template <bool kKeepBytes> std::size_t Decode(std::string_view text, std::u16string& out) {
    const std::size_t before = out.size();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    // Never more UTF-16 units than bytes: size once, shrink at the end.
    out.resize(before + text.size());
    char16_t* o = out.data() + before;
    while (p < end) {
        const std::size_t run = CopyAsciiRun(p, end, o);
        o += run;
        p += run;
        if (p >= end)
            break;
        unsigned c = *p;
        // C0 and C1 are excluded because they could only start overlong forms. Example: C3 A9
        // gives (3 << 6) | 0x29 = 0xE9.
        if (c >= 0xC2 && c <= 0xDF) {
            if (end - p >= 2 && (p[1] & 0xC0) == 0x80) {
                *o++ = static_cast<char16_t>(((c & 0x1F) << 6) | (p[1] & 0x3F));
                p += 2;
                continue;
            }
        } else if (c >= 0xE0 && c <= 0xEF) {
            // The second byte's range is narrowed by the lead: after E0 it must be A0..BF (no
            // overlong forms), after ED 80..9F (no surrogates). E2 82 AC gives 0x2000 | 0x80 |
            // 0x2C = 0x20AC.
            unsigned lo = (c == 0xE0) ? 0xA0 : 0x80;
            unsigned hi = (c == 0xED) ? 0x9F : 0xBF;
            if (end - p >= 2 && p[1] >= lo && p[1] <= hi) {
                if (end - p >= 3 && (p[2] & 0xC0) == 0x80) {
                    *o++ = static_cast<char16_t>(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
                    p += 3;
                    continue;
                }
                // A lead and a valid second byte without a third continuation byte form one
                // maximal invalid subpart of two bytes. E2 82 41 yields one U+FFFD, then 'A' on
                // the next pass.
                o = Invalid<kKeepBytes>(p, 2, o);
                p += 2;
                continue;
            }
        } else if (c >= 0xF0 && c <= 0xF4) {
            // After F0 the second byte must be 90..BF (no overlong forms), after F4 80..8F
            // (nothing above U+10FFFF).
            unsigned lo = (c == 0xF0) ? 0x90 : 0x80;
            unsigned hi = (c == 0xF4) ? 0x8F : 0xBF;
            if (end - p >= 2 && p[1] >= lo && p[1] <= hi) {
                if (end - p >= 3 && (p[2] & 0xC0) == 0x80) {
                    if (end - p >= 4 && (p[3] & 0xC0) == 0x80) {
                        std::uint32_t cp =
                            ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
                        // Code points here are U+10000..U+10FFFF and become a surrogate pair. F0
                        // 9F 98 80 gives 0x1F600; minus 0x10000 is 0xF600, so D83D then DE00.
                        cp -= 0x10000;
                        *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
                        *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
                        p += 4;
                        continue;
                    }
                    o = Invalid<kKeepBytes>(p, 3, o);
                    p += 3;
                    continue;
                }
                o = Invalid<kKeepBytes>(p, 2, o);
                p += 2;
                continue;
            }
        }
        // Everything else is a one-byte subpart: a stray continuation byte, C0, C1, F5..FF, or a
        // lead whose second byte is out of range.
        o = Invalid<kKeepBytes>(p, 1, o);
        ++p;
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out.size() - before;
}

template <bool kKeepBytes> std::size_t Encode(std::u16string_view text, std::string& out) {
    const std::size_t before = out.size();
    // Three bytes per unit is the worst case. A BMP unit needs at most three, a surrogate pair
    // needs four for its two units, and a kept byte needs one.
    out.resize(before + text.size() * 3);
    char* o = out.data() + before;
    const char16_t* p = text.data();
    const char16_t* end = p + text.size();
    while (p < end) {
        // Runs of ASCII four units at a time: most markup is ASCII.
        if (end - p >= 4) {
            std::uint64_t units;
            std::memcpy(&units, p, sizeof(units));
            // Each 16-bit unit is masked with FF80, so the test passes only when all four units
            // are below 0x80, whatever the byte order.
            if ((units & 0xFF80FF80FF80FF80u) == 0) {
                o[0] = static_cast<char>(p[0]);
                o[1] = static_cast<char>(p[1]);
                o[2] = static_cast<char>(p[2]);
                o[3] = static_cast<char>(p[3]);
                o += 4;
                p += 4;
                continue;
            }
        }
        std::uint32_t c = *p++;
        if (c < 0x80) {
            *o++ = static_cast<char>(c);
            continue;
        }
        // A high surrogate followed by a low one is combined. D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600, which the code below writes as F0 9F 98 80.
        if (c >= 0xD800 && c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
        } else if (kKeepBytes && c >= 0xDC80 && c <= 0xDCFF) {
            *o++ = static_cast<char>(c - 0xDC00);
            continue;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Any other lone surrogate becomes U+FFFD and is written as three bytes. With
            // kKeepBytes this covers only those outside DC80..DCFF.
            c = kReplacement;
        }
        if (c < 0x800) {
            *o++ = static_cast<char>(0xC0 | (c >> 6));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *o++ = static_cast<char>(0xE0 | (c >> 12));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *o++ = static_cast<char>(0xF0 | (c >> 18));
            *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out.size() - before;
}

} // namespace

std::size_t AppendUtf8ToUtf16(std::string_view text, std::u16string& out) {
    return Decode<false>(text, out);
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    AppendUtf8ToUtf16(text, out);
    return out;
}

std::size_t AppendUtf16ToUtf8(std::u16string_view text, std::string& out) {
    return Encode<false>(text, out);
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    AppendUtf16ToUtf8(text, out);
    return out;
}

// Only these two functions pass true, so the invalid bytes of a name come back unchanged from
// NativeToPath followed by PathToNative.
std::u16string NativeToPath(std::string_view bytes) {
    std::u16string out;
    Decode<true>(bytes, out);
    return out;
}

std::string PathToNative(std::u16string_view path) {
    std::string out;
    Encode<true>(path, out);
    return out;
}

} // namespace qv
