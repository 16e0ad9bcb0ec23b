// Reads the keywords of a schema into its compiled form, one small reader per keyword.
#pragma once

#include "json/schema/validator/CompiledSchema.h"

namespace qv::jsonschema {

class SchemaDocuments;

// Fills s from its node; sub-schemas come from (and stay in) docs. A schema with "$ref" keeps
// only the reference: the keywords beside it are ignored.
void CompileSchema(CompiledSchema& s, SchemaDocuments& docs);

} // namespace qv::jsonschema
