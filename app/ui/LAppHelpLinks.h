// The Help menu's online pages: each opens the address its setting names in the browser, and is
// disabled while that setting is empty.
#pragma once

class CMainFrame;
class LAppSettingsData;
class wxCommandEvent;
class wxUpdateUIEvent;

class LAppHelpLinks {
public:
    explicit LAppHelpLinks(const LAppSettingsData& settings) : m_settings(settings) {}
    // Null: the window is gone.
    void Attach(CMainFrame* frame);

private:
    void OnHelpLink(wxCommandEvent& event);
    void OnUpdateHelpLink(wxUpdateUIEvent& event);

    const LAppSettingsData& m_settings;
    CMainFrame* m_frame = nullptr;
};
