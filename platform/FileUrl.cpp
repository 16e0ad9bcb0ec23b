/*
 * Turns paths into file URLs and back. The path is made absolute, turned into its native bytes and
 * percent-encoded byte by byte. Decoding gathers each run of escaped bytes and turns the run into
 * path text at once.
 */
#include "platform/FileUrl.h"

#include "platform/AbsolutePath.h"
#include "platform/Utf.h"

namespace qv {

std::u16string FileUrlFromPath(std::u16string_view path, std::u16string_view baseFolder) {
    std::string bytes = PathToNative(AbsolutePath(path, baseFolder));
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::u16string url = u"file://";
    // A path whose bytes do not begin with a slash gets one, so the URL always starts with three
    // slashes.
    if (bytes.empty() || bytes[0] != '/')
        url += u'/';
    for (unsigned char c : bytes) {
        const bool keep =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            std::string_view("/-._~!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
        if (keep) {
            url += static_cast<char16_t>(c);
        } else {
            url += u'%';
            // Each byte is escaped as two upper-case hex digits: the bytes C3 A9 give "%C3%A9".
            url += static_cast<char16_t>(kHex[c >> 4]);
            url += static_cast<char16_t>(kHex[c & 15]);
        }
    }
    return url;
}

namespace {

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// Only text is lowered, so prefix must be written in lower case.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace

std::u16string DecodePercentEscapes(std::u16string_view text) {
    // Escaped bytes are gathered and decoded together, so that a character's bytes stay whole.
    std::u16string out;
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two hex digits after the '%'; a '%' without them, as in "%G1" or a
        // trailing "%4", stays as text.
        const int high = text[i] == u'%' && i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (low >= 0) {
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
            continue;
        }
        if (!bytes.empty()) {
            out += NativeToPath(bytes);
            bytes.clear();
        }
        out += text[i];
    }
    if (!bytes.empty())
        out += NativeToPath(bytes);
    return out;
}

bool PathFromFileUrl(std::u16string_view url, std::u16string& path) {
    if (!StartsWithNoCase(url, u"file:"))
        return false;
    std::u16string_view rest = url.substr(5);
    if (rest.substr(0, 2) == u"//") {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find(u'/');
        const std::u16string_view host = rest.substr(0, slash);
        if (!host.empty() && !StartsWithNoCase(host, u"localhost"))
            return false;
        if (!host.empty() && host.size() != 9)
            return false;
        rest = slash == std::u16string_view::npos ? std::u16string_view() : rest.substr(slash);
    }
    // A URL without "//", such as "file:/a", is read as the path "/a".
    if (rest.empty() || rest[0] != u'/')
        return false;
    path = DecodePercentEscapes(rest);
    return true;
}

} // namespace qv
