/*
 * Serves the JSON text of known JSON Schema meta-schemas from constants compiled into the program,
 * so that a "$schema" or "$ref" naming one can be resolved without loading anything. Drafts 4 and
 * 3 are held as raw UTF-16 literals here, and the newer drafts come from a table pulled in by the
 * included .inc file. BuiltInSchemaText compares a fragment-free URI against each of them in turn.
 * The older two match only their exact http form, while a table entry also matches when only the
 * http/https scheme differs. Every returned view points into static storage, so it stays valid for
 * the life of the program.
 */
#include "json/schema/LJSONSchemaMetaSchemas.h"

namespace {

// The raw-literal delimiter JSON lets the text keep its quotes and backslashes unescaped. Its
// "$ref" values are JSON Pointer fragments such as "#/definitions/positiveInteger", which resolve
// inside this same text, so the meta-schema is complete on its own.
constexpr std::u16string_view kDraft04 = uR"JSON({
    "id": "http://json-schema.org/draft-04/schema#",
    "$schema": "http://json-schema.org/draft-04/schema#",
    "description": "Core schema meta-schema",
    "definitions": {
        "schemaArray": {"type": "array", "minItems": 1, "items": {"$ref": "#"}},
        "positiveInteger": {"type": "integer", "minimum": 0},
        "positiveIntegerDefault0": {"allOf": [{"$ref": "#/definitions/positiveInteger"}, {"default": 0}]},
        "simpleTypes": {"enum": ["array", "boolean", "integer", "null", "number", "object", "string"]},
        "stringArray": {"type": "array", "items": {"type": "string"}, "minItems": 1, "uniqueItems": true}
    },
    "type": "object",
    "properties": {
        "id": {"type": "string"},
        "$schema": {"type": "string"},
        "title": {"type": "string"},
        "description": {"type": "string"},
        "default": {},
        "multipleOf": {"type": "number", "minimum": 0, "exclusiveMinimum": true},
        "maximum": {"type": "number"},
        "exclusiveMaximum": {"type": "boolean", "default": false},
        "minimum": {"type": "number"},
        "exclusiveMinimum": {"type": "boolean", "default": false},
        "maxLength": {"$ref": "#/definitions/positiveInteger"},
        "minLength": {"$ref": "#/definitions/positiveIntegerDefault0"},
        "pattern": {"type": "string", "format": "regex"},
        "additionalItems": {"anyOf": [{"type": "boolean"}, {"$ref": "#"}], "default": {}},
        "items": {"anyOf": [{"$ref": "#"}, {"$ref": "#/definitions/schemaArray"}], "default": {}},
        "maxItems": {"$ref": "#/definitions/positiveInteger"},
        "minItems": {"$ref": "#/definitions/positiveIntegerDefault0"},
        "uniqueItems": {"type": "boolean", "default": false},
        "maxProperties": {"$ref": "#/definitions/positiveInteger"},
        "minProperties": {"$ref": "#/definitions/positiveIntegerDefault0"},
        "required": {"$ref": "#/definitions/stringArray"},
        "additionalProperties": {"anyOf": [{"type": "boolean"}, {"$ref": "#"}], "default": {}},
        "definitions": {"type": "object", "additionalProperties": {"$ref": "#"}, "default": {}},
        "properties": {"type": "object", "additionalProperties": {"$ref": "#"}, "default": {}},
        "patternProperties": {"type": "object", "additionalProperties": {"$ref": "#"}, "default": {}},
        "dependencies": {"type": "object", "additionalProperties": {"anyOf": [{"$ref": "#"}, {"$ref": "#/definitions/stringArray"}]}},
        "enum": {"type": "array", "minItems": 1, "uniqueItems": true},
        "type": {"anyOf": [
            {"$ref": "#/definitions/simpleTypes"},
            {"type": "array", "items": {"$ref": "#/definitions/simpleTypes"}, "minItems": 1, "uniqueItems": true}
        ]},
        "format": {"type": "string"},
        "allOf": {"$ref": "#/definitions/schemaArray"},
        "anyOf": {"$ref": "#/definitions/schemaArray"},
        "oneOf": {"$ref": "#/definitions/schemaArray"},
        "not": {"$ref": "#"}
    },
    "dependencies": {
        "exclusiveMaximum": ["maximum"],
        "exclusiveMinimum": ["minimum"]
    },
    "default": {}
})JSON";

