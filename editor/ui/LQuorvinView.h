// The view interface: a document shows its content in one of four views (text, large file,
// grid, JSON Schema) and the document, the editor area and the application's commands reach
// the active one only through this interface, so every command works the same in each view.
//
// Units across the interface: lines are 1-based; positions, columns and lengths are UTF-16 code
// units of the text (the text view converts to and from its component's UTF-8 bytes). Texts are
// UTF-16.
//
// Each operation's comment ends with what the views do where it differs: "text / large file /
// grid / JSON Schema". A view without the feature gives the fixed answer named there ("false",
// "0", "null", "empty"; "-" does nothing).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "editor/core/DocumentKinds.h"
#include "editor/core/EditCommandIds.h"
#include "editor/core/LLineRangeEdit.h"

class wxWindow;
class LFindTextBuffer;
class LQuorvinDocument;
class LValidateResults;
class LXMLCatalog;
struct LEditorFont;

// The user's place in the content, carried from one view to the next on a view switch.
struct LViewLocation {
    enum Kind : std::int32_t { kJSONPointer = 0 }; // the only kind in use

    std::int32_t m_kind = kJSONPointer;
    std::u16string m_text; // the JSON Pointer
};

// The state one command's menu item or toolbar button should show; the caller fills in the id
// (the program's command number) and applies the answer when the update operation handled it.
struct LCommandUpdate {
    int m_id = 0;
    bool m_enabled = false;
    bool m_checked = false;
};

class LQuorvinViewBase {
public:
    virtual ~LQuorvinViewBase() = default;

    // The child window that shows the view (its parent is the document's views window).
    virtual wxWindow* GetViewWindow() = 0;
    // Makes the view window visible; with giveFocus also gives it the keyboard focus.
    virtual void Show(bool giveFocus) = 0;
    // Grid views end an in-place edit first.
    virtual void Hide() = 0;
    // Called on the view just left by a view switch: drops what only this view needs (box trees,
    // selection, undo lists, hover tip). - / - / yes / yes
    virtual void ReleaseContent() = 0;
    // Whether the user can change the content now; gates the modified flag.
    // not read-only / in edit mode / true / false
    virtual bool IsEditable() = 0;
    // Finishes an in-place edit so that the content is complete. - / - / yes / -
    virtual void CommitPendingEdit() = 0;
    virtual void SetFocus() = 0;
    virtual void ApplyFont(const LEditorFont& font) = 0;
    // Replaces the whole content; false when this view cannot represent the text (grid: neither
    // JSON nor well-formed XML; JSON Schema view: not JSON). emptyUndo clears the undo history,
    // setSavePoint makes the content count as saved, reloadEntryHelpers reloads the document's
    // entry-helper data. text / reopens the document's file, ignoring text / yes / yes
    virtual bool SetText(const std::u16string& text, bool emptyUndo, bool setSavePoint,
                         bool reloadEntryHelpers) = 0;
    // The whole content (grid: serialised from the boxes). yes / empty / yes / yes
    virtual void GetText(std::u16string& text) = 0;
    // Typed edits of a range of the file's lines kept apart from the document (the large-file
    // view's edit mode); false when there are none.
    virtual bool GetLineRangeEdit(LLineRangeEdit&) { return false; }
    // Caret line and column (1-based) and the selection's length; all 0 without a caret.
    // yes / - / - / -
    virtual void GetCaretPosition(int& line, int& column, std::int64_t& selectionLength) = 0;
    // The status bar's position pane, "Ln %d   Col %d   Ch %d".
    // yes / yes (lines offset by the first loaded line) / empty / empty
    virtual void GetStatusText(std::u16string& text) = 0;
    // Opens every fold or box. yes / - / yes / yes
    virtual void ExpandAllFolds() = 0;
    // Closes the fold at the caret, with withChildren also its children. yes / - / yes / yes
    virtual void CollapseAtCaret(bool withChildren) = 0;
    // Whether the fold commands apply at the selection: the text view's selection start stands
    // on a fold header; the grid view has a selected box and no in-place edit open.
    // yes / false / yes / false
    virtual bool CanFoldAtSelection() { return false; }
    // Opens the fold at the selection start's line, with withChildren also every fold inside it;
    // the grid view expands its selected boxes (withChildren only). yes / - / yes / -
    virtual void ExpandAtSelection(bool withChildren) { (void)withChildren; }
    // "Collapse line and children": the grid view collapses its selected boxes, the others close
    // the fold at the caret with its children.
    virtual void CollapseSelectionAndChildren() { CollapseAtCaret(true); }
    // The display toggles. Text view: its own flags. Others: IsLineNumbersOn true on the large
    // file view, every other query false, every toggle -.
    virtual bool IsWordWrapOn() = 0;
    virtual void ToggleWordWrap() = 0;
    virtual bool IsLineNumbersOn() = 0;
    virtual void ToggleLineNumbers() = 0;
    virtual bool IsIndentationGuidesOn() = 0;
    virtual void ToggleIndentationGuides() = 0;
    virtual bool IsWhitespaceShown() = 0;
    virtual void ToggleWhitespace() = 0;
    virtual bool IsLineEndingsShown() = 0;
    virtual void ToggleLineEndings() = 0;
    // Moves the caret to a 1-based line and column (0 counts as 1), makes the line visible and
    // selects length code units; a negative length selects to the line's end.
    // yes / yes / false / false
    virtual bool GoToPosition(int line, int column, std::int64_t length) = 0;
    // Selects [start, end) and scrolls it into view. yes / - / - / -
    virtual void SelectRange(std::int64_t start, std::int64_t end) = 0;
    // The caret (the selection's end). yes / yes / 0 / 0
    virtual std::int64_t GetCurrentPosition() = 0;
    // Caret to the start. yes / GoToPosition(1, 1, 0) / selects the first box / likewise
    virtual void GoToStart() = 0;
    // Selection end minus start. yes / yes / 0 / 0
    virtual std::int64_t GetSelectionLength() = 0;
    // yes / yes / - / -
    virtual void GetSelectedText(std::u16string& text) = 0;
    // Inserts text at position (-1: at the caret). yes / - / - / -
    virtual void InsertText(const std::u16string& text, std::int64_t position) = 0;
    // Groups the edits between them into one undo step. yes / - / - / -
    virtual void BeginUndoAction() = 0;
    virtual void EndUndoAction() = 0;
    // Update state of the clipboard and undo commands. all views
    virtual bool CanUndo() = 0;
    virtual bool CanRedo() = 0;
    virtual bool CanCopy() = 0;
    virtual bool CanPaste() = 0;
    // Text and large file views close an open completion list before undo, redo and paste.
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual void Cut() = 0;
    virtual void Copy() = 0;
    virtual void Paste() = 0;
    // yes / yes / - / -
    virtual void SelectAll() = 0;
    // Finds the next occurrence and selects it. all views
    virtual bool Find(const std::u16string& text, bool matchCase, bool wholeWord, bool fromCaret,
                      bool regularExpression) = 0;
    // Replaces the selection when it is an occurrence (text: as the find options see it; grid:
    // any non-empty one), else selects the next one; then finds the next occurrence.
    // yes / in edit mode / yes / -
    virtual void ReplaceAndFindNext(const std::u16string& findText, const std::u16string& replaceText,
                                    bool matchCase, bool wholeWord, bool regularExpression, bool& found) = 0;
    // The text the main window's find and replace run over (LTextFindTarget), or null where the
    // view searches by itself. replacing: for Replace and Replace All.
    // the text / the edit buffer, in edit mode and for replacing / null / null
    virtual LFindTextBuffer* GetFindTextBuffer(bool replacing) {
        (void)replacing;
        return nullptr;
    }
    // Idle-time work (the text view shows the caret's parent path). yes / - / - / -
    virtual void OnIdleUpdate() = 0;
    // The clipboard and undo commands (57634 copy, 57635 cut, 57637 paste, 57642 select all,
    // 57643 undo, 57644 redo) while the view has the focus; true when handled. all views
    virtual bool OnEditCommand(int commandId) = 0;
    virtual bool OnUpdateEditCommand(LCommandUpdate& update) = 0;
    // The view's own commands (grid: 33049-33100; JSON Schema view: its documentation, expand
    // and collapse commands). false / false / yes / yes
    virtual bool OnViewCommand(int commandId) = 0;
    virtual bool OnUpdateViewCommand(LCommandUpdate& update) = 0;
    // The content as it stands is the saved content. yes / - / yes / yes
    virtual void SetSavePoint() = 0;
    // The document is closing. - / leaves edit mode, committing / releases content / likewise
    virtual void PrepareClose() = 0;
};

