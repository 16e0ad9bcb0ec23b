#include "app/core/HandOverMessage.h"

#include <cstring>

#include "platform/Utf.h"

std::string MakeHandOverMessage(const std::u16string& fileName, const std::u16string& workingFolder) {
    if (fileName.empty())
        return {};
    std::u16string path = fileName;
    if (path.front() != u'/') {
        path = workingFolder;
        if (path.empty() || path.back() != u'/')
            path += u'/';
        path += fileName;
    }
    return qv::Utf16ToUtf8(path);
}

std::optional<std::u16string> ParseHandOverMessage(const void* data, std::size_t size) {
    if (!data || size == 0 || size > kMaxHandOverMessage)
        return std::nullopt;
    const char* bytes = static_cast<const char*>(data);
    // A sender may count the terminating zero.
    if (bytes[size - 1] == '\0')
        --size;
    if (size == 0 || std::memchr(bytes, '\0', size) != nullptr || bytes[0] != '/')
        return std::nullopt;
    const std::string_view text(bytes, size);
    std::u16string path = qv::Utf8ToUtf16(text);
    // Invalid sequences come back as U+FFFD and no longer match the bytes received.
    if (qv::Utf16ToUtf8(path) != text)
        return std::nullopt;
    return path;
}
