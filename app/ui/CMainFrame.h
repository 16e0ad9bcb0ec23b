// The main window "XML Ostrelin": the page tabs (File Explorer, Reports, Large File Viewer,
// Editor) and the status bar. Asking it to close (its close box, the window manager, the end
// of the session) asks its owner first.
#pragma once

#include <wx/frame.h>

#include "app/core/MainWindowLayout.h"

class wxAuiNotebook;

class LMainFrameOwner {
public:
    virtual ~LMainFrameOwner() = default;
    // The window is asked to close; false keeps it open (honoured only when it may refuse).
    virtual bool CanCloseMainFrame(bool mayRefuse) = 0;
};

class CMainFrame : public wxFrame {
public:
    // owner may be null: the window then closes when asked.
    explicit CMainFrame(LMainFrameOwner* owner);

    wxAuiNotebook* GetMainTabs() const { return m_mainTabs; }
    wxWindow* GetPage(LMainTabPage page) const;
    LMainTabPage GetSelectedPage() const;
    void SelectPage(LMainTabPage page);
    // Field 0 of the status bar; the idle text when empty.
    void SetStatusMessage(const wxString& text);

private:
    void OnClose(wxCloseEvent& event);

    LMainFrameOwner* m_owner;
    wxAuiNotebook* m_mainTabs = nullptr;
};
