// The engine commands of the XML menu and the File Explorer's context menu without their windows:
// XSL transformation (the active document into a new document), validation against a chosen
// schema, Schematron checks and a Schematron schema's compiled or pre-processed form. The
// decisions and the engine calls are here; the glue (LAppEngineCommands) gives them the editor,
// the explorer selection and the dialogs. Messages go through the UI hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/StylesheetStep.h"
#include "grid/core/CommandIds.h"

class LQuorvinDB;
class LSchematronSettings;
class LValidateResults;
class LXSLEngine;

inline constexpr char16_t kNoStylesheetAssignedMessage[] =
    u"Please assign a stylesheet to this document on the 'Quick Associations' window using the "
    u"'Stylesheet (XSL)' field to start the transformation.";
inline constexpr char16_t kNoXSLEngineMessage[] =
    u"No XSL engine is available to apply the transformation.\nDo you want to visit the Help pages to "
    u"learn how to setup the XSL engine?";
inline constexpr char16_t kUnsavedRelativeStylesheetMessage[] =
    u"Unable to resolve relative path to stylesheet if the input document is not saved.";
inline constexpr char16_t kNoSchematronEngineMessage[] =
    u"Unable to execute Schematron validation!\n\nNo XSL engine is available to do Schematron "
    u"validation.\nDo you want to visit the Help pages to learn how to setup the XSL engine?";
inline constexpr char16_t kUnsavedRelativeSchematronMessage[] =
    u"Unable to resolve relative path to Schematron schema if the document is not saved.";
inline constexpr char16_t kNoSkeletonMessage[] =
    u"The required Schematron XSL implementation is not specified!\nPlease set the path to the "
    u"stylesheets in the settings dialog.";

// The most entries a command's history keeps.
inline constexpr std::size_t kHistoryLimit = 20;

// Rules-engine results that did not run: the file's path and the reason as general message.
std::unique_ptr<LValidateResults> MakeRulesResults(const std::u16string& path, const std::u16string& message);

struct LEditorTransformOutcome {
    enum class Step { NoStylesheet, NoEngine, UnsavedRelative, Transformed, Failed };
    Step step = Step::NoStylesheet;
    std::u16string stylesheetPath; // resolved
    std::u16string outputText;
    std::u16string outputName; // the new document's: the file's title and ".output"
    // Failed: the messages as results (null without any); they belong to the stylesheet when
    // resultsInStylesheet, else to the input document.
    std::unique_ptr<LValidateResults> results;
    bool resultsInStylesheet = false;
};

// "Transform XSL..." on the active document: the message of each step that ends it is shown.
LEditorTransformOutcome RunEditorTransform(LXSLEngine* engine, const LEditorDocumentInput& document,
                                           const LOpenTextLookup& openText);

// Keeps the newest kHistoryLimit entries.
void TrimHistory(std::vector<std::u16string>& history);
// Notes a stylesheet's use in the history database; the key is the path as it is (trimmed,
// separators unified), never lower-cased: paths here are case-sensitive.
void RecordStylesheetUse(LQuorvinDB& db, const std::u16string& stylesheet, std::int64_t now);

// "Validate against a specific Schema...": the chosen path as the validators take it (a file
// URL), and whether it is a RelaxNG schema. A schema that scans puts its path at the front of
// the history, which then keeps its newest entries.
struct LSpecificSchema {
    std::u16string url;
    bool relaxNG = false;
};
LSpecificSchema PrepareSpecificSchema(const std::u16string& path, std::vector<std::u16string>& history);

// "Validate against a specific Schema..." on a document with a RelaxNG schema: its text, under
// checkPath (its path, or its display name when unsaved), against the schema at schemaUrl. (A W3C
// schema or a DTD goes the way of F8: PlanDocumentCheck with it as the external schema.)
std::unique_ptr<LValidateResults> ValidateTextWithRelaxNG(const std::u16string& checkPath,
                                                          const std::u16string& text,
                                                          const std::u16string& schemaUrl);

// "Validate with Schematron" on the active document. ended: the command stopped at a message
// (nothing changes on the document); otherwise the document takes results (null clears them).
struct LEditorSchematronOutcome {
    bool ended = false;
    std::unique_ptr<LValidateResults> results;
};
LEditorSchematronOutcome RunEditorSchematron(LXSLEngine& engine, LSchematronSettings& settings,
                                             const LEditorDocumentInput& document,
                                             const LOpenTextLookup& openText, std::int64_t now);

// "Get Schematron validation stylesheet" (preprocessed false: title + "_final.xsl") and "Get
// Schematron schema after pre-processing" (title + "_after_preprocess.sch") for the schema at
// schemaPath, written beside it. NotApplicable: no engine, or not a Schematron schema (nothing
// shown). PreprocessFailed: failureResults belong to the schema's record.
struct LSchematronOutputOutcome {
    enum class Step { NotApplicable, PreprocessFailed, CompileFailed, Written, WriteFailed };
    Step step = Step::NotApplicable;
    std::u16string writtenPath;
    std::unique_ptr<LValidateResults> failureResults;
};
LSchematronOutputOutcome GetSchematronOutput(LXSLEngine* engine, LSchematronSettings& settings,
                                             const std::u16string& schemaPath, bool preprocessed);
