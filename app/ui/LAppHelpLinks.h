// The Help menu's online pages and the Main toolbar's "Give Feedback": each opens the address its
// setting names in the browser, or, while none is set, the page that comes with the program
// (the program folder's help/).
// The address is HelpLinkAddress (app/core/ExplorerCommandIds.h); the one-time feedback dialog's OK
// opens the feedback page through OpenPage.
#pragma once

#include <string>

#include "app/ui/DesktopOpen.h"

class CMainFrame;
class LAppSettingsData;
class wxCommandEvent;

class LAppHelpLinks {
public:
    explicit LAppHelpLinks(const LAppSettingsData& settings) : m_settings(settings) {}
    // Null: the window is gone.
    void Attach(CMainFrame* frame);

    // Tests: the program folder whose help/ holds the pages (the running program's by default)
    // and what opens the address.
    void SetProgramFolder(std::u16string folder) { m_programFolder = std::move(folder); }
    void SetOpener(LDesktopOpener opener) { m_opener = std::move(opener); }

    // Opens the page of the help item (its setting's address, else the page shipped).
    void OpenPage(int commandId);

private:
    void OnHelpLink(wxCommandEvent& event);

    const LAppSettingsData& m_settings;
    CMainFrame* m_frame = nullptr;
    std::u16string m_programFolder;
    LDesktopOpener m_opener;
};
