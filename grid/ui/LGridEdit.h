// The grid's in-place edit: a multi-line text control over the name or value being edited. Its
// keys go to the grid first (Tab, Enter and Esc end or cancel the edit, the arrows keep the
// caret in view), and it holds at most LGridViewCore::kEditMaxLength characters.
#pragma once

#include <wx/textctrl.h>

class LGridView;

class LGridEdit : public wxTextCtrl {
public:
    static constexpr int kId = 1092;

    explicit LGridEdit(LGridView* owner);
    // Hidden, as a child of the grid window.
    bool Create(wxWindow* parent);

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnText(wxCommandEvent& event);
    void OnMouseWheel(wxMouseEvent& event);

    LGridView* m_owner;
};
