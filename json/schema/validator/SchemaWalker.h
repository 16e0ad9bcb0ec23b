// The one walk of an instance under a schema of any draft, and of a schema under its
// meta-schema. Every schema resource carries its own draft (its document's "$schema", else the
// draft of the document that refers to it) and its keywords mean what that draft says: drafts 3
// and 4 check the keywords of a value, then (while the report holds no error, as the library
// they stand in for does) the values inside it; drafts 6 to 2020-12 check every value, with
// "$ref" beside other keywords (2019-09 on), "$recursiveRef" and "$dynamicRef" over the dynamic
// scope, and the annotations that "unevaluated*" read. One index holds the ids and anchors of
// every document; one check per document decides whether its schemas may be used. The walk
// keeps the check's budget: a bound met, a loop or a schema that cannot be applied ends it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "json/schema/LJSONSchemaMessage.h"
#include "json/schema/validator/CheckBudget.h"
#include "json/schema/validator/CompiledSchema.h"
#include "json/schema/validator/SchemaMessages.h"

namespace qv::jsonschema {

class SchemaDocuments;
struct Annotations;

class SchemaWalker {
public:
    explicit SchemaWalker(SchemaDocuments& docs);
    ~SchemaWalker();

    void SetMaxDepth(std::uint32_t depth) { m_maxDepth = depth; }
    // The bounds of the check under way (not owned; kept by the caller for the walker's life).
    void SetBudget(CheckBudget* budget) { m_budget = budget; }

    // Validates the instance against the root of doc; faults end as a fatal message.
    void Validate(SchemaDocument* doc, const LJSONValue& instance, LJSONSchemaReport& report);
    // The document's check (drafts 3 and 4: the keyword syntax; 6 on: its meta-schema); true
    // when its schemas may be used. Once per document; again, when forget is set, with its
    // messages said again (drafts 3 and 4).
    bool CheckSchema(SchemaDocument* doc, LJSONSchemaReport& report, bool forget = false);
    // A new check: the schema checks' messages are said again in its report.
    void BeginCheck() {
        m_reportedNow.clear();
        m_aborted = false;
        m_fatal = LJSONSchemaMessage();
    }
    // The draft of a document whose "$schema" names a meta-schema of its own, by that
    // meta-schema's "$schema" (loaded through the documents); the document's draft otherwise.
    int CustomMetaSchemaDraft(SchemaDocument* doc);
    // A check ended before its verdict (its message taken once).
    bool Aborted() const { return m_aborted; }
    LJSONSchemaMessage TakeFatal() {
        m_aborted = false;
        return std::move(m_fatal);
    }

    // What the keyword checks use.
    // A message of the keyword of s about the value at the current place.
    LJSONSchemaMessage NewMessage(const CompiledSchema* s, std::u16string_view keyword, std::u16string text,
                                  LJSONSchemaLevel level = LJSONSchemaLevel::Error) const;
    // Ends the walk with the message (the first one counts).
    void Fatal(LJSONSchemaMessage message);
    void RegexFailure(const CompiledSchema* s, std::u16string_view keyword, std::u16string_view pattern);
    // Whether the pattern of s's keyword matches the subject. Every search counts against the
    // check's steps (one, and one per kSearchUnitsPerStep code units) and pattern work, and reads
    // the clock and the stop flag with the steps; a bound met or a search given up ends the walk
    // (Aborted()) and answers false.
    bool PatternMatches(const CompiledSchema* s, std::u16string_view keyword, const LJSONRegex& re,
                        std::u16string_view patternText, std::u16string_view subject);
    // The patternProperties of s that match the name, ascending, on the same budget; those RE2
    // searches are searched together (one pass over the name).
    void MatchingPatterns(CompiledSchema* s, std::u16string_view name, std::vector<std::size_t>& found);
    // s applied to the value in place.
    void Apply(CompiledSchema* s, const LJSONValue& instance, LJSONSchemaReport& report) {
        Eval(s, instance, report, nullptr);
    }
    // Apply into a report of its own; true when it passed.
    bool ValidateSub(CompiledSchema* s, const LJSONValue& instance, LJSONSchemaReport& sub) {
        Eval(s, instance, sub, nullptr);
        return sub.IsSuccess() && !m_aborted;
    }
    // A report whose messages count against the check's budget.
    LJSONSchemaReport SubReport() { return LJSONSchemaReport(&m_budget->messages); }
    // The compiled schema of a node the index knows (a sub-schema of parent's resource).
    CompiledSchema* Sub(const CompiledSchema* parent, const LJSONValue& node);
    SchemaDocuments& Documents() { return m_docs; }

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
    CompiledSchema* Get(SchemaDocument* doc, LJSONValue node);
    void Compile(CompiledSchema& s);
    CompiledSchema* ResolveRef(CompiledSchema* from, std::u16string_view ref, std::u16string& why,
                               bool& invalidTarget);
    // The target of a reference of s, or null with the message that ends the walk.
    CompiledSchema* Reference(CompiledSchema* s, std::u16string_view keyword, const std::u16string& text);
    CompiledSchema* NodeAtPointer(SchemaDocument* doc, LJSONValue start, const std::u16string& startPointer,
                                  std::u16string_view pointer);
    SchemaDocument* DocumentFor(const std::u16string& uri, std::u16string& why, int referrerDraft = 0);
    int DraftOfDocument(SchemaDocument* doc, unsigned& vocabularies);
    bool CheckMetaSchema(SchemaDocument* doc, LJSONSchemaReport& report);
    // The outcome of a schema check from a start node, run once; its messages go to the report of
    // every check that asks (once each).
    bool Checked(SchemaNodeKey key, LJSONSchemaReport& report,
                 const std::function<bool(LJSONSchemaReport&)>& check);