// This older draft allows a "type" array that mixes type names with schemas, a boolean "required"
// per property, and "dependencies" values that are plain strings. Keywords such as "extends",
// "disallow" and "divisibleBy" exist only in this draft.
constexpr std::u16string_view kDraft03 = uR"JSON({
    "$schema": "http://json-schema.org/draft-03/schema#",
    "id": "http://json-schema.org/draft-03/schema#",
    "type": "object",
    "properties": {
        "type": {"type": ["string", "array"], "items": {"type": ["string", {"$ref": "#"}]}, "uniqueItems": true, "default": "any"},
        "properties": {"type": "object", "additionalProperties": {"$ref": "#", "type": "object"}, "default": {}},
        "patternProperties": {"type": "object", "additionalProperties": {"$ref": "#"}, "default": {}},
        "additionalProperties": {"type": [{"$ref": "#"}, "boolean"], "default": {}},
        "items": {"type": [{"$ref": "#"}, "array"], "items": {"$ref": "#"}, "default": {}},
        "additionalItems": {"type": [{"$ref": "#"}, "boolean"], "default": {}},
        "required": {"type": "boolean", "default": false},
        "dependencies": {"type": "object", "additionalProperties": {"type": ["string", "array", {"$ref": "#"}], "items": {"type": "string"}}, "default": {}},
        "minimum": {"type": "number"},
        "maximum": {"type": "number"},
        "exclusiveMinimum": {"type": "boolean", "default": false},
        "exclusiveMaximum": {"type": "boolean", "default": false},
        "minItems": {"type": "integer", "minimum": 0, "default": 0},
        "maxItems": {"type": "integer", "minimum": 0},
        "uniqueItems": {"type": "boolean", "default": false},
        "pattern": {"type": "string", "format": "regex"},
        "minLength": {"type": "integer", "minimum": 0, "default": 0},
        "maxLength": {"type": "integer"},
        "enum": {"type": "array", "minItems": 1, "uniqueItems": true},
        "default": {"type": "any"},
        "title": {"type": "string"},
        "description": {"type": "string"},
        "format": {"type": "string"},
        "divisibleBy": {"type": "number", "minimum": 0, "exclusiveMinimum": true, "default": 1},
        "disallow": {"type": ["string", "array"], "items": {"type": ["string", {"$ref": "#"}]}, "uniqueItems": true},
        "extends": {"type": [{"$ref": "#"}, "array"], "items": {"$ref": "#"}, "default": {}},
        "id": {"type": "string"},
        "$ref": {"type": "string"},
        "$schema": {"type": "string", "format": "uri"}
    },
    "dependencies": {"exclusiveMinimum": "minimum", "exclusiveMaximum": "maximum"},
    "default": {}
})JSON";

#include "json/schema/LJSONSchemaMetaSchemasModern.inc"

// The same address in the other scheme (http and https name the same meta-schema).
bool SameButScheme(std::u16string_view a, std::u16string_view b) {
    auto rest = [](std::u16string_view u) {
        if (u.substr(0, 7) == u"http://")
            return u.substr(7);
        if (u.substr(0, 8) == u"https://")
            return u.substr(8);
        return std::u16string_view();
    };
    return !rest(a).empty() && rest(a) == rest(b);
}

} // namespace

// The caller must pass the URI without its fragment or trailing '#'. Drafts 4 and 3 are found only
// under their exact http address, while the table entries are also found under the other scheme.
std::u16string_view BuiltInSchemaText(std::u16string_view uri) {
    if (uri == u"http://json-schema.org/draft-04/schema")
        return kDraft04;
    if (uri == u"http://json-schema.org/draft-03/schema")
        return kDraft03;
    // The first matching entry of kModernMetaSchemas wins, checked in table order.
    for (const ModernMetaSchema& m : kModernMetaSchemas)
        if (uri == m.uri || SameButScheme(uri, m.uri))
            return m.text;
    // An empty view tells the caller that no built-in text exists for this URI.
    return {};
}
