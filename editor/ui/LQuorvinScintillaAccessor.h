// The editor component's call path with the editing helpers the text view and the Large File
// Viewer share: Enter's indentation, the selected text, finding text and selecting a range with
// scrolling. Positions here are the component's UTF-8 byte positions.
#pragma once

#include <string>

#include <wx/weakref.h>

#include <wx/stc/stc.h>

class LQuorvinScintillaAccessor {
public:
    virtual ~LQuorvinScintillaAccessor() = default;

    // After a line break: the previous line's indentation at the caret, when the caret's line
    // holds nothing but its line end.
    void AutoIndentNewLine();
    // The selection as UTF-16; empty when nothing is selected.
    void GetSelectedText(std::u16string& text);
    // Finds the next occurrence from the caret (or from the start) to the end, without wrapping,
    // and selects it. An empty text, or none found, leaves the selection and gives false.
    bool FindText(const std::u16string& text, bool matchCase, bool wholeWord, bool fromCaret,
                  bool regularExpression);
    // Selects [start, end) with the caret at the end, unfolding and scrolling so that it shows.
    void SelectRangeAndScroll(int start, int end);

    wxStyledTextCtrl* GetComponent() const { return m_component.get(); }

protected:
    // Set once the owner's component window exists.
    void SetComponent(wxStyledTextCtrl* component) { m_component = component; }
    bool HasComponent() const { return m_component.get() != nullptr; }
    // Selects with the caret at caret, scrolling it into view.
    void SetSel(int anchor, int caret);

    // Cleared when the component window is destroyed.
    wxWeakRef<wxStyledTextCtrl> m_component;
};
