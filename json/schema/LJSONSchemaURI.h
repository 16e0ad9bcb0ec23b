// URI helpers of the schema validator: RFC 3986 reference resolution, fragments, percent
// decoding and the path of a file URL (file URLs are made by qv::FileUrlFromPath).
#pragma once

#include <string>
#include <string_view>

namespace LJSONSchemaURI {

// Resolves a reference against a base (RFC 3986 section 5.2); an empty base leaves it as it is.
std::u16string Resolve(std::u16string_view base, std::u16string_view reference);
bool HasScheme(std::u16string_view uri);
// Splits off the fragment (without '#'); hasFragment tells whether a '#' was present.
std::u16string_view StripFragment(std::u16string_view uri, std::u16string_view* fragment = nullptr);
// %XX sequences decoded as UTF-8; false on a malformed escape.
bool PercentDecode(std::u16string_view text, std::u16string& out);
// The path of a file: URL; false for other schemes.
bool PathFromFileURL(std::u16string_view url, std::u16string& path);

} // namespace LJSONSchemaURI
