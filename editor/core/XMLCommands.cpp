/*
 * Implements the schema history insert and pretty-print as plain functions. PrettyPrintText passes
 * PrettyPrintXML's results back in an outcome whose step tells the caller which of its fields to
 * use.
 */
#include "editor/core/XMLCommands.h"

#include <algorithm>

#include "engine/results/LValidateResult.h"
#include "engine/xml/PrettyPrintXML.h"

void AddToSchemaHistory(const std::u16string& path, std::vector<std::u16string>& history) {
    // An empty path is never added, and a path already listed keeps its place rather than moving
    // to the front.
    if (path.empty() || std::find(history.begin(), history.end(), path) != history.end())
        return;
    history.insert(history.begin(), path);
}

LPrettyPrintOutcome PrettyPrintText(const std::u16string& text) {
    LPrettyPrintOutcome outcome;
    if (text.empty())
        return outcome;
    std::u16string formatted, errorText;
    std::unique_ptr<LXercesValidateResults> results = PrettyPrintXML(text, formatted, errorText);
    // Parser errors take precedence over a failure text. The results are kept with the refusal
    // message appended last, so the list shows why the text stays.
    if (results && results->GetErrorCount() > 0) {
        auto message = std::make_unique<LValidateResult>();
        message->m_type = kResultMessage;
        message->SetDescription(kPrettyPrintErrorsMessage);
        results->Add(std::move(message));
        outcome.step = LPrettyPrintOutcome::Step::Errors;
        outcome.results = std::move(results);
    } else if (!errorText.empty()) {
        // Never the empty text of a serialisation that failed in place of the document's.
        outcome.step = LPrettyPrintOutcome::Step::Failed;
        outcome.message = std::u16string(kPrettyPrintFailedMessage) + errorText;
    } else if (results) {
        outcome.step = LPrettyPrintOutcome::Step::Formatted;
        outcome.text = std::move(formatted);
    }
    return outcome;
}
