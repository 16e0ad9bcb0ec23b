// The JSON caret context of the text editor: the path from the document's top to the caret (as
// the editor scanned it, innermost step first) and what the assigned schema says about it. The
// editor fills the steps; the engine finds the definitions and words the call tip.
#pragma once

#include <string>
#include <vector>

#include "json/schemamodel/LCaretPathStep.h"
#include "json/schemamodel/LJSONSchemaDefinition.h"
#include "json/tree/LJSONNode.h"

struct LJSONCaretContext {
    // Set once the definitions for the current steps have been looked up.
    bool m_resolved = false;
    std::vector<LJSONSchemaDefinition> m_definitions;
    // The path at which resolving stopped; empty when it went through.
    std::u16string m_stopPath;
    std::vector<LCaretPathStep> m_steps;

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
