/*
 * Reads text files into UTF-16 and writes UTF-16 out in one of the encodings of a fixed table,
 * sniffing byte-order marks and 16-bit patterns when no encoding is asked for. UTF-8 and UTF-16
 * are converted directly; every other code page goes through glibc iconv, with the table naming
 * each one's converter. ReadTextFile checks the size first, then either streams UTF-8 in 1 MiB
 * pieces or reads the whole file into one block; ReadTextFileStrict reads the file a second time
 * only when the decoded text holds U+FFFD. WriteTextFile encodes all of the text (or each chunk of
 * a buffer) and writes it through an atomic file that is committed last.
 */
#include "engine/util/TextFiles.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/util/LMemChunkBuffer.h"
#include "platform/AsciiText.h"
#include "platform/AtomicFile.h"
#include "platform/HugePages.h"
#include "platform/SystemError.h"
#include "platform/Utf.h"

namespace {

// One row per supported encoding: the program's code, the code page it maps to, the name shown to
// users, and up to two names EncodingFromName accepts, with nullptr where only one exists.
struct EncodingInfo {
    LTextEncoding code;
    std::uint32_t codePage;
    const char16_t* displayName;
    const char16_t* names[2];
    // The glibc iconv converter that gives the code page's own mapping (CP932 and CP950 are
    // the Windows variants of Shift-JIS and Big5, not the JIS / ETEN standards).
    const char* converter;
};

// The finders scan this table in order and return the first match, so a code or code page listed
// twice would make the later row unreachable; one not listed gives null. UTF-16 big-endian has no
// row, which is why the functions below test kCodePageUtf16BE by name.
constexpr EncodingInfo kEncodings[] = {
    {0, 65001, u"UTF-8", {u"UTF-8", u"UTF_8"}, "UTF-8"},
    {1, 1200, u"UTF-16", {u"UTF-16", u"UTF_16"}, "UTF-16LE"},
    {2, 932, u"Shift-Jis", {u"Shift-Jis", u"Shift_Jis"}, "CP932"},
    {3, 950, u"Big5", {u"Big5", nullptr}, "CP950"},
    {4, 1250, u"Windows-1250 Central European", {u"Windows-1250", nullptr}, "CP1250"},
    {5, 1251, u"Windows-1251 Cyrillic", {u"Windows-1251", nullptr}, "CP1251"},
    {6, 1252, u"Windows-1252 Western European", {u"Windows-1252", nullptr}, "CP1252"},
    {7, 1253, u"Windows-1253 Greek", {u"Windows-1253", nullptr}, "CP1253"},
    {8, 1254, u"Windows-1254 Turkish", {u"Windows-1254", nullptr}, "CP1254"},
    {9, 1255, u"Windows-1255 Hebrew", {u"Windows-1255", nullptr}, "CP1255"},
    {10, 1256, u"Windows-1256 Arabic", {u"Windows-1256", nullptr}, "CP1256"},
    {11, 1257, u"Windows-1257 Baltic", {u"Windows-1257", nullptr}, "CP1257"},
    {12, 1258, u"Windows-1258 Vietnamese", {u"Windows-1258", nullptr}, "CP1258"},
    {13, 28591, u"ISO-8859-1 Western European", {u"ISO-8859-1", nullptr}, "ISO-8859-1"},
    {14, 28592, u"ISO-8859-2 Central European", {u"ISO-8859-2", nullptr}, "ISO-8859-2"},
    {15, 28593, u"ISO-8859-3 Latin 3", {u"ISO-8859-3", nullptr}, "ISO-8859-3"},
    {16, 28594, u"ISO-8859-4 Baltic", {u"ISO-8859-4", nullptr}, "ISO-8859-4"},
    {17, 28595, u"ISO-8859-5 Cyrillic", {u"ISO-8859-5", nullptr}, "ISO-8859-5"},
    {18, 28596, u"ISO-8859-6 Arabic", {u"ISO-8859-6", nullptr}, "ISO-8859-6"},
    {19, 28597, u"ISO-8859-7 Greek", {u"ISO-8859-7", nullptr}, "ISO-8859-7"},
    {20, 28598, u"ISO-8859-8 Hebrew", {u"ISO-8859-8", nullptr}, "ISO-8859-8"},
    {21, 28599, u"ISO-8859-9 Turkish", {u"ISO-8859-9", nullptr}, "ISO-8859-9"},
    {22, 20127, u"ASCII US", {u"ASCII", nullptr}, "ASCII"},
};

// Written in place of bytes that decode to nothing and of half a UTF-16 unit at the end of
// odd-length data.
constexpr char16_t kReplacement = 0xFFFD;

// iconv's name for the program's in-memory text.
constexpr const char* kNativeUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// The index of the first surrogate that is not half of a pair; npos when there is none.
std::size_t FindLoneSurrogate(std::u16string_view text) {
    // A high surrogate followed by a low one is stepped over as a pair; any other surrogate is
    // lone, including a high one as the last unit and a low one with no high before it. For the
    // units D800 0041 the result is 0.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            ++i;
        else if (c >= 0xD800 && c <= 0xDFFF)
            return i;
    }
    return std::u16string_view::npos;
}

const EncodingInfo* FindByCode(LTextEncoding code) {
    for (const auto& e : kEncodings)
        if (e.code == code)
            return &e;
    return nullptr;
}

const EncodingInfo* FindByCodePage(std::uint32_t codePage) {
    for (const auto& e : kEncodings)
        if (e.codePage == codePage)
            return &e;
    return nullptr;
}

