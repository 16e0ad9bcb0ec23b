/*
 * Decides how an open document is checked and runs text checks. PlanDocumentCheck turns the view
 * kind, content format and file associations into a runner, flags and a prepared validation item;
 * RunTextCheck runs that plan on text with the caller's catalog, loader and helper validator. JSON
 * validation becomes a syntax or a schema check depending on whether a schema is associated, and
 * the large-file view checks its file instead of its text. The Note functions append an
 * explanatory message to finished results, and CheckRunningStatus gives the status text shown
 * while a runner works.
 */
#include "editor/core/DocumentChecks.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/results/LValidateResult.h"
#include "engine/results/LValidateResults.h"
#include "engine/validation/LXercesValidator.h"
#include "engine/xml/LStringInputSource.h"
#include "platform/FaultPoint.h"
#include "json/validation/LJSONSchemaFileValidator.h"
#include "json/validation/LJSONValidator.h"

LDocumentCheckPlan PlanDocumentCheck(const LDocumentCheckInput& input) {
    LDocumentCheckPlan plan;
    // Without a view the plan stays as default-constructed.
    if (input.viewKind == LViewKind::None)
        return plan;
    plan.item.m_path = input.checkPath;
    plan.fromFile = input.viewKind == LViewKind::LargeFile;
    LCheckKind kind = input.kind;
    if (kind == LCheckKind::Validate && input.contentFormat == LContentFormat::JSON) {
        // The large-file view checks the syntax of its file, never against a schema.
        const bool schema =
            input.associations.m_isJSONSchema ||
            !JSONSchemaPathFor(input.associations, input.extensionIsJSONLD, input.jsonLDSchema).empty();
        // Example: a JSON file with an associated schema path is validated against it in the text
        // view but only syntax-checked in the large-file view.
        kind = schema && !plan.fromFile ? LCheckKind::JSONSchema : LCheckKind::JSONSyntax;
    }
    switch (kind) {
    case LCheckKind::WellFormed:
        plan.runner = LCheckRunner::XMLWellFormed;
        plan.byView = true;
        // Well-formedness and XML validation carry the parser result limit; the JSON runners set
        // none.
        plan.item.m_resultLimit = input.maxParserResults;
        break;
    case LCheckKind::Validate:
        plan.item.m_resultLimit = input.maxParserResults;
        // A Schematron schema in the text view is checked against the built-in schemas; the
        // views check their own content otherwise.
        if (input.documentType == LDocumentType::Schematron && input.viewKind == LViewKind::Text) {
            plan.runner = LCheckRunner::SchematronSchema;
            plan.item.m_useCachedGrammars = true;
        } else {
            plan.runner = LCheckRunner::XMLValidate;
            plan.byView = true;
            plan.item.m_externalSchema = input.externalSchema;
        }
        break;
    case LCheckKind::JSONSyntax:
        plan.runner = LCheckRunner::JSONSyntax;
        // The large-file view's text is a window of lines: it checks its file, on a worker.
        plan.byView = plan.fromFile;
        break;
    case LCheckKind::JSONSchema:
        // A document that is itself a JSON schema is checked as a schema; the schema path is
        // filled in either way.
        plan.runner =
            input.associations.m_isJSONSchema ? LCheckRunner::JSONSchemaOfSchema : LCheckRunner::JSONSchema;
        plan.item.m_externalSchema =
            JSONSchemaPathFor(input.associations, input.extensionIsJSONLD, input.jsonLDSchema);
        break;
    }
    return plan;
}

std::u16string JSONSchemaPathFor(const LFileAssociation& associations, bool extensionIsJSONLD,
                                 const std::u16string& jsonLDSchema) {
    if (!associations.m_jsonSchemaPath.empty())
        return associations.m_jsonSchemaPath;
    return extensionIsJSONLD ? jsonLDSchema : std::u16string();
}

// Null results pass through untouched; otherwise a message with kJSONFileCheckNote goes at the
// end.
std::unique_ptr<LValidateResults> NoteJSONCheckOfFile(std::unique_ptr<LValidateResults> results) {
    if (results) {
        auto note = std::make_unique<LValidateResult>();
        note->m_type = kResultMessage;
        note->SetDescription(kJSONFileCheckNote);
        results->Add(std::move(note));
    }
    return results;
}

