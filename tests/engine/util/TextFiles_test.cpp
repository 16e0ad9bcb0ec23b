/*
 * Checks the text file layer end to end: the table that maps encoding codes to code pages and
 * names, byte sniffing, decoding of byte blocks, and the reader and writer built on them. Decoding
 * is compared with the system iconv program for each code page. Large files are compared with
 * decoding the same bytes in one block, so reading in pieces must not change the result. Refused
 * or failed writes must leave the old file and nothing beside it. Some tests drop privileges or
 * set resource limits so that permission and size errors really happen.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/util/LMemChunkBuffer.h"
#include "engine/util/TextFiles.h"
#include "platform/Utf.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using qv::test::FolderEntries;
using qv::test::ReadFileBytes;
using qv::test::RunUnprivileged;
using qv::test::TempDir;
using qv::test::U16Path;
using qv::test::WriteFileBytes;

namespace {

std::string Bytes(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// Starts the output as "old" so that a decode which failed to replace it would show. Every input
// given here is expected to decode successfully, and the code found is passed back through code.
std::u16string Decode(std::string_view bytes, LTextEncoding& code) {
    std::u16string text = u"old";
    EXPECT_TRUE(DecodeTextBytes(bytes.data(), bytes.size(), code, text));
    return text;
}

// The iconv program's name for each code page, chosen independently of the converter table,
// and one character that only the Windows mapping gives.
struct CodePageCase {
    // code is the encoding under test and iconvName is the same page as iconv names it. doubleByte
    // selects the sample of lead and trail pairs. known holds bytes that must decode to the single
    // character knownChar.
    LTextEncoding code;
    const char* iconvName;
    bool doubleByte;
    std::string known;
    char16_t knownChar;
};

// Built once on first call and returned by reference; it covers codes 2 to 22 and leaves out codes
// 0 and 1.
const std::vector<CodePageCase>& CodePageCases() {
    static const std::vector<CodePageCase> cases = {
        {2, "WINDOWS-31J", true, "\x81\x60", 0xFF5E},   {3, "CP950", true, "\xA3\xE1", 0x20AC},
        {4, "WINDOWS-1250", false, "\x8A", 0x0160},     {5, "WINDOWS-1251", false, "\xC0", 0x0410},
        {6, "WINDOWS-1252", false, "\x80", 0x20AC},     {7, "WINDOWS-1253", false, "\xC1", 0x0391},
        {8, "WINDOWS-1254", false, "\xD0", 0x011E},     {9, "WINDOWS-1255", false, "\xE0", 0x05D0},
        {10, "WINDOWS-1256", false, "\xC7", 0x0627},    {11, "WINDOWS-1257", false, "\xC0", 0x0104},
        {12, "WINDOWS-1258", false, "\xC3", 0x0102},    {13, "ISO_8859-1:1987", false, "\xE9", 0x00E9},
        {14, "ISO_8859-2:1987", false, "\xA1", 0x0104}, {15, "ISO_8859-3:1988", false, "\xA1", 0x0126},
        {16, "ISO_8859-4:1988", false, "\xA2", 0x0138}, {17, "ISO_8859-5:1988", false, "\xB0", 0x0410},
        {18, "ISO_8859-6:1987", false, "\xC7", 0x0627}, {19, "ISO_8859-7:1987", false, "\xC1", 0x0391},
        {20, "ISO_8859-8:1988", false, "\xE0", 0x05D0}, {21, "ISO_8859-9:1989", false, "\xD0", 0x011E},
        {22, "ANSI_X3.4-1968", false, "\x41", u'A'},
    };
    return cases;
}

// One character or pair per line: every byte 0x20..0xFF, or lead bytes with a few trails.
std::string SampleLines(bool doubleByte) {
    std::string s;
    if (!doubleByte) {
        // Single-byte: 224 lines, one for each byte from 0x20 through 0xFF. Each line is two bytes
        // long, so line i starts at byte i * 2.
        for (int b = 0x20; b <= 0xFF; ++b)
            s += {static_cast<char>(b), '\n'};
        return s;
    }
    // Double-byte: 126 lead bytes times 6 trails gives 756 lines of three bytes each.
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail : {0x40, 0x5C, 0x7E, 0xA1, 0xE0, 0xFC})
            s += {static_cast<char>(lead), static_cast<char>(trail), '\n'};
    return s;
}

std::vector<std::u16string> SplitLines(const std::u16string& text) {
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    // Text after the last newline is dropped. Every sample line ends in '\n', so nothing is lost
    // here.
    for (std::size_t nl; (nl = text.find(u'\n', start)) != std::u16string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}

} // namespace

TEST(TextEncodings, TableOfCodesPagesAndNames) {
    const std::uint32_t pages[] = {65001, 1200,  932,   950,   1250,  1251,  1252,  1253,
                                   1254,  1255,  1256,  1257,  1258,  28591, 28592, 28593,
                                   28594, 28595, 28596, 28597, 28598, 28599, 20127};
    // Codes 0 through 22 index pages in order, and the mapping must hold both ways: code 6 gives
    // 1252, and 1252 gives back 6.
    for (int code = 0; code <= 22; ++code) {
        EXPECT_EQ(CodePageFromEncoding(code), pages[code]) << code;
        EXPECT_EQ(EncodingFromCodePage(pages[code]), code) << code;
        EXPECT_FALSE(GetEncodingDisplayName(code).empty()) << code;
    }
    // Codes outside 0..22 have no page (0) and no display name.
    for (int code : {23, 24, -1, 99}) {
        EXPECT_EQ(CodePageFromEncoding(code), 0u);
        EXPECT_TRUE(GetEncodingDisplayName(code).empty());
    }
    // Page 0 and a page outside the table both map to kEncodingDetect.
    EXPECT_EQ(EncodingFromCodePage(0), kEncodingDetect);
    EXPECT_EQ(EncodingFromCodePage(437), kEncodingDetect);
    EXPECT_EQ(GetEncodingDisplayName(2), u"Shift-Jis");
    EXPECT_EQ(GetEncodingDisplayName(22), u"ASCII US");
    EXPECT_EQ(GetEncodingDisplayName(13), u"ISO-8859-1 Western European");

    // Names match regardless of case, with '_' and '-' taken as the same, so "UTF_8" and "utf-8"
    // both give 0. Only listed spellings are known: a trailing space, "UTF8", "latin1",
    // "US-ASCII", "ISO-8859-15" and an empty name all give 24, although "ascii" gives 22.
    const std::pair<std::u16string, LTextEncoding> names[] = {
        {u"utf-8", 0},         {u"UTF_8", 0},        {u"Utf-16", 1},      {u"utf_16", 1},
        {u"SHIFT_JIS", 2},     {u"shift-jis", 2},    {u"big5", 3},        {u"windows-1252", 6},
        {u"WINDOWS-1258", 12}, {u"iso-8859-1", 13},  {u"ISO-8859-9", 21}, {u"ascii", 22},
        {u"US-ASCII", 24},     {u"ISO-8859-15", 24}, {u"UTF-8 ", 24},     {u"", 24},
        {u"latin1", 24},       {u"UTF8", 24},
    };
    for (const auto& [name, code] : names)
        EXPECT_EQ(EncodingFromName(name), code) << qv::U8(name);
}

TEST(TextEncodings, Sniffing) {
    // Each input is paired with the exact value DetectTextEncoding must return. The short inputs
    // show what happens when a pattern would need more bytes than are there, as with "\0<\0",
    // where the '?' would lie past the end.
    const std::pair<std::string, int> cases[] = {
        {"", 0x10},
        {"a", 0x10},
        {"ab", 0x10},
        {"<?", 0x14},
        {std::string("a\0", 2), 0x22},
        {std::string("\0a", 2), 0x22},
        {"\xFF\xFE", 0x10}, // two bytes are never a mark
        {std::string("\xFE\xFF\x00", 3), 0x21},
        {"\xFF\xFE<", 0x23},
        {std::string("\0<\0?", 4), 0x24},
        {std::string("\0<\0", 3), 0x20}, // the '?' would lie beyond the end
        {std::string("\0a\0b", 4), 0x20},
        {std::string("<\0?\0", 4), 0x26},
        {std::string("a\0b\0", 4), 0x22},
        {std::string("\0\0\0", 3), 0x10},
        {"\xEF\xBB\xBF", 0x10}, // a UTF-8 mark needs a byte after it
        {"\xEF\xBB\xBFx", 0x11},
        {"<?xml", 0x14},
        {"\xC3\xA9t\xC3\xA9", 0x10},
    };
    for (const auto& [bytes, flags] : cases)
        EXPECT_EQ(DetectTextEncoding(bytes.data(), bytes.size()), flags) << bytes.size();
    // A null pointer with zero length answers like the empty string.
    EXPECT_EQ(DetectTextEncoding(nullptr, 0), 0x10);
}

TEST(TextEncodings, Decoding) {
    // codeIn is handed to DecodeTextBytes, and codeOut is what must be left in it afterwards. Code
    // 24 comes back as the code the bytes were found to be (0 or 1). Every other code given is
    // kept, including 23 and 99, which have no page.
    struct Case {
        std::string bytes;
        LTextEncoding codeIn, codeOut;
        std::u16string text;
    } cases[] = {
        {"\xEF\xBB\xBF"
         "a",
         24, 0, u"a"},
        {"\xEF\xBB\xBF", 24, 0, u"\uFEFF"},
        {"\xFF\xFE" + Bytes(u"ab\u20ac"), 24, 1, u"ab\u20ac"},
        {"\xFF\xFE", 24, 0, u"\uFFFD\uFFFD"}, // two bytes: 8-bit data
        {Bytes(u"<?xml version='1.0'?>"), 24, 1, u"<?xml version='1.0'?>"},
        // Big-endian: with a mark, or with a zero first byte.
        {std::string("\xFE\xFF\x00<\x20\xAC", 6), 24, 1, u"<\u20ac"},
        {std::string("\x00<\x00?\x00x", 6), 24, 1, u"<?x"},
        {std::string("\xFE\xFF\x00\x41", 4), 1, 1, u"A"},
        // A NUL is a character like any other, in every encoding: the text goes on after it.
        {Bytes(std::u16string(u"a\0b", 3)), 1, 1, std::u16string(u"a\0b", 3)},
        {std::string("a\0b", 3), 0, 0, std::u16string(u"a\0b", 3)},
        {std::string("[1]\0x", 5), 24, 0, std::u16string(u"[1]\0x", 5)},
        {std::string("a\0\x80", 3), 6, 6, std::u16string(u"a\0\u20ac", 3)},
        {std::string("\x82\xA0\0\x82\xA0", 5), 2, 2, std::u16string(u"\u3042\0\u3042", 3)},
        {Bytes(u"ab") + "c", 1, 1, u"ab"}, // odd last byte dropped
        // A given code wins over the sniffer; a UTF-8 mark is still skipped.
        {"\xEF\xBB\xBF\x80", 6, 6, u"\u20ac"},
        {"caf\xC3\xA9", 0, 0, u"caf\u00e9"},
        {"caf\xE9", 0, 0, u"caf\uFFFD"},
        {"caf\xC3\xA9", 13, 13, u"caf\u00c3\u00a9"},
        // No code page: the system's ANSI code page, UTF-8 here.
        {"caf\xC3\xA9", 23, 23, u"caf\u00e9"},
        {"caf\xC3\xA9", 99, 99, u"caf\u00e9"},
        // Bytes a code page does not define become U+FFFD.
        {"a\x81z", 6, 6, u"a\uFFFDz"},
        {"a\xFFz", 22, 22, u"a\uFFFDz"},
        {"\x82\xA0\x82", 2, 2, u"\u3042\uFFFD"}, // cut-off double-byte character
        {"", 24, 0, u""},
    };
    for (const auto& c : cases) {
        LTextEncoding code = c.codeIn;
        EXPECT_EQ(Decode(c.bytes, code), c.text) << c.bytes;
        EXPECT_EQ(code, c.codeOut) << c.bytes;
    }
}

TEST(TextEncodings, CodePagesMatchTheIconvProgram) {
    TempDir dir;
    for (const auto& c : CodePageCases()) {
        SCOPED_TRACE(c.iconvName);
        LTextEncoding code = c.code;
        EXPECT_EQ(Decode(c.known, code), std::u16string(1, c.knownChar));

        const std::string sample = SampleLines(c.doubleByte);
        WriteFileBytes(dir / "in", sample);
        // The -c flag makes iconv drop sequences it cannot convert instead of stopping, and its
        // errors are discarded. The check on std::system only shows that the shell could be
        // started, so the output size is asserted next.
        const std::string command = std::string("iconv -c -f ") + c.iconvName + " -t UTF-16LE " +
                                    (dir / "in").string() + " > " + (dir / "out").string() + " 2>/dev/null";
        ASSERT_NE(std::system(command.c_str()), -1);
        const std::string out = ReadFileBytes(dir / "out");
        ASSERT_GT(out.size(), 0u);
        // iconv wrote UTF-16LE, so the bytes are taken as char16_t units, out.size() / 2 of them.
        const std::vector<std::u16string> expected =
            SplitLines(std::u16string(reinterpret_cast<const char16_t*>(out.data()), out.size() / 2));
        code = c.code;
        const std::vector<std::u16string> ours = SplitLines(Decode(sample, code));
        // Each line ends in '\n' under both converters, so the counts agree unless a line break
        // was lost or added.
        ASSERT_EQ(ours.size(), expected.size());
        // Where iconv skipped an invalid sequence ours holds U+FFFD; every other line matches.
        std::size_t matched = 0;
        std::u16string roundTrip;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            // A line counts as matched only if both agree and it holds no U+FFFD. Where iconv
            // dropped an invalid sequence, our line must instead hold a U+FFFD.
            if (ours[i] == expected[i] && ours[i].find(u'\uFFFD') == std::u16string::npos) {
                ++matched;
                roundTrip += ours[i];
                roundTrip += u'\n';
            } else {
                EXPECT_NE(ours[i].find(u'\uFFFD'), std::u16string::npos) << "line " << i;
            }
        }
        // Floors on matched lines: more than 300 of the 756 pairs, and more than 150 of the 224
        // single bytes. For code 22 the floor is 90, since ASCII defines only 0x20 to 0x7F, which
        // is 96 of the lines.
        EXPECT_GT(matched, c.doubleByte ? 300u : (c.code == 22 ? 90u : 150u));

        // Every character read back from the code page is written back and reads the same.
        const fs::path file = dir / "roundtrip.txt";
        std::u16string error;
        // Only characters that decoded cleanly are in roundTrip, so the write must accept all of
        // them.
        ASSERT_TRUE(WriteTextFile(roundTrip, nullptr, c.code, U16Path(file), error, false)) << qv::U8(error);
        std::u16string text;
        int errorCode = -1;
        code = c.code;
        ASSERT_TRUE(ReadTextFile(U16Path(file), text, error, errorCode, code, 0));
        EXPECT_EQ(text, roundTrip);
        if (!c.doubleByte) {
            // Single-byte pages give back the very bytes that were read.
            std::string valid;
            // Line i's byte and its newline sit at sample offset i * 2, so valid gathers exactly
            // the bytes of the matched lines.
            for (std::size_t i = 0; i < ours.size(); ++i)
                if (ours[i] == expected[i] && ours[i].find(u'\uFFFD') == std::u16string::npos)
                    valid += sample.substr(i * 2, 2);
            EXPECT_EQ(ReadFileBytes(file), valid);
        }
    }
}

TEST(TextFiles, EveryEncodingRoundTrips) {
    TempDir dir;
    // A NUL and the text after it are kept like the rest.
    const std::u16string ascii =
        std::u16string(u"<?xml version=\"1.0\"?>\n<a b=\"c\">text &amp; more</a>\n\0after NUL\n", 62);
    for (LTextEncoding code = 0; code <= 22; ++code) {
        SCOPED_TRACE(code);
        // ascii is built with an explicit length of 62. Without it, the constructor would stop at
        // the embedded NUL and drop "after NUL\n".
        std::u16string text = ascii;
        // Only codes 0 and 1 get these extra characters: accented, euro, CJK, and one outside the
        // BMP that takes a surrogate pair.
        if (code <= 1)
            text += u"\u00e9\u20ac\u65e5\U0001F600";
        const fs::path file = dir / ("file" + std::to_string(code) + ".xml");
        std::u16string error;
        ASSERT_TRUE(WriteTextFile(text, nullptr, code, U16Path(file), error, false)) << qv::U8(error);
        std::u16string read;
        int errorCode = -1;
        LTextEncoding readCode = code;
        ASSERT_TRUE(ReadTextFile(U16Path(file), read, error, errorCode, readCode, 0));
        EXPECT_EQ(errorCode, 0);
        EXPECT_EQ(read, text);
        // Detection finds UTF-16 by its mark and takes the rest as UTF-8 (ASCII here).
        if (code <= 1) {
            readCode = kEncodingDetect;
            ASSERT_TRUE(ReadTextFile(U16Path(file), read, error, errorCode, readCode, 0));
            EXPECT_EQ(readCode, code);
            EXPECT_EQ(read, text);
        }
        // The same bytes again through a buffer, written chunk by chunk.
        LMemChunkBuffer buffer;
        // Chunks of 16 units filled by 5-unit appends do not line up, so the writer must join
        // pieces across chunk boundaries.
        buffer.SetChunkSize(16);
        for (std::size_t i = 0; i < text.size(); i += 5)
            buffer.AppendString(std::u16string_view(text).substr(i, 5));
        const fs::path viaBuffer = dir / ("buffer" + std::to_string(code) + ".xml");
        // When a buffer is given, the text argument must be ignored: the file must equal the one
        // written from text directly.
        ASSERT_TRUE(WriteTextFile(u"ignored", &buffer, code, U16Path(viaBuffer), error, false))
            << qv::U8(error);
        EXPECT_EQ(ReadFileBytes(viaBuffer), ReadFileBytes(file));
    }
}

TEST(TextFiles, Utf16IsWrittenLittleEndianWithItsMark) {
    TempDir dir;
    std::u16string error;
    const fs::path file = dir / "u16.xml";
    ASSERT_TRUE(WriteTextFile(u"<?x\u20ac", nullptr, 1, U16Path(file), error, false));
    EXPECT_EQ(ReadFileBytes(file), "\xFF\xFE" + Bytes(u"<?x\u20ac"));
    const std::string bytes = ReadFileBytes(file);
    // 0x23 is the value the sniffing test gives for "\xFF\xFE<", so the written mark and first
    // character sniff as expected.
    EXPECT_EQ(DetectTextEncoding(bytes.data(), bytes.size()), 0x23);
    // An empty text stays an empty file, which no sniffer misreads.
    ASSERT_TRUE(WriteTextFile(u"", nullptr, 1, U16Path(file), error, false));
    EXPECT_EQ(ReadFileBytes(file), "");
}

TEST(TextFiles, WriteRefusesWhatTheEncodingCannotHold) {
    TempDir dir;
    const fs::path file = dir / "latin1.txt";
    std::u16string error;
    // A file with known content first, so the refused writes below can be shown to leave it
    // untouched.
    ASSERT_TRUE(WriteTextFile(u"old", nullptr, 13, U16Path(file), error, false));

    EXPECT_FALSE(WriteTextFile(u"price: 5\u20ac", nullptr, 13, U16Path(file), error, false));
    // Positions count UTF-16 units from 0: "price: 5" is 8 units, so the euro sign is at position
    // 8.
    EXPECT_EQ(error, u"Character U+20AC at position 8 cannot be written in ISO-8859-1 Western European");
    EXPECT_FALSE(WriteTextFile(u"\U0001F600", nullptr, 22, U16Path(file), error, false));
    // A character outside the BMP is reported by its full code point, at the position of its first
    // unit.
    EXPECT_EQ(error, u"Character U+1F600 at position 0 cannot be written in ASCII US");
    LMemChunkBuffer buffer;
    buffer.AppendString(u"abc").AppendString(u"d\u0416");
    EXPECT_FALSE(WriteTextFile(u"", &buffer, 6, U16Path(file), error, false));
    // Positions run on across buffer pieces: "abc" then "d" make 4 units before U+0416.
    EXPECT_EQ(error, u"Character U+0416 at position 4 cannot be written in Windows-1252 Western European");

    // None of the refusals changed the file or left another entry beside it.
    EXPECT_EQ(ReadFileBytes(file), "old");
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"latin1.txt"});
}

TEST(TextFiles, SurrogatePairSplitBetweenPiecesIsJoined) {
    TempDir dir;
    const std::u16string face = u"\U0001F600";
    LMemChunkBuffer buffer;
    // With a chunk size of 4, the high and low surrogates are appended as separate pieces. The
    // UTF-8 output must be one four-byte sequence.
    buffer.SetChunkSize(4);
    buffer.AppendString(u"a").AppendString(face.substr(0, 1)).AppendString(face.substr(1)).AppendString(u"b");
    std::u16string error;
    const fs::path file = dir / "pair.txt";
    ASSERT_TRUE(WriteTextFile(u"", &buffer, 0, U16Path(file), error, false));
    EXPECT_EQ(ReadFileBytes(file), "a\xF0\x9F\x98\x80"
                                   "b");
}

TEST(TextFiles, WriteErrors) {
    TempDir dir;
    std::u16string error;
    // Codes with no page fail before anything is touched, even with folder creation on, so the
    // folder stays empty.
    for (LTextEncoding code : {23, 24, -1}) {
        EXPECT_FALSE(WriteTextFile(u"x", nullptr, code, U16Path(dir / "x.txt"), error, true));
        EXPECT_EQ(error, u"Unknown encoding");
    }
    EXPECT_TRUE(FolderEntries(dir.path()).empty());

    const fs::path deep = dir / "a" / "b" / "c.txt";
    // With the last argument false, missing folders are not made, and the error names the path and
    // the system message. With true, the same write makes a/b and succeeds.
    EXPECT_FALSE(WriteTextFile(u"x", nullptr, 0, U16Path(deep), error, false));
    EXPECT_EQ(error, u"Error on writing " + U16Path(deep) + u": No such file or directory");
    ASSERT_TRUE(WriteTextFile(u"x", nullptr, 0, U16Path(deep), error, true)) << qv::U8(error);
    EXPECT_EQ(ReadFileBytes(deep), "x");

    WriteFileBytes(dir / "plain", "a file");
    const fs::path underFile = dir / "plain" / "sub" / "x.txt";
    EXPECT_FALSE(WriteTextFile(u"x", nullptr, 0, U16Path(underFile), error, true));
    // Folder creation fails where a path part is a plain file. The error names the folder that
    // could not be made, with a trailing '/'.
    EXPECT_EQ(error, u"Error on creating folder " + U16Path(dir / "plain" / "sub") + u"/");
}

TEST(TextFiles, ReplacingKeepsModeAndLinksAndLeavesNoTempFile) {
    TempDir dir;
    const fs::path file = dir / "kept.txt";
    WriteFileBytes(file, "old");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    fs::create_symlink("kept.txt", dir / "link.txt");
    std::u16string error;
    // Writing through a symlink replaces the target's content while the link stays a link. The
    // checks below show the mode 0640 survived and no temporary file remains.
    ASSERT_TRUE(WriteTextFile(u"new", nullptr, 0, U16Path(dir / "link.txt"), error, false)) << qv::U8(error);
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(ReadFileBytes(file), "new");
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"kept.txt", "link.txt"}));
}

TEST(TextFiles, FailedWriteKeepsTheOldFile) {
    // A file-size limit makes the write fail part way, as a full disk does.
    TempDir dir;
    const fs::path file = dir / "precious.xml";
    WriteFileBytes(file, "<old/>");
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct sigaction ignore = {}, before = {};
    ignore.sa_handler = SIG_IGN;
    // SIGXFSZ is ignored so that going past the limit fails the write with an error instead of
    // ending the process. The 4096-byte limit is far below the 100000 bytes of 'x' written as
    // UTF-8.
    sigaction(SIGXFSZ, &ignore, &before);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::u16string error;
    const bool written = WriteTextFile(std::u16string(100000, u'x'), nullptr, 0, U16Path(file), error, false);
    // Limit and handler are restored before any expectation is checked, so later tests do not run
    // limited.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &before, nullptr);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, u"File too large");
    EXPECT_EQ(ReadFileBytes(file), "<old/>");
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"precious.xml"});
}

// A folder the writer may not change: a file it may not write either keeps its old content and
// the save says why; a file it may write is written in place, nothing added beside it.
TEST(TextFiles, ReadOnlyFolderKeepsTheOldFileOrWritesInPlace) {
    TempDir dir;
    const fs::path folder = dir / "locked";
    const fs::path file = folder / "doc.xml";
    // dir is set to 0755 so the unprivileged process can reach the folder. state is 0777 so that
    // process can write there.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    // The writer's state folder (an in-place write keeps the old content there meanwhile).
    fs::create_directory(dir / "state");
    ASSERT_EQ(chmod((dir / "state").c_str(), 0777), 0);
    const qv::test::ScopedEnv state("XDG_STATE_HOME", (dir / "state").string());
    // 0644 leaves the file read-only for the unprivileged writer, while 0666 lets it write the
    // file in place.
    for (const mode_t mode : {0644, 0666}) {
        const bool writable = mode == 0666;
        // Reopens the folder so the old file can be rewritten, then locks it again before each
        // round.
        chmod(folder.c_str(), 0755);
        WriteFileBytes(file, "<old/>");
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        ASSERT_EQ(chmod(file.c_str(), mode), 0);
        // The lambda returns whether the outcome fits the mode: success when the file is writable,
        // otherwise the permission error naming the file.
        const int status = RunUnprivileged([&] {
            std::u16string error;
            const bool written = WriteTextFile(u"<new/>", nullptr, 0, U16Path(file), error, true);
            return writable
                       ? written
                       : !written && error == u"Error on writing " + U16Path(file) + u": Permission denied";
        });
        EXPECT_EQ(status, 0) << mode;
        EXPECT_EQ(ReadFileBytes(file), writable ? "<new/>" : "<old/>") << mode;
        // In both modes the locked folder holds only doc.xml, with nothing added beside it.
        EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"doc.xml"}) << mode;
    }
    chmod(folder.c_str(), 0755);
}

TEST(TextFiles, ReadErrorsAndLimits) {
    TempDir dir;
    const fs::path file = dir / "ten.txt";
    WriteFileBytes(file, "0123456789");
    // A limit of 0 means no limit, and a limit equal to the size (10) passes, while 9 fails with
    // code 2. A missing path and a folder both give code 3 with the same message. Every failed
    // read leaves the text as "before".
    struct Case {
        fs::path path;
        std::uint32_t limit;
        bool ok;
        int errorCode;
        std::u16string error;
    } cases[] = {
        {file, 10, true, 0, u""},
        {file, 0, true, 0, u""},
        {file, 9, false, 2, u"Size of file exceeds limit."},
        {dir / "missing.txt", 0, false, 3, u"File does not exist: " + U16Path(dir / "missing.txt")},
        {dir.path(), 0, false, 3, u"File does not exist: " + U16Path(dir.path())},
    };
    for (const auto& c : cases) {
        std::u16string text = u"before", error;
        int errorCode = -1;
        LTextEncoding code = kEncodingDetect;
        EXPECT_EQ(ReadTextFile(U16Path(c.path), text, error, errorCode, code, c.limit), c.ok) << c.path;
        EXPECT_EQ(errorCode, c.errorCode) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
        EXPECT_EQ(text, c.ok ? u"0123456789" : u"before") << c.path;
    }

    // Text cannot hold more than 2^31 bytes: refused without reading, limit or not.
    const fs::path huge = dir / "huge.txt";
    WriteFileBytes(huge, "");
    // resize_file makes a sparse file of 0x80000000 bytes (2^31). It is refused with code 2
    // although the limit is 0.
    fs::resize_file(huge, 0x80000000ull);
    std::u16string text, error;
    int errorCode = -1;
    LTextEncoding code = kEncodingDetect;
    EXPECT_FALSE(ReadTextFile(U16Path(huge), text, error, errorCode, code, 0));
    EXPECT_EQ(errorCode, 2);
}

TEST(TextFiles, EmptyFileEmptiesTheText) {
    TempDir dir;
    WriteFileBytes(dir / "empty.txt", "");
    std::u16string text = u"before", error;
    int errorCode = -1;
    LTextEncoding code = kEncodingDetect;
    EXPECT_TRUE(ReadTextFile(U16Path(dir / "empty.txt"), text, error, errorCode, code, 5));
    EXPECT_EQ(errorCode, 0);
    EXPECT_TRUE(text.empty());
    // With no bytes to sniff, the code stays kEncodingDetect and the text is emptied, even under a
    // limit of 5.
    EXPECT_EQ(code, kEncodingDetect);
}

// A regular file whose size reads as 0 may hold bytes (/proc makes them as they are read): read to
// its end, within the limit. A FIFO stays an empty text, read without waiting for a writer.
TEST(TextFiles, AFileOfNoStatedSizeIsReadToItsEnd) {
    std::ifstream in("/proc/version", std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(expected.empty());
    std::u16string text, error;
    int errorCode = -1;
    LTextEncoding code = kEncodingDetect;
    ASSERT_TRUE(ReadTextFile(u"/proc/version", text, error, errorCode, code, 0)) << qv::U8(error);
    EXPECT_EQ(qv::U8(text), expected);
    // The limit of 5 is below the real content, so the read is refused with code 2 even though the
    // stated size is 0.
    EXPECT_FALSE(ReadTextFile(u"/proc/version", text, error, errorCode, code, 5));
    EXPECT_EQ(errorCode, 2);
    EXPECT_EQ(error, u"Size of file exceeds limit.");

    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    text = u"before";
    // The read returns true with an empty text, without blocking on a FIFO that has no writer.
    EXPECT_TRUE(ReadTextFile(U16Path(dir / "fifo"), text, error, errorCode, code, 0));
    EXPECT_TRUE(text.empty());
}

TEST(TextFiles, UnreadableFileIsAnInputError) {
    TempDir dir;
    const fs::path file = dir / "secret.txt";
    WriteFileBytes(file, "secret");
    // dir is opened to 0755 so the unprivileged process reaches the file, whose mode 0 denies
    // reading. A privileged process would not be denied.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(file.c_str(), 0), 0);
    const int status = RunUnprivileged([&] {
        std::u16string text = u"before", error;
        int errorCode = -1;
        LTextEncoding code = kEncodingDetect;
        // Code 1, the bare system message, and the text left as "before".
        return !ReadTextFile(U16Path(file), text, error, errorCode, code, 0) && errorCode == 1 &&
               error == u"Permission denied" && text == u"before";
    });
    EXPECT_EQ(status, 0);
}

TEST(TextFiles, LargeFilesReadAsTheirBytesDecode) {
    // Files above the read piece size are decoded while reading: characters, invalid bytes
    // and marks placed across piece boundaries decode as the whole block does.
    std::string base;
    const char* words[] = {"ascii ", "caf\xC3\xA9 ", "\xE6\x97\xA5\xE6\x9C\xAC ", "\xF0\x9F\x98\x80 ",
                           "bad\xE2\x82 "};
    // Builds just over 3 MiB of text. (i * 7) % 5 visits the five words in the order 0, 2, 4, 1,
    // 3, because 7 and 5 share no factor, so every kind of word recurs throughout.
    for (std::size_t i = 0; base.size() < (3u << 20) + 100; ++i)
        base += words[(i * 7) % 5];
    // Every kind of sequence straddles the first piece boundary somewhere in these variants.
    struct Case {
        const char* name;
        std::string bytes;
        LTextEncoding code;
    };
    std::vector<Case> cases;
    for (std::size_t shift = 0; shift < 4; ++shift) {
        std::string b = base;
        // The 4 + shift bytes replaced match the 4 + shift written, so the length holds. The
        // four-byte sequence always spans (1 << 20) - 2 to (1 << 20) + 1; only the 'z' bytes after
        // it grow.
        b.replace((1u << 20) - 2, 4 + shift, "\xF0\x9F\x98\x80" + std::string(shift, 'z'));
        cases.push_back({"four-byte sequence at the boundary", b, kEncodingDetect});
        std::string c = base;
        // Places a three-byte lead 1 to 4 bytes before the boundary. With shift 0 or 1, the bytes
        // it needs lie past the boundary.
        c[(1u << 20) - 1 - shift] = '\xE6';
        cases.push_back({"cut sequence at the boundary", c, kEncodingDetect});
    }
    cases.push_back({"mark", "\xEF\xBB\xBF" + base, kEncodingDetect});
    cases.push_back(
        {"NUL in the second piece", base.substr(0, 1500000) + '\0' + base.substr(1500000), kEncodingDetect});
    cases.push_back({"cut sequence at the end", base + "\xF0\x9F", kEncodingDetect});
    cases.push_back({"given code page", base, 6});
    // The given code 0 wins over the mark, so "\xFF\xFE" decodes as UTF-8 bytes.
    cases.push_back({"given UTF-8 after a 16-bit mark", "\xFF\xFE" + base, 0});
    cases.push_back({"UTF-16 with its mark", "\xFF\xFE" + Bytes(qv::Utf8ToUtf16(base)), kEncodingDetect});

    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(dir / "big.txt", c.bytes);
        LTextEncoding expectedCode = c.code;
        std::u16string expected;
        // The expected text is the whole block decoded at once. The reader must report the same
        // code and text.
        ASSERT_TRUE(DecodeTextBytes(c.bytes.data(), c.bytes.size(), expectedCode, expected));
        std::u16string text, error;
        int errorCode = -1;
        LTextEncoding code = c.code;
        ASSERT_TRUE(ReadTextFile(U16Path(dir / "big.txt"), text, error, errorCode, code, 0));
        EXPECT_EQ(errorCode, 0);
        EXPECT_EQ(code, expectedCode);
        // Comparing through EXPECT_TRUE keeps the megabyte strings out of the failure message,
        // which shows only their lengths.
        EXPECT_TRUE(text == expected) << "lengths " << text.size() << " " << expected.size();
    }
}

// The first invalid UTF-8 sequence is the maximal subpart that one U+FFFD stands for.
TEST(TextFiles, FindsTheFirstInvalidUtf8Sequence) {
    struct Case {
        std::string bytes;
        bool invalid;
        std::size_t offset, length;
    } cases[] = {
        {"plain ASCII, long enough for the word-wise scan", false, 0, 0},
        {"\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80\xEF\xBF\xBD", false, 0, 0},
        {"0123456789abcdef\x80", true, 16, 1},
        {"a\xC0\xAF", true, 1, 1},        // overlong lead
        {"\xE0\x80\x80", true, 0, 1},     // overlong three-byte form
        {"x\xED\xA0\x80", true, 1, 1},    // a surrogate
        {"\xF4\x90\x80\x80", true, 0, 1}, // beyond U+10FFFF
        {"ab\xE4\xB8", true, 2, 2},       // cut short by the end
        {"\xE4\xB8;", true, 0, 2},        // cut short by another character
        {"\xF0\x9F\x98", true, 0, 3},
        {"\xC3\xA9\xFF", true, 2, 1},
    };
    for (const auto& c : cases) {
        // offset and length start at 99, so a match proves they were set; they are checked only
        // for invalid input. For "ab\xE4\xB8", the cut sequence starts at offset 2, and both bytes
        // form one subpart of length 2.
        std::size_t offset = 99, length = 99;
        EXPECT_EQ(FindInvalidUtf8(c.bytes, offset, length), c.invalid) << c.bytes;
        if (c.invalid) {
            EXPECT_EQ(offset, c.offset) << c.bytes;
            EXPECT_EQ(length, c.length) << c.bytes;
        }
    }
}

// Strict reading refuses bytes that form no character and says where they stand; a U+FFFD
// written as such is read.
TEST(TextFiles, StrictReadingNamesTheFirstInvalidBytes) {
    std::string big;
    // Each line "caf\xC3\xA9 line\n" is 11 bytes. (1 << 20) - 1 is 1048575, exactly 95325 lines,
    // so the prefixes below end on a whole line.
    while (big.size() < (1u << 20) + 10)
        big += "caf\xC3\xA9 line\n";
    // big ends with '\n', so bytes appended after it sit on line bigLines + 1, at column 1.
    const std::size_t bigLines = std::count(big.begin(), big.end(), '\n');
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        std::string message;
    } cases[] = {
        {"valid, with a U+FFFD of its own", "a\xEF\xBF\xBD\n", true, ""},
        {"second line", "{\n  \"\xC3\xA9\xF0\x9F\x98\x80\": \"\xC3\x28\"\n}", false,
         "Invalid UTF-8 byte sequence 0xC3 at line 2, column 10"},
        {"after a byte-order mark", "\xEF\xBB\xBFxy\xFE", false,
         "Invalid UTF-8 byte sequence 0xFE at line 1, column 3"},
        // Past the first read piece, with the sequence cut by the piece boundary.
        {"in a large file", big.substr(0, (1u << 20) - 1) + "\xE4\xB8" + "\xB8x\xE4\xB8", false, ""},
        {"cut at the end of a large file", big + "\xF0\x9F\x98", false,
         "Invalid UTF-8 byte sequence 0xF0 0x9F 0x98 at line " + std::to_string(bigLines + 1) + ", column 1"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(dir / "in.json", c.bytes);
        std::u16string text = u"before", error;
        int errorCode = -1;
        LTextEncoding code = kEncodingDetect;
        LInvalidBytes invalid;
        EXPECT_EQ(ReadTextFileStrict(U16Path(dir / "in.json"), text, error, errorCode, code, 0, &invalid),
                  c.ok);
        if (c.ok) {
            EXPECT_EQ(errorCode, kReadOk);
            // The 'a' comes first, so the file's own U+FFFD is the second unit.
            EXPECT_EQ(text.find(u'\xFFFD'), 1u);
            continue;
        }
        EXPECT_EQ(errorCode, kReadInvalidBytes);
        // On a strict failure the text is emptied rather than kept as "before".
        EXPECT_TRUE(text.empty());
        if (!c.message.empty()) {
            EXPECT_EQ(qv::U8(error), c.message);
        }
        // Wherever the bad bytes lie, offset and bytes must point at the same run of the file.
        EXPECT_EQ(c.bytes.substr(invalid.offset, invalid.bytes.size()), invalid.bytes);
    }
    // The piece boundary case: the first bad byte is the lone 0xB8 after the whole sequence.
    WriteFileBytes(dir / "in.json", big.substr(0, (1u << 20) - 1) + "\xE4\xB8\xB8x\xB8");
    std::u16string text, error;
    int errorCode = -1;
    LTextEncoding code = kEncodingDetect;
    LInvalidBytes invalid;
    EXPECT_FALSE(ReadTextFileStrict(U16Path(dir / "in.json"), text, error, errorCode, code, 0, &invalid));
    // E4 B8 B8 at (1 << 20) - 1 through (1 << 20) + 1 form one valid character across the
    // boundary, and 'x' follows at + 2. So the lone 0xB8 at (1 << 20) + 3 is the first invalid
    // byte.
    EXPECT_EQ(invalid.offset, (1u << 20) + 3);
    EXPECT_EQ(invalid.bytes, "\xB8");
}

TEST(TextFiles, BigEndianFileIsReadAsBigEndian) {
    TempDir dir;
    WriteFileBytes(dir / "be.xml", std::string("\xFE\xFF\x00<\x00?\x00x\x00m\x00l\x20\xAC", 14));
    std::u16string text, error;
    int errorCode = -1;
    LTextEncoding code = kEncodingDetect;
    ASSERT_TRUE(ReadTextFile(U16Path(dir / "be.xml"), text, error, errorCode, code, 0));
    // A file marked FE FF as big-endian reads as code 1, the same code as the little-endian UTF-16
    // files written above.
    EXPECT_EQ(code, 1);
    EXPECT_EQ(text, u"<?xml\u20ac");
}

TEST(TextFiles, CreateFolderTree) {
    TempDir dir;
    const std::u16string root = U16Path(dir.path());
    // An empty path fails, while an existing folder and "/" succeed with nothing to make. A
    // trailing backslash is taken as a separator.
    EXPECT_FALSE(CreateFolderTree(u""));
    EXPECT_TRUE(CreateFolderTree(root));
    EXPECT_TRUE(CreateFolderTree(u"/"));
    EXPECT_TRUE(CreateFolderTree(root + u"/one/two\\"));
    EXPECT_TRUE(fs::is_directory(dir / "one" / "two"));
    // Separators from old settings files.
    EXPECT_TRUE(CreateFolderTree(root + u"\\back\\slash"));
    EXPECT_TRUE(fs::is_directory(dir / "back" / "slash"));
    WriteFileBytes(dir / "file", "x");
    // A path that is a file, or that goes below one, fails.
    EXPECT_FALSE(CreateFolderTree(root + u"/file"));
    EXPECT_FALSE(CreateFolderTree(root + u"/file/below"));
}

TEST(TextFiles, QueryFileSize) {
    TempDir dir;
    WriteFileBytes(dir / "five", "12345");
    std::uint64_t size = 99;
    EXPECT_TRUE(QueryFileSize(U16Path(dir / "five"), size));
    EXPECT_EQ(size, 5u);
    // A missing path, a folder and an empty path all fail; size is checked only after the
    // successful query.
    EXPECT_FALSE(QueryFileSize(U16Path(dir / "none"), size));
    EXPECT_FALSE(QueryFileSize(U16Path(dir.path()), size));
    EXPECT_FALSE(QueryFileSize(u"", size));
}
