// The drop-down list of suggestions under an edit field: a popup that never takes the focus.
// Its owner keeps the focus in the edit, hands it the typed text and the arrow keys, places it
// and shows or hides it; the box draws its rows (the typed text highlighted) and reports a
// chosen row to its callback. The entries live in its model (grid/core LSuggestionsModel).
#pragma once

#include <memory>
#include <vector>

#include <wx/bmpbndl.h>
#include <wx/font.h>
#include <wx/popupwin.h>

#include "grid/core/LSuggestionsModel.h"

class LSuggestionsBox : public wxPopupWindow {
public:
    explicit LSuggestionsBox(
        std::unique_ptr<LSuggestionsModel> model = std::make_unique<LSuggestionsModel>());
    ~LSuggestionsBox() override;

    // Creates the box hidden over the parent with the rows drawn in the owner font.
    bool Create(wxWindow* parent, const wxFont& ownerFont);
    // The rows in the owner font a little larger: medium, and the typed text bolder.
    void SetOwnerFont(const wxFont& ownerFont);

    LSuggestionsModel& Model() { return *m_model; }
    void SetCallback(LSuggestionsBoxCallback* callback) { m_model->SetCallback(callback); }
    void SetMaxRows(int rows) { m_model->SetMaxRows(rows); }
    // The width ShowFitted does not exceed; 0 or less for none.
    void SetMaxWidth(int width) { m_maxWidth = width > 0 ? width : -1; }
    // Row icons (16 x 16): the grid's element icon at 0, attribute icon at 1.
    void SetIcons(std::vector<wxBitmapBundle> icons);
    bool AddEntry(std::u16string_view text, bool unique, int iconIndex) {
        return m_model->AddEntry(text, unique, iconIndex);
    }
    void AddFolderEntry(std::u16string_view path, bool unique) { m_model->AddFolderEntry(path, unique); }
    void SetEntries(const std::vector<LSuggestionItem>& entries) { m_model->SetEntries(entries); }
    void SetFilterText(std::u16string_view text);
    void Filter() { m_model->Filter(); }
    bool HasRows() const { return m_model->HasRows(); }
    void ClearSelection() { m_model->ClearSelection(); }
    bool SelectNext();
    bool SelectPrevious();
    void CommitSelection() { m_model->CommitSelection(); }
    // Sized to its rows (within the width limit) where it is, and shown.
    void ShowFitted();
    // The width an entry needs.
    int MeasureRow(wxDC& dc, const LSuggestionItem& item);
    int GetRowHeight() const { return m_rowHeight; }
    // The row under a point of the box, -1 for none.
    int RowAt(int y) const;

protected:
    // The client area less the icon column.
    wxRect GetTextRect() const;
    virtual void DrawRows(wxDC& dc);
    virtual void DrawRow(wxDC& dc, const LSuggestionItem& item, const wxRect& row);

private:
    void OnPaint(wxPaintEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);

    std::unique_ptr<LSuggestionsModel> m_model;
    std::vector<wxBitmapBundle> m_icons;
    wxFont m_rowFont;
    wxFont m_matchFont;
    int m_rowHeight = 0;
    int m_textHeight = 0;
    int m_minWidth = 0;
    int m_maxWidth = -1;
};

// Folder paths: compared normalised and without letter case, always up to 11 rows.
class LSuggestionsBoxFolderPaths : public LSuggestionsBox {
public:
    LSuggestionsBoxFolderPaths() : LSuggestionsBox(std::make_unique<LSuggestionsFolderModel>()) {}
};
