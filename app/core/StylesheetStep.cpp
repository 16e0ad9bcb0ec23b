/*
 * Runs a stylesheet associated with a document over text held in memory and turns the engine's
 * warnings and errors into validation results. TransformForConversion resolves the stylesheet's
 * path with ResolveAssociatedPath, then gives the engine either the editor's open text of the
 * stylesheet or only its path. On failure it calls MakeResultsFromXSLMessages, whose inStylesheet
 * flag decides whether the result list is filed under the stylesheet or the document.
 */
#include "app/core/StylesheetStep.h"

#include <algorithm>
#include <ctime>

#include "engine/results/LValidateResult.h"
#include "engine/results/LValidateResults.h"
#include "engine/util/PathUtils.h"
#include "engine/xslt/LXSLEngine.h"

std::unique_ptr<LValidateResults> MakeResultsFromXSLMessages(const LXSLMessageList& messages,
                                                             const std::u16string& sourcePath,
                                                             const std::u16string& stylesheetPath,
                                                             bool& inStylesheet) {
    auto results = std::make_unique<LValidateResults>();
    for (const LXSLMessage& message : messages) {
        // Both kept kinds become error records, so a warning-only run still reports errors.
        if (message.m_type != LXSLMessage::kWarning && message.m_type != LXSLMessage::kError)
            continue;
        auto record = std::make_unique<LValidateResult>();
        record->m_type = kResultError;
        record->SetDescription(message.m_text);
        // A negative line or column is clamped to 0 before the unsigned cast, so -1 gives 0 rather
        // than 4294967295.
        record->m_line = static_cast<std::uint32_t>(std::max(0, message.m_line));
        record->m_column = static_cast<std::uint32_t>(std::max(0, message.m_column));
        if (message.m_inStylesheet) {
            // The flag is only set here and never cleared, so a caller's false becomes true once
            // any single message lies in the stylesheet.
            inStylesheet = true;
            record->m_file = stylesheetPath;
        } else {
            record->m_file = sourcePath;
        }
        results->AddResult(std::move(record));
    }
    return results;
}

bool ResolveAssociatedPath(const std::u16string& association, const std::u16string& documentPath,
                           std::u16string& resolved) {
    if (!IsRelativePath(association)) {
        resolved = association;
        return true;
    }
    std::u16string folder;
    SplitPath(documentPath, folder);
    // With no folder, resolved is left untouched and the caller gets false.
    if (folder.empty())
        return false;
    resolved = ResolveRelativePath(folder, association);
    return true;
}

LConversionTransform TransformForConversion(LXSLEngine& engine, const std::u16string& stylesheet,
                                            const std::u16string& documentPath,
                                            const std::u16string& inputText,
                                            const std::u16string& inputBasePath,
                                            const LOpenTextLookup& openText) {
    LConversionTransform outcome;
    // Resolving against the working folder would pick up whatever file lies there.
    if (!ResolveAssociatedPath(stylesheet, documentPath, outcome.stylesheetPath)) {
        outcome.step = LConversionTransform::Step::UnsavedRelative;
        return outcome;
    }
    LXSLMessageList messages;
    std::u16string stylesheetText;
    bool ok;
    // With open text, the stylesheet's path goes along as its base so its relative references
    // still resolve against its file, and the input gets inputBasePath; otherwise the engine loads
    // the stylesheet from its path and the input has no base.
    if (openText && openText(outcome.stylesheetPath, stylesheetText))
        ok = engine.Transform({.stylesheet = {.text = stylesheetText, .base = outcome.stylesheetPath},
                               .input = {.text = inputText, .base = inputBasePath},
                               .result = &outcome.output},
                              messages);
    else
        ok = engine.Transform({.stylesheet = {.path = outcome.stylesheetPath},
                               .input = {.text = inputText},
                               .result = &outcome.output},
                              messages);
    if (ok) {
        outcome.step = LConversionTransform::Step::Transformed;
        return outcome;
    }
    outcome.step = LConversionTransform::Step::Failed;
    // Drops any output the engine produced, so a Failed outcome carries no output.
    outcome.output.clear();
    if (!messages.empty()) {
        outcome.results = MakeResultsFromXSLMessages(messages, documentPath, outcome.stylesheetPath,
                                                     outcome.resultsInStylesheet);
        // One message in the stylesheet is enough to file the whole list under the stylesheet's
        // path.
        outcome.results->m_path = outcome.resultsInStylesheet ? outcome.stylesheetPath : documentPath;
        // Stamped in seconds since the epoch, from std::time.
        outcome.results->m_time = static_cast<std::int64_t>(std::time(nullptr));
    }
    return outcome;
}
