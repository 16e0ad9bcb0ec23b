// The one compiler: reads the keywords of a schema of any draft into its compiled form.
#pragma once

#include "json/schema/validator/CompiledSchema.h"

namespace qv::jsonschema {

class SchemaWalker;

// Fills s from its node as its draft reads it (a table of readers for drafts 3 and 4, the
// keywords and vocabularies of drafts 6 on); sub-schemas come from the walker's index. Up to
// draft 7 a schema with "$ref" keeps only the reference.
void CompileSchema(CompiledSchema& s, SchemaWalker& walker);

} // namespace qv::jsonschema
