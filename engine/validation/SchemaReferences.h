// The documents a schema reads with it, found before anything of the run is written: the XML
// schema documents its include, import, redefine and override elements name, and the files a
// Schematron schema's include and extends elements name, followed from document to document.
// Each schema document's own DTD and external entities go in too.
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

// Enters what a document reads with it, found by a scan of its start: its external DTD, the
// DTD's external entities (declared, whether or not the content refers to them), and the
// schemas its first element names by xsi:schemaLocation and xsi:noNamespaceSchemaLocation with
// what those read. For a run that writes outputs before it has read every input.
void EnterDocumentReferences(LRunLedger& ledger, const std::u16string& document);

// Enters a stylesheet and the modules its xsl:include and xsl:import elements name, followed from
// module to module, with the files its expressions load by a literal name (document(), doc(),
// unparsed-text()): what a transformation that runs after a run's outputs are written reads.
void EnterStylesheetReferences(LRunLedger& ledger, const std::u16string& stylesheet);
