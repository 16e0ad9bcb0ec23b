// File URLs for paths handed to parsers, to Java and to the JSON Schema engine: "file://" and
// the absolute path with its UTF-8 bytes percent-encoded where a URL path needs it (everything
// but letters, digits, '/' and -._~!$&'()*+,;=:@).
#pragma once

#include <string>
#include <string_view>

namespace qv {

// A relative path is taken from baseFolder, or from the current folder (AbsolutePath).
std::u16string FileUrlFromPath(std::u16string_view path, std::u16string_view baseFolder = {});

} // namespace qv