// Example: JSONSyntax with 'a.json' gives 'Checking JSON syntax of a.json...'; None gives an empty
// string.
std::u16string CheckRunningStatus(LCheckRunner runner, std::u16string_view name) {
    std::u16string_view what;
    switch (runner) {
    case LCheckRunner::None:
        return {};
    case LCheckRunner::XMLWellFormed:
        what = u"Checking well-formedness of ";
        break;
    case LCheckRunner::XMLValidate:
    case LCheckRunner::SchematronSchema:
        what = u"Validating ";
        break;
    case LCheckRunner::JSONSyntax:
        what = u"Checking JSON syntax of ";
        break;
    case LCheckRunner::JSONSchema:
        what = u"Validating against its JSON schema: ";
        break;
    case LCheckRunner::JSONSchemaOfSchema:
        what = u"Checking JSON schema ";
        break;
    }
    return std::u16string(what) + std::u16string(name) + u"...";
}

std::unique_ptr<LValidateResults> NoteCheckOfEarlierText(std::unique_ptr<LValidateResults> results) {
    if (results) {
        auto note = std::make_unique<LValidateResult>();
        note->m_type = kResultMessage;
        note->SetDescription(kEarlierTextCheckNote);
        results->Add(std::move(note));
    }
    return results;
}

// Blocks while the QV_HOLD_DOCUMENT_CHECKS test hold is in effect; the stop flag is handed over as
// a callback that reads it.
void WaitAtTestHold(const std::atomic<bool>& stop) {
    qv::WaitWhileTestHeld("QV_HOLD_DOCUMENT_CHECKS", [&stop] { return stop.load(); });
}

namespace {

std::unique_ptr<LValidateResults> CheckXMLText(const LDocumentCheckPlan& plan, const std::u16string& text,
                                               const LTextCheckTools& tools) {
    // Both XML runners share this path; only validation gets the catalog, a well-formedness check
    // gets null.
    const bool validate = plan.runner == LCheckRunner::XMLValidate;
    LStringInputSource source(text);
    source.setSystemId(plan.item.m_path.c_str());
    LXercesValidator validator(&source);
    // A failed Init yields null, as for no check at all.
    if (!validator.Init(validate ? tools.catalog : nullptr, tools.loader, false))
        return nullptr;
    validator.SetSAXMode(true);
    // A copy, since Validate and CheckWellFormed take the item by non-const reference and the plan
    // is const.
    LValidateItem item = plan.item;
    return validate ? validator.Validate(item) : validator.CheckWellFormed(item);
}

std::unique_ptr<LValidateResults> CheckSchematronSchema(const LDocumentCheckPlan& plan,
                                                        const std::u16string& text,
                                                        const LTextCheckTools& tools) {
    // A shared validator from the caller; without one there is no result.
    LXercesValidator* validator = tools.entryHelperValidator;
    if (!validator)
        return nullptr;
    LStringInputSource source(text);
    source.setSystemId(plan.item.m_path.c_str());
    LValidateItem item = plan.item;
    // The source lives in this frame, so the validator's text source is cleared again right after
    // Validate.
    validator->SetTextSource(&source);
    std::unique_ptr<LValidateResults> results = validator->Validate(item);
    validator->SetTextSource(nullptr);
    return results;
}

} // namespace

std::unique_ptr<LValidateResults> RunTextCheck(const LDocumentCheckPlan& plan, const std::u16string& text,
                                               const LTextCheckTools& tools) {
    // Each runner works on its own copy of the plan's item.
    LValidateItem item = plan.item;
    switch (plan.runner) {
    case LCheckRunner::None:
        return nullptr;
    case LCheckRunner::XMLWellFormed:
    case LCheckRunner::XMLValidate:
        return CheckXMLText(plan, text, tools);
    case LCheckRunner::SchematronSchema:
        return CheckSchematronSchema(plan, text, tools);
    case LCheckRunner::JSONSyntax: {
        // From the file: not through the loader either, which would hand over the open
        // document's text.
        item.m_text = plan.fromFile ? nullptr : &text;
        LJSONValidator validator;
        // The syntax check gets no catalog, and file checks no loader either.
        validator.Init(nullptr, plan.fromFile ? nullptr : tools.loader, false);
        return validator.CheckWellFormed(item);
    }
    case LCheckRunner::JSONSchema:
    case LCheckRunner::JSONSchemaOfSchema: {
        // m_text points at the caller's text, which must stay alive until the validator returns;
        // the schema runners also get the catalog.
        item.m_text = plan.fromFile ? nullptr : &text;
        LJSONSchemaFileValidator validator;
        validator.Init(tools.catalog, plan.fromFile ? nullptr : tools.loader, false);
        if (plan.runner == LCheckRunner::JSONSchemaOfSchema)
            return validator.ValidateSchema(item);
        return validator.Validate(item);
    }
    }
    // Reached only for a runner value outside the enumerators.
    return nullptr;
}
