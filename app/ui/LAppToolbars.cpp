/*
 * Attach binds "Customize toolbars" and applies any kept layouts. Each customizable toolbar's kept
 * layout comes from the settings: the names list if it has entries, else the older numbers list,
 * each resolved against the user's tools and the stored tool titles. CustomizeToolbars builds a
 * model from both kept layouts and runs the dialog, calling the test hook first. On OK it writes
 * each layout back as names, clears the numbers, applies the layout to the window and saves the
 * settings when a registry key is set.
 */
#include "app/ui/LAppToolbars.h"

#include <wx/event.h>

#include "app/core/ToolbarLayout.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/LToolbarCustomizeDlg.h"
#include "engine/settings/LAppSettingsData.h"
#include "platform/UiHooks.h"

namespace {

// Each accessor returns the Certificates toolbar's vector for LToolbar::Certificates and the main
// toolbar's for any other value, by reference so that callers can overwrite it.
std::vector<std::u16string>& NamesOf(LAppSettingsData& settings, LToolbar which) {
    return which == LToolbar::Certificates ? settings.m_ToolbarCertificatesButtonNames
                                           : settings.m_ToolbarMainButtonNames;
}

// An earlier version's numbers.
std::vector<std::int32_t>& NumbersOf(LAppSettingsData& settings, LToolbar which) {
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

bool LAppToolbars::IsKept(LToolbar which) const {
    // A toolbar counts as kept when either list has entries. With both empty, ApplyKeptLayouts
    // leaves the window's own layout alone.
    return !NamesOf(m_settings, which).empty() || !NumbersOf(m_settings, which).empty();
}

LToolbarLayout LAppToolbars::KeptLayout(LToolbar which, const LToolList& tools) const {
    const std::vector<std::u16string>& titles = ToolTitlesOf(m_settings, which);
    // Names win over numbers. CustomizeToolbars clears the numbers whenever it writes names, so
    // the numbers are read only while no names have been stored.
    if (!NamesOf(m_settings, which).empty())
        return ToolbarLayoutFromStore(which, NamesOf(m_settings, which), tools, titles);
    return ToolbarLayoutFromStore(which, NumbersOf(m_settings, which), tools, titles);
}

void LAppToolbars::ApplyKeptLayouts() {
    if (!m_frame)
        return;
    // The conditional yields a temporary, either a copy of the list or an empty one, and binding
    // it to the const reference keeps it alive to the end of the function.
    const LToolList& tools = m_tools ? m_tools->m_list : LToolList();
    for (LToolbar which : kCustomizableToolbars)
        // The table's layout is the window's own already.
        if (IsKept(which))
            m_frame->ApplyToolbarLayout(which, KeptLayout(which, tools), tools);
}

void LAppToolbars::OnCustomizeToolbars(wxCommandEvent&) {
    CustomizeToolbars();
}

void LAppToolbars::CustomizeToolbars() {
    if (!m_frame)
        return;
    const LToolList tools = m_tools ? m_tools->m_list : LToolList();
    LToolbarCustomization model(KeptLayout(LToolbar::Main, tools), KeptLayout(LToolbar::Certificates, tools),
                                tools);
    LToolbarCustomizeDlg dialog(m_frame, model);
    if (m_dialogHook)
        m_dialogHook(dialog);
    // Cancel leaves both the settings and the window as they were.
    if (dialog.ShowModal() != wxID_OK)
        return;
    for (LToolbar which : kCustomizableToolbars) {
        NamesOf(m_settings, which) =
            ToolbarLayoutToNames(which, model.Layout(which), tools, &ToolTitlesOf(m_settings, which));
        // Once names are written, KeptLayout can no longer fall back to the numbers for this
        // toolbar.
        NumbersOf(m_settings, which).clear();
        m_frame->ApplyToolbarLayout(which, model.Layout(which), tools);
    }
    // Kept at once, not only at the end of the session.
    if (!m_settings.m_RegistryKey.empty() && !m_settings.Save())
        qv::GetUiHooks().ShowMessage(u"The toolbars' layout could not be saved in the settings.",
                                     u"Customize toolbars", qv::MessageKind::Error);
}
