// The walk of an instance under a compiled schema: references followed, the keyword checks run
// on each value, then the schemas of its items and members applied to them. A fatal error (a
// reference loop, a dangling reference, the nesting limit, a pattern past its limits) ends the
// walk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/schema/LJSONSchemaMessage.h"
#include "json/schema/validator/CheckBudget.h"
#include "json/schema/validator/CompiledSchema.h"

namespace qv::jsonschema {

class SchemaDocuments;

class SchemaWalker {
public:
    explicit SchemaWalker(SchemaDocuments& docs) : m_docs(docs) {}

    void SetMaxDepth(std::uint32_t depth) { m_maxDepth = depth; }
    // The bounds of the check under way (not owned).
    void SetBudget(CheckBudget* budget) { m_budget = budget; }
    CheckBudget& Budget() { return *m_budget; }
    // A report whose messages count against the check's budget.
    LJSONSchemaReport SubReport() { return LJSONSchemaReport(&m_budget->messages); }
    void Reset();

    // Checks the value against s and, while the report holds no error, its children.
    void Apply(CompiledSchema* s, const LJSONValue& instance, LJSONSchemaReport& report);
    // Apply into a report of its own (combinations, draft-03 type unions); true when it passed.
    bool ValidateSub(CompiledSchema* s, const LJSONValue& instance, LJSONSchemaReport& sub) {
        Apply(s, instance, sub);
        return sub.IsSuccess();
    }

    // A message of the keyword of s about the value at the current place.
    LJSONSchemaMessage NewMessage(const CompiledSchema* s, std::u16string_view keyword, std::u16string text,
                                  LJSONSchemaLevel level = LJSONSchemaLevel::Error) const;
    // Ends the walk with the message (the first one counts).
    void Fatal(LJSONSchemaMessage message);
    void RegexFailure(const CompiledSchema* s, std::u16string_view keyword, std::u16string_view pattern);
    bool Aborted() const { return m_aborted; }
    LJSONSchemaMessage TakeFatal() { return std::move(m_fatal); }

private:
    void Descend(CompiledSchema* s, const LJSONValue& child, LJSONSchemaReport& report);
    void ApplyToChildren(CompiledSchema* s, const LJSONValue& instance, LJSONSchemaReport& report);
    std::u16string InstancePointer() const;

    struct PathSegment {
        bool isIndex;
        std::uint32_t index;
        std::u16string_view name;
    };
    SchemaDocuments& m_docs;
    CheckBudget m_ownBudget;
    CheckBudget* m_budget = &m_ownBudget;
    std::uint32_t m_maxDepth = 1000;
    std::vector<PathSegment> m_path;
    std::uint32_t m_depth = 0;
    bool m_aborted = false;
    LJSONSchemaMessage m_fatal;
};

} // namespace qv::jsonschema
