/*
 * Runs the editor's and explorer's XSL transformation, specific-schema validation and Schematron
 * commands, and turns each into an outcome struct that the caller acts on. Each command finds its
 * stylesheet or schema in one of three places: the document's association, a processing
 * instruction in its text, or an open editor's text through openText. It then drives an
 * LXSLEngine, an LSchematron_XSLEngine or an LRelaxNGValidator, and steps that end a command
 * report through the UI hooks' message box. Checks that never ran get results from
 * MakeRulesResults. History lists keep their newest entries at the front, and GetSchematronOutput
 * asks a run ledger before writing beside the schema.
 */
#include "app/core/EngineCommands.h"

#include <algorithm>
#include <ctime>

#include "app/core/LQuorvinDB.h"
#include "editor/core/XMLCommands.h"
#include "engine/results/LValidateResult.h"
#include "engine/results/LValidateResults.h"
#include "engine/schematron/LSchematronSettings.h"
#include "engine/schematron/LSchematron_XSLEngine.h"
#include "engine/util/PathUtils.h"
#include "engine/util/RunLedger.h"
#include "engine/util/TextFiles.h"
#include "engine/validation/LRelaxNGValidator.h"
#include "engine/validation/SchemaReferences.h"
#include "engine/xml/LStringInputSource.h"
#include "engine/xml/LStringInputSource_Encoded.h"
#include "engine/xml/LXMLInfo.h"
#include "engine/xml/ScanXMLInfo.h"
#include "engine/xslt/LXSLEngine.h"
#include "platform/FileUrl.h"
#include "platform/UiHooks.h"

namespace {

// Shows text in the UI hooks' message box with an empty title; the steps below that end a command
// report through here.
void Tell(const std::u16string& text, qv::MessageKind kind = qv::MessageKind::Information) {
    qv::GetUiHooks().ShowMessage(text, u"", kind);
}

// An empty m_piName gives null, so ScanXMLInfo gets no processing-instruction target instead of an
// empty name.
const char16_t* PITarget(const LSchematronSettings& settings) {
    return settings.m_piName.empty() ? nullptr : settings.m_piName.c_str();
}

// A root-only scan of a text or, without one, of the file.
LXMLInfo ScanRoot(const std::u16string* text, const std::u16string& path, const LSchematronSettings& settings,
                  bool* scanned = nullptr) {
    LXMLInfo info;
    bool ok;
    // With a text, the scan reads that in-memory copy, which may be an editor's unsaved state;
    // without one, ScanXMLInfo gets a null source and works from the path.
    if (text) {
        LStringInputSource source(*text);
        ok = ScanXMLInfo(&source, path, info, PITarget(settings), true);
    } else {
        ok = ScanXMLInfo(nullptr, path, info, PITarget(settings), true);
    }
    // Only callers that ask get the success flag; the others take whatever info the scan left
    // behind.
    if (scanned)
        *scanned = ok;
    return info;
}

// The encoding the text's own declaration names; UTF-8 for none or one the writer does not know.
LTextEncoding DeclaredEncoding(const std::u16string& text) {
    const std::u16string name = LStringInputSource_Encoded::FindDeclaredEncoding(text);
    // No declaration maps to kEncodingDetect and from there to UTF-8, and a declared name that
    // EncodingFromName cannot place (kEncodingNone) also becomes UTF-8. A name it recognizes is
    // kept, so the written bytes follow the declaration.
    const LTextEncoding code = name.empty() ? kEncodingDetect : EncodingFromName(name);
    return code == kEncodingDetect || code == kEncodingNone ? kEncodingUtf8 : code;
}

} // namespace

std::unique_ptr<LValidateResults> MakeRulesResults(const std::u16string& path,
                                                   const std::u16string& message) {
    auto results = std::make_unique<LValidateResults>();
    results->m_kind = LResultsKind::Schematron;
    // m_done false marks results of a check that did not run; the general message carries the
    // reason, as when no Schematron schema can be found.
    results->m_done = false;
    results->m_path = path;
    results->m_generalMessage = message;
    return results;
}