// Paths from old settings files may use '\' as the separator.
std::string NativePath(std::u16string_view path) {
    std::string out = qv::PathToNative(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// Owns one iconv descriptor and closes it when the object goes out of scope; iconv_open reports
// failure as (iconv_t)-1, which ok() tests, so a failed open is never closed.
class Iconv {
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok())
            iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

// Code-page bytes to UTF-16; a byte that starts no valid sequence becomes U+FFFD, as the
// Windows converter does without flags. With badOffset, such a byte instead ends the decoding
// with false and its offset.
bool CodePageToUtf16(const char* converter, const char* bytes, std::size_t length, std::u16string& text,
                     std::size_t* badOffset = nullptr) {
    // Converts into the program's native-endian UTF-16, so the units can be stored straight into
    // the string.
    Iconv cd(kNativeUtf16, converter);
    if (!cd.ok())
        return false;
    // No single- or double-byte code page gives more units than bytes; E2BIG grows it anyway.
    text.reserve(length + 16);
    // The advice covers the capacity just reserved, before resize fills it with zeros.
    qv::AdviseHugePages(text.data(), text.capacity() * sizeof(char16_t));
    text.resize(length + 16);
    // iconv takes a non-const input pointer but only advances it over the bytes it has read.
    char* in = const_cast<char*>(bytes);
    std::size_t inLeft = length;
    std::size_t written = 0;
    bool flushing = false;
    // Each pass converts into the free part of text; once the input is used up, one more call with
    // null input flushes the converter's shift state, and a success while flushing ends the loop.
    for (;;) {
        char* out = reinterpret_cast<char*>(text.data() + written);
        std::size_t outLeft = (text.size() - written) * sizeof(char16_t);
        const std::size_t before = outLeft;
        std::size_t r = flushing ? iconv(cd.get(), nullptr, nullptr, &out, &outLeft)
                                 : iconv(cd.get(), &in, &inLeft, &out, &outLeft);
        // iconv counts output in bytes; dividing by the unit size turns what this pass produced
        // into UTF-16 units.
        written += (before - outLeft) / sizeof(char16_t);
        if (r != static_cast<std::size_t>(-1)) {
            if (flushing)
                break;
            flushing = true;
            continue;
        }
        // The output ran out: text is grown to twice its size plus 16 and the call resumes where
        // in and inLeft stopped, without losing the units already written.
        if (errno == E2BIG) {
            text.resize(text.size() * 2 + 16);
            continue;
        }
        // EILSEQ, or EINVAL for a sequence cut off at the end.
        if (badOffset) {
            *badOffset = static_cast<std::size_t>(in - bytes);
            text.clear();
            return false;
        }
        // Makes room for the replacement unit when the output is exactly full.
        if (written == text.size())
            text.resize(text.size() * 2 + 16);
        text[written++] = kReplacement;
        // A sequence cut off by the end, or no input left, ends decoding with that one replacement
        // and goes on to the flush; otherwise only the byte at fault is skipped and decoding
        // resumes at the next one. In a code page where FF starts no sequence, bytes 41 FF 42 give
        // A, U+FFFD, B.
        if (errno == EINVAL || inLeft == 0) {
            inLeft = 0;
            flushing = true;
            continue;
        }
        ++in;
        --inLeft;
    }
    // Drops the unused slack left by the reservations and doublings.
    text.resize(written);
    return true;
}

// UTF-16 to a code page. A character the code page cannot hold fails the conversion (with
// its position) rather than being written as '?'.
bool Utf16ToCodePage(const EncodingInfo& enc, std::u16string_view text, std::string& out,
                     std::u16string& errorText, std::uint64_t position) {
    // Opposite direction to CodePageToUtf16: from native UTF-16 into the row's converter; a
    // converter glibc does not know fails with "Unknown encoding".
    Iconv cd(enc.converter, kNativeUtf16);
    if (!cd.ok()) {
        errorText = u"Unknown encoding";
        return false;
    }
    const std::size_t start = out.size();
    // Appends after what out already holds: room for two bytes per unit plus 16, grown by doubling
    // on E2BIG as in the decoder.
    out.resize(start + text.size() * 2 + 16);
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
    std::size_t inLeft = text.size() * sizeof(char16_t);
    std::size_t written = start;
    bool flushing = false;
    for (;;) {
        char* o = out.data() + written;
        std::size_t outLeft = out.size() - written;
        const std::size_t before = outLeft;
        std::size_t r = flushing ? iconv(cd.get(), nullptr, nullptr, &o, &outLeft)
                                 : iconv(cd.get(), &in, &inLeft, &o, &outLeft);
        written += before - outLeft;
        if (r != static_cast<std::size_t>(-1)) {
            if (flushing)
                break;
            flushing = true;
            continue;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2 + 16);
            continue;
        }
        // inLeft still counts the unit iconv refused, so index is its place in text; a pair is
        // joined into one code point for the message. Units D83D DE00 at index 3 give 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, reported as U+1F600.
        const std::size_t index = text.size() - inLeft / sizeof(char16_t);
        // A failure during the flush leaves inLeft at 0, so index equals the size and 0 is shown.
        char32_t c = index < text.size() ? text[index] : 0;
        if (c >= 0xD800 && c <= 0xDBFF && index + 1 < text.size() && text[index + 1] >= 0xDC00 &&
            text[index + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[index + 1] - 0xDC00);
        char hex[16];
        std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
        // position is where this piece of text starts in the whole output, so chunked writes
        // report places in the full text rather than in the chunk.
        errorText = u"Character " + qv::Utf8ToUtf16(hex) + u" at position " +
                    qv::Utf8ToUtf16(std::to_string(position + index)) + u" cannot be written in " +
                    enc.displayName;
        // Everything this call appended is dropped, so out is back to what the caller passed in.
        out.resize(start);
        return false;
    }
    out.resize(written);
    return true;
}

// Appends the bytes of UTF-16 text in the code page; errorText on failure.
bool EncodeText(const EncodingInfo& enc, std::u16string_view text, std::string& out,
                std::u16string& errorText, std::uint64_t position) {
    if (text.empty())
        return true;
    // UTF-16 is written little-endian byte by byte whatever the host order, with no check for
    // surrogates; a byte-order mark is up to the caller.
    if (enc.codePage == kCodePageUtf16LE) {
        const std::size_t at = out.size();
        out.resize(at + text.size() * sizeof(char16_t));
        char* o = out.data() + at;
        for (char16_t c : text) {
            *o++ = static_cast<char>(c & 0xFF);
            *o++ = static_cast<char>(c >> 8);
        }
        return true;
    }
    // UTF-8 goes through the platform helper; every other code page needs an iconv converter.
    if (enc.codePage == kCodePageUtf8) {
        qv::AppendUtf16ToUtf8(text, out);
        return true;
    }
    return Utf16ToCodePage(enc, text, out, errorText, position);
}

// Bytes at the end of a UTF-8 piece that start a sequence the piece does not hold whole: they
// are decoded with the next piece, so that pieces decode exactly as the whole would.
std::size_t IncompleteTail(const unsigned char* data, std::size_t length) {
    // Looks back at most three bytes: an ASCII byte ends the search with 0, continuation bytes are
    // passed over, and the first lead byte decides. For a piece ending E2 82, back 1 is a
    // continuation byte and back 2 is E2, which needs 3 bytes; 3 > 2, so 2 bytes are held back. A
    // sequence already whole, or an invalid lead counted as needing 1, holds back nothing.
    for (std::size_t back = 1; back <= 3 && back <= length; ++back) {
        const unsigned char c = data[length - back];
        if (c < 0x80)
            return 0;
        if (c < 0xC0)
            continue;
        const std::size_t need = c >= 0xF0 ? (c <= 0xF4 ? 4 : 1) : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 1;
        return need > back ? back : 0;
    }
    return 0;
}

// Reads size bytes (fewer when the file shrank meanwhile; never more) and decodes them as
// DecodeTextBytes does. UTF-8, the common case, is decoded piece by piece while reading, so
// that the input never needs a block of its own. Returns 0 or an errno value.
int ReadAndDecode(int fd, std::size_t size, LTextEncoding& code, std::u16string& text) {
    // The file is read once from start to end, so the kernel may read ahead.
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    constexpr std::size_t kPiece = 1u << 20;
    // The 4 spare bytes hold the up to 3 bytes held back from one piece in front of the next
    // full-size read.
    std::vector<char> piece(std::min(size, kPiece) + 4);
    ssize_t first = ReadFully(fd, piece.data(), std::min(size, kPiece));
    if (first < 0)
        return errno;
    std::size_t got = static_cast<std::size_t>(first);
    // Only the first piece is sniffed: with kEncodingDetect a 16-bit pattern picks UTF-16LE and
    // anything else UTF-8.
    const int sniff = DetectTextEncoding(piece.data(), got);
    const bool wide = (sniff & kSniff16Bit) != 0;
    const std::uint32_t codePage =
        code == kEncodingDetect ? (wide ? kCodePageUtf16LE : kCodePageUtf8) : CodePageFromEncoding(code);
    // Streaming is used only for UTF-8 (or code 0, decoded as UTF-8 like in DecodeTextBytes) when
    // the file needs more than one read; a file that fits in the first piece goes to the block
    // path below.
    if ((codePage == kCodePageUtf8 || codePage == 0) && got < size) {
        if (code == kEncodingDetect)
            code = kEncodingUtf8;
        // A byte-order mark can only be at the start of the first piece: 2 bytes when the data
        // sniffed as 16-bit, 3 otherwise.
        std::size_t start = (sniff & kSniffBom) ? (wide ? 2 : 3) : 0;
        text.reserve(size - start);
        qv::AdviseHugePages(text.data(), (size - start) * sizeof(char16_t));
        std::size_t filled = got;
        std::size_t total = got;
        for (;;) {
            const auto* b = reinterpret_cast<const unsigned char*>(piece.data());
            const bool last = total >= size;
            const std::size_t usable = filled - start;
            // The last piece is decoded whole, so a sequence cut by the end of the file is decoded
            // as invalid, exactly as decoding the whole file at once would.
            const std::size_t tail = last ? 0 : IncompleteTail(b + start, usable);
            qv::AppendUtf8ToUtf16(std::string_view(piece.data() + start, usable - tail), text);
            if (last)
                return 0;
            // The held-back bytes move to the front and the next read lands right after them;
            // later pieces have no mark to skip.
            std::memmove(piece.data(), piece.data() + filled - tail, tail);
            start = 0;
            const ssize_t n = ReadFully(fd, piece.data() + tail, std::min(size - total, kPiece));
            if (n < 0)
                return errno;
            filled = tail + static_cast<std::size_t>(n);
            total += static_cast<std::size_t>(n);
            // A read of 0 bytes means the file shrank: total is forced to size so the next pass
            // decodes what is left as the last piece and returns.
            if (n == 0)
                total = size;
        }
    }
    // Other encodings: the whole file in one block, then decoded.
    std::unique_ptr<char, decltype(&std::free)> block(static_cast<char*>(std::malloc(size)), &std::free);
    if (!block)
        return ENOMEM;
    qv::AdviseHugePages(block.get(), size);
    // The first piece is not read again: its bytes are copied in and the rest of the file is read
    // after them; a short read leaves got below size and only the bytes read are decoded.
    std::memcpy(block.get(), piece.data(), got);
    if (got < size) {
        const ssize_t n = ReadFully(fd, block.get() + got, size - got);
        if (n < 0)
            return errno;
        got += static_cast<std::size_t>(n);
    }
    // DecodeTextBytes sniffs again from the block's start, strips a mark it finds and sets code
    // when it was kEncodingDetect.
    DecodeTextBytes(block.get(), got, code, text);
    return 0;
}

} // namespace

// Loops over read until length bytes arrive or the file ends, retrying on EINTR. Returns the count
// read, which is below length only at end of file, or -1 with errno from the failing read even
// when some bytes had already arrived.
ssize_t ReadFully(int fd, char* data, std::size_t length) {
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = read(fd, data + got, length - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

std::uint32_t CodePageFromEncoding(LTextEncoding code) {
    const EncodingInfo* e = FindByCode(code);
    // 0 stands for a code the table does not hold, kEncodingDetect included.
    return e ? e->codePage : 0;
}

LTextEncoding EncodingFromCodePage(std::uint32_t codePage) {
    const EncodingInfo* e = FindByCodePage(codePage);
    return e ? e->code : kEncodingDetect;
}

std::u16string GetEncodingDisplayName(LTextEncoding code) {
    const EncodingInfo* e = FindByCode(code);
    return e ? std::u16string(e->displayName) : std::u16string();
}

// Compares against both accepted names, ignoring ASCII case, so "shift_jis" and "SHIFT-JIS" give
// the same code; a name matching no row gives kEncodingDetect.
LTextEncoding EncodingFromName(std::u16string_view name) {
    for (const auto& e : kEncodings)
        for (const char16_t* accepted : e.names)
            if (accepted && qv::EqualsAsciiNoCase(name, accepted))
                return e.code;
    return kEncodingDetect;
}

int DetectTextEncoding(const void* bytes, std::size_t length) {
    const auto* b = static_cast<const unsigned char*>(bytes);
    // A null pointer is treated as no bytes at all.
    const std::size_t n = b ? length : 0;
    if (n < 2)
        return kSniff8Bit;
    // With only two bytes, any zero byte is taken as little-endian UTF-16 and only an 8-bit '<?'
    // is flagged as an XML declaration.
    if (n == 2) {
        if (b[0] == 0 || b[1] == 0)
            return kSniff16Bit | kSniffLittleEndian;
        return (b[0] == '<' && b[1] == '?') ? (kSniff8Bit | kSniffXmlDecl) : kSniff8Bit;
    }
    if (b[0] == 0xFE && b[1] == 0xFF)
        return kSniff16Bit | kSniffBom;
    if (b[0] == 0xFF && b[1] == 0xFE)
        return kSniff16Bit | kSniffBom | kSniffLittleEndian;
    // A zero first byte with a nonzero second is taken as big-endian 16-bit, without the
    // little-endian flag; 00 3C 00 3F is '<?' in that order and is flagged as a declaration.
    if (b[0] == 0 && b[1] != 0)
        return (b[1] == '<' && n >= 4 && b[3] == '?') ? (kSniff16Bit | kSniffXmlDecl) : kSniff16Bit;
    // The mirror case: 3C 00 3F 00 is '<?' in little-endian UTF-16.
    if (b[0] != 0 && b[1] == 0)
        return (b[0] == '<' && b[2] == '?') ? (kSniff16Bit | kSniffLittleEndian | kSniffXmlDecl)
                                            : (kSniff16Bit | kSniffLittleEndian);
    // The UTF-8 mark is only taken with at least 4 bytes, so a file of just EF BB BF sniffs as
    // plain 8-bit and its three bytes are decoded as text.
    if (n >= 4 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return kSniff8Bit | kSniffBom;
    if (b[0] == '<' && b[1] == '?')
        return kSniff8Bit | kSniffXmlDecl;
    return kSniff8Bit;
}

bool DecodeTextBytes(const void* bytes, std::size_t length, LTextEncoding& code, std::u16string& text) {
    // Lengths above 0x7FFFFFFF are refused before text is cleared.
    if (length > 0x7FFFFFFF)
        return false;
    text.clear();
    const auto* b = static_cast<const unsigned char*>(bytes);
    if (!b)
        length = 0;
    const int sniff = DetectTextEncoding(b, length);
    const bool wide = (sniff & kSniff16Bit) != 0;
    // A mark found by the sniffer is stripped whatever encoding is then used: 2 bytes for 16-bit
    // data, 3 for UTF-8.
    if (sniff & kSniffBom) {
        const std::size_t skip = wide ? 2 : 3;
        b += skip;
        length -= skip;
    }
    std::uint32_t codePage;
    // Only a detect request is resolved here, and it is written back so the caller learns the
    // encoding used.
    if (code == kEncodingDetect) {
        codePage = wide ? kCodePageUtf16LE : kCodePageUtf8;
        code = wide ? kEncodingUtf16 : kEncodingUtf8;
    } else {
        codePage = CodePageFromEncoding(code);
    }
    // No code page: the system's default ANSI code page, which is UTF-8 here.
    if (codePage == 0)
        codePage = kCodePageUtf8;

    if (codePage == kCodePageUtf16LE) {
        // Taken as little-endian unless the sniffer saw big-endian data; embedded NULs stay.
        const bool bigEndian = wide && !(sniff & kSniffLittleEndian);
        const std::size_t units = length / 2;
        text.reserve(units);
        qv::AdviseHugePages(text.data(), units * sizeof(char16_t));
        text.resize(units);
        if (bigEndian) {
            for (std::size_t i = 0; i < units; ++i)
                text[i] = static_cast<char16_t>((b[2 * i] << 8) | b[2 * i + 1]);
        } else if (std::endian::native == std::endian::little) {
            // On a little-endian host the bytes already are the units in memory order.
            std::memcpy(text.data(), b, units * 2);
        } else {
            for (std::size_t i = 0; i < units; ++i)
                text[i] = static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8));
        }
        return true;
    }
    // Every byte is decoded: a NUL is a character like any other, so that a checker sees the
    // text after it and a read-then-write keeps it.
    if (codePage == kCodePageUtf8) {
        qv::AppendUtf8ToUtf16(std::string_view(reinterpret_cast<const char*>(b), length), text);
        return true;
    }
    const EncodingInfo* e = FindByCodePage(codePage);
    if (!e || !CodePageToUtf16(e->converter, reinterpret_cast<const char*>(b), length, text)) {
        text.clear();
        return true;
    }
    return true;
}

// Decodes with a code page the caller names, with no sniffing: no byte-order mark is stripped.
bool DecodeCodePageBytes(std::uint32_t codePage, const void* bytes, std::size_t length,
                         std::u16string& text) {
    text.clear();
    const auto* b = static_cast<const unsigned char*>(bytes);
    if (!b)
        length = 0;
    // Unlike DecodeTextBytes, both byte orders are handled here. Three bytes 41 00 42 read
    // little-endian give 'A' followed by U+FFFD for the half unit.
    if (codePage == kCodePageUtf16LE || codePage == kCodePageUtf16BE) {
        const bool bigEndian = codePage == kCodePageUtf16BE;
        const std::size_t units = length / 2;
        text.resize(units);
        for (std::size_t i = 0; i < units; ++i)
            text[i] = bigEndian ? static_cast<char16_t>((b[2 * i] << 8) | b[2 * i + 1])
                                : static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8));
        // Half a unit is no character.
        if (length % 2 != 0)
            text += kReplacement;
        return true;
    }
    if (codePage == kCodePageUtf8) {
        qv::AppendUtf8ToUtf16(std::string_view(reinterpret_cast<const char*>(b), length), text);
        return true;
    }
    const EncodingInfo* e = FindByCodePage(codePage);
    // A code page outside the table, and not one of the Unicode pages handled above, fails with
    // empty text.
    if (!e)
        return false;
    // No converter is opened for empty input.
    if (length == 0)
        return true;
    return CodePageToUtf16(e->converter, reinterpret_cast<const char*>(b), length, text);
}

