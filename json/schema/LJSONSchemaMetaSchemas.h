// The meta-schemas of drafts 3, 4, 6, 7, 2019-09 and 2020-12, served for their well-known URIs
// without a network.
#pragma once

#include <string_view>

// The JSON text of a built-in schema for a URI without fragment; empty when none.
std::u16string_view BuiltInSchemaText(std::u16string_view uri);
