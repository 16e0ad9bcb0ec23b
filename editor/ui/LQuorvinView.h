// The view interface: a document shows its content in one of four views (text, large file,
// grid, JSON Schema). The document, the editor area and the application's commands reach the
// active one through `LQuorvinView`, what every view has, and ask it for the capabilities the
// command needs (`Capability<LViewEditing>()` and the others below): null where the view has
// not got one, and the caller then does what a view without the feature means (nothing, "no
// selection", "not handled").
//
// Units across the interface: lines are 1-based; positions, columns and lengths are UTF-16 code
// units of the text (the text view converts to and from its component's UTF-8 bytes). Texts are
// UTF-16.
//
// Each capability names the views that have it; an operation's comment ends with what they do
// where it differs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "editor/core/DocumentKinds.h"
#include "editor/core/EditCommandIds.h"
#include "editor/core/LLineRangeEdit.h"

class wxWindow;
class LFindTextBuffer;
class LGridView;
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

// Whom an edit command reaches: the view only while it has the focus, or the view with the focus
// elsewhere (a button of the Find pane; the main window decides that no control there takes it).
enum class LEditReach { FocusedView, Unfocused };

// What every view has.
class LQuorvinView {
public:
    virtual ~LQuorvinView() = default;

    // The capability the view has, or null.
    template <class C> C* Capability() { return dynamic_cast<C*>(this); }

    // The child window that shows the view (its parent is the document's views window).
    virtual wxWindow* GetViewWindow() = 0;
    // Makes the view window visible; with giveFocus also gives it the keyboard focus.
    virtual void Show(bool giveFocus) = 0;
    // Grid views end an in-place edit first.
    virtual void Hide() = 0;
    virtual void SetFocus() = 0;
    virtual void ApplyFont(const LEditorFont& font) = 0;
    // Whether the user can change the content now; gates the modified flag.
    // not read-only / in edit mode / true / false
    virtual bool IsEditable() = 0;
    // Replaces the whole content; false when this view cannot represent the text (grid: neither
    // JSON nor well-formed XML; JSON Schema view: not JSON). emptyUndo clears the undo history,
    // setSavePoint makes the content count as saved, reloadEntryHelpers reloads the document's
    // entry-helper data. text / reopens the document's file, ignoring text / yes / yes
    virtual bool SetText(const std::u16string& text, bool emptyUndo, bool setSavePoint,
                         bool reloadEntryHelpers) = 0;
    // The whole content (grid: serialised from the boxes). yes / empty (the view holds a window
    // of the file's lines, not its text) / yes / yes. Reading leaves an in-place edit open (what
    // it holds is not in the content until CommitPendingEdit): readers come at any time.
    virtual void GetText(std::u16string& text) = 0;
    // GetText's first length UTF-16 units.
    virtual void GetTextStart(std::u16string& text, std::size_t length) {
        GetText(text);
        if (text.size() > length)
            text.resize(length);
    }
    // The clipboard and undo commands (editcmd::kCopy ... kRedo) while the view has the focus, or
    // with reach Unfocused wherever the focus is; true when handled (the JSON Schema view takes
    // them and does nothing: its diagram is read-only).
    virtual bool OnEditCommand(int commandId, LEditReach reach) = 0;
    virtual bool OnUpdateEditCommand(LCommandUpdate& update, LEditReach reach) = 0;

    // What the document tells every view; a view with nothing to do for one ignores it.
    // The view was just left by a view switch: drop what only it needs (box trees, selection,
    // undo lists, hover tip).
    virtual void ReleaseContent() {}
    // Finish an in-place edit so that the content is complete.
    virtual void CommitPendingEdit() {}
    // The content as it stands is the saved content.
    virtual void SetSavePoint() {}
    // The document is closing. large file: leaves edit mode without committing; grid, JSON
    // Schema: release their content.
    virtual void PrepareClose() {}
};

