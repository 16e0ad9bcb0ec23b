// A toolbar of the main window whose buttons show what the window's command updates decide
// (CMainFrame::ShowCommandState): the answer that a command's menu bar item gets at the same
// moment, so that a button and its menu item never disagree. A plain wxAuiToolBar would ask the
// update handlers on its own, at another moment than the menu.
#pragma once

#include <functional>

#include <wx/aui/auibar.h>

class LCommandToolBar : public wxAuiToolBar {
public:
    // Shows the state of the command with this wx id wherever the command is offered.
    using Updater = std::function<void(int wxId)>;

    LCommandToolBar(wxWindow* parent, wxWindowID id, long style, Updater updater);

    // From idle time: each button's command through the updater.
    void UpdateWindowUI(long flags = wxUPDATE_UI_NONE) override;

private:
    Updater m_updater;
};
