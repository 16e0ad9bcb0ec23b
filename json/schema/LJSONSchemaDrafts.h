// The drafts of JSON Schema the engine checks, as "$schema" names them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace LJSONSchemaDrafts {

// 3, 4, 6, 7, 2019 (2019-09) or 2020 (2020-12) for a meta-schema address (with or without an
// empty fragment, http or https); 0 for any other.
int FromSchemaURI(std::u16string_view uri);
// The meta-schema address of a draft, as "$schema" names it ("" for no such draft).
std::u16string_view SchemaURI(int draft);
// The drafts that have the newer keywords (const, if, $defs, ...).
inline bool IsModern(int draft) {
    return draft >= 6;
}
// The keywords a newer draft (6, 7, 2019, 2020) defines, in the order the drafts added them;
// empty for any other draft.
const std::vector<std::u16string>& Keywords(int draft);
// The name a user sees: "draft 4", "draft 2020-12".
std::u16string_view DisplayName(int draft);

} // namespace LJSONSchemaDrafts
