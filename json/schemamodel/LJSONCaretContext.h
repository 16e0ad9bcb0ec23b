// The JSON caret context of the text editor: the path from the document's top to the caret (as
// the editor scanned it, innermost step first) and what the assigned schema says about it. The
// editor fills the steps; the engine finds the definitions and words the call tip.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "json/schemamodel/LCaretPathStep.h"
#include "json/schemamodel/LJSONSchemaDefinition.h"
#include "json/tree/LJSONNode.h"

struct LJSONCaretContext {
    // The position (component bytes) the editor's scan works towards; -1: no scan.
    std::int32_t m_target = -1;
    // The next position to examine, counting down; the scan is complete at 0.
    std::int32_t m_scanPosition = 0;
    // The target lay inside a property name; the scan started at its end.
    bool m_startedInName = false;
    // The property name collected at the current level, as LCaretPathStep::m_scannedChars.
    std::vector<std::uint32_t> m_currentName;
    // The document's change counter when the scan began.
    std::uint64_t m_changeCount = 0;
    // Millisecond ticks: when the scan began; when the current slice began.
    std::uint32_t m_startTick = 0;
    std::uint32_t m_sliceTick = 0;
    // The scan reached the start of the text.
    bool m_complete = false;
    // Set once the definitions for the current steps have been looked up.
    bool m_resolved = false;
    // 0 at the target; +1 for each closing brace or bracket passed going back, -1 for each
    // opening one; and the lowest reached.
    std::int32_t m_depth = 0;
    std::int32_t m_lowestDepth = 0;
    // A comma outside strings was passed at the target's level before any name.
    bool m_afterComma = false;
    std::vector<LCaretPathStep> m_steps;
    // Cleared at every restart.
    std::vector<LCaretPathStep> m_secondSteps;
    // The path text of the schema tree's document node.
    std::u16string m_schemaPath;
    // The path at which resolving stopped; empty when it went through.
    std::u16string m_stopPath;
    std::vector<LJSONSchemaDefinition> m_definitions;

    // No scan, nothing found: the state of a new context.
    void Reset();
    // The names of the properties the definitions found offer: a property definition's own
    // name, else the names of the properties each definition declares.
    void CollectPropertyNames(std::set<std::u16string>& names) const;

    // Looks the steps up in a parsed schema document (the node tree's document node): the whole
    // path, else, where it stopped, the definitions of the innermost name below each schema
    // node found there. Marks the context resolved.
    void ResolveDefinitions(const LJSONNode* schemaDocument);
    // The call-tip text of the definitions found and the JSON Pointer of the first one. Nothing
    // happens until the context is resolved.
    void FormatSchemaInfo(std::u16string& text, std::u16string& schemaPath) const;
    // Both, with the text's trailing line breaks removed: the tip as the editor shows it.
    void GetSchemaCallTip(const LJSONNode* schemaDocument, std::u16string& tip, std::u16string& schemaPath);
};
