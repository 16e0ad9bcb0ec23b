#include "json/schema/validator/CheckBudget.h"

#include "json/schema/validator/SchemaMessages.h"
#include "json/schema/validator/SchemaValues.h"

namespace qv::jsonschema {

namespace {

LJSONSchemaMessage Ending(std::u16string text) {
    LJSONSchemaMessage m;
    m.level = LJSONSchemaLevel::Fatal;
    m.domain = u"validation";
    m.message = std::move(text);
    return m;
}

} // namespace

bool CheckBudget::Refuse(LJSONSchemaMessage& why, int bound) {
    if (bound == 0) {
        why = Ending(SchemaMessageText(SchemaText::ReferenceDepth, {Decimal(kMaxEvaluationDepth)}));
        why.arguments.push_back(ArgInt(u"limit", kMaxEvaluationDepth));
    } else {
        why =
            Ending(SchemaMessageText(SchemaText::StepLimit, {Decimal(static_cast<std::int64_t>(stepLimit))}));
        why.arguments.push_back(ArgInt(u"limit", static_cast<std::int64_t>(stepLimit)));
    }
    return false;
}

bool CheckBudget::Ticking(LJSONSchemaMessage& why) {
    if (stop && stop->load(std::memory_order_relaxed)) {
        why = Ending(SchemaMessageText(SchemaText::Stopped));
        return false;
    }
    if (deadline && std::chrono::steady_clock::now() >= *deadline) {
        why = Ending(SchemaMessageText(SchemaText::TimeOut, {Decimal(timeoutMs)}));
        return false;
    }
    return true;
}

LJSONSchemaMessage CheckBudget::PatternsSpent() const {
    LJSONSchemaMessage m = Ending(
        SchemaMessageText(SchemaText::PatternBudget, {Decimal(static_cast<std::int64_t>(patterns.limit))}));
    m.arguments.push_back(ArgInt(u"limit", static_cast<std::int64_t>(patterns.limit)));
    return m;
}

namespace {

// Texts with an argument are known by what stands before and after it.
bool HasTemplate(const std::u16string& text, SchemaText id) {
    const std::u16string_view templ = SchemaTextTemplate(id);
    const std::size_t hole = templ.find(u"%s");
    if (hole == std::u16string_view::npos)
        return text == templ;
    const std::u16string_view head = templ.substr(0, hole), tail = templ.substr(hole + 2);
    return text.size() >= head.size() + tail.size() && text.compare(0, head.size(), head) == 0 &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

bool IsBoundText(const std::u16string& text) {
    for (SchemaText id : {SchemaText::NestingLimit, SchemaText::ReferenceDepth, SchemaText::StepLimit,
                          SchemaText::PatternBudget, SchemaText::TimeOut, SchemaText::Stopped})
        if (HasTemplate(text, id))
            return true;
    return false;
}

bool IsNotCheckedText(const std::u16string& text) {
    if (IsBoundText(text))
        return true;
    for (SchemaText id : {SchemaText::InvalidSchema, SchemaText::UnresolvableReference,
                          SchemaText::UnresolvableReferenceBecause, SchemaText::ReferenceLoop,
                          SchemaText::RegexLimit, SchemaText::SchemaTooDeep})
        if (HasTemplate(text, id))
            return true;
    return false;
}

} // namespace qv::jsonschema
