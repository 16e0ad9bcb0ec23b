// "Customize toolbars": for the toolbar chosen at the top, the buttons and menu commands it can
// show but does not (left) and those it shows in their order (right), with the buttons that move them between
// the two lists, add a separator, move one up or down and go back to the program's layout. The dialog edits
// the LToolbarCustomization it is given; the caller applies it after OK. Each row shows the icon its
// button has (a tool's own icon).
#pragma once

#include <vector>

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/vlbox.h>

#include "app/core/ToolbarLayout.h"
#include "editor/ui/LCentredDialog.h"

class wxButton;
class wxChoice;

// A list of rows, each an icon (or its room) and a text.
class LIconListBox : public wxVListBox {
public:
    LIconListBox(wxWindow* parent, const wxSize& size);
    void Append(const wxString& text, const wxBitmap& icon);
    void Clear();
    unsigned GetCount() const { return static_cast<unsigned>(m_rows.size()); }
    bool IsEmpty() const { return m_rows.empty(); }
    wxString GetString(unsigned n) const { return n < m_rows.size() ? m_rows[n].text : wxString(); }
    const wxBitmap& GetIcon(unsigned n) const { return m_rows.at(n).icon; }
    int FindString(const wxString& text) const;
    // The height of each row.
    int RowHeight() const;

private:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;

    struct Row {
        wxString text;
        wxBitmap icon;
    };
    std::vector<Row> m_rows;
};

class LToolbarCustomizeDlg : public LCentredDialog {
public:
    LToolbarCustomizeDlg(wxWindow* parent, LToolbarCustomization& model);

    // The toolbar whose buttons the lists show.
    LToolbar GetToolbar() const;
    void SelectToolbar(LToolbar which);
    LIconListBox* GetHiddenList() const { return m_hidden; }
    LIconListBox* GetShownList() const { return m_shown; }
    wxButton* GetShowButton() const { return m_showButton; }
    wxButton* GetRemoveButton() const { return m_removeButton; }
    wxButton* GetUpButton() const { return m_upButton; }
    wxButton* GetDownButton() const { return m_downButton; }
    wxButton* GetResetButton() const { return m_resetButton; }

private:
    // Both lists from the model; the shown list's selection at shownSelection when there is one.
    void Fill(int shownSelection);
    // The lists as tall as their rows, where the screen has room.
    void FitListsToRows();
    void UpdateButtons();
    int ShownSelection() const;
    void AppendRow(LIconListBox* list, int id);

    LToolbarCustomization& m_model;
    wxChoice* m_toolbar = nullptr;
    LIconListBox* m_hidden = nullptr;
    LIconListBox* m_shown = nullptr;
    wxButton* m_showButton = nullptr;
    wxButton* m_removeButton = nullptr;
    wxButton* m_separatorButton = nullptr;
    wxButton* m_upButton = nullptr;
    wxButton* m_downButton = nullptr;
    wxButton* m_resetButton = nullptr;
};
