// The text view of a document: the editor component showing the text as UTF-8, coloured by the
// XML, YAML or our JSON lexer, folded, with the caret's place in the status bar. Positions and
// columns it hands out or takes are UTF-16 code units; it converts to the component's bytes.
#pragma once

#include <memory>
#include <set>
#include <string>

#include <wx/gdicmn.h>
#include <wx/weakref.h>

#include "editor/core/LStyledText.h"
#include "editor/ui/LQuorvinScintillaAccessor.h"
#include "editor/ui/LQuorvinView.h"

class wxWindow;
class LAppSettingsData;
class LColorTable;
class LQuorvinEditorScintillaParentWnd;
class LEditorOperations;
class LLongLineHeap;
class LLongLineStyler;
struct LJSONCaretContext;
struct LQuorvinTextViewCaret;
struct LQuorvinTextViewJSON;
struct LXMLCaretContext;
class LTextViewOwner;

class LQuorvinTextView : public LQuorvinView,
                         public LViewEditing,
                         public LViewTextPositions,
                         public LViewTextEditing,
                         public LViewFolding,
                         public LViewStructure,
                         public LViewChecks,
                         public LViewValidation,
                         public LQuorvinScintillaAccessor {
public:
    // The component's window ids.
    static constexpr int kComponentId = 258;
    static constexpr int kHostId = 259;
    static constexpr int kLineNumberWidth = 60;
    // Our own lexer's number, beside the component's.
    static constexpr int kJSONLexer = 999;

    LQuorvinTextView(LTextViewOwner* owner, const LColorTable* colors);
    ~LQuorvinTextView() override;
    LQuorvinTextView(const LQuorvinTextView&) = delete;
    LQuorvinTextView& operator=(const LQuorvinTextView&) = delete;

    // Creates the host window (a child of parent over rect) and the component in it; false when
    // either cannot be created.
    bool Create(wxWindow* parent, const wxRect& rect, const LAppSettingsData& settings);
    // Colours as the content format says (Other: no lexer) when forced or when the component's
    // lexer differs; with colourise the whole text is coloured at once.
    void SetupLexer(LContentFormat format, bool colourise, bool force);
    // The lexer the document's name or text asks for, set up, coloured; returns its format.
    LContentFormat ChooseLexer();
    // The lexer number the component has now.
    int GetLexer() const;

    LTextViewOwner* GetOwner() const { return m_owner; }
    LQuorvinEditorScintillaParentWnd* GetHost() const { return m_host.get(); }

    // LQuorvinView
    wxWindow* GetViewWindow() override;
    void Show(bool giveFocus) override;
    void Hide() override;
    void SetFocus() override;
    void ApplyFont(const LEditorFont& font) override;
    bool IsEditable() override;
    bool SetText(const std::u16string& text, bool emptyUndo, bool setSavePoint,
                 bool reloadEntryHelpers) override;
    void GetText(std::u16string& text) override;
    void GetTextStart(std::u16string& text, std::size_t length) override;
    // The component's own bytes, without a conversion.
    void GetTextUtf8(std::string& text);
    bool OnEditCommand(int commandId, LEditReach reach) override;
    bool OnUpdateEditCommand(LCommandUpdate& update, LEditReach reach) override;
    void SetSavePoint() override;

    // LViewEditing
    bool CanUndo() override;
    bool CanRedo() override;
    bool CanCopy() override;
    bool CanPaste() override;
    void Undo() override;
    void Redo() override;
    void Cut() override;
    void Copy() override;
    void Paste() override;
    void GoToStart() override;
    bool Find(const std::u16string& text, bool matchCase, bool wholeWord, bool fromCaret,
              bool regularExpression) override;
    void ReplaceAndFindNext(const std::u16string& findText, const std::u16string& replaceText, bool matchCase,
                            bool wholeWord, bool regularExpression, bool& found) override;

    // LViewTextPositions
    void GetStatusText(std::u16string& text) override;
    bool GoToPosition(int line, int column, std::int64_t length) override;
    std::int64_t GetCurrentPosition() override;
    std::int64_t GetSelectionLength() override;
    void GetSelectedText(std::u16string& text) override;
    LFindTextBuffer* GetFindTextBuffer(bool) override { return HasComponent() ? &GetFindBuffer() : nullptr; }

    // LViewTextEditing
    bool GetAttributeAtCaret(std::u16string& name, std::u16string& value, std::int64_t& start,
                             char16_t& characterBefore) override;
    void OnIdleUpdate() override;
    bool IsWordWrapOn() override { return m_wordWrap; }
    std::u16string GetStandingMessage() override;
    void ToggleWordWrap() override;
    bool IsLineNumbersOn() override { return m_lineNumbers; }
    void ToggleLineNumbers() override;
    bool IsIndentationGuidesOn() override { return m_indentationGuides; }
    void ToggleIndentationGuides() override;
    bool IsWhitespaceShown() override { return m_whitespace; }
    void ToggleWhitespace() override;
    bool IsLineEndingsShown() override { return m_lineEnds; }
    void ToggleLineEndings() override;
    bool CanFoldAtSelection() override;
    void ExpandAtSelection(bool withChildren) override;

    // LViewFolding
    void ExpandAllFolds() override;
    void CollapseAtCaret(bool withChildren) override;

    // LViewStructure
    // A simple location path is found in the parsed text; any other expression needs the
    // owner's evaluator. The start tag of the node is selected.
    bool SelectXPath(bool fromCaret, const std::u16string& xpath) override;
    // The path of the element around the caret (and of the attribute the caret stands in).
    bool GetXPathAtCaret(std::u16string& xpath, bool simplified,
                         std::unique_ptr<LValidateResults>& errors) override;
    bool GetJSONPointer(std::u16string& pointer, std::unique_ptr<LValidateResults>& errors) override;
    std::unique_ptr<LViewLocation> GetSelectionLocation() override;
    void GoToLocation(const LViewLocation& location) override;

    // LViewChecks, LViewValidation
    std::unique_ptr<LValidateResults> CheckWellFormed() override;
    std::unique_ptr<LValidateResults> Validate(LXMLCatalog* catalog,
                                               const char16_t* externalSchemaPath) override;

    // The text view's own.
    // Lines of the text (at least 1 once the component exists).
    int GetLineCount() const;
    void SelectAll();
    // Caret line and column (1-based) and the selection's length; all 0 without a caret.
    void GetCaretPosition(int& line, int& column, std::int64_t& selectionLength);
    // Selects [start, end) and scrolls it into view.
    void SelectRange(std::int64_t start, std::int64_t end);
    // Inserts text at position (-1: at the caret).
    void InsertText(const std::u16string& text, std::int64_t position);
    // Groups the edits between them into one undo step.
    void BeginUndoAction();
    void EndUndoAction();
    // Selects the start tag around a 1-based line and column.
    bool SelectStartTag(int line, int column);

    // Positions: UTF-16 code units of the text <-> the component's bytes.
    std::int64_t ToUtf16Position(int bytePosition) const;
    int ToBytePosition(std::int64_t utf16Position) const;

    // Set by a chosen completion followed by '":' and a blank: the next caret update moves past
    // them.
    bool m_skipAfterCompletion = false;

    // Caret context: where the caret (and the resting mouse) stands, positions in the
    // component's bytes. One slice of a scan towards target; restarts on another target or a
    // change of the text. The XML scan asks the owner's schema lookup for the innermost element.
    void ScanXMLToCaret(LXMLCaretContext& context, int target, int sliceMilliseconds);
    void ScanJSONToCaret(LJSONCaretContext& context, int target, bool keepSingleDefinitions);
    // The idle updates: the parent path in status field 0, then the dwell call tip.
    void UpdateXMLParentPath();
    void UpdateJSONParentPath();
    // Both JSON contexts lose their schema candidates (the entry helpers were reloaded).
    void ClearJSONSchemaCandidates();
    LXMLCaretContext& GetCaretXMLContext();
    LXMLCaretContext& GetDwellXMLContext();
    LEditorOperations& GetEditorOperations();

    // Entry helpers. Every typed character (SCN_CHARADDED) comes here.
    void OnCharAdded(int c);
    // JSON completion of a typed character with the caret after it; true when handled.
    bool CompleteJSON(int c, int caret);
    // The component's completion list: names separated by '~' (nothing without a list).
    void ShowAutoCompletion(const std::string* list, const char* fillUps, int entered);
    // A completion list item was chosen; its start position.
    void OnAutoCompletionSelected(int position);
    // Names the JSON lexer met while the view collects them.
    void OnPropertyNames(const std::set<std::u16string>& names);
    // The mouse rests at a position (SCN_DWELLSTART) and moves on (SCN_DWELLEND).
    void OnDwellStart(int position);
    void OnDwellEnd();
    // Closes the call tip and drops the one still being looked up: the tip is a window of its
    // own over every other, so it goes when a menu opens, another page or document shows, a
    // dialog comes up or the view loses the focus.
    void CancelCallTip();
    // The associated JSON schema was read anew: the JSON contexts start over.
    void OnJSONSchemaTreeChanged();
    // The last idle update left a scan or a call tip unfinished.
    bool WantsMoreIdle() const;
    // Text was inserted or deleted (SCN_MODIFIED): a line past kWrapLineLimit is not wrapped.
    // linesAdded: the component's count (negative when lines were joined).
    void OnTextModified(int position, int length, bool inserted, int linesAdded);
    // Whether plain keys typed now may wait to be inserted together: the caret is in a line past
    // kWrapLineLimit (laid out whole at each key) with one plain selection, the text may be
    // changed, nothing is offered at the caret and the component inserts, not overtypes.
    bool TakesTypedKeysTogether() const;
    // Puts the keys waiting for that into the text (every read of the text does).
    void FlushTypedKeys();
    // Word wrap is on but held off by a line past kWrapLineLimit.
    bool IsWrapHeldOff() const { return m_wordWrap && m_longLines; }
    // The scans' millisecond clock (a steady clock unless a test gives its own).
    void SetCaretClock(LMillisecondClock clock);

private:
    void SetupXML();
    void SetupJSON();
    void SetupYAML();
    void SetupFoldMargin(bool on);
    bool ComponentHasFocus() const;
    // The component wraps when word wrap is on and no line is past kWrapLineLimit; the status
    // bar says when a long line holds it off.
    void ApplyWrapMode(bool tell);
    // The built-in lexer stays off the lines past kWrapLineLimit while there are any.
    void ApplyStylingBound();
    // A line became long by taking in styled text: the lexer clears its colours.
    void LongLineJoined();
    // A line's length without its end of line.
    int LineTextLength(int line) const;
    std::unique_ptr<LValidateResults> CheckText(bool validate, LXMLCatalog* catalog,
                                                const char16_t* externalSchemaPath);

    LTextViewOwner* m_owner;
    const LColorTable* m_colors;
    // Our JSON lexer's hook on the component.
    std::unique_ptr<LQuorvinTextViewJSON> m_json;
    // Keeps the XML and YAML lexers off the long lines.
    std::unique_ptr<LLongLineStyler> m_longLineStyler;
    // Large blocks stay in the heap while this view has a long line.
    std::unique_ptr<LLongLineHeap> m_longLineHeap;
    // The caret and dwell contexts, the completion lists.
    std::unique_ptr<LQuorvinTextViewCaret> m_caret;
    // The windows go with the document's views window, which may go before the view.
    wxWeakRef<LQuorvinEditorScintillaParentWnd> m_host;
    std::set<std::u16string> m_schematronNames;
    bool m_wordWrap = true;
    bool m_longLines = false; // a line is longer than kWrapLineLimit
    bool m_lineNumbers = true;
    bool m_indentationGuides = false;
    bool m_whitespace = false;
    bool m_lineEnds = false;
};
