// The documents a schema reads with it, found before anything of the run is written: the XML
// schema documents its include, import, redefine and override elements name, and the files a
// Schematron schema's include and extends elements name, followed from document to document.
// Only local files are followed (a path or a file URL); an import that names no location is
// found through the catalog when the schema is read, and enters the ledger then.
#pragma once

#include <cstddef>
#include <string>

class LRunLedger;

// Followed at most this far: a ring of documents or a fan of thousands stops here.
inline constexpr std::size_t kMaxSchemaReferences = 10000;

// Enters schema (a path or a file URL; empty: nothing) and every document it reads into the
// ledger as read by the run.
void EnterSchemaReferences(LRunLedger& ledger, const std::u16string& schema);
