#include <gtest/gtest.h>

#include <cstdint>

#include "platform/Utf.h"

using qv::Utf16ToUtf8;
using qv::Utf8ToUtf16;

TEST(Utf, RoundTripsEveryPlane) {
    const std::u16string text = u"a\u00e9\u20ac\U0001F600z";
    EXPECT_EQ(Utf16ToUtf8(text), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
}

TEST(Utf, InvalidInputBecomesReplacementCharacters) {
    struct Case {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"\x80", u"\uFFFD"},                               // lone continuation byte
        {"\xC3", u"\uFFFD"},                               // truncated at the end
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // overlong form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // encoded surrogate
        {"\xE2\x82x", u"\uFFFDx"},                         // truncated inside the text
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.in;
}

TEST(Utf, UnpairedSurrogatesBecomeReplacementCharacters) {
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xDC00), u'x'}), "\xEF\xBF\xBDx");
}

TEST(Utf, LongAsciiRunsAroundMultibyteCharacters) {
    std::string in(1000, 'x');
    in += "\xC3\xA9";
    in += std::string(13, 'y');
    std::u16string out = Utf8ToUtf16(in);
    ASSERT_EQ(out.size(), 1014u);
    EXPECT_EQ(out[1000], u'\u00e9');
    EXPECT_EQ(out.back(), u'y');
}

TEST(Utf, FileNamesKeepTheirBytesThroughUtf16) {
    struct Case {
        std::string bytes;
        std::u16string path;
    } cases[] = {
        {"bad\xFF.xml", u"bad\xDCFF.xml"},
        {"caf\xC3\xA9", u"caf\u00e9"},                 // valid UTF-8 decodes as usual
        {"\xC3", u"\xDCC3"},                           // truncated at the end
        {"\xE2\x82x", u"\xDCE2\xDC82x"},               // truncated inside: every byte kept
        {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},       // encoded surrogate
        {"\xF0\x9F\x98\x80\x80", u"\U0001F600\xDC80"}, // pair, then a stray byte
        {"\xC0\xAF/\xFE", u"\xDCC0\xDCAF/\xDCFE"},     // overlong form
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qv::NativeToPath(c.bytes), c.path) << c.bytes;
        EXPECT_EQ(qv::PathToNative(c.path), c.bytes) << c.bytes;
    }
    // Every byte sequence comes back unchanged.
    std::uint32_t seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        for (int i = 0, n = round % 23; i < n; ++i) {
            seed = seed * 1103515245u + 12345u;
            bytes += static_cast<char>((seed >> 16) & 0xFF);
        }
        ASSERT_EQ(qv::PathToNative(qv::NativeToPath(bytes)), bytes);
    }
    // Surrogates that no decoding produces are not bytes: they stay replacement characters.
    EXPECT_EQ(qv::PathToNative(std::u16string{char16_t(0xDC41), char16_t(0xD800)}),
              "\xEF\xBF\xBD\xEF\xBF\xBD");
    // Text that is no file name still never holds the escapes.
    EXPECT_EQ(Utf16ToUtf8(u"bad\xDCFF"), "bad\xEF\xBF\xBD");
}
