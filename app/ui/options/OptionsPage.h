// The base of the Options sheet's pages and the control helpers they share: a page finds its
// controls by id within itself.
#pragma once

#include <initializer_list>
#include <string>

#include <wx/panel.h>

class wxBoxSizer;
class wxListCtrl;
class wxSizer;
class wxString;

// One page: its controls are filled the first time it is shown (which sets its "shown" flag).
class LOptionsPage : public wxPanel {
public:
    LOptionsPage(wxWindow* parent, bool& shown);
    void EnsureShown();
    bool IsInitialised() const { return m_shown; }
    // Reads what the controls hold into the model; a message when a value is refused (the page
    // stays).
    virtual std::u16string ReadControls() { return {}; }

protected:
    virtual void Init() = 0;

private:
    bool& m_shown;
};

namespace optdlg {

template <class T> T* Get(wxWindow* page, int id) {
    return dynamic_cast<T*>(page->FindWindow(id));
}

wxString Text(wxWindow* page, int id);
void SetText(wxWindow* page, int id, const std::u16string& text);
// A check box's or a radio button's state.
bool Checked(wxWindow* page, int id);
void Check(wxWindow* page, int id, bool on);
void EnableIds(wxWindow* page, std::initializer_list<int> ids, bool on);

// An edit with its label before it and, when browseId is set, a "..." button after it.
wxBoxSizer* EditRow(wxWindow* parent, const wxString& label, int editId, int browseId,
                    const wxString& browseText = "...");
// A path chosen with the file dialog, empty when cancelled.
std::u16string ChooseFile(wxWindow* parent, const wxString& title, const wxString& filter,
                          const wxString& current);
// A title list with its New and Delete buttons beside it.
wxListCtrl* AddTitleListRow(wxWindow* parent, wxSizer& top, int listId, int newId, int deleteId);
long SelectedItem(wxListCtrl* list);
void SelectItem(wxListCtrl* list, long item);

} // namespace optdlg
