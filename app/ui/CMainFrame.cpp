#include "app/ui/CMainFrame.h"

#include <wx/aui/auibook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#include "app/ui/WxText.h"

CMainFrame::CMainFrame(LMainFrameOwner* owner)
    : wxFrame(nullptr, wxID_ANY, ToWx(kMainWindowTitle), wxDefaultPosition, wxSize(1024, 720)),
      m_owner(owner) {
    // No close buttons: the pages stay for the life of the window.
    m_mainTabs = new wxAuiNotebook(this, kMainTabControlId, wxDefaultPosition, wxDefaultSize,
                                   wxAUI_NB_TOP | wxAUI_NB_SCROLL_BUTTONS);
    for (const LMainTabPageInfo& info : kMainTabPages)
        m_mainTabs->AddPage(new wxPanel(m_mainTabs, info.windowId), ToWx(info.label), false);
    m_mainTabs->SetSelection(static_cast<size_t>(LMainTabPage::FileExplorer));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_mainTabs, 1, wxEXPAND);
    SetSizer(sizer);

    wxStatusBar* status = CreateStatusBar(kStatusFieldCount);
    const int widths[kStatusFieldCount] = {-1, 160, kStatusCaretFieldWidth};
    status->SetStatusWidths(kStatusFieldCount, widths);
    SetStatusMessage(wxString());

    SetMinSize(FromDIP(wxSize(480, 320)));
    Centre();
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
}

wxWindow* CMainFrame::GetPage(LMainTabPage page) const {
    return m_mainTabs->GetPage(static_cast<size_t>(page));
}

LMainTabPage CMainFrame::GetSelectedPage() const {
    const int selection = m_mainTabs->GetSelection();
    return selection < 0 ? LMainTabPage::FileExplorer : static_cast<LMainTabPage>(selection);
}

void CMainFrame::SelectPage(LMainTabPage page) {
    m_mainTabs->SetSelection(static_cast<size_t>(page));
}

void CMainFrame::SetStatusMessage(const wxString& text) {
    SetStatusText(text.empty() ? ToWx(kIdleStatusText) : text, 0);
}

void CMainFrame::OnClose(wxCloseEvent& event) {
    if (m_owner && !m_owner->CanCloseMainFrame(event.CanVeto()) && event.CanVeto()) {
        event.Veto();
        return;
    }
    Destroy();
}
