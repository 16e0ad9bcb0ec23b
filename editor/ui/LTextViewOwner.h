// What the text view and its component host need of the document that owns them. The document
// implements it (forwarding to the editor area and the main window where the action lies there).
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "editor/core/DocumentKinds.h"

class LDocumentLoader;
class LJSONNode;
class LRDFClassCatalog;
struct LXMLCaretContext;
class LXPathEvaluator;
class wxPoint;
class wxWindow;

class LTextViewOwner {
public:
    virtual ~LTextViewOwner() = default;

    virtual LContentFormat GetContentFormat() const = 0;
    // The document's associations mark it as a JSON schema (the JSON lexer's schema mode).
    virtual bool IsJSONSchema() const = 0;
    // The name shown on the tab; empty for a document without one. Decides the lexer when the
    // extension list asks for detection.
    virtual std::u16string GetDisplayName() const = 0;

    // The component's save point: reached when an edit or undo returns to the saved text, left
    // by the first change after it.
    virtual void OnSavePointReached() = 0;
    virtual void OnSavePointLeft() = 0;
    // Text was inserted or deleted (the caret contexts restart on it).
    virtual void OnTextChanged() = 0;
    // The component got the keyboard focus: the document becomes the active one, the focus
    // stays where it is.
    virtual void OnViewFocused() = 0;
    // The host window was asked to close: close the document, asking about unsaved changes.
    virtual void OnCloseRequested() = 0;
    // The caret's place for the status bar's position pane ("Ln 1   Col 1   Ch 1").
    virtual void ShowPositionStatus(const std::u16string& text) = 0;
    // The editor's context menu at a point of the window's client area.
    virtual void ShowContextMenu(wxWindow* window, const wxPoint& point) = 0;
    virtual LDocumentType GetDocumentType() const = 0;
    // The checks' name for the text: the document's path, or its display name when it has none.
    virtual std::u16string GetCheckPath() const = 0;
    // How a check reads files the text refers to, preferring open documents; null: from disk.
    virtual LDocumentLoader* GetDocumentLoader() = 0;
    // The "MaxCountParserResults" setting.
    virtual std::int32_t GetMaxParserResults() const = 0;
    // SetText with reloadEntryHelpers: reload the document's entry-helper data.
    virtual void ReloadEntryHelpers() = 0;
    // Evaluates expressions that are more than a simple location path (GUI thread); null: none.
    virtual LXPathEvaluator* GetXPathEvaluator() { return nullptr; }

    // Caret context and entry helpers.
    // Counts insertions and deletions; a caret scan restarts when it moves.
    virtual std::uint64_t GetChangeCounter() const = 0;
    // Fills the schema facts of the context's innermost open element; false when none were found.
    virtual bool LookupSchemaEntryHelpers(LXMLCaretContext& context) = 0;
    // The associated JSON schema as a node tree (its document node); null: none, or unreadable.
    virtual const LJSONNode* GetJSONSchemaTree() { return nullptr; }
    // The property names met in the document's text, sorted.
    virtual void AddJSONWord(const std::u16string& word) { (void)word; }
    virtual const std::set<std::u16string>& GetJSONWords() const {
        static const std::set<std::u16string> none;
        return none;
    }
    // The classes offered for "@type" and "@id" values of JSON-LD documents; null: none.
    virtual const LRDFClassCatalog* GetClassCatalog() { return nullptr; }
    // Status field 0 of the main window; false when there is no main window.
    virtual bool ShowStatusMessage(const std::u16string& text) {
        (void)text;
        return false;
    }
    // A check of the document runs on a worker: field 0 says so, and the caret's place there
    // waits until it has ended.
    virtual bool IsCheckRunning() const { return false; }
    // Changes whenever field 0 is given a text, by this view or by anyone else.
    virtual std::uint64_t GetStatusMessageSerial() const { return 0; }
    // The "Display JSON pointer in status line" toggle: field 0 shows the pointer instead.
    virtual bool IsJSONPointerInStatus() const { return false; }
};
