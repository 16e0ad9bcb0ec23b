// "Customize toolbars...": the dialog over the toolbars' layouts, applied to the main window and
// kept in the settings on OK; the kept layouts are applied when the window comes.
// The dialog is LToolbarCustomizeDlg over app/core's LToolbarCustomization (ToolbarLayout.h: a
// toolbar may show its own rows and every menu command), applied by CMainFrame::ApplyToolbarLayout.
#pragma once

#include <functional>

class CMainFrame;
class LAppSettingsData;
class LToolbarCustomizeDlg;
class wxCommandEvent;

class LAppToolbars {
public:
    explicit LAppToolbars(LAppSettingsData& settings) : m_settings(settings) {}
    // Binds the command and shows the kept layouts. Null: the window is gone.
    void Attach(CMainFrame* frame);

    void CustomizeToolbars();
    // Tests: the dialog once it stands, before it runs.
    void SetDialogHook(std::function<void(LToolbarCustomizeDlg&)> hook) { m_dialogHook = std::move(hook); }

private:
    void OnCustomizeToolbars(wxCommandEvent& event);
    void ApplyKeptLayouts();

    LAppSettingsData& m_settings;
    CMainFrame* m_frame = nullptr;
    std::function<void(LToolbarCustomizeDlg&)> m_dialogHook;
};
