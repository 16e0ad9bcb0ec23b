// The kinds a document has: what its content is, which view shows it and what sort of document
// it is. They are numbers only where they are stored or read from settings: the file-extension
// records (ContentFormatFromRecord, DocumentTypeFromRecord, ChooseOpenViewKind).
#pragma once

#include <cstdint>

// What the text is; Other is text of no format the editor knows (and, as the template of a new
// document, no template text).
enum class LContentFormat : std::int32_t { XML = 0, JSON = 1, YAML = 2, Other = 3 };

// Which view shows a document.
enum class LViewKind : std::int32_t {
    Text = 0,
    LargeFile = 1,
    Grid = 2,
    JSONSchema = 3,
    None = 4, // a new document before its first view is chosen; never a switch target
};

// What sort of document it is beside its content format.
enum class LDocumentType : std::int32_t { Plain = 0, Schematron = 1, JSONLD = 3 };