bool DecodeCodePageBytesStrict(std::uint32_t codePage, const void* bytes, std::size_t length,
                               std::u16string& text, std::size_t& badOffset) {
    text.clear();
    badOffset = 0;
    const auto* b = static_cast<const unsigned char*>(bytes);
    // With no bytes the result only tells whether the code page is known; UTF-16BE is named on its
    // own since the table has no row for it.
    if (!b || length == 0)
        return FindByCodePage(codePage) != nullptr || codePage == kCodePageUtf16BE;
    if (codePage == kCodePageUtf8) {
        // Bytes of an invalid sequence come back as lone surrogates U+DC80..U+DCFF, which no
        // valid UTF-8 gives: the first one marks the fault.
        std::string_view view(reinterpret_cast<const char*>(b), length);
        text = qv::NativeToPath(view);
        const std::size_t lone = FindLoneSurrogate(text);
        if (lone == std::u16string::npos)
            return true;
        // Converting the valid prefix back to bytes gives its length, which is the offset of the
        // bad byte in the input: 'é' (C3 A9) followed by FF gives 2.
        badOffset = qv::PathToNative(std::u16string_view(text).substr(0, lone)).size();
        text.clear();
        return false;
    }
    if (codePage == kCodePageUtf16LE || codePage == kCodePageUtf16BE) {
        DecodeCodePageBytes(codePage, b, length, text);
        // An odd length faults at the last byte before any surrogate check; otherwise a lone
        // surrogate at unit k faults at byte 2k.
        if (length % 2 != 0) {
            badOffset = length - 1;
            text.clear();
            return false;
        }
        const std::size_t lone = FindLoneSurrogate(text);
        if (lone == std::u16string::npos)
            return true;
        badOffset = lone * 2;
        text.clear();
        return false;
    }
    const EncodingInfo* e = FindByCodePage(codePage);
    if (!e)
        return false;
    // iconv stops at the first byte it cannot decode and reports its offset instead of writing
    // U+FFFD.
    return CodePageToUtf16(e->converter, reinterpret_cast<const char*>(b), length, text, &badOffset);
}

