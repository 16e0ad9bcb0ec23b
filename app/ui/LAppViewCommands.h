// The View and Edit menus' commands on the editor area: split and move documents between the
// tab groups, switch the active document's view (a refused switch tells why and checks the
// document), the text view's display toggles, folding, and "Go to line...". Each acts on the
// active document of the editor (LQuorvinEditorParentWnd); the toggles' enabling and marks are
// the core's OnUpdateViewCommand over the state read here, the other rows state their rule.
#pragma once

#include "app/core/EditorViewCommands.h"

class CMainFrame;
class LEditorDocuments;
class wxCommandEvent;
class wxUpdateUIEvent;

class LAppViewCommands {
public:
    explicit LAppViewCommands(LEditorDocuments& documents);
    LAppViewCommands(const LAppViewCommands&) = delete;
    LAppViewCommands& operator=(const LAppViewCommands&) = delete;

    // Binds the commands and the toggles' update handler. Null: the window is gone.
    void Attach(CMainFrame* frame);
    // What the update handlers read now.
    LViewCommandState GetState() const;

private:
    bool OnEditorPage() const;
    void OnToggleSplit(wxCommandEvent& event);
    void OnMoveToRightPane(wxCommandEvent& event);
    void OnMoveToLeftPane(wxCommandEvent& event);
    void OnSwitchView(wxCommandEvent& event);
    void OnToggleDisplay(wxCommandEvent& event);
    void OnCollapseLine(wxCommandEvent& event);
    void OnExpandLine(wxCommandEvent& event);
    void OnCollapseLineAndChildren(wxCommandEvent& event);
    void OnExpandLineAndChildren(wxCommandEvent& event);
    void OnExpandAll(wxCommandEvent& event);
    void OnGoToLine(wxCommandEvent& event);
    void OnUpdate(wxUpdateUIEvent& event);

    LEditorDocuments& m_documents;
    CMainFrame* m_frame = nullptr;
};
