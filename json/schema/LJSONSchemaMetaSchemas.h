// The draft-03 and draft-04 meta-schemas, served for their well-known URIs without a network.
#pragma once

#include <string_view>

// The JSON text of a built-in schema for a URI without fragment; empty when none.
std::u16string_view BuiltInSchemaText(std::u16string_view uri);
