/*
 * Implements URI handling for schema references without a URI library. Split cuts a string into
 * scheme, authority, path, query and fragment, using flags to tell an absent part from an empty
 * one. Join puts the parts back together in that order. Resolve combines a base and a reference by
 * RFC 3986 section 5.2 and cleans the merged path with RemoveDotSegments. The percent-decoding
 * helpers turn %XX escapes into UTF-8 bytes, which PercentDecode converts to UTF-16 and
 * PathFromFileURL converts to a native path.
 */
#include "json/schema/LJSONSchemaURI.h"
#include "platform/AsciiText.h"

#include <vector>

#include "platform/Utf.h"

namespace LJSONSchemaURI {

namespace {

// The has-flags let Join reproduce an empty part, so "x?" and "x#" keep their '?' or '#' after a
// round trip.
struct Parts {
    std::u16string scheme, authority, path, query, fragment;
    bool hasScheme = false, hasAuthority = false, hasQuery = false, hasFragment = false;
};

// Follows the RFC 3986 scheme grammar: a letter first, then letters, digits, '+', '-' or '.'.
bool SchemeChar(char16_t c, bool first) {
    bool alpha = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (first)
        return alpha;
    return alpha || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

Parts Split(std::u16string_view u) {
    Parts p;
    std::size_t i = 0;
    std::size_t colon = u.find(u':');
    // A scheme is taken only when every character before the first ':' is a scheme character. For
    // example, "a/b:c" fails at '/', so it has no scheme and is treated as a path. A leading ':'
    // likewise yields no scheme.
    if (colon != std::u16string_view::npos && colon > 0) {
        bool ok = true;
        for (std::size_t k = 0; k < colon && ok; ++k)
            ok = SchemeChar(u[k], k == 0);
        if (ok) {
            p.hasScheme = true;
            p.scheme = std::u16string(u.substr(0, colon));
            i = colon + 1;
        }
    }
    // The fragment is cut before the query, so a '?' inside the fragment stays there. For example,
    // "a?b#c?d" gives query "b" and fragment "c?d".
    std::size_t hash = u.find(u'#', i);
    std::u16string_view rest =
        u.substr(i, hash == std::u16string_view::npos ? std::u16string_view::npos : hash - i);
    if (hash != std::u16string_view::npos) {
        p.hasFragment = true;
        p.fragment = std::u16string(u.substr(hash + 1));
    }
    std::size_t q = rest.find(u'?');
    if (q != std::u16string_view::npos) {
        p.hasQuery = true;
        p.query = std::u16string(rest.substr(q + 1));
        rest = rest.substr(0, q);
    }
    // The authority runs from "//" to the next '/', and the path keeps that '/'. For example,
    // "//h/p" gives authority "h" and path "/p", while "//h" gives an empty path.
    if (rest.substr(0, 2) == u"//") {
        p.hasAuthority = true;
        std::size_t slash = rest.find(u'/', 2);
        p.authority = std::u16string(
            rest.substr(2, slash == std::u16string_view::npos ? std::u16string_view::npos : slash - 2));
        rest = slash == std::u16string_view::npos ? std::u16string_view() : rest.substr(slash);
    }
    p.path = std::u16string(rest);
    return p;
}

// Removes "." and ".." segments from a path. A ".." pops only when something is left, so it never
// climbs above the root, and a leading ".." of a relative path is dropped. When the last segment
// is a dot segment, the result ends with '/'. For example, "/a/b/../c" becomes "/a/c" and
// "/a/b/.." becomes "/a/".
std::u16string RemoveDotSegments(std::u16string_view path) {
    std::vector<std::u16string_view> out;
    bool absolute = !path.empty() && path[0] == u'/';
    std::size_t i = absolute ? 1 : 0;
    bool trailing = false;
    // Using <= together with the npos break visits a final empty segment. That segment is kept, so
    // "/a/" stays "/a/", and the empty segments in "a//b" survive too.
    while (i <= path.size()) {
        std::size_t slash = path.find(u'/', i);
        std::u16string_view seg =
            path.substr(i, slash == std::u16string_view::npos ? std::u16string_view::npos : slash - i);
        trailing = false;
        if (seg == u".") {
            trailing = true;
        } else if (seg == u"..") {
            if (!out.empty())
                out.pop_back();
            trailing = true;
        } else {
            out.push_back(seg);
        }
        if (slash == std::u16string_view::npos)
            break;
        i = slash + 1;
    }
    std::u16string r = absolute ? u"/" : u"";
    for (std::size_t k = 0; k < out.size(); ++k) {
        if (k)
            r += u'/';
        r += out[k];
    }
    if (trailing && !r.empty() && r.back() != u'/')
        r += u'/';
    return r;
}

std::u16string Join(const Parts& p) {
    std::u16string r;
    if (p.hasScheme)
        r += p.scheme + u":";
    if (p.hasAuthority)
        r += u"//" + p.authority;
    r += p.path;
    if (p.hasQuery)
        r += u"?" + p.query;
    if (p.hasFragment)
        r += u"#" + p.fragment;
    return r;
}
} // namespace

bool HasScheme(std::u16string_view uri) {
    return Split(uri).hasScheme;
}

// With an empty base, the reference is returned unchanged, and even its dot segments are not
// removed.
std::u16string Resolve(std::u16string_view base, std::u16string_view reference) {
    if (base.empty())
        return std::u16string(reference);
    Parts r = Split(reference);
    Parts b = Split(base);
    Parts t;
    if (r.hasScheme) {
        t = r;
        t.path = RemoveDotSegments(r.path);
    } else {
        if (r.hasAuthority) {
            t = r;
            t.path = RemoveDotSegments(r.path);
        } else {
            if (r.path.empty()) {
                t.path = b.path;
                t.hasQuery = r.hasQuery ? true : b.hasQuery;
                t.query = r.hasQuery ? r.query : b.query;
            } else {
                if (r.path[0] == u'/') {
                    t.path = RemoveDotSegments(r.path);
                } else {
                    std::u16string merged;
                    if (b.hasAuthority && b.path.empty()) {
                        merged = u"/" + r.path;
                    } else {
                        std::size_t slash = b.path.rfind(u'/');
                        merged =
                            (slash == std::u16string::npos ? std::u16string() : b.path.substr(0, slash + 1)) +
                            r.path;
                    }
                    t.path = RemoveDotSegments(merged);
                }
                t.hasQuery = r.hasQuery;
                t.query = r.query;
            }
            t.hasAuthority = b.hasAuthority;
            t.authority = b.authority;
        }
        t.hasScheme = b.hasScheme;
        t.scheme = b.scheme;
    }
    // The fragment always comes from the reference, and the base's fragment is dropped in every
    // case.
    t.hasFragment = r.hasFragment;
    t.fragment = r.fragment;
    return Join(t);
}

// Splits at the first '#', and both returned views point into the uri's storage. When there is no
// '#', *fragment is set to empty, so "x#" and "x" cannot be told apart by the fragment alone.
std::u16string_view StripFragment(std::u16string_view uri, std::u16string_view* fragment) {
    std::size_t hash = uri.find(u'#');
    if (hash == std::u16string_view::npos) {
        if (fragment)
            *fragment = {};
        return uri;
    }
    if (fragment)
        *fragment = uri.substr(hash + 1);
    return uri.substr(0, hash);
}

namespace {

// The bytes that the %-escapes and characters of text stand for.
bool PercentDecodeBytes(std::u16string_view text, std::string& bytes) {
    // Every other character is passed alone through qv::PathToNative and its result appended. An
    // escape is accepted only when two hex digits follow the '%'. For example, "%4" at the end
    // fails because i + 2 is not less than the size.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'%') {
            if (i + 2 >= text.size() || qv::HexDigitValue(text[i + 1]) < 0 ||
                qv::HexDigitValue(text[i + 2]) < 0)
                return false;
            // The high digit times 16 plus the low digit gives the byte. For example, "%C3%A9"
            // yields the bytes 0xC3 and 0xA9.
            bytes += static_cast<char>(qv::HexDigitValue(text[i + 1]) * 16 + qv::HexDigitValue(text[i + 2]));
            i += 2;
        } else {
            bytes += qv::PathToNative(text.substr(i, 1));
        }
    }
    return true;
}

} // namespace

// On a malformed escape, out stays empty because it was cleared first. Text without any '%' is
// copied through unchanged, without a UTF-8 round trip.
bool PercentDecode(std::u16string_view text, std::u16string& out) {
    out.clear();
    if (text.find(u'%') == std::u16string_view::npos) {
        out = std::u16string(text);
        return true;
    }
    std::string bytes;
    if (!PercentDecodeBytes(text, bytes))
        return false;
    out = qv::Utf8ToUtf16(bytes);
    return true;
}

bool PathFromFileURL(std::u16string_view url, std::u16string& path) {
    Parts p = Split(StripFragment(url));
    if (!p.hasScheme)
        return false;
    std::u16string scheme = p.scheme;
    // Lowercases ASCII letters, so the scheme match ignores case, as in "FILE:".
    for (auto& c : scheme)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
    if (scheme != u"file")
        return false;
    if (p.hasAuthority && !p.authority.empty() && p.authority != u"localhost")
        return false;
    std::string bytes;
    if (!PercentDecodeBytes(p.path, bytes))
        return false;
    path = qv::NativeToPath(bytes);
    return !path.empty();
}

} // namespace LJSONSchemaURI