// Undo, the clipboard and find in the content. text, large file, grid
class LViewEditing {
public:
    virtual ~LViewEditing() = default;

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
    // Caret to the start. yes / GoToPosition(1, 1, 0) / selects the first box
    virtual void GoToStart() = 0;
    // Finds the next occurrence and selects it.
    virtual bool Find(const std::u16string& text, bool matchCase, bool wholeWord, bool fromCaret,
                      bool regularExpression) = 0;
    // Replaces the selection when it is an occurrence (text: as the find options see it; grid:
    // any non-empty one), else selects the next one; then finds the next occurrence.
    // yes / in edit mode / yes
    virtual void ReplaceAndFindNext(const std::u16string& findText, const std::u16string& replaceText,
                                    bool matchCase, bool wholeWord, bool regularExpression, bool& found) = 0;

protected:
    // The shared part of OnEditCommand: the command onto Copy, Cut, Paste, Undo or Redo; false
    // for any other (Select All is the text views' own).
    bool RunEditCommand(int commandId);
};

// A caret in lines of text. text, large file
class LViewTextPositions {
public:
    virtual ~LViewTextPositions() = default;

    // The status bar's position pane, "Ln %d   Col %d   Ch %d" (large file: lines offset by the
    // first loaded line).
    virtual void GetStatusText(std::u16string& text) = 0;
    // Moves the caret to a 1-based line and column (0 counts as 1), makes the line visible and
    // selects length code units; a negative length selects to the line's end.
    virtual bool GoToPosition(int line, int column, std::int64_t length) = 0;
    // The caret (the selection's end).
    virtual std::int64_t GetCurrentPosition() = 0;
    // Selection end minus start.
    virtual std::int64_t GetSelectionLength() = 0;
    virtual void GetSelectedText(std::u16string& text) = 0;
    // The text the main window's find and replace run over (LTextFindTarget); null while there
    // is none. replacing: for Replace and Replace All.
    // the text / the edit buffer, in edit mode and for replacing
    virtual LFindTextBuffer* GetFindTextBuffer(bool replacing) = 0;
};

// What the text component alone offers. text
class LViewTextEditing {
public:
    virtual ~LViewTextEditing() = default;

    // The XML attribute around the caret: its name, value, the position of the name's first
    // character and the character two positions before the caret.
    virtual bool GetAttributeAtCaret(std::u16string& name, std::u16string& value, std::int64_t& start,
                                     char16_t& characterBefore) = 0;
    // Idle-time work (the caret's parent path).
    virtual void OnIdleUpdate() = 0;
    // The display toggles.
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
    // Whether the selection start stands on a fold header.
    virtual bool CanFoldAtSelection() = 0;
    // Opens the fold at the selection start's line, with withChildren also every fold inside it.
    virtual void ExpandAtSelection(bool withChildren) = 0;
    // What the status bar says while the view is in front and nothing newer was said (word wrap
    // held off by a long line); empty when nothing.
    virtual std::u16string GetStandingMessage() = 0;
};

// Folds or boxes opened and closed. text, grid, JSON Schema
class LViewFolding {
public:
    virtual ~LViewFolding() = default;

    // Opens every fold or box.
    virtual void ExpandAllFolds() = 0;
    // Closes the fold at the caret, with withChildren also its children (grid: the top-level
    // boxes; JSON Schema: every card).
    virtual void CollapseAtCaret(bool withChildren) = 0;
};

// The content's nodes by XPath and JSON Pointer, and the place carried from one view to the
// next on a view switch. text, grid
class LViewStructure {
public:
    virtual ~LViewStructure() = default;

