/*
 * Decides whether a path is relative and makes relative paths absolute POSIX paths, resolving "."
 * and ".." as text only. AbsolutePath tests its input in a fixed order: URL, then a leading '/',
 * then IsRelativePath. Only after those tests does it join the path to a base, taken from
 * baseFolder (itself made absolute) or from CurrentFolder, and then normalize. CurrentFolder grows
 * its buffer while getcwd reports ERANGE. RealPath leaves link resolution to realpath.
 */
#include "platform/AbsolutePath.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <unistd.h>

#include "platform/AsciiText.h"
#include "platform/Utf.h"

namespace qv {

namespace {

bool IsSeparator(char16_t c) {
    return c == u'/' || c == u'\\';
}

// "scheme://" at the start.
bool IsUrl(std::u16string_view path) {
    std::size_t i = 0;
    while (i < path.size() && ((path[i] >= u'a' && path[i] <= u'z') || (path[i] >= u'A' && path[i] <= u'Z') ||
                               (i > 0 && ((path[i] >= u'0' && path[i] <= u'9') || path[i] == u'+' ||
                                          path[i] == u'-' || path[i] == u'.'))))
        ++i;
    return i > 0 && path.substr(i, 3) == u"://";
}

// "." and ".." steps and doubled separators of a path that starts with '/' resolved as text;
// a path that ended in a separator or a step keeps a trailing '/'.
std::u16string Normalized(std::u16string_view path) {
    std::vector<std::u16string_view> parts;
    bool trailing = false;
    std::size_t i = 0;
    while (i < path.size()) {
        if (path[i] == u'/') {
            ++i;
            trailing = true;
            continue;
        }
        std::size_t end = path.find(u'/', i);
        if (end == std::u16string_view::npos)
            end = path.size();
        const std::u16string_view part = path.substr(i, end - i);
        // Example: "/a/b/.." leaves parts [a] with trailing set, giving "/a/". For "/.." the pop
        // on an empty list is skipped, giving "/".
        trailing = part == u"." || part == u"..";
        if (part == u"..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (part != u".") {
            parts.push_back(part);
        }
        i = end;
    }
    std::u16string out;
    for (const auto part : parts) {
        out += u'/';
        out += part;
    }
    // No parts left means the root, "/".
    if (out.empty() || trailing)
        out += u'/';
    return out;
}

} // namespace

bool IsRelativePath(std::u16string_view path) {
    if (path.empty())
        return false;
    if (IsSeparator(path[0]))
        return false;
    // A one-character path cannot hold a drive, and this return keeps path[1] from being read.
    if (path.size() == 1)
        return true;
    if (path[1] == u':')
        return false;
    // Each length needs one character after the colon, so exactly "http:" is still relative.
    if ((path.size() >= 6 && StartsWithAsciiNoCase(path, u"http:")) ||
        (path.size() >= 7 && StartsWithAsciiNoCase(path, u"https:")) ||
        (path.size() >= 5 && StartsWithAsciiNoCase(path, u"ftp:")))
        return false;
    return true;
}

std::u16string CurrentFolder() {
    std::string buffer(1024, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()))
            return NativeToPath(buffer.c_str());
        // Sizes double from 1024 up to 2 MiB; once the buffer is larger than 1 MiB, a further
        // ERANGE gives up and returns empty.
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::u16string AbsolutePath(std::u16string_view path, std::u16string_view baseFolder) {
    if (IsUrl(path))
        return std::u16string(path);
    if (!path.empty() && path[0] == u'/')
        return Normalized(path);
    if (!IsRelativePath(path))
        return std::u16string(path);
    const std::u16string base = baseFolder.empty() ? CurrentFolder() : AbsolutePath(baseFolder);
    // A base that is empty or not rooted (a drive, a URL) leaves the relative path unchanged.
    if (base.empty() || base[0] != u'/')
        return std::u16string(path);
    // Example: base "/home/u" with path "../x/./y" becomes "/home/x/y".
    return Normalized(base + u'/' + std::u16string(path));
}

bool RealPath(const std::string& path, std::string& real) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return false;
    real = resolved;
    // realpath allocated the buffer because it was given null, so it is released with free.
    std::free(resolved);
    return true;
}

} // namespace qv
