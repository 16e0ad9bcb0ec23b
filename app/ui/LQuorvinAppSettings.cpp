/*
 * Builds the sheet as a listbook, creates the seven pages over the shared model and targets, and
 * opens at the model's start page. Values are checked at two points: leaving a page, where
 * OnPageChanging vetoes the switch on an error, and OK, where ConfirmPages stops at the first page
 * with an error and switches to it. Pages not yet initialised are skipped in both. The sheet
 * closes only when every initialised page reads back.
 */
#include "app/ui/LQuorvinAppSettings.h"

#include <wx/bookctrl.h>
#include <wx/listbook.h>
#include <wx/msgdlg.h>

#include "app/ui/WxText.h"

LQuorvinAppSettings::LQuorvinAppSettings(wxWindow* parent, LOptionsSheetModel& model,
                                         LOptionsTargets& targets) {
    // The sheet style has to be set before Create, which builds the book control from it.
    SetSheetStyle(wxPROPSHEET_LISTBOOK);
    Create(parent, wxID_ANY, "Options", wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    CreateButtons(wxOK | wxCANCEL);
    wxBookCtrlBase* book = GetBookCtrl();
    // Each slot must match the page's OptionsPageId value: GetPage indexes the array by it and the
    // page titles are looked up by the slot index.
    m_pages[0] = new LQuorvinAppSettingsSchematron(book, model.schematron, targets.settings);
    m_pages[1] = m_tools = new LQuorvinAppSettingsTools(book, model.tools);
    m_pages[2] = new LQuorvinAppSettingsXSL(book, model.xsl);
    m_pages[3] = m_fonts = new LQuorvinAppSettingsFonts(book, model.editor, targets.settings,
                                                        targets.editorFont, targets.colorTable);
    m_pages[4] = new LQuorvinAppSettingsJava(book, model.java, targets.settings);
    m_pages[5] = m_certificates = new LQuorvinAppSettingsCertificates(book, model.certificates);
    m_pages[6] = new LQuorvinAppSettingsFileExtensions(book, model.fileExtensions, targets.fileExtensions);
    for (int i = 0; i < kOptionsPageCount; ++i)
        book->AddPage(m_pages[i], ToWx(OptionsPageTitle(static_cast<OptionsPageId>(i))));
    LayoutDialog(0);
    SetMinSize(wxSize(900, 660));
    SetSize(wxSize(900, 660));
    // The change handlers are bound only afterwards, so selecting the start page fires neither;
    // the start page is filled by hand instead.
    const int start = OptionsStartIndex(static_cast<int>(model.startPage));
    book->SetSelection(static_cast<std::size_t>(start));
    m_pages[start]->EnsureShown();
    book->Bind(wxEVT_LISTBOOK_PAGE_CHANGING, &LQuorvinAppSettings::OnPageChanging, this);
    book->Bind(wxEVT_LISTBOOK_PAGE_CHANGED, &LQuorvinAppSettings::OnPageChanged, this);
    // Bound on the dialog; OnOK skips the event, letting the default OK handling close the sheet,
    // only when ConfirmPages succeeds.
    Bind(wxEVT_BUTTON, &LQuorvinAppSettings::OnOK, this, wxID_OK);
}

bool LQuorvinAppSettings::Show(bool show) {
    m_centring.BeforeShow(show);
    return wxPropertySheetDialog::Show(show);
}

OptionsPageId LQuorvinAppSettings::GetSelectedPage() const {
    return static_cast<OptionsPageId>(GetBookCtrl()->GetSelection());
}

void LQuorvinAppSettings::OnPageChanging(wxBookCtrlEvent& event) {
    // An out-of-range old selection (such as -1) or a page never filled lets the change through
    // unread.
    const int old = event.GetOldSelection();
    if (old < 0 || old >= kOptionsPageCount || !m_pages[old]->IsInitialised())
        return;
    const std::u16string error = m_pages[old]->ReadControls();
    if (!error.empty()) {
        wxMessageBox(ToWx(error), "Options", wxOK | wxICON_EXCLAMATION, this);
        event.Veto();
    }
}

void LQuorvinAppSettings::OnPageChanged(wxBookCtrlEvent& event) {
    const int page = event.GetSelection();
    if (page >= 0 && page < kOptionsPageCount)
        m_pages[page]->EnsureShown();
}

bool LQuorvinAppSettings::ConfirmPages() {
    for (int i = 0; i < kOptionsPageCount; ++i) {
        if (!m_pages[i]->IsInitialised())
            continue;
        const std::u16string error = m_pages[i]->ReadControls();
        if (!error.empty()) {
            // ChangeSelection, unlike SetSelection, sends no page-changing event, so the page with
            // the error is shown without being read and vetoed again.
            GetBookCtrl()->ChangeSelection(static_cast<std::size_t>(i));
            wxMessageBox(ToWx(error), "Options", wxOK | wxICON_EXCLAMATION, this);
            return false;
        }
    }
    return true;
}

void LQuorvinAppSettings::OnOK(wxCommandEvent& event) {
    if (ConfirmPages())
        event.Skip();
}
