#include "json/schema/validator/SchemaWalker.h"

#include "json/schema/validator/SchemaDocuments.h"
#include "json/schema/validator/SchemaKeywords.h"
#include "json/schema/validator/SchemaMessages.h"
#include "json/schema/validator/SchemaValues.h"

namespace qv::jsonschema {

void SchemaWalker::Reset() {
    m_aborted = false;
    m_fatal = LJSONSchemaMessage();
    m_path.clear();
    m_depth = 0;
}

u16 SchemaWalker::InstancePointer() const {
    u16 p;
    for (const auto& s : m_path) {
        if (s.isIndex)
            AppendPointerIndex(p, s.index);
        else
            AppendPointerName(p, s.name);
    }
    return p;
}

LJSONSchemaMessage SchemaWalker::NewMessage(const CompiledSchema* s, u16v keyword, u16 text,
                                            LJSONSchemaLevel level) const {
    LJSONSchemaMessage m = SchemaMessage(s, keyword, std::move(text), level);
    m.instancePointer = InstancePointer();
    return m;
}

void SchemaWalker::Fatal(LJSONSchemaMessage m) {
    if (m_aborted)
        return;
    m.level = LJSONSchemaLevel::Fatal;
    m_aborted = true;
    m_fatal = std::move(m);
}

void SchemaWalker::RegexFailure(const CompiledSchema* s, u16v keyword, u16v pattern) {
    auto m = NewMessage(s, keyword, SchemaMessageText(SchemaText::RegexLimit));
    m.arguments.push_back(ArgString(u"regex", pattern));
    Fatal(std::move(m));
}

void SchemaWalker::Apply(CompiledSchema* s, const LJSONValue& inst, LJSONSchemaReport& report) {
    if (m_aborted)
        return;
    // Most schemas are known already: no message to make for them.
    if (CompiledSchema* known = SchemaDocuments::Resolved(s)) {
        s = known;
    } else {
        LJSONSchemaMessage failure;
        s = m_docs.Resolve(s, report, failure);
        if (!s) {
            failure.instancePointer = InstancePointer();
            Fatal(std::move(failure));
            return;
        }
    }
    // The same schema on the same value, already under way: a reference cycle that never
    // reaches a deeper value.
    if (s->activeDoc == inst.Document() && s->activeNode == inst.Index()) {
        Fatal(NewMessage(s, u"$ref", SchemaMessageText(SchemaText::ReferenceLoop)));
        return;
    }
    if (LJSONSchemaMessage why; !m_budget->Enter(why)) {
        why.schemaURI = s->doc->uri.empty() ? u"#" : s->doc->uri + u"#";
        why.schemaPointer = s->pointer;
        why.hasInstance = true;
        why.instancePointer = InstancePointer();
        Fatal(std::move(why));
        return;
    }
    const LJSONDocument* outerDoc = s->activeDoc;
    const std::uint32_t outerNode = s->activeNode;
    s->activeDoc = inst.Document();
    s->activeNode = inst.Index();
    RunKeywordChecks(*this, *s, inst, report);
    // Like the library it stands in for, the walk goes no deeper once the report has an error.
    if (!m_aborted && report.IsSuccess())
        ApplyToChildren(s, inst, report);
    s->activeDoc = outerDoc;
    s->activeNode = outerNode;
    m_budget->Leave();
}

void SchemaWalker::Descend(CompiledSchema* s, const LJSONValue& child, LJSONSchemaReport& report) {
    if (m_depth >= m_maxDepth) {
        auto m = NewMessage(s, u"", SchemaMessageText(SchemaText::NestingLimit, {Decimal(m_maxDepth)}));
        m.arguments.push_back(ArgInt(u"limit", m_maxDepth));
        Fatal(std::move(m));
        return;
    }
    ++m_depth;
    Apply(s, child, report);
    --m_depth;
}

void SchemaWalker::ApplyToChildren(CompiledSchema* s, const LJSONValue& inst, LJSONSchemaReport& report) {
    if (inst.IsArray()) {
        if (!s->hasItems && s->additionalItemsMode != 2)
            return;
        for (std::uint32_t i = 0; i < inst.Size() && !m_aborted; ++i) {
            CompiledSchema* c = nullptr;
            if (s->hasItems && !s->itemsIsArray)
                c = s->items;
            else if (s->itemsIsArray && i < s->itemsArray.size())
                c = s->itemsArray[i];
            else if (s->additionalItemsMode == 2)
                c = s->additionalItems;
            if (!c)
                continue;
            m_path.push_back({true, i, {}});
            Descend(c, inst.Item(i), report);
            m_path.pop_back();
        }
    } else if (inst.IsObject()) {
        if (s->propertyMap.empty() && s->patternProperties.empty() && s->additionalPropertiesMode != 2)
            return;
        for (std::uint32_t i = 0; i < inst.Size() && !m_aborted; ++i) {
            u16v name = inst.MemberName(i);
            LJSONValue v = inst.MemberValue(i);
            bool matched = false;
            m_path.push_back({false, 0, name});
            if (!s->propertyMap.empty()) {
                auto it = s->propertyMap.find(name);
                if (it != s->propertyMap.end()) {
                    matched = true;
                    Descend(it->second, v, report);
                }
            }
            for (auto& [re, c] : s->patternProperties) {
                if (m_aborted)
                    break;
                auto r = re->Search(name, &m_budget->patterns);
                if (r == LJSONRegex::MatchResult::BudgetExhausted) {
                    Fatal(m_budget->PatternsSpent());
                    break;
                }
                if (r == LJSONRegex::MatchResult::Match) {
                    matched = true;
                    Descend(c, v, report);
                } else if (r != LJSONRegex::MatchResult::NoMatch) {
                    RegexFailure(s, u"patternProperties", c->pointer);
                    break;
                }
            }
            if (!matched && s->additionalPropertiesMode == 2 && !m_aborted)
                Descend(s->additionalProperties, v, report);
            m_path.pop_back();
        }
    }
}

} // namespace qv::jsonschema