    bool Eval(CompiledSchema* s, const LJSONValue& inst, LJSONSchemaReport& report, Annotations* ann);
    // Drafts 3 and 4.
    void EvalDraft4(CompiledSchema* s, const LJSONValue& inst, LJSONSchemaReport& report);
    void ApplyToChildren(CompiledSchema* s, const LJSONValue& inst, LJSONSchemaReport& report);
    // Drafts 6 on.
    bool EvalKeywords(CompiledSchema* s, const LJSONValue& inst, LJSONSchemaReport& report, Annotations* ann);
    bool EvalChild(CompiledSchema* s, const LJSONValue& child, LJSONSchemaReport& report);
    bool EvalArray(CompiledSchema* s, const LJSONValue& inst, LJSONSchemaReport& report, Annotations* a);
    bool EvalObject(CompiledSchema* s, const LJSONValue& inst, LJSONSchemaReport& report, Annotations* a);
    // A count of items or properties past the bound of keyword: its message (text takes the bound
    // first where boundFirst, else the count), none in a quiet evaluation.
    void FailCount(const CompiledSchema* s, LJSONSchemaReport& report, std::u16string_view keyword,
                   SchemaText text, std::int64_t bound, std::int64_t found, bool boundFirst);
    CompiledSchema* Dynamic(CompiledSchema* s);
    LJSONSchemaMessage Message(const CompiledSchema* s, std::u16string_view keyword,
                               std::u16string text) const {
        return NewMessage(s, keyword, std::move(text));
    }
    std::u16string InstancePointer() const;
    // Ends the walk with the bound that the budget met, said at s and the current place.
    void BoundMet(const CompiledSchema* s);

    SchemaDocuments& m_docs;
    std::unordered_map<SchemaNodeKey, NodeInfo, SchemaNodeKeyHash> m_info;
    std::unordered_map<SchemaNodeKey, std::unique_ptr<CompiledSchema>, SchemaNodeKeyHash> m_schemas;
    // Resource URIs, anchors ("uri#name") and dynamic anchors to their node.
    std::unordered_map<std::u16string, SchemaNodeKey> m_resources, m_anchors, m_dynamicAnchors;
    std::unordered_map<const SchemaDocument*, bool> m_indexed, m_checked;
    std::unordered_map<const SchemaDocument*, unsigned> m_vocabularies;
    std::unordered_set<std::u16string> m_baseNames;
    struct CheckRecord {
        bool ok;
        std::vector<LJSONSchemaMessage> messages;
    };
    std::unordered_map<SchemaNodeKey, CheckRecord, SchemaNodeKeyHash> m_checks;
    std::unordered_set<SchemaNodeKey, SchemaNodeKeyHash> m_reportedNow;

    // The walk.
    struct PathSegment {
        bool isIndex;
        std::uint32_t index;
        std::u16string_view name;
    };
    // The instance pointer's steps: a stack whose storage stays between values.
    class PathStack {
    public:
        // Inline: a push for every child value the walk visits.
        void push_back(const PathSegment& segment) {
            if (m_size == m_items.size()) [[unlikely]]
                m_items.resize(m_size < 16 ? 16 : 2 * m_size);
            m_items[m_size++] = segment;
        }
        void pop_back() { --m_size; }
        void clear() { m_size = 0; }
        std::vector<PathSegment>::const_iterator begin() const { return m_items.begin(); }
        std::vector<PathSegment>::const_iterator end() const { return m_items.begin() + m_size; }

    private:
        std::vector<PathSegment> m_items;
        std::size_t m_size = 0;
    };
    PathStack m_path;
    std::vector<const std::u16string*> m_scope; // dynamic scope: resource URIs, outermost first
    // The level of the value under evaluation (the root's is 1) and the deepest one checked.
    std::uint32_t m_depth = 1, m_maxDepth = 1000;
    // The member names that propertyNames checks, one at a time, as a document of one string.
    std::unique_ptr<LJSONDocument> m_names;
    bool m_namesBusy = false;
    // Names that passed a propertyNames schema (drafts up to 7), kept for the validator's life.
    struct PassedName {
        const CompiledSchema* schema;
        std::u16string name;
        bool operator==(const PassedName& o) const { return schema == o.schema && name == o.name; }
    };
    struct PassedNameView {
        const CompiledSchema* schema;
        std::u16string_view name;
    };
    struct PassedNameHash {
        using is_transparent = void;
        std::size_t operator()(const PassedName& n) const {
            return (*this)(PassedNameView{n.schema, n.name});
        }
        std::size_t operator()(const PassedNameView& n) const {
            return std::hash<std::u16string_view>()(n.name) * 31 + std::hash<const void*>()(n.schema);
        }
    };
    struct PassedNameEqual {
        using is_transparent = void;
        template <typename A, typename B> bool operator()(const A& a, const B& b) const {
            return a.schema == b.schema && std::u16string_view(a.name) == std::u16string_view(b.name);
        }
    };
    static constexpr std::size_t kPassedNamesKept = 4096;
    std::unordered_set<PassedName, PassedNameHash, PassedNameEqual> m_passedNames;
    // Above 0: an evaluation whose messages nobody reads (contains, if, not) makes none.
    std::uint32_t m_quiet = 0;
    bool m_aborted = false;
    LJSONSchemaMessage m_fatal;
    CheckBudget m_ownBudget;
    CheckBudget* m_budget = &m_ownBudget;
    // During Validate: the schema given and the report, where the faults of the other schema
    // documents it reaches go.
    SchemaDocument* m_root = nullptr;
    LJSONSchemaReport* m_report = nullptr;
};

} // namespace qv::jsonschema
