#include "platform/FileUrl.h"

#include "platform/AbsolutePath.h"
#include "platform/Utf.h"

namespace qv {

std::u16string FileUrlFromPath(std::u16string_view path, std::u16string_view baseFolder) {
    std::string bytes = PathToNative(AbsolutePath(path, baseFolder));
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::u16string url = u"file://";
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
            url += static_cast<char16_t>(kHex[c >> 4]);
            url += static_cast<char16_t>(kHex[c & 15]);
        }
    }
    return url;
}

} // namespace qv
