// The window that hosts a text view's editor component: it sizes the component, shows the
// editor's context menu and turns the component's notifications into document, status-bar and
// brace actions. Its handlers are bound on the component and stop there: the component's events
// would otherwise travel on to the editor area and the main window.
// In a line past the wrap limit the component lays the whole line out at each key: the keys
// typed meanwhile (waiting in the queue) are taken together, in one insertion, once the queue
// has been read; any other key, a click, the focus leaving or a read of the text puts them in
// first.
#pragma once

#include <wx/string.h>
#include <wx/window.h>

class wxStyledTextCtrl;
class wxStyledTextEvent;
class LQuorvinTextView;

class LQuorvinEditorScintillaParentWnd : public wxWindow {
public:
    LQuorvinEditorScintillaParentWnd(wxWindow* parent, const wxRect& rect, LQuorvinTextView* view);

    // Binds the notification handlers on the component, the window's only child.
    void Attach(wxStyledTextCtrl* component);

    // Brace matching after a caret update: c is the character just typed, 0 when none.
    void MatchBraces(int c);
    // Puts the typed keys still waiting into the text.
    void FlushTypedKeys();

    // The last brace marking, for the tests and the status of the caret: the positions marked
    // as a matched pair (or a bad brace with second -1), both -1 when none.
    int GetBraceMark(int& second) const {
        second = m_braceSecond;
        return m_braceFirst;
    }

private:
    void OnSize(wxSizeEvent& event);
    void OnCharAdded(wxStyledTextEvent& event);
    void OnUpdateUI(wxStyledTextEvent& event);
    void OnModified(wxStyledTextEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnChar(wxKeyEvent& event);
    // With Ctrl and Shift held and the caret moved forward to the start of a start tag's name,
    // the selection reaches to the end of the element's fold block.
    void ExtendSelection(bool ctrlShift);

    LQuorvinTextView* m_view;
    wxStyledTextCtrl* m_component = nullptr;
    int m_lastTypedCharacter = 0;
    bool m_ctrlShiftDown = false;
    // Selecting from the caret may report a selection change of its own.
    bool m_extendingSelection = false;
    // The caret after the last selection change: the extension follows moves to the right.
    int m_previousCaret = -1;
    int m_braceFirst = -1;
    int m_braceSecond = -1;
    wxString m_typedKeys; // typed into a long line, not in the text yet
};