bool EncodeCodePageText(std::uint32_t codePage, std::u16string_view text, std::string& bytes,
                        std::u16string& errorText) {
    // The Unicode pages refuse any lone surrogate first and report its unit index; none of them
    // gets a byte-order mark.
    if (codePage == kCodePageUtf16BE || codePage == kCodePageUtf16LE || codePage == kCodePageUtf8) {
        if (const std::size_t lone = FindLoneSurrogate(text); lone != std::u16string_view::npos) {
            errorText = u"Unpaired surrogate at position " + qv::Utf8ToUtf16(std::to_string(lone));
            return false;
        }
        if (codePage == kCodePageUtf8) {
            qv::AppendUtf16ToUtf8(text, bytes);
            return true;
        }
        const bool bigEndian = codePage == kCodePageUtf16BE;
        const std::size_t at = bytes.size();
        bytes.resize(at + text.size() * 2);
        char* o = bytes.data() + at;
        for (char16_t c : text) {
            *o++ = static_cast<char>(bigEndian ? c >> 8 : c & 0xFF);
            *o++ = static_cast<char>(bigEndian ? c & 0xFF : c >> 8);
        }
        return true;
    }
    const EncodingInfo* e = FindByCodePage(codePage);
    if (!e) {
        errorText = u"Unknown encoding";
        return false;
    }
    // Position 0: errors count from the start of this text.
    return EncodeText(*e, text, bytes, errorText, 0);
}

