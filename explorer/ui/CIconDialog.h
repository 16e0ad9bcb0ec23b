// Picks the icon of an external tool: a file holding icons (a PNG, XPM or BMP image, or an .ico
// with several) and the index of one of them. Environment variables in the path are expanded.
#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>

#include "editor/ui/LCentredDialog.h"

class wxListCtrl;
class wxTextCtrl;
class wxImageList;

// The icon at index of the file, scaled to size; invalid when the file has none there.
wxBitmap LoadIconFromFile(const wxString& file, int index, int size = 16);
// How many icons the file holds (0 when it holds none or cannot be read).
int CountIconsInFile(const wxString& file);

class CIconDialog : public LCentredDialog {
public:
    CIconDialog(const wxString& iconFile, int iconIndex, wxWindow* parent);
    ~CIconDialog() override;

    // wxID_OK after a confirmed choice (icon, count, file and index then set), else wxID_CANCEL
    // with everything as it was.
    int DoModal();

    const wxString& GetIconFile() const { return m_iconFile; }
    int GetIconIndex() const { return m_iconIndex; }
    const wxBitmap& GetIcon() const { return m_icon; }
    int GetIconCount() const { return m_iconCount; }

    // What the dialog's controls hold (tests drive them this way).
    void SetChoice(const wxString& file, int index);

private:
    void FillIcons(const wxString& file);
    void OnBrowse(wxCommandEvent& event);
    void OnPathEntered(wxCommandEvent& event);
    void OnPathLeft(wxFocusEvent& event);
    void OnUpdateOK(wxUpdateUIEvent& event);

    wxString m_iconFile;
    int m_iconIndex = 0;
    wxBitmap m_icon;
    int m_iconCount = 0;

    wxTextCtrl* m_path = nullptr;
    wxString m_listedPath; // the path whose icons the list shows
    wxListCtrl* m_icons = nullptr;
    wxImageList* m_images = nullptr;
};