    // Evaluates an XPath over the content (from the node at the caret with fromCaret, else from
    // the document) and selects the first matching node.
    virtual bool SelectXPath(bool fromCaret, const std::u16string& xpath) = 0;
    // The XPath of the node at the caret; a parse failure's messages come back in a new
    // results object.
    virtual bool GetXPathAtCaret(std::u16string& xpath, bool simplified,
                                 std::unique_ptr<LValidateResults>& errors) = 0;
    // The JSON Pointer of the selection; a failure's message comes back in the results object
    // (created when null).
    virtual bool GetJSONPointer(std::u16string& pointer, std::unique_ptr<LValidateResults>& errors) = 0;
    // The selection as a location for the next view: for a JSON document the JSON Pointer of the
    // selection, else null.
    virtual std::unique_ptr<LViewLocation> GetSelectionLocation() = 0;
    // Moves the selection to the location; a kind other than a JSON Pointer is ignored.
    virtual void GoToLocation(const LViewLocation& location) = 0;

protected:
    // The shared GetSelectionLocation: when contentIsJSON, GetJSONPointer wrapped in a location;
    // null otherwise or when no pointer is found.
    std::unique_ptr<LViewLocation> SelectionLocationOf(bool contentIsJSON);
};

// The well-formedness check of what the view shows; null when none was produced.
// text, large file (its file), grid (XML)
class LViewChecks {
public:
    virtual ~LViewChecks() = default;

    virtual std::unique_ptr<LValidateResults> CheckWellFormed() = 0;
};

// Validation of what the view shows (catalog and external schema path may be null).
// text, large file (its file)
class LViewValidation {
public:
    virtual ~LViewValidation() = default;

    virtual std::unique_ptr<LValidateResults> Validate(LXMLCatalog* catalog,
                                                       const char16_t* externalSchemaPath) = 0;
};

// A view of a file's lines rather than its text. large file
class LViewLargeFile {
public:
    virtual ~LViewLargeFile() = default;

    // Typed edits of a range of the file's lines kept apart from the document (edit mode);
    // false when there are none.
    virtual bool GetLineRangeEdit(LLineRangeEdit& edit) = 0;
    // The JSON syntax check of the view's file.
    virtual std::unique_ptr<LValidateResults> CheckJSONFile() = 0;
    // The view edits a range of lines in place.
    virtual bool IsEditMode() const = 0;
    // Kept edits put back once the file shows; done says whether that happened and why not.
    using RestoreDone = std::function<void(bool restored, const std::u16string& message)>;
    virtual void RestoreEdits(LLineRangeEdit edit, RestoreDone done) = 0;
    // The file was cut short on disk and kept as shown: the view follows what it holds now.
    virtual void FollowShorterFile() = 0;
};

// Commands of the view's own (cmd::kFirstGridViewCommand..kLastGridViewCommand: the grid's, and
// the JSON Schema view's documentation, expand and collapse commands). grid, JSON Schema
class LViewCommands {
public:
    virtual ~LViewCommands() = default;

    virtual bool OnViewCommand(int commandId) = 0;
    virtual bool OnUpdateViewCommand(LCommandUpdate& update) = 0;
};

// The boxes of an XML or JSON grid. grid
class LViewGridEditing {
public:
    virtual ~LViewGridEditing() = default;

    virtual LGridView* GetGrid() const = 0;
    // Selects the box of a JSON Pointer (JSON mode); false when none is found.
    virtual bool SelectJSONPointer(const std::u16string& pointer) = 0;
    // At least one box is selected.
    virtual bool HasSelectedBoxes() const = 0;
    // The boxes are a JSON document's (else an XML one's).
    virtual bool HoldsJSON() const = 0;
    // Blanks, tabs and line breaks around the values of the selected boxes and all below them
    // removed, as one undo step; JSON only.
    virtual void TrimSelectedValues() = 0;
    // A new XML document: a document box holding only the XML declaration; false without a
    // grid window.
    virtual bool CreateEmptyXMLTree() = 0;
    // Nested boxes indented by half a row (the setting "Use Grid view compact horizontal mode").
    virtual void SetCompactMode(bool compact) = 0;
};
