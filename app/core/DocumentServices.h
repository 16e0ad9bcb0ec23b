// The narrow services the desktop's glue classes take from the document commands, those that
// name no window type (the others: app/ui/EditorDocumentServices.h). LAppDocumentCommands
// implements every one; LAppGlue hands each glue class the ones it uses.
#pragma once

#include <memory>
#include <string>

#include "app/core/DocumentCommands.h"

class LDocumentInterface;
class LDocumentLoader;
class LXPathEvaluator;
class LXSLEngine;
struct LFileAssociation;

// What the enabling rules read: the selected page and its part, by its page commands.
class LCommandStateSource {
public:
    virtual ~LCommandStateSource() = default;
    virtual LDocumentCommandState GetCommandState() const = 0;
};

// The checks a command runs on a document it changed (their results reach the panes through the
// document's PublishResults).
class LDocumentCheckServices {
public:
    virtual ~LDocumentCheckServices() = default;
    // The Editor page's active document, else the selected page's check.
    virtual void CheckJSONWellFormed() = 0;
    virtual void CheckXMLWellFormed(LDocumentInterface* document) = 0;
};

// The application's "Display JSON pointer in status line" toggle (not saved).
class LJSONPointerToggle {
public:
    virtual ~LJSONPointerToggle() = default;
    virtual void SetJSONPointerInStatus(bool show) = 0;
    virtual bool IsJSONPointerInStatus() = 0;
};

// The application's XSL engine for work that starts on the GUI thread.
class LXSLEngineSource {
public:
    virtual ~LXSLEngineSource() = default;
    // Null: none. Shared: a run keeps the engine it started with when Options replace it.
    virtual std::shared_ptr<LXSLEngine> ShareXSLEngine() = 0;
    // ShareXSLEngine answers without waiting for the Java start.
    virtual bool IsXSLEngineReady() const = 0;
};

// The associations kept per file (false: none kept for it).
class LFileAssociationStore {
public:
    virtual ~LFileAssociationStore() = default;
    virtual bool LoadFileAssociation(const std::u16string& path, LFileAssociation& association) = 0;
};

// The validators' loader of documents: an open document's text with its unsaved edits, else
// the file.
class LDocumentLoaderSource {
public:
    virtual ~LDocumentLoaderSource() = default;
    virtual LDocumentLoader* GetDocumentLoader() = 0;
};

// The GUI thread's XPath evaluator, which the documents' views use (null takes it away).
class LXPathEvaluatorSlot {
public:
    virtual ~LXPathEvaluatorSlot() = default;
    virtual void SetXPathEvaluator(LXPathEvaluator* evaluator) = 0;
};
