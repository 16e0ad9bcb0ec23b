// The stylesheet step that the engine commands and the conversions share: a stylesheet associated
// with a document, run over the document's text in memory (the stylesheet's unsaved text while it
// is open in the editor), its messages turned into results.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/xslt/LXSLMessage.h"

class LValidateResults;
class LXSLEngine;

// Results of an XSL transformation's messages: one error record per warning or error (other
// messages are dropped), with line and column, and as file the stylesheet's path when the
// message lies in the stylesheet (inStylesheet is then set), else the source's. An empty path
// leaves the file empty. Also for the conversions that run a stylesheet.
std::unique_ptr<LValidateResults> MakeResultsFromXSLMessages(const LXSLMessageList& messages,
                                                             const std::u16string& sourcePath,
                                                             const std::u16string& stylesheetPath,
                                                             bool& inStylesheet);

// A path associated with a document: a relative one is joined to the document's folder. False
// when it is relative and the document has no folder (not saved).
bool ResolveAssociatedPath(const std::u16string& association, const std::u16string& documentPath,
                           std::u16string& resolved);

// The text of a file while it is open in the editor (its unsaved edits); false when it is not.
using LOpenTextLookup = std::function<bool(const std::u16string& path, std::u16string& text)>;

// The active document as the editor forms of the commands see it.
struct LEditorDocumentInput {
    std::u16string path;        // empty: not saved
    std::u16string text;        // of its current view
    std::u16string association; // the Quick Associations stylesheet or Schematron schema
};

// One stylesheet run over a document's text in memory. The stylesheet's unsaved text is used
// while it is open in the editor (openText).
struct LConversionTransform {
    // UnsavedRelative: the stylesheet path is relative and the document has no folder; nothing ran.
    enum class Step { UnsavedRelative, Transformed, Failed };
    Step step = Step::Failed;
    std::u16string stylesheetPath; // resolved against the document's folder
    std::u16string output;
    // Failed: the engine's messages as results, null when it gave none; they belong to the
    // stylesheet when resultsInStylesheet, else to the document.
    std::unique_ptr<LValidateResults> results;
    bool resultsInStylesheet = false;
};
// inputBasePath: what relative references of the input resolve against (empty: none).
LConversionTransform TransformForConversion(LXSLEngine& engine, const std::u16string& stylesheet,
                                            const std::u16string& documentPath,
                                            const std::u16string& inputText,
                                            const std::u16string& inputBasePath,
                                            const LOpenTextLookup& openText);
