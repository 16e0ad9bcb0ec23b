// What the caret lookup found in the schema for one path: nodes of the schema document's JSON
// node tree, valid as long as that tree is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json/tree/LJSONNode.h"

// Kinds of a definition.
constexpr std::int32_t kSchemaDefinitionNone = 0;
constexpr std::int32_t kSchemaDefinitionProperty = 1;
constexpr std::int32_t kSchemaDefinitionOneOf = 2;
constexpr std::int32_t kSchemaDefinitionAllOf = 3;
constexpr std::int32_t kSchemaDefinitionAnyOf = 4;
constexpr std::int32_t kSchemaDefinitionItems = 5;

struct LJSONSchemaDefinition {
    std::int32_t m_kind = kSchemaDefinitionNone;
    // The step names walked, joined by '/'.
    std::u16string m_path;
    // The last step, counted from the outermost, that resolved to a single schema node; -1: none.
    std::int32_t m_stepIndex = -1;
    // In the order found; not owned.
    std::vector<const LJSONNode*> m_nodes;
};
