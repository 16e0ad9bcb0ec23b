/*
 * Holds the fixed table of New-command templates and evaluates the command table's enabling rules
 * against a window state. Templates are found by command id in table order, and TemplateCaretLine
 * derives the caret's line from a template's text. UpdateByRule works in three layers: by id it
 * finds the row; by row it skips rows whose glue decides and adds the check mark; by rule it
 * answers the enabling.
 */
#include "app/core/DocumentCommands.h"

#include <algorithm>

namespace {

constexpr std::u16string_view kSchematronTemplate =
    u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    u"<iso:schema xmlns:iso=\"http://purl.oclc.org/dsdl/schematron\">\n"
    u"\t<iso:pattern id=\"\">\n"
    u"\t\t<iso:rule context=\"\">\n"
    u"\t\t</iso:rule>\n"
    u"\t</iso:pattern>\n"
    u"</iso:schema>";
constexpr std::u16string_view kJSONTemplate = u"{\n\t\n}";
// A new schema names the current draft.
constexpr std::u16string_view kJSONSchemaTemplate =
    u"{\n\t\"$schema\": \"https://json-schema.org/draft/2020-12/schema\",\n\t\n}";

// FileNew and FileNewXML both open an XML document with empty text, so the view supplies its own
// template for them.
constexpr LNewDocumentTemplate kTemplates[] = {
    {cmd::kFileNew, u"untitled.xml", u"", LContentFormat::XML, false, false},
    {cmd::kFileNewXML, u"untitled.xml", u"", LContentFormat::XML, false, false},
    {cmd::kFileNewSchematron, u"untitled.sch", kSchematronTemplate, LContentFormat::XML, false, false},
    {cmd::kFileNewJSON, u"untitled.json", kJSONTemplate, LContentFormat::JSON, false, true},
    {cmd::kFileNewJSONSchema, u"untitled.json", kJSONSchemaTemplate, LContentFormat::JSON, true, true},
    {cmd::kFileNewJSONLD, u"untitled.jsonld", kJSONTemplate, LContentFormat::JSON, false, true},
};

} // namespace

std::span<const LNewDocumentTemplate> GetNewDocumentTemplates() {
    return kTemplates;
}

int TemplateCaretLine(const LNewDocumentTemplate& entry) {
    return static_cast<int>(std::count(entry.text.begin(), entry.text.end(), u'\n'));
}

const LNewDocumentTemplate* FindNewDocumentTemplate(int commandId) {
    for (const LNewDocumentTemplate& entry : kTemplates)
        if (entry.commandId == commandId)
            return &entry;
    return nullptr;
}

std::optional<LDocumentCommandUpdate> UpdateByRule(const LRule& rule, const LDocumentCommandState& s) {
    if (!rule.IsStated())
        return std::nullopt;
    LDocumentCommandUpdate update;
    update.enabled = rule(s);
    return update;
}

std::optional<LDocumentCommandUpdate> UpdateByRule(const LCommandInfo& row, const LDocumentCommandState& s) {
    if (row.glue != LEnablingGlue::None)
        return std::nullopt;
    std::optional<LDocumentCommandUpdate> update = UpdateByRule(row.enabled, s);
    // The rule layer always leaves change set, so the check mark is added whenever the row states
    // one.
    if (update && update->change && row.checked.IsStated())
        update->checked = row.checked(s);
    return update;
}

std::optional<LDocumentCommandUpdate> UpdateByRule(int id, const LDocumentCommandState& s) {
    const LCommandInfo* row = FindCommand(id);
    return row ? UpdateByRule(*row, s) : std::nullopt;
}
