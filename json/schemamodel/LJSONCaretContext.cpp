/*
 * Implements the caret context's lookup. ResolveDefinitions walks the scanned steps through the
 * schema document's top value with ResolveSchemaPath; when the walk stops early, it searches below
 * each schema node reached with CollectStepDefinitions and keeps one definition per distinct JSON
 * Pointer. FormatSchemaInfo turns m_definitions into call-tip text, or into a failure message
 * naming the stop path, and GetSchemaCallTip runs the two in that order. m_resolved links them:
 * formatting does nothing until a resolve has run. CollectPropertyNames reads the same
 * m_definitions.
 */
#include "json/schemamodel/LJSONCaretContext.h"

#include <algorithm>

#include "json/schemamodel/JSONSchemaLookup.h"
#include "json/tree/JSONNodeTree.h"

namespace {

// A step with neither scanned characters nor given text has no name; a lone such step is the
// document's own bracket, so the caret is at the top level.
bool HasNoName(const LCaretPathStep& step) {
    return step.m_scannedChars.empty() && step.m_nameText.empty();
}

} // namespace

// Assigning a default-constructed context resets every field at once, m_resolved and m_target
// included.
void LJSONCaretContext::Reset() {
    *this = LJSONCaretContext();
}

void LJSONCaretContext::CollectPropertyNames(std::set<std::u16string>& names) const {
    for (const LJSONSchemaDefinition& definition : m_definitions) {
        std::vector<const LJSONNode*> nodes;
        if (definition.m_kind == kSchemaDefinitionProperty) {
            nodes = definition.m_nodes;
        } else {
            for (const LJSONNode* schema : definition.m_nodes) {
                LSchemaVisitedSet visited;
                // An empty name asks for every property the schema declares. Each schema gets its
                // own visited set, so a target shared by two schemas is still searched from both;
                // the name set removes the repeats.
                CollectSchemaDefinitions(u"", schema, nodes, visited, -1);
            }
        }
        // Unnamed nodes, such as array items or a top value, give no name.
        for (const LJSONNode* node : nodes)
            if (node != nullptr && !node->GetName().empty())
                names.insert(node->GetName());
    }
}

void LJSONCaretContext::ResolveDefinitions(const LJSONNode* schemaDocument) {
    // Cleared and marked resolved even when nothing can be looked up, so FormatSchemaInfo reports
    // the failure instead of keeping stale text.
    m_definitions.clear();
    m_stopPath.clear();
    m_resolved = true;
    // Only a document node whose single child is the top value can be searched.
    if (schemaDocument == nullptr || schemaDocument->GetNodeKind() != kJSONNodeDocument ||
        schemaDocument->GetChildCount() != 1)
        return;
    const LJSONNode* top = schemaDocument->GetChild(0);
    if (m_steps.empty() || (m_steps.size() == 1 && HasNoName(m_steps[0]))) {
        // At the top: every top-level property is a candidate.
        LJSONSchemaDefinition all;
        LSchemaVisitedSet visited;
        // Depth 0 keeps the search to the top schema's own properties; an empty result adds no
        // definition, so the tip says it could not resolve.
        CollectSchemaDefinitions(u"", top, all.m_nodes, visited, 0);
        if (!all.m_nodes.empty()) {
            all.m_kind = kSchemaDefinitionProperty;
            m_definitions.push_back(std::move(all));
        }
        return;
    }
    LJSONSchemaDefinition found;
    if (ResolveSchemaPath(top, m_steps, found)) {
        m_definitions.push_back(std::move(found));
        return;
    }
    // The path walked before the failure, shown under "Stopped schema parsing at".
    m_stopPath = found.m_path;
    for (const LJSONNode* schema : found.m_nodes) {
        LJSONSchemaDefinition candidate;
        if (!CollectStepDefinitions(schema, m_steps, candidate))
            continue;
        // Alternatives that lead to the same definition show it once.
        GetJSONPointerOfNode(candidate.m_nodes.front(), candidate.m_path);
        const bool known =
            std::any_of(m_definitions.begin(), m_definitions.end(),
                        [&](const LJSONSchemaDefinition& d) { return d.m_path == candidate.m_path; });
        if (!known)
            m_definitions.push_back(std::move(candidate));
    }
}

void LJSONCaretContext::FormatSchemaInfo(std::u16string& text, std::u16string& schemaPath) const {
    // Before any resolve, both outputs are left exactly as the caller passed them.
    if (!m_resolved)
        return;
    schemaPath.clear();
    text.clear();
    if (m_definitions.empty()) {
        text = u"Unable to resolve in assigned schema.";
        if (!m_stopPath.empty()) {
            text += u"\n\nStopped schema parsing at:\n";
            text += m_stopPath;
        }
        return;
    }
    if (m_definitions.size() > 1)
        text = u"Multiple definitions found. Could be:\n\n";
    for (std::size_t i = 0; i < m_definitions.size(); ++i) {
        std::u16string info;
        // schemaPath is taken from the first node, in definition order, for which a pointer comes
        // back.
        for (const LJSONNode* node : m_definitions[i].m_nodes) {
            FormatSchemaDefinitionInfo(node, info);
            if (schemaPath.empty())
                GetJSONPointerOfNode(node, schemaPath);
        }
        // A definition whose nodes give no text is left out; the separator goes before every later
        // definition that is shown.
        if (info.empty())
            continue;
        if (i > 0)
            text += u"--- or ---\n";
        text += info;
    }
}

void LJSONCaretContext::GetSchemaCallTip(const LJSONNode* schemaDocument, std::u16string& tip,
                                         std::u16string& schemaPath) {
    ResolveDefinitions(schemaDocument);
    FormatSchemaInfo(tip, schemaPath);
    // The loop stops on an empty tip, so a tip of only line breaks ends empty.
    while (!tip.empty() && (tip.back() == u'\n' || tip.back() == u'\r'))
        tip.pop_back();
}