bool QueryFileSize(std::u16string_view path, std::uint64_t& size) {
    if (path.empty())
        return false;
    struct stat st;
    // stat follows links; a missing path or a folder gives false, and any other kind (a FIFO, a
    // device) gives its st_size, often 0.
    if (stat(NativePath(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

namespace {

// A regular file whose size reads as 0 may still hold bytes (those of /proc are made as they are
// read): read to its end, within the limit. Anything else of size 0 (a FIFO, a device) is empty.
bool ReadUnsizedTextFile(std::u16string_view path, std::u16string& text, std::u16string& errorText,
                         int& errorCode, LTextEncoding& code, std::uint32_t sizeLimit) {
    text.clear();
    const std::string native = NativePath(path);
    struct stat st;
    // A path that vanished since the size check, or that is no regular file, reads as empty text
    // with success.
    if (stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return true;
    const int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        errorCode = kReadIoError;
        errorText = qv::SystemErrorText(errno);
        return false;
    }
    // A limit of 0 leaves only the 0x7FFFFFFF bound that decoding itself needs.
    const std::size_t limit = sizeLimit != 0 ? sizeLimit : 0x7FFFFFFF;
    std::string bytes;
    constexpr std::size_t kPiece = 64 * 1024;
    int error = 0;
    for (;;) {
        const std::size_t at = bytes.size();
        // Grows the buffer 64 KiB at a time; a step that fills less than 64 KiB is the end of the
        // file. The loop stops once the size passes the limit, so at most limit plus 64 KiB bytes
        // are ever held.
        bytes.resize(at + kPiece);
        const ssize_t n = ReadFully(fd, bytes.data() + at, kPiece);
        if (n < 0) {
            error = errno;
            bytes.resize(at);
            break;
        }
        bytes.resize(at + static_cast<std::size_t>(n));
        if (bytes.size() > limit || static_cast<std::size_t>(n) < kPiece)
            break;
    }
    close(fd);
    if (error != 0) {
        errorCode = kReadIoError;
        errorText = qv::SystemErrorText(error);
        return false;
    }
    if (bytes.size() > limit) {
        errorCode = kReadTooLarge;
        errorText = u"Size of file exceeds limit.";
        return false;
    }
    // Empty content leaves text empty and code as the caller passed it.
    if (!bytes.empty())
        DecodeTextBytes(bytes.data(), bytes.size(), code, text);
    return true;
}

} // namespace

bool ReadTextFile(std::u16string_view path, std::u16string& text, std::u16string& errorText, int& errorCode,
                  LTextEncoding& code, std::uint32_t sizeLimit) {
    errorCode = kReadOk;
    std::uint64_t size = 0;
    // Every stat failure, a folder included, is reported as not found.
    if (!QueryFileSize(path, size)) {
        errorCode = kReadNotFound;
        errorText = u"File does not exist: " + std::u16string(path);
        return false;
    }
    // Size 0 goes to the unsized reader, which applies the limit itself while reading.
    if (size == 0)
        return ReadUnsizedTextFile(path, text, errorText, errorCode, code, sizeLimit);
    // Text beyond 2^31 bytes cannot be decoded, with or without a limit.
    if ((sizeLimit != 0 && size > sizeLimit) || size > 0x7FFFFFFF) {
        errorCode = kReadTooLarge;
        errorText = u"Size of file exceeds limit.";
        return false;
    }
    const std::string native = NativePath(path);
    const int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        errorCode = kReadIoError;
        errorText = qv::SystemErrorText(errno);
        return false;
    }
    text.clear();
    int error = 0;
    // bad_alloc while growing the text is mapped to ENOMEM like the malloc failure inside, so
    // every failure ends below as an I/O error with the text's memory released.
    try {
        error = ReadAndDecode(fd, static_cast<std::size_t>(size), code, text);
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    }
    close(fd);
    if (error != 0) {
        text.clear();
        // clear alone keeps the capacity; shrink_to_fit gives a possibly huge buffer back.
        text.shrink_to_fit();
        errorCode = kReadIoError;
        errorText = qv::SystemErrorText(error);
        return false;
    }
    return true;
}

namespace {

// Whether the text holds U+FFFD: a pass without an early exit per unit, so that it vectorises.
bool HoldsReplacement(std::u16string_view text) {
    constexpr std::size_t kBlock = 4096;
    for (std::size_t at = 0; at < text.size(); at += kBlock) {
        const std::size_t end = std::min(text.size(), at + kBlock);
        bool found = false;
        for (std::size_t i = at; i < end; ++i)
            found |= text[i] == kReplacement;
        if (found)
            return true;
    }
    return false;
}

// Moves line and column over valid UTF-8 bytes.
void CountPosition(std::string_view bytes, LInvalidBytes& at) {
    // Counts on from the values already in at: a line feed starts a new line at column 1, and the
    // column moves once per byte that is no continuation byte, so each UTF-8 character counts
    // once.
    for (const char c : bytes) {
        if (c == '\n') {
            ++at.line;
            at.column = 1;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++at.column;
        }
    }
}

// Scans the file's bytes for the first sequence that is no UTF-8; false when there is none
// (every U+FFFD of the text was written as such) or the file cannot be read again.
bool LocateInvalidUtf8(const std::string& native, LInvalidBytes& invalid) {
    const int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    constexpr std::size_t kPiece = 1u << 20;
    std::vector<char> piece(kPiece + 4);
    std::size_t kept = 0;       // bytes of a sequence cut by the end of the last piece
    std::uint64_t consumed = 0; // file offset of piece[0]
    bool first = true, found = false;
    for (;;) {
        // New bytes land after those kept from the previous piece.
        const ssize_t n = ReadFully(fd, piece.data() + kept, kPiece);
        if (n < 0)
            break;
        std::size_t filled = kept + static_cast<std::size_t>(n);
        std::size_t start = 0;
        // The mark is only looked for in the first piece and only with 4 bytes or more, the same
        // test DetectTextEncoding makes.
        if (first && filled >= 4 && std::memcmp(piece.data(), "\xEF\xBB\xBF", 3) == 0)
            start = 3; // the byte-order mark is no character of the text
        first = false;
        const auto* b = reinterpret_cast<const unsigned char*>(piece.data());
        // Only a read that returns nothing ends the scan, so the kept bytes of a sequence cut by
        // the end of the file are checked as a final, incomplete sequence.
        const bool last = n == 0;
        // Bytes of a sequence cut by the piece's end are left out of this check and kept for the
        // next piece.
        const std::size_t usable = filled - start - (last ? 0 : IncompleteTail(b + start, filled - start));
        std::size_t offset = 0, length = 0;
        const std::string_view data(piece.data() + start, usable);
        if (FindInvalidUtf8(data, offset, length)) {
            CountPosition(data.substr(0, offset), invalid);
            // consumed is the file offset of piece[0], so the offset is counted from the start of
            // the file, mark included.
            invalid.offset = consumed + start + offset;
            invalid.bytes.assign(data.substr(offset, length));
            found = true;
            break;
        }
        CountPosition(data, invalid);
        if (last)
            break;
        kept = filled - start - usable;
        // The kept bytes move to the front and consumed moves past everything checked, mark
        // included.
        std::memmove(piece.data(), piece.data() + start + usable, kept);
        consumed += start + usable;
    }
    close(fd);
    return found;
}

} // namespace

// Finds the first ill-formed sequence: offset of its first byte, and as length the lead byte plus
// the continuation bytes that were still valid. E2 82 41 gives offset 0 and length 2, since 41 is
// no continuation byte; a sequence cut by the end of data also counts, so E2 82 at the end gives
// length 2.
bool FindInvalidUtf8(std::string_view data, std::size_t& offset, std::size_t& length) {
    const auto* d = reinterpret_cast<const unsigned char*>(data.data());
    const std::size_t n = data.size();
    std::size_t i = 0;
    while (i < n) {
        // ASCII eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, d + i, 8);
            // A high bit in any of the eight bytes stops the fast scan; the byte-wise checks below
            // handle that position.
            if (word & 0x8080808080808080ull)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char c = d[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The continuation bytes a lead byte needs, and the range its first one must lie in.
        std::size_t need = 0;
        unsigned char low = 0x80, high = 0xBF;
        // C0, C1, F5..FF and stray continuation bytes 80..BF are no lead bytes and fail alone with
        // length 1.
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            // E0 needs A0..BF second, ruling out overlong forms; ED needs at most 9F, ruling out
            // surrogates; F0 needs at least 90 (overlong) and F4 at most 8F (above U+10FFFF).
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            offset = i;
            length = 1;
            return true;
        }
        std::size_t k = 1;
        // Stops at the first byte out of range or at the end of data, so k <= need means an
        // invalid or cut sequence.
        for (; k <= need && i + k < n; ++k) {
            const unsigned char b = d[i + k];
            if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF))
                break;
        }
        if (k <= need) {
            offset = i;
            length = k;
            return true;
        }
        // A valid sequence is skipped whole: lead byte plus its continuation bytes.
        i += need + 1;
    }
    return false;
}

// Bytes C3 28 under code page 65001 give "Invalid UTF-8 byte sequence 0xC3 0x28"; a code page
// outside the table is named by its number.
std::u16string InvalidBytesText(std::uint32_t codePage, std::string_view bytes) {
    const EncodingInfo* e = FindByCodePage(codePage);
    std::string text = "Invalid ";
    text += e ? qv::Utf16ToUtf8(e->displayName) : "code page " + std::to_string(codePage);
    text += " byte sequence";
    for (const char c : bytes) {
        char hex[8];
        std::snprintf(hex, sizeof hex, " 0x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
        text += hex;
    }
    return qv::Utf8ToUtf16(text);
}

std::u16string InvalidBytesMessage(std::uint32_t codePage, const LInvalidBytes& invalid) {
    return InvalidBytesText(codePage, invalid.bytes) + u" at line " +
           qv::Utf8ToUtf16(std::to_string(invalid.line)) + u", column " +
           qv::Utf8ToUtf16(std::to_string(invalid.column));
}

bool ReadTextFileStrict(std::u16string_view path, std::u16string& text, std::u16string& errorText,
                        int& errorCode, LTextEncoding& code, std::uint32_t sizeLimit,
                        LInvalidBytes* invalid) {
    if (!ReadTextFile(path, text, errorText, errorCode, code, sizeLimit))
        return false;
    // ReadTextFile has written the resolved encoding into code, so a detect request is already
    // UTF-8 or UTF-16 here; code page 0 was decoded as UTF-8 too.
    const std::uint32_t codePage = CodePageFromEncoding(code);
    // Decoding left U+FFFD for every invalid sequence; only a text that holds one is read again
    // to tell them from characters written as such.
    if ((codePage != kCodePageUtf8 && codePage != 0) || !HoldsReplacement(text))
        return true;
    LInvalidBytes at;
    // When the second read finds no bad sequence, or cannot be made, every U+FFFD is taken as
    // written in the file and the text stands.
    if (!LocateInvalidUtf8(NativePath(path), at))
        return true;
    text.clear();
    text.shrink_to_fit();
    errorCode = kReadInvalidBytes;
    errorText = InvalidBytesMessage(kCodePageUtf8, at);
    // The caller may pass null when it only needs the message.
    if (invalid)
        *invalid = std::move(at);
    return false;
}

bool CreateFolderTree(std::u16string_view path) {
    if (path.empty())
        return false;
    std::string current = NativePath(path);
    // Recorded before trimming, so that a path such as "/a" is rebuilt from the root once "a" is
    // all that is missing.
    const bool absolute = current.front() == '/';
    auto trim = [](std::string& p) {
        while (!p.empty() && p.back() == '/')
            p.pop_back();
    };
    trim(current);
    // Walk up to the first folder that exists, remembering the names below it.
    std::vector<std::string> missing;
    struct stat st;
    // Walks up while the name does not exist. For /a/b/c where only /a exists, missing collects c
    // then b and current ends as /a; they are then made in reverse, /a/b before /a/b/c.
    while (!current.empty() && stat(current.c_str(), &st) != 0) {
        const std::size_t slash = current.rfind('/');
        // A relative path whose first part is missing: current becomes empty and the names are
        // made under the working folder.
        if (slash == std::string::npos) {
            missing.push_back(current);
            current.clear();
            break;
        }
        missing.push_back(current.substr(slash + 1));
        current.resize(slash);
        trim(current);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (current.empty())
            current = absolute ? "/" + *it : *it;
        else
            current += "/" + *it;
        // EEXIST is accepted, so a folder another process makes meanwhile does not fail; the mode
        // is reduced by the umask.
        if (mkdir(current.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    if (current.empty())
        return true; // the root or the working folder
    // The last name must be a folder: a regular file of that name fails the call.
    return stat(current.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteTextFile(std::u16string_view text, LMemChunkBuffer* buffer, LTextEncoding code,
                   std::u16string_view path, std::u16string& errorText, bool createFolders) {
    const EncodingInfo* enc = FindByCode(code);
    // A code the table does not hold, kEncodingDetect included, is refused before anything touches
    // the disk.
    if (!enc || enc->codePage == 0) {
        errorText = u"Unknown encoding";
        return false;
    }
    const std::string native = NativePath(path);
    if (createFolders && !native.empty()) {
        const std::size_t slash = native.rfind('/');
        // Only the part up to the last '/' is made; a path with no slash, or one directly under
        // the root, needs no folder.
        if (slash != std::string::npos && slash > 0) {
            const std::u16string folder = qv::Utf8ToUtf16(native.substr(0, slash + 1));
            if (!CreateFolderTree(folder)) {
                errorText = u"Error on creating folder " + folder;
                return false;
            }
        }
    }
    const bool utf16 = enc->codePage == kCodePageUtf16LE;
    try {
        // Text is converted before anything touches the disk, so an unwritable character
        // leaves no trace.
        std::string bytes;
        if (!buffer) {
            // The mark FF FE is written for UTF-16 only when there is text, so an empty text makes
            // an empty file.
            if (utf16 && !text.empty())
                bytes = "\xFF\xFE";
            if (!EncodeText(*enc, text, bytes, errorText, 0))
                return false;
        }
        qv::AtomicFile temp;
        // An empty path cannot be opened and gets no system reason appended.
        if (native.empty() || !temp.Open(native)) {
            errorText = u"Error on writing " + std::u16string(path);
            if (!native.empty())
                errorText += u": " + qv::SystemErrorText(temp.ErrorNumber());
            return false;
        }
        // A failed write gives the system's own reason.
        auto fail = [&errorText, &temp](int error) {
            errorText = qv::SystemErrorText(error);
            temp.Discard();
            return false;
        };
        if (!buffer) {
            if (!temp.Write(bytes.data(), bytes.size()))
                return fail(temp.ErrorNumber());
        } else {
            // Chunk by chunk; a surrogate pair a caller split between two pieces is joined again.
            bool first = true;
            std::u16string pending;
            std::uint64_t position = 0;
            // With a buffer the text argument is not used; each chunk holds UTF-16 units and empty
            // chunks are skipped.
            for (const auto& chunk : buffer->Chunks()) {
                if (!chunk || !chunk->Data() || chunk->Used() == 0)
                    continue;
                if (utf16) {
                    // The mark goes before the first chunk that holds data, so a buffer of empty
                    // chunks makes an empty file.
                    if (first && !temp.Write("\xFF\xFE", 2))
                        return fail(temp.ErrorNumber());
                    first = false;
                    if (!temp.Write(reinterpret_cast<const char*>(chunk->Data()), chunk->Used()))
                        return fail(temp.ErrorNumber());
                    continue;
                }
                const std::size_t at = pending.size();
                pending.resize(at + chunk->Used() / 2);
                std::memcpy(pending.data() + at, chunk->Data(), (chunk->Used() / 2) * sizeof(char16_t));
                std::u16string carry;
                // A high surrogate at a chunk's end is held back and put in front of the next
                // chunk, so a pair split as D83D | DE00 is encoded together; one left at the very
                // end is encoded alone after the loop.
                if (!pending.empty() && pending.back() >= 0xD800 && pending.back() <= 0xDBFF) {
                    carry.assign(1, pending.back());
                    pending.pop_back();
                }
                bytes.clear();
                if (!EncodeText(*enc, pending, bytes, errorText, position)) {
                    temp.Discard();
                    return false;
                }
                // Moves by the units encoded, so an error position counts from the start of the
                // whole buffer.
                position += pending.size();
                if (!temp.Write(bytes.data(), bytes.size()))
                    return fail(temp.ErrorNumber());
                pending = std::move(carry);
            }
            if (!pending.empty()) {
                bytes.clear();
                if (!EncodeText(*enc, pending, bytes, errorText, position)) {
                    temp.Discard();
                    return false;
                }
                if (!temp.Write(bytes.data(), bytes.size()))
                    return fail(temp.ErrorNumber());
            }
        }
        // Nothing counts as written until Commit succeeds; every earlier failure calls Discard
        // instead.
        if (!temp.Commit())
            return fail(temp.ErrorNumber());
    } catch (const std::bad_alloc&) {
        // Memory running out while encoding or buffering gives the system's ENOMEM text.
        errorText = qv::SystemErrorText(ENOMEM);
        return false;
    }
    return true;
}
