// The XML commands of the editor: pretty-print, copy the XPath at the caret, create a document
// from a schema, and the schema history of the schema dialogs (their rows state their enabling).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/core/DocumentKinds.h"
#include "engine/results/LValidateResults.h"
#include "grid/core/CommandIds.h"

inline constexpr std::u16string_view kPrettyPrintErrorsMessage =
    u"Pretty-print can't be started because of errors in the XML.";
inline constexpr std::u16string_view kPrettyPrintFailedMessage = u"Error on trying XML pretty-print:\n";
inline constexpr std::u16string_view kCopyXPathFailedMessage =
    u"Unable to generate XPath for the current selection.\n\nA parsing error occurred on creating the XML "
    u"tree. Please check for well-formed issues.";

// A schema chosen by browsing goes to the front of the history, unless the history holds it
// already (paths compared as the file system does: exactly).
void AddToSchemaHistory(const std::u16string& path, std::vector<std::u16string>& history);

// Pretty-print XML on a document's text. Unchanged: nothing to do (an empty text, or no parser
// and no word why). Failed: message is to be shown, the text stays. Errors: the text stays, and
// results (the parser's, kPrettyPrintErrorsMessage last) say why. Formatted: text is the new text.
struct LPrettyPrintOutcome {
    enum class Step { Unchanged, Failed, Errors, Formatted };
    Step step = Step::Unchanged;
    std::u16string text;
    std::u16string message;
    std::unique_ptr<LValidateResults> results;
};
LPrettyPrintOutcome PrettyPrintText(const std::u16string& text);
