// File URLs for paths handed to parsers and to Java: "file://" and the absolute path with its
// UTF-8 bytes percent-encoded where a URL needs it.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// A relative path is taken from the current folder.
std::u16string FileUrlFromPath(std::u16string_view path);

} // namespace qv
