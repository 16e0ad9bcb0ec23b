// Where a path leads: relative paths made absolute against a folder. Paths are POSIX; a
// leading '\' or drive ("X:"), and http:, https: and ftp: URLs count as absolute, so that paths
// from old settings files and URLs pass through unchanged.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// False for an empty path.
bool IsRelativePath(std::u16string_view path);

// The process's current folder (no trailing '/'); empty when it cannot be read.
std::u16string CurrentFolder();

// path made absolute: a relative path is taken from baseFolder (itself made absolute first), or
// from the current folder when baseFolder is empty; then "." and ".." steps and doubled
// separators are resolved as text. Other absolute forms and URLs ("scheme://...") come back
// unchanged. A relative path stays as it is only when the current folder cannot be read.
std::u16string AbsolutePath(std::u16string_view path, std::u16string_view baseFolder = {});

// The path of an existing file or folder with every link, "." and ".." resolved (native bytes);
// false with errno when it cannot be resolved.
bool RealPath(const std::string& path, std::string& real);

} // namespace qv
