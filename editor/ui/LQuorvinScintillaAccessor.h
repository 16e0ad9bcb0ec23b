// The editor component's call path with the editing helpers the text view and the Large File
// Viewer share: Enter's indentation, the selected text, finding text and selecting a range with
// scrolling, the text as find and replace see it. Positions here are the component's UTF-8 byte
// positions.
#pragma once

#include <string>

#include <wx/weakref.h>

#include <wx/stc/stc.h>

#include "editor/core/LTextFind.h"

// The component's text as find and replace see it: its UTF-8 bytes read in place (only the part
// asked for, so that the component's gap moves only when it lies inside), its selection and its
// edits, each an undoable step of the component.
class LStcFindBuffer final : public LFindTextBuffer {
public:
    void SetComponent(wxStyledTextCtrl* component) { m_component = component; }

    std::int64_t GetLength() override;
    std::string_view GetRange(std::int64_t start, std::int64_t end) override;
    std::int64_t GetSelectionStart() override;
    std::int64_t GetSelectionEnd() override;
    // Unfolds and scrolls so that the range shows.
    void Select(std::int64_t start, std::int64_t end) override;
    bool Replace(std::int64_t start, std::int64_t end, std::string_view bytes) override;
    void BeginUndoAction() override;
    void EndUndoAction() override;

private:
    wxWeakRef<wxStyledTextCtrl> m_component;
};

class LQuorvinScintillaAccessor {
public:
    virtual ~LQuorvinScintillaAccessor() = default;

    // After a line break: the previous line's indentation at the caret, when the caret's line
    // holds nothing but its line end.
    void AutoIndentNewLine();
    // The selection as UTF-16; empty when nothing is selected.
    void GetSelectedText(std::u16string& text);
    // Finds the next occurrence from the caret (or from the start) to the end, without wrapping,
    // and selects it (LTextSearch). An empty text, none found or a failed search (a regular
    // expression that is not valid) leaves the selection and gives false.
    bool FindText(const std::u16string& text, bool matchCase, bool wholeWord, bool fromCaret,
                  bool regularExpression);
    // The component's text for find and replace.
    LStcFindBuffer& GetFindBuffer() { return m_findBuffer; }
    // Selects [start, end) with the caret at the end, unfolding and scrolling so that it shows.
    void SelectRangeAndScroll(int start, int end);

    wxStyledTextCtrl* GetComponent() const { return m_component.get(); }

protected:
    // Set once the owner's component window exists.
    void SetComponent(wxStyledTextCtrl* component) {
        m_component = component;
        m_findBuffer.SetComponent(component);
    }
    bool HasComponent() const { return m_component.get() != nullptr; }
    // Selects with the caret at caret, scrolling it into view.
    void SetSel(int anchor, int caret);

    // Cleared when the component window is destroyed.
    wxWeakRef<wxStyledTextCtrl> m_component;
    LStcFindBuffer m_findBuffer;
};
