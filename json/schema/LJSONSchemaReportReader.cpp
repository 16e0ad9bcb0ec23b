/*
 * Flattens a validation report into a list of display records, with one record per message and
 * nested messages handled recursively. ReadSchemaReport starts every top-level message with an
 * empty prefix. ReadSchemaMessage maps the message level to a numeric type, builds the text and
 * pointers, appends the record, and then recurses into the nested reports keyed by schema pointer.
 */
#include "json/schema/LJSONSchemaReportReader.h"

void ReadSchemaMessage(const LJSONSchemaMessage& message, const std::u16string& prefix,
                       std::vector<LJSONSchemaRecord>& records) {
    LJSONSchemaRecord r;
    // Error and Fatal both map to 2 and Warning maps to 1. Every other level, Info included, maps
    // to 3.
    switch (message.level) {
    case LJSONSchemaLevel::Error:
    case LJSONSchemaLevel::Fatal:
        r.type = 2;
        break;
    case LJSONSchemaLevel::Warning:
        r.type = 1;
        break;
    default:
        r.type = 3;
        break;
    }
    std::u16string text = message.message;
    // The prefix is the key of the nested report that held this message, so top-level messages get
    // no "(…) - " prefix.
    if (!prefix.empty())
        text = u"(" + prefix + u") - " + text;
    if (message.hasInstance)
        r.instancePointer = message.instancePointer;
    r.schemaPointer = message.schemaPointer;
    // For example, a schemaPointer of "/properties/a" with the keyword "type" becomes
    // "/properties/a/type".
    if (!message.keyword.empty())
        r.schemaPointer += u"/" + message.keyword;
    // Only scalar arguments are appended, in a fixed order: value, then expected, then valid.
    // Arguments that are not scalars are left out of the text.
    if (const auto* a = message.FindArgument(u"value"); a && a->scalar)
        text += u": " + a->scalarText;
    if (const auto* a = message.FindArgument(u"expected"); a && a->scalar)
        text += u"; expected " + a->scalarText;
    if (const auto* a = message.FindArgument(u"valid"); a && a->scalar)
        text += u"; valid: " + a->scalarText;
    r.description = std::move(text);
    records.push_back(std::move(r));
    // The recursion is depth-first, so a message's nested records follow it directly, before its
    // next sibling.
    for (const auto& [key, nested] : message.reports)
        for (const auto& m : nested)
            ReadSchemaMessage(m, key, records);
}

void ReadSchemaReport(const LJSONSchemaReport& report, std::vector<LJSONSchemaRecord>& records) {
    for (const auto& m : report.Messages())
        ReadSchemaMessage(m, std::u16string(), records);
}
