// A document's checks without its window: which check a command runs on it (the view's own, the
// built-in Schematron schemas, JSON syntax, JSON Schema), with which item and which schema,
// decided from the document's kinds, associations and settings; and running the checks of a
// text. The document hands over its text (or lets its view check what it shows) and keeps the
// results.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "editor/core/DocumentKinds.h"
#include "editor/core/LFileAssociation.h"
#include "engine/results/LValidateItem.h"

class LDocumentLoader;
class LValidateResults;
class LXercesValidator;
class LXMLCatalog;

// The checks a command asks for: F8, F7, F10, F11. F8 validates a JSON document as JSON: against
// its JSON schema when it has one (F11's check), else its syntax (F10's).
enum class LCheckKind { Validate, WellFormed, JSONSyntax, JSONSchema };

// What runs.
enum class LCheckRunner {
    None,               // nothing: the document shows no view
    XMLWellFormed,      // the XML parser's well-formedness check
    XMLValidate,        // validation by the schema or DTD the text names (or the external one)
    SchematronSchema,   // a Schematron schema against the built-in schemas
    JSONSyntax,         // JSON syntax
    JSONSchema,         // against the document's JSON schema
    JSONSchemaOfSchema, // the document as a JSON schema, against its meta-schema
};

struct LDocumentCheckInput {
    LCheckKind kind = LCheckKind::Validate;
    LViewKind viewKind = LViewKind::None; // the active view (None: no view)
    LDocumentType documentType = LDocumentType::Plain;
    LContentFormat contentFormat = LContentFormat::XML;
    std::u16string checkPath; // the document's path, or its display name without one
    std::int32_t maxParserResults = 100;
    LFileAssociation associations;
    bool extensionIsJSONLD = false; // its file-extension record has type 4
    std::u16string jsonLDSchema;    // the JSONSchemaForJSONLD setting
    std::u16string externalSchema;  // named by the command; empty: none
};

struct LDocumentCheckPlan {
    LCheckRunner runner = LCheckRunner::None;
    // The XML checks go through the active view, which checks what it shows (its text, its
    // boxes, its file); the others check the text the document hands over.
    bool byView = false;
    // The text the view hands over is not the document's (the large-file view holds a window of
    // its lines): the JSON checks read the file itself.
    bool fromFile = false;
    LValidateItem item; // all but the text
};

LDocumentCheckPlan PlanDocumentCheck(const LDocumentCheckInput& input);

// The JSON schema a document is checked against: its associated one, else for a JSON-LD document
// the JSONSchemaForJSONLD setting; empty: none.
std::u16string JSONSchemaPathFor(const LFileAssociation& associations, bool extensionIsJSONLD,
                                 const std::u16string& jsonLDSchema);

// What the text checks use besides the text; each may be null.
struct LTextCheckTools {
    LXMLCatalog* catalog = nullptr;                   // the XML validation's catalog
    LDocumentLoader* loader = nullptr;                // reads the files the text refers to
    LXercesValidator* entryHelperValidator = nullptr; // holds the built-in schemas
};

inline constexpr std::u16string_view kJSONFileCheckNote =
    u"Well-formed check used current file content as JSON input.";
// The JSON check of a large-file view read the file, not the lines shown: its results (when there
// are any) end with a message that says so. Returns them.
std::unique_ptr<LValidateResults> NoteJSONCheckOfFile(std::unique_ptr<LValidateResults> results);

// Runs the plan's check on the text (its item's path is the text's system identifier). Null
// when no check ran (no runner, no built-in schemas, a validator that could not start).
std::unique_ptr<LValidateResults> RunTextCheck(const LDocumentCheckPlan& plan, const std::u16string& text,
                                               const LTextCheckTools& tools);

// The status bar's words while the plan's check of the document named runs on a worker.
std::u16string CheckRunningStatus(LCheckRunner runner, std::u16string_view name);

inline constexpr std::u16string_view kEarlierTextCheckNote =
    u"The text changed while it was checked: these results are of the text as it was when the "
    u"check began. Check again for the text as it is now.";
// Results of a text that has changed since its check began end with a message that says so.
std::unique_ptr<LValidateResults> NoteCheckOfEarlierText(std::unique_ptr<LValidateResults> results);

// For tests: a check on a worker waits at its start while the file that the environment's
// QV_HOLD_DOCUMENT_CHECKS names exists, until stop (it writes "<that file>.held" as it starts to
// wait), so a test acts while a check runs whatever the machine's speed. Unset: returns at once.
void WaitAtTestHold(const std::atomic<bool>& stop);
