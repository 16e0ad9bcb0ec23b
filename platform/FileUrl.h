// File URLs for paths handed to parsers, to Java and to the JSON Schema engine: "file://" and
// the absolute path with its UTF-8 bytes percent-encoded where a URL path needs it (everything
// but letters, digits, '/' and -._~!$&'()*+,;=:@).
#pragma once

#include <string>
#include <string_view>

namespace qv {

// A relative path is taken from baseFolder, or from the current folder (AbsolutePath).
std::u16string FileUrlFromPath(std::u16string_view path, std::u16string_view baseFolder = {});

// Percent escapes read as the UTF-8 bytes of the name (a byte that forms no character is kept as
// NativeToPath keeps it); other characters stay.
std::u16string DecodePercentEscapes(std::u16string_view text);
// The path of a file URL of this machine ("file:///a%20b", "file://localhost/a"); false for any
// other text.
bool PathFromFileUrl(std::u16string_view url, std::u16string& path);

} // namespace qv
