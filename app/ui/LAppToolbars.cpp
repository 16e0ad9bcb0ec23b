#include "app/ui/LAppToolbars.h"

#include <wx/event.h>

#include "app/core/ToolbarLayout.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/LToolbarCustomizeDlg.h"
#include "engine/settings/LAppSettingsData.h"
#include "platform/UiHooks.h"

namespace {

std::vector<std::int32_t>& StoreOf(LAppSettingsData& settings, LToolbar which) {
    return which == LToolbar::Certificates ? settings.m_ToolbarCertificatesButtons
                                           : settings.m_ToolbarMainButtons;
}

std::vector<std::u16string>& ToolTitlesOf(LAppSettingsData& settings, LToolbar which) {
    return which == LToolbar::Certificates ? settings.m_ToolbarCertificatesTools
                                           : settings.m_ToolbarMainTools;
}

} // namespace

void LAppToolbars::Attach(CMainFrame* frame) {
    m_frame = frame;
    if (!frame)
        return;
    frame->BindCommand(cmd::kCustomizeToolbars, &LAppToolbars::OnCustomizeToolbars, this);
    ApplyKeptLayouts();
}

void LAppToolbars::ApplyKeptLayouts() {
    if (!m_frame)
        return;
    const LToolList& tools = m_tools ? m_tools->m_list : LToolList();
    for (LToolbar which : kCustomizableToolbars) {
        const std::vector<std::int32_t>& stored = StoreOf(m_settings, which);
        // The table's layout is the window's own already.
        if (!stored.empty())
            m_frame->ApplyToolbarLayout(
                which, ToolbarLayoutFromStore(which, stored, tools, ToolTitlesOf(m_settings, which)), tools);
    }
}

void LAppToolbars::OnCustomizeToolbars(wxCommandEvent&) {
    CustomizeToolbars();
}

void LAppToolbars::CustomizeToolbars() {
    if (!m_frame)
        return;
    const LToolList tools = m_tools ? m_tools->m_list : LToolList();
    LToolbarCustomization model(ToolbarLayoutFromStore(LToolbar::Main, m_settings.m_ToolbarMainButtons, tools,
                                                       m_settings.m_ToolbarMainTools),
                                ToolbarLayoutFromStore(LToolbar::Certificates,
                                                       m_settings.m_ToolbarCertificatesButtons, tools,
                                                       m_settings.m_ToolbarCertificatesTools),
                                tools);
    LToolbarCustomizeDlg dialog(m_frame, model);
    if (m_dialogHook)
        m_dialogHook(dialog);
    if (dialog.ShowModal() != wxID_OK)
        return;
    for (LToolbar which : kCustomizableToolbars) {
        StoreOf(m_settings, which) =
            ToolbarLayoutToStore(which, model.Layout(which), tools, &ToolTitlesOf(m_settings, which));
        m_frame->ApplyToolbarLayout(which, model.Layout(which), tools);
    }
    // Kept at once, not only at the end of the session.
    if (!m_settings.m_RegistryKey.empty() && !m_settings.Save())
        qv::GetUiHooks().ShowMessage(u"The toolbars' layout could not be saved in the settings.",
                                     u"Customize toolbars", qv::MessageKind::Error);
}
