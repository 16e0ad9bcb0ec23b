#include "engine/lines/ByteSearch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

constexpr std::size_t kNone = std::string::npos;
constexpr LByteSearch::Kernel kKernels[] = {LByteSearch::Kernel::Widest, LByteSearch::Kernel::Sse2,
                                            LByteSearch::Kernel::Scalar};

std::size_t FindWith(std::string_view needle, bool fold, bool utf8, const std::string& bytes,
                     LByteSearch::Kernel kernel) {
    const LByteSearch search(needle, fold, utf8, kernel);
    const char* hit = search.Find(bytes.data(), bytes.size());
    return hit ? static_cast<std::size_t>(hit - bytes.data()) : kNone;
}

// The places by their definition, one start after another.
std::size_t Reference(std::string_view needle, bool fold, bool utf8, const std::string& bytes) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    std::string wanted(needle);
    if (fold)
        for (char& c : wanted)
            c = lower(c);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const std::string_view rest(bytes.data() + at, bytes.size() - at);
        if (fold && !utf8 && static_cast<unsigned char>(rest[0]) >= 0x80)
            return at;
        if (fold && utf8 && wanted.find('k') != std::string::npos && rest.substr(0, 3) == "\xE2\x84\xAA")
            return at;
        if (fold && utf8 && wanted.find('s') != std::string::npos && rest.substr(0, 2) == "\xC5\xBF")
            return at;
        if (rest.size() < wanted.size())
            continue;
        bool same = true;
        for (std::size_t k = 0; k < wanted.size() && same; ++k)
            same = (fold ? lower(rest[k]) : rest[k]) == wanted[k];
        if (same)
            return at;
    }
    return kNone;
}

TEST(ByteSearch, FindsTheFirstPlaceInEachMode) {
    const std::string pad(70, '.'); // past a 64-byte step
    const struct {
        const char* needle;
        bool fold, utf8;
        std::string bytes;
        std::size_t found;
    } cases[] = {
        {"needle", false, false, "xxNEEDLExxneedle", 10},
        {"needle", true, false, "xxNEEDLExxneedle", 2},
        {"nEeDlE", true, true, pad + "NeEdLe", 70},
        // Bit 5 folds letters only: { is not [ and ` is not @.
        {"[x", true, true, "{x`X[X", 4},
        {"@", true, true, "`" + pad, kNone},
        // Without case in an 8-bit code page any byte beyond ASCII is a place; in UTF-8 é is none.
        {"needle", true, false, "caf\xC3\xA9 needle", 3},
        {"needle", true, true, "caf\xC3\xA9 needle", 6},
        // The Kelvin sign and the long s, for a needle with k or s only, and only whole.
        {"kiwi", true, true, pad + "\xE2\x84\xAA" + "iwi", 70},
        {"wiwi", true, true, pad + "\xE2\x84\xAA", kNone},
        {"sun", true, true, "a\xC5\xBFun", 1},
        {"k", true, true, pad + "\xE2\x84", kNone},
        {"s", true, true, pad + "\xC5", kNone},
        {"kiwi", false, true, "\xE2\x84\xAA", kNone},
        // The needle's last byte at the very end, and a needle longer than the bytes.
        {"end", true, true, pad + pad + "END", 140},
        {"longer than this", true, true, "longer", kNone},
        {"a", false, false, "", kNone},
        {"", true, true, "abc", kNone},
    };
    for (const LByteSearch::Kernel kernel : kKernels)
        for (const auto& c : cases)
            EXPECT_EQ(FindWith(c.needle, c.fold, c.utf8, c.bytes, kernel), c.found)
                << c.needle << " fold " << c.fold << " utf8 " << c.utf8 << " kernel "
                << static_cast<int>(kernel);
}

// Random bytes over the letters and lead bytes that matter, every mode and kernel against the
// definition: hits at every offset of the compare steps and near the end of the bytes.
TEST(ByteSearch, AgreesWithTheDefinitionOnRandomBytes) {
    const std::string alphabet = std::string("aAbBkKsS{[`@\n") + "\xE2\x84\xAA\xC5\xBF\xC3\xA9";
    std::mt19937 random(20261217);
    const auto pick = [&](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += alphabet[random() % alphabet.size()];
        return text;
    };
    for (int round = 0; round < 3000; ++round) {
        const std::string bytes = pick(random() % 200);
        // Needles mostly of letters, so that they are found now and then.
        std::string needle;
        const std::size_t size = 1 + random() % 4;
        for (std::size_t i = 0; i < size; ++i)
            needle += random() % 4 == 0 ? alphabet[random() % alphabet.size()] : "abks"[random() % 4];
        for (const bool fold : {false, true})
            for (const bool utf8 : {false, true}) {
                const std::size_t expected = Reference(needle, fold, utf8, bytes);
                for (const LByteSearch::Kernel kernel : kKernels)
                    ASSERT_EQ(FindWith(needle, fold, utf8, bytes, kernel), expected)
                        << "needle " << needle << " in " << bytes << " fold " << fold << " utf8 " << utf8
                        << " kernel " << static_cast<int>(kernel);
            }
    }
}

// The overlap lets consecutive blocks see every place whole, the longest of them included.
TEST(ByteSearch, OverlapCoversTheLongestPlace) {
    EXPECT_EQ(LByteSearch("needle", false, false).Overlap(), 5u);
    EXPECT_EQ(LByteSearch("k", true, true).Overlap(), 2u);
    EXPECT_EQ(LByteSearch("s", true, true).Overlap(), 1u);
    EXPECT_EQ(LByteSearch("a", true, true).Overlap(), 0u);
    EXPECT_EQ(LByteSearch("k", false, true).Overlap(), 0u);
}

} // namespace
