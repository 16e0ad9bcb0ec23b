// Writing a schema model out: as normalised JSON Schema text, and as the HTML page with one SVG
// diagram that the schema view exports. Both write UTF-16 text into a chunk buffer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "json/schemamodel/LJSONSchemaNode.h"

class LMemChunkBuffer;

// A scalar as the model holds it: strings in quotes with their escapes as written, integers,
// numbers and booleans unchanged, null as "null"; nothing for other value types.
void WriteSchemaValue(std::u16string_view text, std::int32_t valueType, LMemChunkBuffer& out);
void AppendSchemaValue(std::u16string_view text, std::int32_t valueType, std::u16string& out);

// An outline of a model, one line per node with two spaces of indent a level: the section
// keyword or "plain" with the name in quotes, the node kind (root, object, array or value with
// its value), "types=" with the type names, "required", each keyword as name=value and each
// other required name as required-name="...".
void DescribeJSONSchemaModel(const LJSONSchemaNode& root, LMemChunkBuffer& out);

// Called with the output buffer each time the writers have handed it a large piece of text: a
// caller that streams the output takes the text away there and empties the buffer, so that a
// big page never needs to be held whole. Without one everything stays in the buffer.
using LSchemaOutputDrain = std::function<void(LMemChunkBuffer&)>;

// The schema text of a model written from its top schema node as a node without a parent (no
// label, no leading line break), as the schema view writes its own copy of the model.
void WriteJSONSchemaText(const LJSONSchemaNode& top, LMemChunkBuffer& out,
                         const LSchemaOutputDrain& drain = {});
// The page "<!DOCTYPE html><html><body><svg width=.. height=..>", the diagram of the model
// drawn from its top node at (0, 0), then "</svg></body></html>", with no line breaks.
void WriteJSONSchemaPage(const LJSONSchemaNode& top, LMemChunkBuffer& out,
                         const LSchemaOutputDrain& drain = {});
