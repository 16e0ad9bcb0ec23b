/*
 * Keeps the Certificates toolbar's buttons in step with the LCertificateButtons model. Attach
 * binds the handlers and puts any buttons already built on the bar. RebuildCertificateButtons
 * deletes the old buttons and their separator, then adds the new ones. OnButton and OnUpdateButton
 * make the checked state follow the model's selected id. m_separator records whether AddButtons
 * placed a separator, so a rebuild removes only that one.
 */
#include "app/ui/LAppCertificateToolbar.h"

#include <wx/artprov.h>
#include <wx/aui/auibar.h>

#include "app/core/AppCommands.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/WxText.h"

void LAppCertificateToolbar::Attach(CMainFrame* frame) {
    m_frame = frame;
    // A new frame's toolbar does not yet hold a separator for these buttons.
    m_separator = false;
    if (!frame)
        return;
    frame->SetEnabler(LEnablingGlue::CertificateSettings, &LAppCertificateToolbar::OnUpdateButton, this);
    frame->Bind(wxEVT_MENU, &LAppCertificateToolbar::OnButton, this, ToWxId(cmd::kFirstCertificateButton),
                ToWxId(cmd::kLastCertificateButton));
    frame->BindCommand(cmd::kCertificateSettings, &LAppCertificateToolbar::OnSettings, this);
    // A layout applied to the toolbar clears it: the buttons come back after its own commands.
    frame->SetCertificatesToolbarTail([this] {
        m_separator = false;
        AddButtons();
    });
    // Buttons rebuilt before any frame existed are only in the model, so they go onto the toolbar
    // now.
    if (!m_buttons.GetButtons().empty()) {
        AddButtons();
        frame->RealizeToolbar(frame->GetCertificatesToolbar());
    }
}

void LAppCertificateToolbar::RebuildCertificateButtons(const LCertificatesCollection& list) {
    // Without a window only the model changes; the next Attach puts the buttons on the bar.
    if (!m_frame) {
        m_buttons.Rebuild(list);
        return;
    }
    wxAuiToolBar* bar = m_frame->GetCertificatesToolbar();
    for (int id = cmd::kFirstCertificateButton; id <= cmd::kLastCertificateButton; ++id)
        bar->DeleteTool(ToWxId(id));
    // The buttons came last, after their own separator: only that one goes with them.
    if (m_separator) {
        // The separator is deleted only while it is still the last tool; on an empty bar last is
        // -1 and nothing goes.
        const int last = static_cast<int>(bar->GetToolCount()) - 1;
        if (last >= 0 && bar->FindToolByIndex(last)->GetKind() == wxITEM_SEPARATOR)
            bar->DeleteByIndex(last);
        m_separator = false;
    }
    m_buttons.Rebuild(list);
    AddButtons();
    m_frame->RealizeToolbar(bar);
}

void LAppCertificateToolbar::AddButtons() {
    wxAuiToolBar* bar = m_frame->GetCertificatesToolbar();
    const auto& buttons = m_buttons.GetButtons();
    // For example, a bar with 3 commands and 2 buttons ends up as the commands, one separator,
    // then the 2 buttons; with no buttons or an empty bar, no separator is added.
    if (!buttons.empty() && bar->GetToolCount() > 0) {
        bar->AddSeparator();
        m_separator = true;
    }
    const wxBitmapBundle image =
        wxArtProvider::GetBitmapBundle("application-certificate-symbolic", wxART_TOOLBAR);
    const int selected = m_buttons.GetSelectedId();
    for (const LCertificateButton& button : buttons) {
        bar->AddTool(ToWxId(button.id), ToWx(button.title), image, ToWx(button.title), wxITEM_CHECK);
        bar->ToggleTool(ToWxId(button.id), button.id == selected);
    }
}

void LAppCertificateToolbar::SetCertificateSettingsOpener(std::function<void()> opener) {
    m_settingsOpener = std::move(opener);
}

void LAppCertificateToolbar::OnButton(wxCommandEvent& event) {
    m_buttons.Toggle(FromWxId(event.GetId()));
    if (!m_frame)
        return;
    // The toolbar toggled the button itself; make every button say what the model says.
    wxAuiToolBar* bar = m_frame->GetCertificatesToolbar();
    const int selected = m_buttons.GetSelectedId();
    for (const LCertificateButton& button : m_buttons.GetButtons())
        bar->ToggleTool(ToWxId(button.id), button.id == selected);
    bar->Refresh(false);
}

void LAppCertificateToolbar::OnUpdateButton(wxUpdateUIEvent& event) {
    const int id = FromWxId(event.GetId());
    if (id == cmd::kCertificateSettings) {
        // The settings button is enabled only while an opener is set.
        event.Enable(static_cast<bool>(m_settingsOpener));
        return;
    }
    event.Enable(true);
    event.Check(id == m_buttons.GetSelectedId());
}

void LAppCertificateToolbar::OnSettings(wxCommandEvent&) {
    if (m_settingsOpener)
        m_settingsOpener();
}
