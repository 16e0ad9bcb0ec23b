// Finding the definitions of the JSON path at the editor's caret in the assigned schema, and
// wording them for the call tip. Everything works on the schema document's JSON node tree, so a
// definition's members can be read and its JSON Pointer named. A "$ref" is followed only inside
// the same document ("#..." pointers); a reference to another file finds nothing. Every node
// reached through "$ref" or the nested search is visited at most once per visited set, so
// reference cycles end, and no search recurses per level of the schema.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "json/schemamodel/LCaretPathStep.h"
#include "json/schemamodel/LJSONSchemaDefinition.h"
#include "json/tree/LJSONNode.h"

using LSchemaVisitedSet = std::unordered_set<const LJSONNode*>;

// Appends the scanned characters, last element first, each decoded from its UTF-8 bytes; an
// invalid sequence gives U+FFFD, a character beyond U+FFFF its surrogate pair.
void AppendReversedChars(const std::vector<std::uint32_t>& chars, std::u16string& out);

// The reverse: a name as the editor's backward scan yields it (drivers and tests build paths
// with it).
std::vector<std::uint32_t> PackScannedChars(std::u16string_view name);
// The steps, innermost first, of a caret after the last of these member names (outermost
// first), each name's value an object inside the previous one's: the document's own bracket,
// then one step per name.
std::vector<LCaretPathStep> CaretPathOfNames(const std::vector<std::u16string>& names);

// Whether the node is the "properties" map of a schema, not a property named "properties"
// declared inside such a map.
bool IsPropertiesMap(const LJSONNode* node);
// The definition of a property in a schema's first "properties" member; null when the schema is
// null or itself a properties map, or there is none.
const LJSONNode* FindPropertyDefinition(const LJSONNode* schema, std::u16string_view name);
// Appends every member of the schema's first "properties" member, in order.
void CollectAllPropertyDefinitions(const LJSONNode* schema, std::vector<const LJSONNode*>& out);
// The definitions of a property name (every property for an empty name) in the schema and, for
// depth above 0, in the schemas nested in it: depth goes down by one a level, but not through
// "oneOf", "allOf", "anyOf" and "not". A schema with "$ref" is searched at the reference's
// target instead.
void CollectSchemaDefinitions(std::u16string_view name, const LJSONNode* schema,
                              std::vector<const LJSONNode*>& out, LSchemaVisitedSet& visited, int depth);
// Resolves one path step in a schema of type object (a property, else the same step in an
// object-valued "additionalProperties", else the alternatives of "oneOf", "anyOf" or "allOf") or
// of type array (its "items").
void ResolveSchemaStep(const LJSONNode* schema, std::u16string_view name, LJSONSchemaDefinition& record,
                       LSchemaVisitedSet& visited);
// Walks the steps (innermost first) from the schema's top value down; true when every step
// resolved to a single schema node. The record holds the last step's result, the path walked
// and the index of the last step resolved.
bool ResolveSchemaPath(const LJSONNode* schemaTop, const std::vector<LCaretPathStep>& steps,
                       LJSONSchemaDefinition& record);
// The definitions of the innermost step's scanned name anywhere in the schema, searched as
// deep as there are steps; true when any was found.
bool CollectStepDefinitions(const LJSONNode* schema, const std::vector<LCaretPathStep>& steps,
                            LJSONSchemaDefinition& record);
// Appends the lines of one definition: type, format, enumeration, description, schema path.
void FormatSchemaDefinitionInfo(const LJSONNode* definition, std::u16string& text);
// The JSON Pointer of the node's parent; the text stays as it was when there is no parent.
void GetParentJSONPointer(const LJSONNode* node, std::u16string& pointer);
