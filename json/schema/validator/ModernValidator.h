// The walk of drafts 6, 7, 2019-09 and 2020-12: "$ref" beside other keywords (2019-09 on), "$id"
// and anchors with base-URI resolution, "$recursiveRef" and "$dynamicRef" over the dynamic scope,
// and the annotations (evaluated properties and items) that "unevaluatedProperties" and
// "unevaluatedItems" read. Every value is checked (no stop at the first error); a schema is
// first checked against its draft's meta-schema.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "json/schema/LJSONSchemaMessage.h"
#include "json/schema/validator/CheckBudget.h"
#include "json/schema/validator/CompiledSchema.h"

namespace qv::jsonschema {

class SchemaDocuments;
struct ModernSchema;
struct Annotations;

class ModernValidator {
public:
    explicit ModernValidator(SchemaDocuments& docs);
    ~ModernValidator();

    void SetMaxDepth(std::uint32_t depth) { m_maxDepth = depth; }
    // The bounds of the check under way (not owned; kept by the caller for the validator's life).
    void SetBudget(CheckBudget* budget) { m_budget = budget; }
    // Validates the instance against the root of doc; schema faults end as a fatal message.
    void Validate(SchemaDocument* doc, const LJSONValue& instance, LJSONSchemaReport& report);
    // The schema's check against its meta-schema; true when it may be used.
    bool CheckSchema(SchemaDocument* doc, LJSONSchemaReport& report);
    // The draft of a document whose "$schema" names a meta-schema of its own, by that
    // meta-schema's "$schema" (loaded through the documents); the document's draft otherwise.
    int CustomMetaSchemaDraft(SchemaDocument* doc);
    // A check ended by a bound before its verdict (its message taken once).
    bool Aborted() const { return m_aborted; }
    LJSONSchemaMessage TakeFatal() {
        m_aborted = false;
        return std::move(m_fatal);
    }

private:
    struct NodeInfo {
        const std::u16string* base = nullptr; // absolute URI of the node's resource (interned)
        std::u16string pointer;
        int draft = 0;
        SchemaDocument* doc = nullptr;
        bool resourceRoot = false;
    };

    void IndexDocument(SchemaDocument* doc);
    void ReportUnknownKeywords(SchemaDocument* doc, LJSONSchemaReport& report);
    void IndexNode(SchemaDocument* doc, LJSONValue v, std::u16string base, std::u16string pointer, int draft);
    ModernSchema* Get(SchemaDocument* doc, LJSONValue node);
    void Compile(ModernSchema& s);
    ModernSchema* ResolveRef(ModernSchema* from, std::u16string_view ref, std::u16string& why);
    ModernSchema* NodeAtPointer(SchemaDocument* doc, LJSONValue start, const std::u16string& startPointer,
                                std::u16string_view pointer);
    SchemaDocument* DocumentFor(const std::u16string& uri, std::u16string& why, int referrerDraft = 0);
    int DraftOfDocument(SchemaDocument* doc, unsigned& vocabularies);

    bool Eval(ModernSchema* s, const LJSONValue& inst, LJSONSchemaReport& report, Annotations* ann);
    bool EvalKeywords(ModernSchema* s, const LJSONValue& inst, LJSONSchemaReport& report, Annotations* ann);
    bool EvalChild(ModernSchema* s, const LJSONValue& child, LJSONSchemaReport& report);
    bool EvalArray(ModernSchema* s, const LJSONValue& inst, LJSONSchemaReport& report, Annotations* a);
    bool EvalObject(ModernSchema* s, const LJSONValue& inst, LJSONSchemaReport& report, Annotations* a);
    ModernSchema* Dynamic(ModernSchema* s);
    LJSONSchemaMessage Message(const ModernSchema* s, std::u16string_view keyword, std::u16string text) const;
    void Fatal(LJSONSchemaMessage m);
    std::u16string InstancePointer() const;

    SchemaDocuments& m_docs;
    std::unordered_map<SchemaNodeKey, NodeInfo, SchemaNodeKeyHash> m_info;
    std::unordered_map<SchemaNodeKey, std::unique_ptr<ModernSchema>, SchemaNodeKeyHash> m_schemas;
    // Resource URIs, anchors ("uri#name") and dynamic anchors to their node.
    std::unordered_map<std::u16string, SchemaNodeKey> m_resources, m_anchors, m_dynamicAnchors;
    std::unordered_map<const SchemaDocument*, bool> m_indexed, m_checked;
    std::unordered_map<const SchemaDocument*, unsigned> m_vocabularies;
    std::unordered_set<std::u16string> m_baseNames;

    // The walk.
    struct PathSegment {
        bool isIndex;
        std::uint32_t index;
        std::u16string_view name;
    };
    std::vector<PathSegment> m_path;
    std::vector<const std::u16string*> m_scope; // dynamic scope: resource URIs, outermost first
    // A report whose messages count against the check's budget.
    LJSONSchemaReport SubReport() { return LJSONSchemaReport(&m_budget->messages); }
    CheckBudget m_ownBudget;
    CheckBudget* m_budget = &m_ownBudget;
    std::uint32_t m_depth = 0, m_maxDepth = 1000;
    bool m_aborted = false;
    LJSONSchemaMessage m_fatal;
    // During Validate: the schema given and the report, where the faults of the other schema
    // documents it reaches go.
    SchemaDocument* m_root = nullptr;
    LJSONSchemaReport* m_report = nullptr;
};

} // namespace qv::jsonschema
