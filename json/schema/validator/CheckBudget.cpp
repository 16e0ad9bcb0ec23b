/*
 * Turns the state of a check's budget into the fatal message that ends the check, reads the stop
 * flag and the deadline, and later recognizes such messages by their text alone. Refusal is called
 * after Enter or Spend returned false and picks the cause from the flags and counters they left;
 * Ticking is the only place the two flags are set. HasTemplate matches a finished text against the
 * pieces of a message template around its "%s" holes, which lets IsBoundText and IsNotCheckedText
 * sort messages without any tag.
 */
#include "json/schema/validator/CheckBudget.h"

#include "json/schema/validator/SchemaMessages.h"
#include "json/schema/validator/SchemaValues.h"

namespace qv::jsonschema {

namespace {

// Every message made here is fatal and in the validation domain; only the text differs.
LJSONSchemaMessage Ending(std::u16string text) {
    LJSONSchemaMessage m;
    m.level = LJSONSchemaLevel::Fatal;
    m.domain = u"validation";
    m.message = std::move(text);
    return m;
}

} // namespace

// Stop and time come first because only Ticking sets them. Depth is named only while steps are
// within the limit: Enter tests depth before it counts a step, so a refusal at full depth leaves
// steps unchanged, whereas a refusal for steps leaves them above the limit.
LJSONSchemaMessage CheckBudget::Refusal() const {
    LJSONSchemaMessage why;
    if (m_stopped) {
        why = Ending(SchemaMessageText(SchemaText::Stopped));
    } else if (m_timedOut) {
        why = Ending(SchemaMessageText(SchemaText::TimeOut, {Decimal(timeoutMs)}));
    } else if (steps <= stepLimit && depth >= kMaxEvaluationDepth) {
        why = Ending(SchemaMessageText(SchemaText::ReferenceDepth, {Decimal(kMaxEvaluationDepth)}));
        why.arguments.push_back(ArgInt(u"limit", kMaxEvaluationDepth));
    } else {
        why =
            Ending(SchemaMessageText(SchemaText::StepLimit, {Decimal(static_cast<std::int64_t>(stepLimit))}));
        why.arguments.push_back(ArgInt(u"limit", static_cast<std::int64_t>(stepLimit)));
    }
    return why;
}

// The stop flag is read first, so when both have come only m_stopped is set; a flag once set stays
// set until Start clears it, so later calls keep returning false.
bool CheckBudget::Ticking() {
    if (stop && stop->load(std::memory_order_relaxed))
        m_stopped = true;
    else if (deadline && std::chrono::steady_clock::now() >= *deadline)
        m_timedOut = true;
    return !m_stopped && !m_timedOut;
}

LJSONSchemaMessage CheckBudget::PatternsSpent() const {
    LJSONSchemaMessage m = Ending(
        SchemaMessageText(SchemaText::PatternBudget, {Decimal(static_cast<std::int64_t>(patterns.limit))}));
    m.arguments.push_back(ArgInt(u"limit", static_cast<std::int64_t>(patterns.limit)));
    return m;
}

namespace {

// Texts with arguments are known by the pieces of their template, in order: the first at the
// start, the last at the end.
bool HasTemplate(const std::u16string& text, SchemaText id) {
    const std::u16string_view templ = SchemaTextTemplate(id);
    std::size_t at = 0, from = 0;
    // Each piece before a hole must occur at or after where the previous one ended, the first at
    // offset 0, and the piece after the last hole must end the text without overlapping them.
    // Example: template "a %s b %s c" and text "a 1 b 2 c" find "a " at 0, " b " at 3, then " c"
    // as the tail.
    for (bool first = true;; first = false) {
        const std::size_t hole = templ.find(u"%s", from);
        const std::u16string_view piece =
            templ.substr(from, hole == std::u16string_view::npos ? hole : hole - from);
        // Without any hole the text must equal the template exactly.
        if (hole == std::u16string_view::npos)
            return text.size() >= at + piece.size() &&
                   text.compare(text.size() - piece.size(), piece.size(), piece) == 0 &&
                   (!first || text.size() == piece.size());
        const std::size_t found = first
                                      ? (text.compare(0, piece.size(), piece) == 0 ? 0 : std::u16string::npos)
                                      : text.find(piece, at);
        if (found == std::u16string::npos)
            return false;
        at = found + piece.size();
        from = hole + 2;
    }
}

} // namespace

// Six texts that come from a limit of the run, not from the schema or the instance.
bool IsBoundText(const std::u16string& text) {
    for (SchemaText id : {SchemaText::NestingLimit, SchemaText::ReferenceDepth, SchemaText::StepLimit,
                          SchemaText::PatternBudget, SchemaText::TimeOut, SchemaText::Stopped})
        if (HasTemplate(text, id))
            return true;
    return false;
}

// Besides the bound texts, seven for a schema that cannot be applied: invalid, a reference that
// does not resolve (with or without a reason) or loops, a pattern given up, a schema too deep, or
// a pattern the engine does not support.
bool IsNotCheckedText(const std::u16string& text) {
    if (IsBoundText(text))
        return true;
    for (SchemaText id : {SchemaText::InvalidSchema, SchemaText::UnresolvableReference,
                          SchemaText::UnresolvableReferenceBecause, SchemaText::ReferenceLoop,
                          SchemaText::RegexLimit, SchemaText::SchemaTooDeep, SchemaText::PatternUnsupported})
        if (HasTemplate(text, id))
            return true;
    return false;
}

} // namespace qv::jsonschema
