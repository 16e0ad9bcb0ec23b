// The grid's list of value types, shown over the type label of the box being edited; Tab and
// Enter go on to the next part as in the edit.
#pragma once

#include <wx/choice.h>

class LGridView;

class LGridComboBox : public wxChoice {
public:
    static constexpr int kId = 1093;

    explicit LGridComboBox(LGridView* owner) : m_owner(owner) {}
    // Hidden, as a child of the grid window.
    bool Create(wxWindow* parent);

private:
    void OnKeyDown(wxKeyEvent& event);

    LGridView* m_owner;
};
