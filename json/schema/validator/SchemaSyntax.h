// The syntax check of a schema and of every schema inside it, keyword by keyword from one table
// per draft. Unknown keywords are warnings; errors make the schema unusable for validation.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "json/schema/LJSONSchemaMessage.h"
#include "json/schema/validator/CompiledSchema.h"

namespace qv::jsonschema {

class SchemaSyntax {
public:
    // True when the schema at the place passed its check. Each starting place is checked once;
    // a place inside an already checked schema is covered by that check.
    bool Check(SchemaDocument* doc, LJSONValue start, const std::u16string& pointer,
               LJSONSchemaReport& report);
    // Forgets what was checked, so that the next check reports everything again.
    void Forget();

private:
    bool CheckTree(SchemaDocument* doc, LJSONValue start, std::u16string startPointer,
                   LJSONSchemaReport& report);

    std::unordered_set<SchemaNodeKey, SchemaNodeKeyHash> m_checked;
    // The outcome by the schema each check started from, so that a validator used again refuses
    // an invalid schema again.
    std::unordered_map<SchemaNodeKey, bool, SchemaNodeKeyHash> m_outcome;
};

} // namespace qv::jsonschema
