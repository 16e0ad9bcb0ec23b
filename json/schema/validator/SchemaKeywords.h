// The keyword checks of a compiled schema on one value, one small function per keyword, run in
// the order of KeywordCheck. Checks that apply sub-schemas to the same value (allOf, anyOf,
// oneOf, not, dependencies, extends, draft-03 type unions) go back through the walker.
#pragma once

#include "json/schema/LJSONSchemaMessage.h"
#include "json/schema/validator/CompiledSchema.h"

namespace qv::jsonschema {

class SchemaWalker;

// Runs every check of s on the value; stops when the walk has been aborted.
void RunKeywordChecks(SchemaWalker& walker, CompiledSchema& s, const LJSONValue& instance,
                      LJSONSchemaReport& report);

} // namespace qv::jsonschema
