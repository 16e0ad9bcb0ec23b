/*
 * Lets the user pick one image out of an icon file: a path field and a browse button choose the
 * file, and a list shows each image at 32×32, labelled with its index. CountIconsInFile and
 * LoadIconFromFile read the images through wxImage, and FillIcons rebuilds the list from them.
 * SetChoice is the one route by which a new path is shown, listed and recorded in m_listedPath.
 * DoModal reads the choice after the dialog closes and keeps file, index, count and a 16-pixel
 * icon.
 */
#include "explorer/ui/CIconDialog.h"

#include <wx/button.h>
#include <wx/confbase.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "grid/ui/ToolkitStartup.h"

namespace {
constexpr int kPreviewSize = 32;
} // namespace

int CountIconsInFile(const wxString& file) {
    if (file.empty() || !wxFileName::FileExists(file))
        return 0;
    wxLogNull quiet; // an unreadable file is not an error box
    // A format holding several images reports their count; any other readable image counts as one,
    // and a missing or unreadable file as none.
    const int count = wxImage::GetImageCount(file);
    if (count > 0)
        return count;
    return wxImage(file).IsOk() ? 1 : 0;
}

wxBitmap LoadIconFromFile(const wxString& file, int index, int size) {
    // An index outside the count returns an empty bitmap without loading anything.
    if (index < 0 || index >= CountIconsInFile(file))
        return {};
    wxLogNull quiet;
    wxImage image;
    if (!image.LoadFile(file, wxBITMAP_TYPE_ANY, index))
        return {};
    if (image.GetWidth() != size || image.GetHeight() != size)
        image.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
    return wxBitmap(image);
}

CIconDialog::CIconDialog(const wxString& iconFile, int iconIndex, wxWindow* parent)
    : LCentredDialog(parent, wxID_ANY, "Change Icon", wxDefaultPosition, wxDefaultSize,
                     wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_iconFile(iconFile.empty() ? iconFile : wxExpandEnvVars(iconFile)), m_iconIndex(iconIndex) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Look for icons in this file:"), 0, wxALL, 6);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_path =
        new wxTextCtrl(this, wxID_ANY, m_iconFile, wxDefaultPosition, wxSize(320, -1), wxTE_PROCESS_ENTER);
    auto* browse = new wxButton(this, wxID_ANY, "&Browse...");
    row->Add(m_path, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row->Add(browse, 0);
    sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Select an icon from the list below:"), 0, wxALL, 6);
    m_icons = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(380, 160),
                             wxLC_ICON | wxLC_SINGLE_SEL | wxBORDER_SUNKEN);
    m_images = new wxImageList(kPreviewSize, kPreviewSize, true);
    m_icons->SetImageList(m_images, wxIMAGE_LIST_NORMAL);
    sizer->Add(m_icons, 1, wxEXPAND | wxLEFT | wxRIGHT, 6);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(sizer);
    browse->Bind(wxEVT_BUTTON, &CIconDialog::OnBrowse, this);
    m_path->Bind(wxEVT_TEXT_ENTER, &CIconDialog::OnPathEntered, this);
    // Tab out of a typed path lists its icons as Enter does.
    m_path->Bind(wxEVT_KILL_FOCUS, &CIconDialog::OnPathLeft, this);
    Bind(wxEVT_UPDATE_UI, &CIconDialog::OnUpdateOK, this, wxID_OK);
    FillIcons(m_iconFile);
    // Recorded after filling so that leaving the field without editing does not list the file
    // again.
    m_listedPath = m_path->GetValue();
    if (m_iconIndex >= 0 && m_iconIndex < m_icons->GetItemCount())
        m_icons->SetItemState(m_iconIndex, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

CIconDialog::~CIconDialog() {
    // SetImageList does not take ownership of the image list, so the dialog deletes it.
    delete m_images;
}

void CIconDialog::FillIcons(const wxString& file) {
    m_icons->DeleteAllItems();
    m_images->RemoveAll();
    const int count = CountIconsInFile(file);
    for (int i = 0; i < count; ++i) {
        const wxBitmap icon = LoadIconFromFile(file, i, kPreviewSize);
        // An image that cannot be read gets an item without a picture, so item numbers still match
        // the file's image indexes.
        const int image = icon.IsOk() ? m_images->Add(icon) : -1;
        m_icons->InsertItem(i, wxString::Format("%d", i), image);
    }
}

void CIconDialog::SetChoice(const wxString& file, int index) {
    m_path->ChangeValue(file);
    // The text is kept as typed, unexpanded, because OnPathLeft compares it with the field's
    // value.
    m_listedPath = file;
    FillIcons(wxExpandEnvVars(file));
    if (index >= 0 && index < m_icons->GetItemCount())
        m_icons->SetItemState(index, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

void CIconDialog::OnBrowse(wxCommandEvent&) {
    wxFileDialog dialog(this, "Select icon file", wxString(), wxString(), qv::ui::IconFileWildcard(),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK)
        SetChoice(dialog.GetPath(), 0);
}

void CIconDialog::OnPathEntered(wxCommandEvent&) {
    SetChoice(m_path->GetValue(), 0);
}

void CIconDialog::OnPathLeft(wxFocusEvent& event) {
    // Skipped first so the focus change goes on; the comparison spares rebuilding the list, and
    // losing its selection, when the path is unchanged.
    event.Skip();
    if (m_path->GetValue() != m_listedPath)
        SetChoice(m_path->GetValue(), 0);
}

void CIconDialog::OnUpdateOK(wxUpdateUIEvent& event) {
    // OK is enabled only with exactly one item selected.
    event.Enable(m_icons->GetSelectedItemCount() == 1);
}

int CIconDialog::DoModal() {
    if (ShowModal() != wxID_OK)
        return wxID_CANCEL;
    const long selected = m_icons->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    // The path is expanded and counted again, and the selection must lie within that count, or the
    // result is Cancel with the stored choice left unchanged.
    const wxString file = wxExpandEnvVars(m_path->GetValue());
    const int count = CountIconsInFile(file);
    if (selected < 0 || selected >= count)
        return wxID_CANCEL;
    m_iconFile = file;
    m_iconIndex = static_cast<int>(selected);
    m_iconCount = count;
    m_icon = LoadIconFromFile(file, m_iconIndex, 16);
    return wxID_OK;
}