class LQuorvinView : public LQuorvinViewBase {
public:
    // The XML attribute around the caret: its name, value, the position of the name's first
    // character and the character two positions before the caret. yes / false / false / false
    virtual bool GetAttributeAtCaret(std::u16string& name, std::u16string& value, std::int64_t& start,
                                     char16_t& characterBefore) = 0;
    // Evaluates an XPath over the content (from the node at the caret with fromCaret, else from
    // the document) and selects the first matching node. yes / false / yes / false
    virtual bool SelectXPath(bool fromCaret, const std::u16string& xpath) = 0;
    // The XPath of the node at the caret; a parse failure's messages come back in a new
    // results object. yes / false / yes / false
    virtual bool GetXPathAtCaret(std::u16string& xpath, bool simplified,
                                 std::unique_ptr<LValidateResults>& errors) = 0;
    // Selects the start tag around a 1-based line and column. yes / false / false / false
    virtual bool SelectStartTag(int line, int column) = 0;
    // The JSON Pointer of the selection; a failure's message comes back in the results object
    // (created when null). yes / false / yes / yes
    virtual bool GetJSONPointer(std::u16string& pointer, std::unique_ptr<LValidateResults>& errors) = 0;
    // Well-formedness check of the content; null when none was produced. yes / yes / yes / null
    virtual std::unique_ptr<LValidateResults> CheckWellFormed() = 0;
    // The JSON syntax check of the view's file, where the view shows a window of a file's lines
    // rather than its text (the large-file view); null for the other views.
    virtual std::unique_ptr<LValidateResults> CheckJSONFile();
    // Validation of the content (catalog and external schema path may be null).
    // yes / yes / null / null
    virtual std::unique_ptr<LValidateResults> Validate(LXMLCatalog* catalog,
                                                       const char16_t* externalSchemaPath) = 0;
    // The selection as a location for the next view: for a JSON document the JSON Pointer of the
    // selection, else null. yes / null / yes / yes (the three share SelectionLocationOf)
    virtual std::unique_ptr<LViewLocation> GetSelectionLocation() = 0;
    // Moves the selection to the location; a kind other than a JSON Pointer is ignored.
    // yes / - / yes / yes
    virtual void GoToLocation(const LViewLocation& location) = 0;

protected:
    // The shared OnEditCommand of a view with the focus: the command onto Copy, Cut, Paste,
    // SelectAll, Undo or Redo; false for any other.
    bool RunEditCommand(int commandId);
    // The shared GetSelectionLocation: when contentIsJSON, the view's own GetJSONPointer wrapped
    // in a location; null otherwise or when no pointer is found.
    std::unique_ptr<LViewLocation> SelectionLocationOf(bool contentIsJSON);
};