LEditorTransformOutcome RunEditorTransform(LXSLEngine* engine, const LEditorDocumentInput& document,
                                           const LOpenTextLookup& openText) {
    LEditorTransformOutcome outcome;
    // With no association, outcome keeps its default step NoStylesheet, and this is decided before
    // the engine is even checked.
    if (document.association.empty()) {
        Tell(kNoStylesheetAssignedMessage);
        return outcome;
    }
    if (!engine) {
        outcome.step = LEditorTransformOutcome::Step::NoEngine;
        Tell(kNoXSLEngineMessage);
        return outcome;
    }
    // The wait cursor lasts until the function returns, so it covers the whole transformation and
    // the switch below.
    qv::WaitCursor wait;
    // The document's path is passed both as the base for a relative stylesheet and as the input's
    // name; the current text is what gets transformed, and openText is handed on for texts that
    // are open.
    LConversionTransform transform = TransformForConversion(*engine, document.association, document.path,
                                                            document.text, document.path, openText);
    outcome.stylesheetPath = std::move(transform.stylesheetPath);
    switch (transform.step) {
    case LConversionTransform::Step::UnsavedRelative:
        outcome.step = LEditorTransformOutcome::Step::UnsavedRelative;
        Tell(kUnsavedRelativeStylesheetMessage);
        return outcome;
    case LConversionTransform::Step::Transformed: {
        outcome.step = LEditorTransformOutcome::Step::Transformed;
        outcome.outputText = std::move(transform.output);
        std::u16string folder;
        // Only the title is kept: for /data/books.xml the new document is named books.output, and
        // the folder that SplitPath fills is discarded.
        outcome.outputName = RemoveExtension(SplitPath(document.path, folder)) + u".output";
        return outcome;
    }
    // Failed leaves the switch, so the shared tail below hands over the results and their owner
    // flag; their messages are not shown here.
    case LConversionTransform::Step::Failed:
        break;
    }
    outcome.step = LEditorTransformOutcome::Step::Failed;
    outcome.results = std::move(transform.results);
    outcome.resultsInStylesheet = transform.resultsInStylesheet;
    return outcome;
}

void TrimHistory(std::vector<std::u16string>& history) {
    // resize drops entries from the back. With 23 entries, the 3 at the end go and the 20 at the
    // front stay.
    if (history.size() > kHistoryLimit)
        history.resize(kHistoryLimit);
}

void RecordStylesheetUse(LQuorvinDB& db, const std::u16string& stylesheet, std::int64_t now) {
    std::u16string key = stylesheet;
    // The path is normalized first so that two spellings of one path share a row; a path that
    // normalizes to nothing is not recorded.
    NormalizePath(key, false);
    if (key.empty())
        return;
    std::int32_t next = 0;
    // An existing row is found by its key, with now passed to the lookup. A row is inserted only
    // when none exists, and it goes under the key the lookup put in next.
    if (!db.FindOrNextXslFileKey(key, now, next))
        db.InsertXslFile(next, key, now);
}

LSpecificSchema PrepareSpecificSchema(const std::u16string& path, std::vector<std::u16string>& history) {
    LSpecificSchema schema;
    // An empty path returns an empty url and relaxNG false, and leaves the history untouched, not
    // even trimmed.
    if (path.empty())
        return schema;
    schema.url = qv::FileUrlFromPath(path);
    // When no file URL can be made, the plain path is handed to the validators instead.
    if (schema.url.empty())
        schema.url = path;
    LXMLInfo info;
    // Only a schema that scans enters the history; one that fails keeps relaxNG false and leaves
    // the history unchanged apart from trimming.
    if (ScanXMLInfo(nullptr, path, info, nullptr, true)) {
        schema.relaxNG = info.IsRelaxNGSchema();
        // Erasing first keeps a single copy: with history {b, a} and a chosen, the result is {a,
        // b}.
        std::erase(history, path); // a chosen entry moves to the front
        AddToSchemaHistory(path, history);
    }
    TrimHistory(history);
    return schema;
}

