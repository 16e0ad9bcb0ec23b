// "Customize toolbars...": the dialog over the toolbars' layouts, applied to the main window and
// kept in the settings on OK; the kept layouts are applied when the window comes.
// The dialog is LToolbarCustomizeDlg over app/core's LToolbarCustomization (ToolbarLayout.h: a
// toolbar may show its own rows, every menu command and the user's tools), applied by
// CMainFrame::ApplyToolbarLayout.
#pragma once

#include <functional>

#include "app/core/ToolbarLayout.h"

class CMainFrame;
class CToolsCollection;
class LAppSettingsData;
class LToolbarCustomizeDlg;
class wxCommandEvent;

class LAppToolbars {
public:
    // tools: the user's tools (null: none).
    LAppToolbars(LAppSettingsData& settings, const CToolsCollection* tools)
        : m_settings(settings), m_tools(tools) {}
    // Binds the command and shows the kept layouts. Null: the window is gone.
    void Attach(CMainFrame* frame);
    // The kept layouts shown anew over the tools as they are now (after the Options changed them).
    void ApplyKeptLayouts();

    void CustomizeToolbars();
    // Tests: the dialog once it stands, before it runs.
    void SetDialogHook(std::function<void(LToolbarCustomizeDlg&)> hook) { m_dialogHook = std::move(hook); }

    // The kept layout: by the commands' names, else as an earlier version kept it (by number).
    LToolbarLayout KeptLayout(LToolbar which, const LToolList& tools) const;

private:
    bool IsKept(LToolbar which) const;
    void OnCustomizeToolbars(wxCommandEvent& event);

    LAppSettingsData& m_settings;
    const CToolsCollection* m_tools;
    CMainFrame* m_frame = nullptr;
    std::function<void(LToolbarCustomizeDlg&)> m_dialogHook;
};
