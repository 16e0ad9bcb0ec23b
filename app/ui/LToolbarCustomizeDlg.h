// "Customize toolbars": for the toolbar chosen at the top, the buttons and menu commands it can
// show but does not (left) and those it shows in their order (right), with the buttons that move them between
// the two lists, add a separator, move one up or down and go back to the program's layout. The dialog edits
// the LToolbarCustomization it is given; the caller applies it after OK.
#pragma once

#include <wx/dialog.h>

#include "app/core/ToolbarLayout.h"

class wxButton;
class wxChoice;
class wxListBox;

class LToolbarCustomizeDlg : public wxDialog {
public:
    LToolbarCustomizeDlg(wxWindow* parent, LToolbarCustomization& model);

    // The toolbar whose buttons the lists show.
    LToolbar GetToolbar() const;
    void SelectToolbar(LToolbar which);
    wxListBox* GetHiddenList() const { return m_hidden; }
    wxListBox* GetShownList() const { return m_shown; }
    wxButton* GetShowButton() const { return m_showButton; }
    wxButton* GetRemoveButton() const { return m_removeButton; }
    wxButton* GetSeparatorButton() const { return m_separatorButton; }
    wxButton* GetUpButton() const { return m_upButton; }
    wxButton* GetDownButton() const { return m_downButton; }
    wxButton* GetResetButton() const { return m_resetButton; }

private:
    // Both lists from the model; the shown list's selection at shownSelection when there is one.
    void Fill(int shownSelection);
    void UpdateButtons();
    int ShownSelection() const;

    LToolbarCustomization& m_model;
    wxChoice* m_toolbar = nullptr;
    wxListBox* m_hidden = nullptr;
    wxListBox* m_shown = nullptr;
    wxButton* m_showButton = nullptr;
    wxButton* m_removeButton = nullptr;
    wxButton* m_separatorButton = nullptr;
    wxButton* m_upButton = nullptr;
    wxButton* m_downButton = nullptr;
    wxButton* m_resetButton = nullptr;
};