std::unique_ptr<LValidateResults> ValidateTextWithRelaxNG(const std::u16string& checkPath,
                                                          const std::u16string& text,
                                                          const std::u16string& schemaUrl) {
    LValidateItem item;
    item.m_path = checkPath;
    // item holds only a pointer to text, which outlives its use because Validate finishes and
    // returns its results within this call.
    item.m_text = &text;
    item.m_externalSchema = schemaUrl;
    LRelaxNGValidator relaxNG;
    return relaxNG.Validate(item);
}

LEditorSchematronOutcome RunEditorSchematron(LXSLEngine& engine, LSchematronSettings& settings,
                                             const LEditorDocumentInput& document,
                                             const LOpenTextLookup& openText, std::int64_t now) {
    LEditorSchematronOutcome outcome;
    qv::WaitCursor wait;
    // The assigned schema wins. The document's own Schematron processing instruction, read from
    // its current text, is consulted only when nothing is assigned.
    std::u16string schema = document.association;
    if (schema.empty()) {
        const LXMLInfo info = ScanRoot(&document.text, document.path, settings);
        if (info.m_hasSchematronPI)
            schema = info.m_schematronPIData;
    }
    if (schema.empty()) {
        // A missing schema does not end the command: ended stays false, so the document takes
        // these not-run results with the reason as their message.
        outcome.results =
            MakeRulesResults(document.path, u"Unable to resolve path to Schematron schema file.\n"
                                            u"No schema assigned and no Processing Instruction "
                                            u"available in the XML instance file.");
        return outcome;
    }
    std::u16string resolved;
    if (!ResolveAssociatedPath(schema, document.path, resolved)) {
        // Joined to the working folder, a relative path would name some other file.
        Tell(kUnsavedRelativeSchematronMessage);
        // ended true leaves the document's current results as they are.
        outcome.ended = true;
        return outcome;
    }
    LSchematron_XSLEngine validator(&engine, &settings);
    validator.m_writeTemporaryStylesheet = settings.m_transformFromDisk;
    std::u16string schemaText;
    LXMLInfo schemaInfo;
    // A schema open in an editor is used in its current text (SetSchema's second argument false);
    // otherwise the validator gets the resolved path (true). The root scan reads the same source
    // either way.
    if (openText && openText(resolved, schemaText)) {
        schemaInfo = ScanRoot(&schemaText, resolved, settings);
        validator.SetSchema(schemaText, false);
    } else {
        schemaInfo = ScanRoot(nullptr, resolved, settings);
        validator.SetSchema(resolved, true);
    }
    // The skeleton is picked from the schema's root information, so the scan above must come
    // first.
    validator.SelectSkeletonXSL(schemaInfo);
    // Without a skeleton path the command stops with ended false and null results, which clears
    // the document's results.
    if (validator.GetSkeletonPath().empty()) {
        Tell(kNoSkeletonMessage);
        return outcome;
    }
    LValidateItem item;
    // Only the text is set. The path, the external schema and the time are stamped on afterwards,
    // and only when results came back.
    item.m_text = &document.text;
    outcome.results = validator.Validate(item);
    if (outcome.results) {
        outcome.results->m_path = document.path;
        outcome.results->m_usesExternalSchema = true;
        outcome.results->m_externalSchemaPath = resolved;
        outcome.results->m_time = now;
    }
    return outcome;
}

