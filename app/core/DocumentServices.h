// The narrow services through which one glue class reaches another, those that name no window
// type (the others: app/ui/EditorDocumentServices.h). LAppGlue hands each glue class the ones it
// uses; the comment of each says which glue class implements it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/DocumentCommands.h"
#include "editor/core/DocumentChecks.h"

class CTool;
class LDocumentInterface;
class LDocumentLoader;
class LXPathEvaluator;
class LXSLEngine;
struct LFileAssociation;

// What the enabling rules read: the selected page and its part, by its page commands
// (LAppDocumentCommands).
class LCommandStateSource {
public:
    virtual ~LCommandStateSource() = default;
    virtual LDocumentCommandState GetCommandState() const = 0;
};

// The checks a command runs on a document it changed, and the checks on open (their results reach
// the panes through the document's PublishResults) (LAppDocumentOpener).
class LDocumentCheckServices {
public:
    virtual ~LDocumentCheckServices() = default;
    // JSON syntax of the Editor page's active document, else the selected page's check.
    virtual void CheckJSONWellFormed() = 0;
    // XML well-formedness of the document.
    virtual void CheckXMLWellFormed(LDocumentInterface* document) = 0;
};

// The checks of the selected page (LAppChecks).
class LPageChecks {
public:
    virtual ~LPageChecks() = default;
    // The check of the selected page.
    virtual void RunCheck(LCheckKind kind) = 0;
};

// Asks about the document when its file changed on disk (LAppChangedOnDisk).
class LChangedOnDiskCheck {
public:
    virtual ~LChangedOnDiskCheck() = default;
    virtual void CheckDocumentChangedOnDisk(LDocumentInterface& document) = 0;
};

// Who runs the File Explorer's XSL tools (LAppExplorerPage; LAppEngineCommands gives it); unset:
// they say they cannot run.
class LXSLToolRunnerSlot {
public:
    using Runner = std::function<void(const CTool& tool, const std::vector<std::u16string>& paths)>;
    virtual ~LXSLToolRunnerSlot() = default;
    virtual void SetXSLToolRunner(Runner runner) = 0;
};

// The application's "Display JSON pointer in status line" toggle (not saved) (LAppEditor).
class LJSONPointerToggle {
public:
    virtual ~LJSONPointerToggle() = default;
    virtual void SetJSONPointerInStatus(bool show) = 0;
    virtual bool IsJSONPointerInStatus() = 0;
};

// The application's XSL engine for work that starts on the GUI thread (LAppEditor).
class LXSLEngineSource {
public:
    virtual ~LXSLEngineSource() = default;
    // Null: none. Shared: a run keeps the engine it started with when Options replace it.
    virtual std::shared_ptr<LXSLEngine> ShareXSLEngine() = 0;
    // ShareXSLEngine answers without waiting for the Java start.
    virtual bool IsXSLEngineReady() const = 0;
};

// The associations kept per file (false: none kept for it) (LAppEditor).
class LFileAssociationStore {
public:
    virtual ~LFileAssociationStore() = default;
    virtual bool LoadFileAssociation(const std::u16string& path, LFileAssociation& association) = 0;
};

// The validators' loader of documents: an open document's text with its unsaved edits, else
// the file (LAppEditor).
class LDocumentLoaderSource {
public:
    virtual ~LDocumentLoaderSource() = default;
    virtual LDocumentLoader* GetDocumentLoader() = 0;
};

// The GUI thread's XPath evaluator, which the documents' views use (null takes it away)
// (LAppEditor).
class LXPathEvaluatorSlot {
public:
    virtual ~LXPathEvaluatorSlot() = default;
    virtual void SetXPathEvaluator(LXPathEvaluator* evaluator) = 0;
};