LSchematronOutputOutcome GetSchematronOutput(LXSLEngine* engine, LSchematronSettings& settings,
                                             const std::u16string& schemaPath, bool preprocessed) {
    LSchematronOutputOutcome outcome;
    // No engine, a file that does not scan, or a root that is not a Schematron schema each return
    // NotApplicable without a message.
    if (!engine)
        return outcome;
    bool scanned = false;
    const LXMLInfo info = ScanRoot(nullptr, schemaPath, settings, &scanned);
    if (!scanned || !info.IsSchematronSchema())
        return outcome;
    std::u16string folder;
    // For /data/rules.sch the title is rules, so the outputs are named folder + rules_final.xsl or
    // folder + rules_after_preprocess.sch.
    const std::u16string title = RemoveExtension(SplitPath(schemaPath, folder));

    LSchematron_XSLEngine validator(engine, &settings);
    validator.m_writeTemporaryStylesheet = settings.m_transformFromDisk;
    validator.SetSchema(schemaPath, true);
    validator.SelectSkeletonXSL(info);
    // The results exist before preprocessing so that its messages have a place to go; they are
    // handed over only when preprocessing fails.
    auto results = MakeRulesResults(schemaPath, u"");
    if (!validator.PreprocessSchema(results.get())) {
        outcome.step = LSchematronOutputOutcome::Step::PreprocessFailed;
        outcome.failureResults = std::move(results);
        Tell(u"Unable to generate intermediate output for Schematron schema\n" + schemaPath,
             qv::MessageKind::Error);
        return outcome;
    }
    // This is empty when the validator holds no schema text, and that empty text later rules out
    // the fall-back offer.
    const std::u16string preprocessedText = validator.IsSchemaTextEmpty() ? u"" : validator.GetSchema();
    std::u16string text;
    if (preprocessed) {
        text = preprocessedText;
        outcome.writtenPath = folder + title + u"_after_preprocess.sch";
    } else {
        std::u16string stylesheet, errorText;
        // Compiling turns the schema into the validation stylesheet; on failure, errorText
        // receives the engine's reason.
        if (validator.CompileSchema(stylesheet, errorText)) {
            text = std::move(stylesheet);
            outcome.writtenPath = folder + title + u"_final.xsl";
        } else {
            outcome.step = LSchematronOutputOutcome::Step::CompileFailed;
            std::u16string message =
                u"Error on creating the final Schematron validation stylesheet!\n\n" + errorText;
            // The pre-processed schema is offered only when pre-processing is on and produced
            // text; otherwise only the error is shown, and the step stays CompileFailed.
            if (!settings.m_doPreProcess || preprocessedText.empty()) {
                Tell(message, qv::MessageKind::Error);
                return outcome;
            }
            message +=
                u"\n\nDo you want to save the resulting Schematron schema after applying the pre-process "
                u"step (for debugging reasons)?";
            // The question defaults to no. A yes goes on to the write below, where the step is
            // replaced by Written or WriteFailed.
            if (!qv::GetUiHooks().AskYesNo(message, u"", false))
                return outcome;
            text = preprocessedText;
            outcome.writtenPath = folder + title + u"_after_preprocess.sch";
        }
    }
    // The run's ledger: the schema (the name beside it may be a link to it, or a FIFO) and
    // what it includes.
    LRunLedger ledger;
    ledger.Add(schemaPath, u"it is the Schematron schema");
    EnterSchemaReferences(ledger, schemaPath);
    // The ledger holds the schema and the files it includes. A non-empty refusal for the output
    // path stops the write before any bytes go out, and errorText carries the reason into the
    // message.
    std::u16string errorText = ledger.Refusal(outcome.writtenPath);
    if (!errorText.empty() ||
        !WriteTextFile(text, nullptr, DeclaredEncoding(text), outcome.writtenPath, errorText, false)) {
        outcome.step = LSchematronOutputOutcome::Step::WriteFailed;
        Tell(u"Error on saving validation stylesheet for Schematron schema\n" + schemaPath + u"\n\n" +
                 errorText,
             qv::MessageKind::Error);
        return outcome;
    }
    outcome.step = LSchematronOutputOutcome::Step::Written;
    return outcome;
}
